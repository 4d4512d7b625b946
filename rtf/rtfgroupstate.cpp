/*
 * Applies character and paragraph format words to the state of the current group.
 * CharProps::apply() handles the plain switches and colours and passes other words on to
 * applyFontWord(), while ParaProps::apply() handles paragraph words and brings lengths into range
 * through clampTwips(). Words they don't know change nothing. Order matters: some words only set
 * what a later one acts on, as a character kind does for the next font and a tab kind for the next
 * tab position.
 */
#include "rtf/rtfgroupstate_p.h"

#include "rtf/rtfcontrolword_p.h"
#include "rtf/rtfreport_p.h"

namespace {
// Word's largest font is 1638 pt; a bigger \fs is nonsense and falls back to the default.
constexpr int kMaxHalfPoints = 3276;
// Tab stops per paragraph kept.
constexpr int kMaxTabStops = 64;
} // namespace

namespace Rtf {

// `low` must not be above kMaxTwips, or std::clamp has no defined result. With a low of 0, -50
// becomes 0 and is reported; 720 passes unchanged.
int clampTwips(int v, int low, Report &report)
{
    if (v >= low && v <= kMaxTwips)
        return v;
    const int cut = std::clamp(v, low, kMaxTwips);
    report.sayWith(Report::Twips, [v, cut] {
        return QStringLiteral("a length of %1 twips is out of range; %2 is used").arg(v).arg(cut);
    });
    return cut;
}

// For lengths that may be negative: the range is the same on both sides of zero, so -3000000
// becomes -2000000.
int clampTwips(int v, Report &report)
{
    return clampTwips(v, -kMaxTwips, report);
}

void CharProps::apply(const ControlWord &w, int param, bool hasParam, Report &report)
{
    // A switch without a number turns its format on, as does any number but 0: \b and \b1 are
    // bold, \b0 is not.
    const bool on = !hasParam || param != 0;
    switch (w.op) {
    case Op::Bold:
        bold = on;
        break;
    case Op::Italic:
        italic = on;
        break;
    case Op::Strike:
        strike = on;
        break;
    case Op::Hidden:
        hidden = on;
        break;
    // Full and small capitals share one field, so the later word wins, and switching either off
    // clears the other too.
    case Op::Caps:
        caps = on ? Caps::All : Caps::None;
        break;
    case Op::SmallCaps:
        caps = on ? Caps::Small : Caps::None;
        break;
    case Op::UnderlineKind:
        underline = on ? Underline(w.arg) : Underline::None;
        break;
    case Op::UnderlineNone:
        underline = Underline::None;
        break;
    case Op::Super:
        vertical = on ? VerticalAlign::Super : VerticalAlign::Normal;
        break;
    case Op::Sub:
        vertical = on ? VerticalAlign::Sub : VerticalAlign::Normal;
        break;
    case Op::NoSuperSub:
        vertical = VerticalAlign::Normal;
        break;
    case Op::Up:
        vertical = hasParam && param == 0 ? VerticalAlign::Normal : VerticalAlign::Super;
        break;
    case Op::Down:
        vertical = hasParam && param == 0 ? VerticalAlign::Normal : VerticalAlign::Sub;
        break;
    // Without a number the colour index is 0, which differs from the initial -1 that stands for no
    // colour word at all.
    case Op::ForeColor:
        foreground = hasParam ? param : 0;
        break;
    case Op::UnderlineColor:
        underlineColor = hasParam ? param : 0;
        break;
    case Op::BackColor:
        background = hasParam ? param : 0;
        break;
    case Op::Plain: {
        // The reset also clears the character kind and the fonts by kind, so the next \f applies
        // to all single-byte text again. The link has to be saved first, as the assignment wipes
        // it.
        const int keep = link;
        *this = CharProps();
        link = keep; // a field's result stays a link
        break;
    }
    default:
        applyFontWord(w, param, hasParam, report);
        break;
    }
}

void CharProps::applyFontWord(const ControlWord &w, int param, bool hasParam, Report &report)
{
    switch (w.op) {
    case Op::FontSize:
        // The size is in half points: \fs24 is 12 pt, and \fs3276 is the largest accepted. Zero, a
        // negative or a missing number gives the default silently; only a number too large is
        // reported.
        halfPoints = hasParam && param > 0 && param <= kMaxHalfPoints ? param : kDefaultHalfPoints;
        if (hasParam && param > kMaxHalfPoints)
            report.sayWith(Report::FontSize, [param] {
                return QStringLiteral("\\fs%1 is larger than any font; the default size is used")
                    .arg(param);
            });
        break;
    case Op::Font:
        // \f is the font of the kind the last \loch, \hich or \dbch named; with none named, of
        // all single-byte text, East Asian text keeping a \dbch font of its own.
        font = hasParam ? param : 0;
        if (charClass >= CharClass::Loch && charClass <= CharClass::Dbch) {
            // Loch, Hich and Dbch are 1 to 3, hence the minus one. After \hich\f5 both `font` and
            // classFonts[1] are 5, while the ASCII and East Asian entries keep what they had.
            classFonts[int(charClass) - 1] = font;
        } else {
            // At -1, fontOf() falls back to `font`, so an earlier \loch or \hich font does not
            // hide the new one.
            classFonts[int(CharClass::Loch) - 1] = -1;
            classFonts[int(CharClass::Hich) - 1] = -1;
        }
        break;
    case Op::CharClass:
        // The kind stays in force for later \f and \af words until another such word or \plain.
        charClass = CharClass(w.arg);
        break;
    case Op::AssocFont:
        // \af names the font of the kind the last \loch, \hich or \dbch named; after \rtlch,
        // or with none named, it is a right-to-left font, which this reader leaves to Qt.
        if (charClass >= CharClass::Loch && charClass <= CharClass::Dbch)
            classFonts[int(charClass) - 1] = hasParam ? param : 0;
        break;
    default:
        break;
    }
}

void ParaProps::apply(const ControlWord &w, int param, bool hasParam, Report &report)
{
    const bool on = !hasParam || param != 0;
    switch (w.op) {
    // This resets more than the style: the nesting level returns to 0 and a waiting tab kind is
    // dropped.
    case Op::Pard:
        *this = ParaProps();
        break;
    case Op::Align:
        style.align = Align(w.arg);
        break;
    case Op::LeftIndent:
        // Indents may be negative, reaching into the margin; the spacing before and after a
        // paragraph is held at 0 or more.
        style.leftTwips = clampTwips(param, report);
        break;
    case Op::RightIndent:
        style.rightTwips = clampTwips(param, report);
        break;
    case Op::FirstIndent:
        style.firstLineTwips = clampTwips(param, report);
        break;
    case Op::SpaceBefore:
        style.spaceBeforeTwips = clampTwips(param, 0, report);
        break;
    case Op::SpaceAfter:
        style.spaceAfterTwips = clampTwips(param, 0, report);
        break;
    case Op::LineSpacing:
        // The sign is kept, so negative spacing passes through to the style. No number means 0,
        // the same as the single marker below.
        style.lineSpacing = hasParam ? clampTwips(param, report) : 0;
        if (style.lineSpacing == 1000) // Word's "single" marker
            style.lineSpacing = 0;
        break;
    case Op::LineMultiple:
        style.lineMultiple = on;
        break;
    case Op::TabKind:
        nextTabKind = TabStop::Kind(w.arg);
        break;
    case Op::TabPos:
        // The 65th stop and those after it are dropped with a report; the first 64 stay in the
        // order they were read.
        if (style.tabs.size() < kMaxTabStops)
            style.tabs.append({clampTwips(param, 0, report), nextTabKind});
        else
            report.say(Report::TabStops,
                       u"a paragraph has more than %1 tab stops; the rest are not kept",
                       kMaxTabStops);
        // A kind holds for one stop only, and is used up even if the stop was not kept. A
        // right-tab word followed by positions 720 and 1440 gives a right stop at 720 and a left
        // one at 1440.
        nextTabKind = TabStop::Left;
        break;
    case Op::Keep:
        style.keepTogether = on;
        break;
    case Op::KeepNext:
        style.keepWithNext = on;
        break;
    case Op::PageBreakBefore:
        style.pageBreakBefore = on;
        break;
    default:
        break;
    }
}

} // namespace Rtf
