/*
 * Turns the name of a control word into its table entry, which carries the operation, the part of
 * the reader that applies it and a fixed argument. The entries are constants, and a hash table of
 * their indexes is computed from them at compile time, so nothing is built at startup and no state
 * changes later. Building and lookup must agree on the hash, the mask and the step to the next
 * slot, or words that are present would not be found. A new word only needs its entry at the
 * sorted place: the hash table sizes and fills itself.
 */
#include "rtf/rtfcontrolword_p.h"

#include "rtf/rtfsink.h"

#include <array>

namespace Rtf {
namespace {

// Every control word the reader knows, sorted by name (checked below).
constexpr auto kWords = std::to_array<ControlWord>({
    {"annotation", Op::SkipDest},
    {"ansi", Op::CharsetAnsi},
    {"ansicpg", Op::AnsiCpg},
    {"atnauthor", Op::SkipDest},
    {"atnid", Op::SkipDest},
    {"author", Op::SkipDest},
    {"b", Op::Bold, 0, true},
    {"bin", Op::Ignore},
    {"bkmkend", Op::SkipDest},
    {"bkmkstart", Op::SkipDest},
    {"blue", Op::Blue},
    {"bullet", Op::Char, 0x2022},
    {"buptim", Op::SkipDest},
    {"caps", Op::Caps, 0, true},
    {"cb", Op::BackColor, 0, true},
    {"cell", Op::Cell},
    {"cellx", Op::CellX},
    {"cf", Op::ForeColor, 0, true},
    {"chcbpat", Op::BackColor, 0, true},
    {"chftn", Op::FootnoteMark},
    {"clmgf", Op::CellMerge, Row::MergeFirst},
    {"clmrg", Op::CellMerge, Row::MergeNext},
    {"clvmgf", Op::CellMerge, Row::MergeTop},
    {"clvmrg", Op::CellMerge, Row::MergeBelow},
    {"colorschememapping", Op::SkipDest},
    {"colortbl", Op::ColorTable},
    {"column", Op::Par},
    {"comment", Op::SkipDest},
    {"company", Op::SkipDest},
    {"cpg", Op::FontCodepage},
    {"creatim", Op::SkipDest},
    {"cs", Op::Style, 1},
    {"datafield", Op::SkipDest},
    {"datastore", Op::SkipDest},
    {"deff", Op::DefFont},
    {"dibitmap", Op::PictFormat, PictOther},
    {"dn", Op::Down, 0, true},
    {"doccomm", Op::SkipDest},
    {"docvar", Op::SkipDest},
    {"ds", Op::Style, 2},
    {"emdash", Op::Char, 0x2014},
    {"emfblip", Op::PictFormat, PictOther},
    {"emspace", Op::Char, 0x2003},
    {"endash", Op::Char, 0x2013},
    {"enspace", Op::Char, 0x2002},
    {"f", Op::Font, 0, true},
    {"falt", Op::SkipDest},
    {"fcharset", Op::FontCharset},
    {"fi", Op::FirstIndent, 0, true},
    {"field", Op::Field},
    {"fldinst", Op::FieldInst},
    {"fldrslt", Op::FieldResult},
    {"fonttbl", Op::FontTable},
    {"footer", Op::SkipDest},
    {"footerf", Op::SkipDest},
    {"footerl", Op::SkipDest},
    {"footerr", Op::SkipDest},
    {"footnote", Op::Footnote},
    {"fs", Op::FontSize, 0, true},
    {"ftncn", Op::SkipDest},
    {"ftnsep", Op::SkipDest},
    {"ftnsepc", Op::SkipDest},
    {"generator", Op::SkipDest},
    {"green", Op::Green},
    {"header", Op::SkipDest},
    {"headerf", Op::SkipDest},
    {"headerl", Op::SkipDest},
    {"headerr", Op::SkipDest},
    {"highlight", Op::BackColor, 0, true},
    {"i", Op::Italic, 0, true},
    {"info", Op::SkipDest},
    {"intbl", Op::InTable},
    {"itap", Op::Itap},
    {"jpegblip", Op::PictFormat, PictJpeg},
    {"keep", Op::Keep, 0, true},
    {"keepn", Op::KeepNext, 0, true},
    {"keywords", Op::SkipDest},
    {"latentstyles", Op::SkipDest},
    {"ldblquote", Op::Char, 0x201C},
    {"li", Op::LeftIndent, 0, true},
    {"lin", Op::LeftIndent, 0, true},
    {"line", Op::Line},
    {"listoverridetable", Op::SkipDest},
    {"listtable", Op::SkipDest},
    {"listtext", Op::Destination},
    {"lquote", Op::Char, 0x2018},
    {"ltrmark", Op::Char, 0x200E},
    {"mac", Op::CharsetMac},
    {"macpict", Op::PictFormat, PictOther},
    {"mmathPr", Op::SkipDest},
    {"nestcell", Op::NestCell},
    {"nestrow", Op::NestRow},
    {"nesttableprops", Op::Destination},
    {"nonesttables", Op::SkipDest},
    {"nonshppict", Op::SkipDest},
    {"nosupersub", Op::NoSuperSub, 0, true},
    {"objclass", Op::SkipDest},
    {"objdata", Op::SkipDest},
    {"operator", Op::SkipDest},
    {"page", Op::Page},
    {"pagebb", Op::PageBreakBefore, 0, true},
    {"par", Op::Par},
    {"pard", Op::Pard},
    {"pc", Op::CharsetPc},
    {"pca", Op::CharsetPca},
    {"pgdsctbl", Op::SkipDest},
    {"pich", Op::PicH},
    {"pichgoal", Op::PicHGoal},
    {"picscalex", Op::PicScaleX},
    {"picscaley", Op::PicScaleY},
    {"pict", Op::Picture},
    {"picw", Op::PicW},
    {"picwgoal", Op::PicWGoal},
    {"plain", Op::Plain},
    {"pmmetafile", Op::PictFormat, PictOther},
    {"pn", Op::SkipDest},
    {"pngblip", Op::PictFormat, PictPng},
    {"pnseclvl", Op::SkipDest},
    {"pntext", Op::Destination},
    {"printim", Op::SkipDest},
    {"private", Op::SkipDest},
    {"qc", Op::Align, int(Align::Center), true},
    {"qd", Op::Align, int(Align::Justify), true},
    {"qj", Op::Align, int(Align::Justify), true},
    {"ql", Op::Align, int(Align::Left), true},
    {"qmspace", Op::Char, 0x2005},
    {"qr", Op::Align, int(Align::Right), true},
    {"rdblquote", Op::Char, 0x201D},
    {"red", Op::Red},
    {"result", Op::Destination},
    {"revtbl", Op::SkipDest},
    {"ri", Op::RightIndent, 0, true},
    {"rin", Op::RightIndent, 0, true},
    {"row", Op::Row},
    {"rquote", Op::Char, 0x2019},
    {"rsidtbl", Op::SkipDest},
    {"rtf", Op::Ignore},
    {"rtlmark", Op::Char, 0x200F},
    {"rxe", Op::SkipDest},
    {"s", Op::Style},
    {"sa", Op::SpaceAfter, 0, true},
    {"sb", Op::SpaceBefore, 0, true},
    {"sbasedon", Op::BasedOn},
    {"scaps", Op::SmallCaps, 0, true},
    {"sect", Op::Par},
    {"shpinst", Op::Destination},
    {"shppict", Op::Destination},
    {"shprslt", Op::SkipDest},
    {"shptxt", Op::Destination},
    {"sl", Op::LineSpacing, 0, true},
    {"slmult", Op::LineMultiple, 0, true},
    {"sp", Op::SkipDest},
    {"strike", Op::Strike, 0, true},
    {"striked", Op::Strike, 0, true},
    {"stylesheet", Op::StyleSheet},
    {"sub", Op::Sub, 0, true},
    {"subject", Op::SkipDest},
    {"super", Op::Super, 0, true},
    {"tab", Op::Tab},
    {"tb", Op::TabPos, 0, true},
    {"tc", Op::SkipDest},
    {"template", Op::SkipDest},
    {"themedata", Op::SkipDest},
    {"title", Op::SkipDest},
    {"tqc", Op::TabKind, TabStop::Center, true},
    {"tqdec", Op::TabKind, TabStop::Decimal, true},
    {"tqr", Op::TabKind, TabStop::Right, true},
    {"trowd", Op::RowDefaults},
    {"ts", Op::Style, 3},
    {"tx", Op::TabPos, 0, true},
    {"txe", Op::SkipDest},
    {"u", Op::Unicode},
    {"uc", Op::UnicodeSkip},
    {"ud", Op::Ud},
    {"ul", Op::UnderlineKind, int(Underline::Single), true},
    {"uld", Op::UnderlineKind, int(Underline::Dotted), true},
    {"uldash", Op::UnderlineKind, int(Underline::Dashed), true},
    {"uldashd", Op::UnderlineKind, int(Underline::DashDot), true},
    {"uldashdd", Op::UnderlineKind, int(Underline::DashDot), true},
    {"uldb", Op::UnderlineKind, int(Underline::Double), true},
    {"ulhwave", Op::UnderlineKind, int(Underline::Wave), true},
    {"ulldash", Op::UnderlineKind, int(Underline::Dashed), true},
    {"ulnone", Op::UnderlineNone, 0, true},
    {"ulth", Op::UnderlineKind, int(Underline::Single), true},
    {"ulthd", Op::UnderlineKind, int(Underline::Dotted), true},
    {"ulthdash", Op::UnderlineKind, int(Underline::Dashed), true},
    {"ulw", Op::UnderlineKind, int(Underline::Single), true},
    {"ulwave", Op::UnderlineKind, int(Underline::Wave), true},
    {"up", Op::Up, 0, true},
    {"upr", Op::Upr},
    {"userprops", Op::SkipDest},
    {"v", Op::Hidden, 0, true},
    {"wbitmap", Op::PictFormat, PictOther},
    {"wmetafile", Op::PictFormat, PictOther},
    {"xe", Op::SkipDest},
    {"xmlnstbl", Op::SkipDest},
    {"zwbo", Op::Char, 0x200B},
    {"zwj", Op::Char, 0x200D},
    {"zwnbo", Op::Char, 0xFEFF},
    {"zwnj", Op::Char, 0x200C},
});

// Comparing neighbours is enough: if each name is strictly less than the next, the whole table is
// in order and no name occurs twice. The lookup relies on the uniqueness, not on the order, since
// of two entries with one name it would only reach the one inserted first.
constexpr bool sortedAndUnique()
{
    // Names compare byte by byte, so capitals come before small letters, and a name comes before
    // its own extensions, as "par" before "pard".
    for (size_t i = 1; i < kWords.size(); ++i)
        if (!(kWords[i - 1].name < kWords[i].name))
            return false;
    return true;
}
static_assert(sortedAndUnique(), "keep kWords sorted by name, each name once");
// Entry w is stored as w + 1, so the largest stored value equals the number of words and has to
// fit in an unsigned short.
static_assert(kWords.size() < 0xFFFF, "the hash stores indexes in 16 bits");

// Used both to fill the table at compile time and to look words up at run time. Upper and lower
// case hash differently, in line with the exact comparison in the lookup. The multiplication is
// meant to wrap, which is well defined for unsigned numbers, and the cast keeps the result the
// same whether plain char is signed or not.
constexpr unsigned wordHash(const char *d, size_t n)
{
    unsigned h = 2166136261u; // FNV-1a
    for (size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(d[i])) * 16777619u;
    return h;
}

// An open-addressed hash of kWords (index + 1, 0 = empty), a third full: a control word is looked
// up for nearly every token that is not text, and hashing beats a binary search over strings.
constexpr size_t kWordSlots = [] {
    // The size is the first power of two that is at least three times the number of words: 200
    // words need 600, so n passes 512 and stops at 1024. A power of two lets a mask replace the
    // remainder, and the slots left empty are what ends the probing loops here and in the lookup.
    size_t n = 1;
    while (n < kWords.size() * 3)
        n *= 2;
    return n;
}();
constexpr auto kWordTable = [] {
    // The braces set every slot to 0, the mark for empty, which the probing below depends on.
    std::array<unsigned short, kWordSlots> t{};
    for (size_t w = 0; w < kWords.size(); ++w) {
        size_t slot = wordHash(kWords[w].name.data(), kWords[w].name.size()) & (kWordSlots - 1);
        // A taken slot sends the word on to the next one, and the mask wraps the last slot round
        // to 0. If two words hash to slot 7, the first stays there and the second goes to 8, or
        // further if 8 is taken too.
        while (t[slot] != 0)
            slot = (slot + 1) & (kWordSlots - 1);
        t[slot] = static_cast<unsigned short>(w + 1);
    }
    return t;
}();

} // namespace

// The name must be spelt as in the table, without the backslash or the number that follows it. The
// result points into the constant table, so it stays valid for the whole run and the caller does
// not own it.
const ControlWord *findControlWord(QByteArrayView name)
{
    if (name.isEmpty())
        return nullptr;
    const size_t n = size_t(name.size());
    const char *d = name.data();
    size_t slot = wordHash(d, n) & (kWordSlots - 1);
    // Names are short: comparing them inline beats a call to memcmp for each probe.
    for (;;) {
        const unsigned short e = kWordTable[slot];
        // An empty slot proves the word is absent: building would have put it here or in an
        // earlier slot of this walk, and entries are not removed afterwards.
        if (e == 0)
            return nullptr;
        // Takes back the 1 added while building, so a stored 1 means the first entry,
        // "annotation".
        const ControlWord &w = kWords[e - 1u];
        // Equal lengths keep the index below inside both names, and stop "par" from matching the
        // start of "pard".
        if (w.name.size() == n) {
            size_t i = 0;
            while (i < n && w.name[i] == d[i])
                ++i;
            if (i == n)
                return &w;
        }
        // Another word holds this slot, so follow the same path with the same wrap as when the
        // table was filled.
        slot = (slot + 1) & (kWordSlots - 1);
    }
}

} // namespace Rtf
