#include "rtf/rtfparser_p.h"

#include "rtf/rtfreader.h"

#include "rtf/rtfcodepage_p.h"
#include "rtf/rtfcontrolword_p.h"
#include "rtf/rtffonttable_p.h"
#include "rtf/rtfsink.h"
#include "rtf/rtftokenizer.h"

#include <QBuffer>
#include <QHash>
#include <QImageReader>
#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace {
// Deeper nesting is never written by real programs; beyond it groups share the deepest state.
constexpr int kMaxGroupDepth = 4096;
constexpr int kMaxColors = 8192;
constexpr int kMaxStyles = 4096;
// Words recorded per style definition; real ones hold a few dozen.
constexpr int kMaxStyleWords = 256;
// \sbasedon chains longer than this are cycles or nonsense.
constexpr int kMaxStyleChain = 32;
// \ucN beyond this is nonsense; the skip would eat the document.
constexpr int kMaxUnicodeSkip = 16;
// A field instruction holds a name and a few switches; longer is not worth keeping.
constexpr int kMaxFieldInstruction = 4096;
// Fields kept at once; more nesting than this is an attack, not a document.
constexpr int kMaxFields = 1024;
// Encoded picture data kept per picture (a song's photo is well under this); larger pictures
// are dropped, not shown.
constexpr qsizetype kMaxPictureBytes = 16 * 1024 * 1024;
// Decoded pictures larger than this (in pixels) would take too much memory to show.
constexpr qint64 kMaxPicturePixels = 8192LL * 8192;
constexpr int kMaxPictureSide = 16384;
// Nested tables deeper than this are flattened into the deepest level: Qt's table layout
// takes about twice as long for each level (22 levels took minutes).
constexpr int kMaxTableNesting = 6;
// ControlWord allows 63 cells per row; more than this is not a table but an attack.
constexpr int kMaxCellsPerRow = 1024;
// Cells of one table; Qt spends about 500 bytes on each, so past this the rest of the table
// goes into its last cell, cells apart by tabs and rows by paragraphs.
constexpr int kMaxTableCells = 65536;
// Tab stops per paragraph kept.
constexpr int kMaxTabStops = 64;
// Twips of indent or spacing beyond this are nonsense (that is 35 metres).
constexpr int kMaxTwips = 2000000;
// ControlWord's largest font is 1638 pt; a bigger \fs is nonsense and falls back to the default.
constexpr int kMaxHalfPoints = 3276;
// Picture scaling in percent beyond this is nonsense.
constexpr int kMaxPictureScale = 1000;

using namespace Rtf;

enum class Dest : unsigned char
{
    Text,
    Skip,
    FontTable,
    ColorTable,
    StyleSheet,
    StyleEntry,
    FieldInst,
    Picture,
};

struct CharProps
{
    int font = -1;
    int halfPoints = 0;
    int foreground = -1;
    int background = -1;
    int link = -1;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    Underline underline = Underline::None;
    VerticalAlign vertical = VerticalAlign::Normal;
    Caps caps = Caps::None;
    bool operator==(const CharProps &) const = default;
};

struct ParaProps
{
    ParaStyle style;
    int nest = 0; // table nesting level of the paragraph, 0 outside tables
    TabStop::Kind nextTabKind = TabStop::Left;
};

struct GroupState
{
    CharProps chr;
    ParaProps para;
    Dest dest = Dest::Text;
    Dest uprDest = Dest::Text; // the destination \ud returns to inside \upr
    bool inUpr = false;
    bool footnote = false; // text goes to the notes shown after the body
    int uc = 1;
    int field = -1;
};

// \sN, \csN, \dsN and \tsN number styles apart: one key per kind and number.
inline int styleKey(int kind, int number)
{
    return (kind << 24) | (number & 0xFFFFFF);
}

struct StyleWord
{
    const ControlWord *word;
    int param;
    bool hasParam;
};

struct StyleDef
{
    std::vector<StyleWord> words;
    int basedOn = -1;
};

struct PictureState
{
    int format = PictNone;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    QByteArray data;
    int pendingNibble = -1;
    bool tooBig = false;
};

// A table under construction at one nesting level.
struct TableBuild
{
    std::shared_ptr<Table> table = std::make_shared<Table>();
    Row row;
    Cell cell;
    int cells = 0; // cells made so far, in all rows
};

inline int clampTwips(int v)
{
    return std::clamp(v, -kMaxTwips, kMaxTwips);
}

class Parser
{
public:
    Parser(QByteArrayView data, Sink &sink)
        : m_tokens(data)
        , m_sink(sink)
    {
    }
    // Reads on until the input has been read up to `until` or the document has ended; true
    // once it has ended.
    bool run(qsizetype until = std::numeric_limits<qsizetype>::max());
    qsizetype position() const { return m_tokens.position(); }

private:
    GroupState &st() { return m_stack.back(); }

    void handleWord(const Token &t);
    void handleHexByte(char c);
    void apply(const ControlWord &w, int param, bool hasParam);
    void handleText(QByteArrayView bytes);
    void handleGroupClose();
    void handleGroupOpen();

    // Text output
    void prepareText();
    void addBytes(QByteArrayView bytes);
    void addChar(char32_t c);
    void flushBytes();
    void flushText();
    CharStyle resolve(const CharProps &p) const;
    void paragraphEnd();
    void pageBreak();
    ParaStyle paragraphStyle(); // the current paragraph's format, as it ends
    bool shown() { return st().dest == Dest::Text && !st().chr.hidden; }

    // Tables
    void enterNest(int level);
    void closeInnermostTable();
    void cellEnd(int level);
    void rowEnd(int level);
    Cell *target()
    {
        if (st().footnote)
            return &m_notes;
        return m_tables.empty() ? nullptr : &m_tables.back().cell;
    }
    void finishDocument();
    // The formats of buffered items, shared with the previous item when they are the same.
    std::shared_ptr<const CharStyle> shared(const CharStyle &style);
    std::shared_ptr<const ParaStyle> shared(const ParaStyle &style);

    // Tables of the header
    void applyStyle(int number);
    void finishPicture();
    int makeLink(const QString &instruction);
    bool symbolField(int field);
    void setDestination(Dest d);

    Tokenizer m_tokens;
    Sink &m_sink;
    std::vector<GroupState> m_stack;
    int m_overflow = 0; // groups opened beyond kMaxGroupDepth, not yet closed
    bool m_ignorable = false;
    int m_skip = 0;

    FontTable m_fonts;
    QList<QColor> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;
    QHash<int, StyleDef> m_styles;
    StyleDef m_curStyle;
    int m_curStyleNumber = 0;
    int m_curStyleKind = 0;
    struct Field
    {
        QString instruction;
        bool shown = false; // a SYMBOL field's character was put out
    };
    std::vector<Field> m_fields;
    QStringList m_links;
    PictureState m_pict;

    std::string m_bytes; // undecoded text bytes, all in m_bytesCodepage
    int m_bytesCodepage = 0;
    QString m_text;
    CharProps m_textProps;
    char16_t m_highSurrogate = 0;

    std::array<QList<int>, kMaxTableNesting + 1> m_rowDefs;
    std::array<QList<unsigned char>, kMaxTableNesting + 1> m_rowMerges;
    unsigned char m_nextCellMerge = 0; // \clmgf and the like, for the next \cellx
    std::vector<TableBuild> m_tables;
    Cell m_notes;
    std::shared_ptr<const CharStyle> m_lastCharStyle;
    std::shared_ptr<const ParaStyle> m_lastParaStyle;
    int m_noteCount = 0;
    bool m_pageBreakPending = false;
    // Bumped by everything that may change the state text depends on.
    quint64 m_generation = 1;
    quint64 m_preparedGeneration = 0;
    bool m_bodyOpen = false; // the body's last paragraph has content not yet ended
    bool m_started = false;  // the root group is open
    bool m_ended = false;
};

bool Parser::run(qsizetype until)
{
    if (m_ended)
        return true;
    if (m_stack.empty()) {
        m_stack.reserve(64);
        m_stack.emplace_back();
    }
    // The caller checked "{\rtf"; the first '{' opens the root group.
    while (m_tokens.position() < until) {
        const Token t = m_tokens.next();
        switch (t.type) {
        case Token::End:
            finishDocument();
            return m_ended = true;
        case Token::GroupOpen:
            if (!m_started) {
                m_started = true;
                break; // the root group uses the bottom state
            }
            handleGroupOpen();
            break;
        case Token::GroupClose:
            if (m_overflow > 0) {
                --m_overflow;
                break;
            }
            if (m_stack.size() == 1) {
                // The root group is closed: anything after it is not part of the document.
                finishDocument();
                return m_ended = true;
            }
            handleGroupClose();
            break;
        case Token::ControlWord:
            if (m_skip > 0) {
                --m_skip;
                break;
            }
            handleWord(t);
            break;
        case Token::ControlSymbol:
            if (m_skip > 0) {
                --m_skip;
                break;
            }
            if (st().dest == Dest::Skip)
                break;
            switch (t.symbol) {
            case '\\':
            case '{':
            case '}': {
                const char c = t.symbol;
                handleText(QByteArrayView(&c, 1));
                break;
            }
            case '~':
                flushBytes();
                addChar(0x00A0);
                break;
            case '-':
                flushBytes();
                addChar(0x00AD);
                break;
            case '_':
                flushBytes();
                addChar(0x2011);
                break;
            case '*':
                m_ignorable = true;
                break;
            case '\t':
                flushBytes();
                addChar(u'\t');
                break;
            default:
                break;
            }
            break;
        case Token::HexByte:
            handleHexByte(char(t.byte));
            break;
        case Token::HexRun: {
            const char *b = t.data.data();
            const qsizetype len = t.data.size();
            for (qsizetype i = 0; i < len; ++i) {
                if (m_preparedGeneration == m_generation && m_skip == 0) {
                    // The rest of the run needs no more checks than one byte would.
                    m_bytes.append(b + i, size_t(len - i));
                    break;
                }
                handleHexByte(b[i]);
            }
            break;
        }
        case Token::Text:
            if (m_preparedGeneration == m_generation && m_skip == 0) {
                m_bytes.append(t.data.data(), size_t(t.data.size()));
                break;
            }
            if (m_skip > 0) {
                const qsizetype n = std::min<qsizetype>(m_skip, t.data.size());
                m_skip -= int(n);
                handleText(t.data.sliced(n));
                break;
            }
            handleText(t.data);
            break;
        case Token::Binary:
            if (m_skip > 0) {
                --m_skip;
                break;
            }
            if (st().dest == Dest::Picture && !m_pict.tooBig) {
                if (m_pict.data.size() + t.data.size() > kMaxPictureBytes) {
                    m_pict.tooBig = true;
                    m_pict.data.clear();
                } else {
                    m_pict.data.append(t.data);
                }
            }
            break;
        }
    }
    return false;
}

void Parser::handleHexByte(char c)
{
    if (m_preparedGeneration == m_generation && m_skip == 0) {
        // Most common in Cyrillic text: another byte of a run already checked.
        m_bytes.push_back(c);
        return;
    }
    if (m_skip > 0) {
        --m_skip;
        return;
    }
    if (st().dest == Dest::Picture)
        return; // hex escapes are not picture data
    handleText(QByteArrayView(&c, 1));
}

std::shared_ptr<const CharStyle> Parser::shared(const CharStyle &style)
{
    if (!m_lastCharStyle || !(*m_lastCharStyle == style))
        m_lastCharStyle = std::make_shared<const CharStyle>(style);
    return m_lastCharStyle;
}

std::shared_ptr<const ParaStyle> Parser::shared(const ParaStyle &style)
{
    if (!m_lastParaStyle || !(*m_lastParaStyle == style))
        m_lastParaStyle = std::make_shared<const ParaStyle>(style);
    return m_lastParaStyle;
}

void Parser::finishDocument()
{
    flushText();
    enterNest(0);
    if (!m_notes.items.empty()) {
        // Footnotes are shown after the body, as a continuous view has no page feet.
        const ParaStyle body = paragraphStyle();
        if (m_bodyOpen)
            m_sink.paragraphEnd(body);
        m_bodyOpen = false;
        for (const CellItem &item : m_notes.items) {
            switch (item.kind) {
            case CellItem::Text:
                m_sink.text(item.text, *item.charStyle);
                m_bodyOpen = true;
                break;
            case CellItem::ParagraphEnd:
                m_sink.paragraphEnd(*item.paraStyle);
                m_bodyOpen = false;
                break;
            case CellItem::Picture:
                m_sink.picture(item.picture->image, item.picture->sizeTwips, *item.charStyle);
                m_bodyOpen = true;
                break;
            case CellItem::NestedTable:
                break; // tables are not read inside notes
            }
        }
        m_sink.finish(ParaStyle());
        return;
    }
    // The last paragraph needs no \par, and may be the one a \page started.
    m_sink.finish(paragraphStyle());
}

void Parser::handleGroupOpen()
{
    ++m_generation;
    m_skip = 0;
    m_ignorable = false;
    if (int(m_stack.size()) >= kMaxGroupDepth) {
        ++m_overflow;
        return;
    }
    flushBytes();
    GroupState copy = st();
    m_stack.push_back(std::move(copy));
    if (st().dest == Dest::StyleSheet) {
        st().dest = Dest::StyleEntry;
        m_curStyle = StyleDef();
        m_curStyleNumber = 0;
        m_curStyleKind = 0;
    }
}

void Parser::handleGroupClose()
{
    ++m_generation;
    m_skip = 0;
    m_ignorable = false;
    flushBytes();
    const Dest closing = st().dest;
    const Dest parent = m_stack[m_stack.size() - 2].dest;
    if (closing == Dest::Text && parent != Dest::Text)
        flushText();
    if (closing == Dest::FontTable)
        m_fonts.endFont(); // {\f1 Name;} inside the table, or the table itself
    if (st().field >= 0 && st().field != m_stack[m_stack.size() - 2].field)
        symbolField(st().field); // a SYMBOL field without a result
    const bool noteEnds = st().footnote && !m_stack[m_stack.size() - 2].footnote;
    if (noteEnds) {
        flushText();
        if (m_notes.items.empty() || m_notes.items.back().kind != CellItem::ParagraphEnd) {
            CellItem item;
            item.kind = CellItem::ParagraphEnd;
            item.paraStyle = shared(st().para.style);
            m_notes.items.push_back(std::move(item));
        }
    }
    m_stack.pop_back();
    if (closing == parent)
        return;
    switch (closing) {
    case Dest::StyleEntry:
        if (m_styles.size() < kMaxStyles || m_styles.contains(m_curStyleNumber))
            m_styles.insert(m_curStyleNumber, std::move(m_curStyle));
        m_curStyle = StyleDef();
        break;
    case Dest::Picture:
        finishPicture();
        break;
    default:
        break;
    }
}

void Parser::setDestination(Dest d)
{
    // Pending text keeps its own format, so it need not be flushed here.
    flushBytes();
    st().dest = d;
}

void Parser::handleWord(const Token &t)
{
    ++m_generation;
    const bool ignorable = m_ignorable;
    m_ignorable = false;
    const ControlWord *w = findControlWord(t.word);
    const Dest dest = st().dest;
    if (dest == Dest::Skip) {
        if (w && w->op == Op::Ud && st().inUpr)
            apply(*w, t.param, t.hasParam);
        return;
    }
    if (!w) {
        if (ignorable)
            setDestination(Dest::Skip);
        return;
    }
    if (dest == Dest::StyleEntry) {
        switch (w->op) {
        case Op::Style:
            m_curStyleKind = w->arg;
            m_curStyleNumber = styleKey(w->arg, t.hasParam ? t.param : 0);
            return;
        case Op::BasedOn:
            m_curStyle.basedOn = t.hasParam ? styleKey(m_curStyleKind, t.param) : -1;
            return;
        default:
            if (w->style) {
                if (m_curStyle.words.size() < size_t(kMaxStyleWords))
                    m_curStyle.words.push_back({w, t.param, t.hasParam});
                return;
            }
            break;
        }
    }
    apply(*w, t.param, t.hasParam);
}

void Parser::apply(const ControlWord &w, int param, bool hasParam)
{
    GroupState &s = st();
    if (roomOf(w.op) == Room::Fonts || (w.op == Op::Font && s.dest == Dest::FontTable)) {
        if (w.op == Op::FontTable)
            setDestination(Dest::FontTable);
        m_fonts.apply(w, param, hasParam, s.dest == Dest::FontTable);
        return;
    }
    const bool on = !hasParam || param != 0;
    // Character formatting changes flush the pending text at its own format lazily (addBytes
    // and addChar compare), but bytes must be decoded with the font they were written in.
    switch (w.op) {
    default: // the font table's, applied above
        break;
    case Op::Bold:
        s.chr.bold = on;
        break;
    case Op::Italic:
        s.chr.italic = on;
        break;
    case Op::Strike:
        s.chr.strike = on;
        break;
    case Op::Hidden:
        flushBytes();
        s.chr.hidden = on;
        break;
    case Op::Caps:
        s.chr.caps = on ? Caps::All : Caps::None;
        break;
    case Op::SmallCaps:
        s.chr.caps = on ? Caps::Small : Caps::None;
        break;
    case Op::UnderlineKind:
        s.chr.underline = on ? Underline(w.arg) : Underline::None;
        break;
    case Op::UnderlineNone:
        s.chr.underline = Underline::None;
        break;
    case Op::Super:
        s.chr.vertical = on ? VerticalAlign::Super : VerticalAlign::Normal;
        break;
    case Op::Sub:
        s.chr.vertical = on ? VerticalAlign::Sub : VerticalAlign::Normal;
        break;
    case Op::NoSuperSub:
        s.chr.vertical = VerticalAlign::Normal;
        break;
    case Op::Up:
        s.chr.vertical = hasParam && param == 0 ? VerticalAlign::Normal : VerticalAlign::Super;
        break;
    case Op::Down:
        s.chr.vertical = hasParam && param == 0 ? VerticalAlign::Normal : VerticalAlign::Sub;
        break;
    case Op::FontSize:
        s.chr.halfPoints = hasParam && param > 0 && param <= kMaxHalfPoints ? param : 0;
        break;
    case Op::Font:
        flushBytes();
        s.chr.font = hasParam ? param : 0;
        break;
    case Op::ForeColor:
        s.chr.foreground = hasParam ? param : 0;
        break;
    case Op::BackColor:
        s.chr.background = hasParam ? param : 0;
        break;
    case Op::Plain: {
        flushBytes();
        const int link = s.chr.link;
        s.chr = CharProps();
        s.chr.link = link; // a field's result stays a link
        break;
    }
    case Op::Pard:
        s.para = ParaProps();
        break;
    case Op::Align:
        s.para.style.align = Align(w.arg);
        break;
    case Op::LeftIndent:
        s.para.style.leftTwips = clampTwips(param);
        break;
    case Op::RightIndent:
        s.para.style.rightTwips = clampTwips(param);
        break;
    case Op::FirstIndent:
        s.para.style.firstLineTwips = clampTwips(param);
        break;
    case Op::SpaceBefore:
        s.para.style.spaceBeforeTwips = std::clamp(param, 0, kMaxTwips);
        break;
    case Op::SpaceAfter:
        s.para.style.spaceAfterTwips = std::clamp(param, 0, kMaxTwips);
        break;
    case Op::LineSpacing:
        s.para.style.lineSpacing = hasParam ? clampTwips(param) : 0;
        if (s.para.style.lineSpacing == 1000) // ControlWord's "single" marker
            s.para.style.lineSpacing = 0;
        break;
    case Op::LineMultiple:
        s.para.style.lineMultiple = on;
        break;
    case Op::TabKind:
        s.para.nextTabKind = TabStop::Kind(w.arg);
        break;
    case Op::TabPos:
        if (s.para.style.tabs.size() < kMaxTabStops)
            s.para.style.tabs.append({std::clamp(param, 0, kMaxTwips), s.para.nextTabKind});
        s.para.nextTabKind = TabStop::Left;
        break;
    case Op::Keep:
        s.para.style.keepTogether = on;
        break;
    case Op::KeepNext:
        s.para.style.keepWithNext = on;
        break;
    case Op::PageBreakBefore:
        s.para.style.pageBreakBefore = on;
        break;
    case Op::Par:
        if (s.dest == Dest::Text)
            paragraphEnd();
        break;
    case Op::Line:
        flushBytes();
        addChar(0x2028);
        break;
    case Op::Tab:
        flushBytes();
        addChar(u'\t');
        break;
    case Op::Page:
        if (s.dest == Dest::Text)
            pageBreak();
        break;
    case Op::Char:
        flushBytes();
        addChar(char32_t(w.arg));
        break;
    case Op::Unicode: {
        flushBytes();
        int v = hasParam ? param : 0;
        if (v < 0)
            v += 65536;
        if (v >= 0 && v <= 0xFFFF)
            addChar(char32_t(v));
        else
            addChar(0xFFFD);
        m_skip = s.uc;
        break;
    }
    case Op::UnicodeSkip:
        s.uc = hasParam ? std::clamp(param, 0, kMaxUnicodeSkip) : 1;
        break;
    case Op::Upr:
        // The ANSI half is skipped; the \ud group inside brings the Unicode half back.
        s.uprDest = s.dest;
        s.inUpr = true;
        setDestination(Dest::Skip);
        break;
    case Op::Ud:
        if (s.inUpr) {
            s.dest = s.uprDest;
            s.inUpr = false;
        }
        break;
    case Op::Destination:
        break; // its content is read as text of the enclosing destination
    case Op::SkipDest:
        setDestination(Dest::Skip);
        break;
    case Op::ColorTable:
        setDestination(Dest::ColorTable);
        m_colors.clear();
        m_red = m_green = m_blue = -1;
        break;
    case Op::StyleSheet:
        setDestination(Dest::StyleSheet);
        break;
    case Op::Field:
        if (s.dest != Dest::Text)
            break;
        if (int(m_fields.size()) < kMaxFields) {
            m_fields.emplace_back();
            s.field = int(m_fields.size()) - 1;
        } else {
            s.field = -1;
        }
        break;
    case Op::FieldInst:
        setDestination(Dest::FieldInst);
        break;
    case Op::FieldResult:
        if (s.dest != Dest::Text)
            break; // a field nested in an instruction stays part of it
        setDestination(Dest::Text);
        if (s.field >= 0) {
            if (symbolField(s.field)) {
                // The character is drawn from the instruction; the result is a stale copy.
                setDestination(Dest::Skip);
                break;
            }
            const int link = makeLink(m_fields[size_t(s.field)].instruction);
            if (link >= 0)
                s.chr.link = link;
        }
        break;
    case Op::Picture:
        if (s.dest != Dest::Text) {
            setDestination(Dest::Skip);
            break;
        }
        setDestination(Dest::Picture);
        m_pict = PictureState();
        break;
    case Op::Red:
        m_red = std::clamp(param, 0, 255);
        break;
    case Op::Green:
        m_green = std::clamp(param, 0, 255);
        break;
    case Op::Blue:
        m_blue = std::clamp(param, 0, 255);
        break;
    case Op::Style:
        // Paragraph and character styles; section and table styles hold no text formats.
        if (s.dest == Dest::Text && hasParam && w.arg <= 1)
            applyStyle(styleKey(w.arg, param));
        break;
    case Op::BasedOn:
        break;
    case Op::PictFormat:
        if (s.dest == Dest::Picture)
            m_pict.format = w.arg;
        break;
    case Op::PicW:
        m_pict.picw = param;
        break;
    case Op::PicH:
        m_pict.pich = param;
        break;
    case Op::PicWGoal:
        m_pict.goalw = param;
        break;
    case Op::PicHGoal:
        m_pict.goalh = param;
        break;
    case Op::PicScaleX:
        m_pict.scalex = std::clamp(param, 1, kMaxPictureScale);
        break;
    case Op::PicScaleY:
        m_pict.scaley = std::clamp(param, 1, kMaxPictureScale);
        break;
    case Op::RowDefaults: {
        const int level = std::clamp(s.para.nest, 1, kMaxTableNesting);
        m_rowDefs[size_t(level)].clear();
        m_rowMerges[size_t(level)].clear();
        m_nextCellMerge = 0;
        break;
    }
    case Op::CellMerge:
        m_nextCellMerge |= static_cast<unsigned char>(w.arg);
        break;
    case Op::CellX: {
        const int level = std::clamp(s.para.nest, 1, kMaxTableNesting);
        QList<int> &defs = m_rowDefs[size_t(level)];
        if (defs.size() < kMaxCellsPerRow) {
            defs.append(std::clamp(param, 0, kMaxTwips));
            m_rowMerges[size_t(level)].append(m_nextCellMerge);
        }
        m_nextCellMerge = 0;
        break;
    }
    case Op::InTable:
        if (s.para.nest == 0)
            s.para.nest = 1;
        break;
    case Op::Itap:
        s.para.nest = std::clamp(param, 0, kMaxTableNesting);
        break;
    case Op::Footnote:
        if (s.dest != Dest::Text) {
            setDestination(Dest::Skip);
            break;
        }
        if (!s.footnote) {
            flushText();
            ++m_noteCount;
            s.footnote = true;
        }
        break;
    case Op::FootnoteMark:
        if (s.dest == Dest::Text) {
            flushBytes();
            const int mark = s.footnote ? m_noteCount : m_noteCount + 1;
            for (QChar c : QString::number(mark))
                addChar(c.unicode());
        }
        break;
    case Op::Cell:
        if (s.dest == Dest::Text)
            cellEnd(std::max(s.para.nest, 1));
        break;
    case Op::NestCell:
        if (s.dest == Dest::Text)
            cellEnd(std::max(s.para.nest, 2));
        break;
    case Op::Row:
        if (s.dest == Dest::Text)
            rowEnd(std::max(s.para.nest, 1));
        break;
    case Op::NestRow:
        if (s.dest == Dest::Text)
            rowEnd(std::max(s.para.nest, 2));
        break;
    }
}

void Parser::handleText(QByteArrayView bytes)
{
    GroupState &s = st();
    switch (s.dest) {
    case Dest::Text:
        if (!s.chr.hidden)
            addBytes(bytes);
        break;
    case Dest::Skip:
    case Dest::StyleSheet:
    case Dest::StyleEntry:
        break;
    case Dest::FontTable:
        m_fonts.text(bytes);
        break;
    case Dest::ColorTable:
        for (char c : bytes) {
            if (c != ';')
                continue;
            if (m_colors.size() < kMaxColors) {
                if (m_red < 0 && m_green < 0 && m_blue < 0)
                    m_colors.append(QColor());
                else
                    m_colors.append(
                        QColor(std::max(m_red, 0), std::max(m_green, 0), std::max(m_blue, 0)));
            }
            m_red = m_green = m_blue = -1;
        }
        break;
    case Dest::FieldInst:
        if (s.field >= 0) {
            QString &inst = m_fields[size_t(s.field)].instruction;
            if (inst.size() < kMaxFieldInstruction)
                inst.append(QString::fromLatin1(bytes.first(
                    std::min<qsizetype>(bytes.size(), kMaxFieldInstruction - inst.size()))));
        }
        break;
    case Dest::Picture:
        if (m_pict.tooBig)
            break;
        for (char c : bytes) {
            int h;
            if (c >= '0' && c <= '9')
                h = c - '0';
            else if (c >= 'a' && c <= 'f')
                h = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                h = c - 'A' + 10;
            else
                continue; // spaces and junk between the digits
            if (m_pict.pendingNibble < 0) {
                m_pict.pendingNibble = h;
            } else {
                if (m_pict.data.size() >= kMaxPictureBytes) {
                    m_pict.tooBig = true;
                    m_pict.data.clear();
                    break;
                }
                m_pict.data.append(char(m_pict.pendingNibble * 16 + h));
                m_pict.pendingNibble = -1;
            }
        }
        break;
    }
}

void Parser::prepareText()
{
    const int nest = std::clamp(st().para.nest, 0, kMaxTableNesting);
    if (!st().footnote && nest != int(m_tables.size())) {
        flushText();
        enterNest(nest);
    }
    const bool pending = !m_text.isEmpty() || !m_bytes.empty() || m_highSurrogate;
    if (pending && !(st().chr == m_textProps))
        flushText();
    if (m_text.isEmpty() && m_bytes.empty() && !m_highSurrogate)
        m_textProps = st().chr;
}

void Parser::addBytes(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return;
    // Runs of text and \'hh with no control word between them need the checks only once.
    if (m_preparedGeneration != m_generation) {
        prepareText();
        const int cp = m_fonts.codepageOf(st().chr.font);
        if (!m_bytes.empty() && cp != m_bytesCodepage)
            flushBytes();
        m_bytesCodepage = cp;
        m_preparedGeneration = m_generation;
    }
    m_bytes.append(bytes.data(), size_t(bytes.size()));
}

void Parser::flushBytes()
{
    if (m_bytes.empty())
        return;
    QString decoded =
        m_fonts.decode(m_bytesCodepage, QByteArrayView(m_bytes.data(), qsizetype(m_bytes.size())));
    m_bytes.clear();
    if (m_highSurrogate) {
        m_text.append(QChar(0xFFFD));
        m_highSurrogate = 0;
    }
    // NULs and other C0 controls (but tabs) are not text.
    decoded.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
    m_text.append(decoded);
}

void Parser::addChar(char32_t c)
{
    if (!shown())
        return;
    prepareText();
    flushBytes();
    const int cp = m_fonts.codepageOf(st().chr.font);
    if ((cp == Codepages::kSymbol || cp == Codepages::kWingdings) && c >= 0xF020 && c <= 0xF0FF)
        c = symbolChar(cp, static_cast<unsigned char>(c - 0xF000));
    if (c >= 0xD800 && c <= 0xDBFF) {
        if (m_highSurrogate)
            m_text.append(QChar(0xFFFD));
        m_highSurrogate = char16_t(c);
        return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
        if (m_highSurrogate) {
            m_text.append(QChar(m_highSurrogate));
            m_text.append(QChar(char16_t(c)));
            m_highSurrogate = 0;
        } else {
            m_text.append(QChar(0xFFFD));
        }
        return;
    }
    if (m_highSurrogate) {
        m_text.append(QChar(0xFFFD));
        m_highSurrogate = 0;
    }
    if (c == 0)
        return;
    if (c == 0xFFFE || c == 0xFFFF)
        c = 0xFFFD; // not characters
    m_text.append(QChar(char16_t(c)));
}

CharStyle Parser::resolve(const CharProps &p) const
{
    CharStyle c;
    c.family = m_fonts.family(p.font);
    c.halfPoints = p.halfPoints;
    c.bold = p.bold;
    c.italic = p.italic;
    c.strike = p.strike;
    c.underline = p.underline;
    c.vertical = p.vertical;
    c.caps = p.caps;
    if (p.foreground >= 0 && p.foreground < m_colors.size())
        c.foreground = m_colors[p.foreground];
    if (p.background >= 0 && p.background < m_colors.size())
        c.background = m_colors[p.background];
    if (p.link >= 0 && p.link < m_links.size())
        c.link = m_links[p.link];
    return c;
}

void Parser::flushText()
{
    flushBytes();
    if (m_highSurrogate) {
        m_text.append(QChar(0xFFFD));
        m_highSurrogate = 0;
    }
    if (m_text.isEmpty())
        return;
    const CharStyle style = resolve(m_textProps);
    if (Cell *cell = target()) {
        CellItem item;
        item.kind = CellItem::Text;
        item.text = m_text;
        item.charStyle = shared(style);
        cell->items.push_back(std::move(item));
    } else {
        m_sink.text(m_text, style);
        m_bodyOpen = true;
    }
    m_text.clear();
}

void Parser::paragraphEnd()
{
    flushText();
    if (!st().footnote)
        enterNest(st().para.nest);
    if (Cell *cell = target()) {
        CellItem item;
        item.kind = CellItem::ParagraphEnd;
        item.paraStyle = shared(paragraphStyle());
        cell->items.push_back(std::move(item));
    } else {
        m_sink.paragraphEnd(paragraphStyle());
        m_bodyOpen = false;
    }
}

void Parser::pageBreak()
{
    // The next paragraph starts on a new page.
    paragraphEnd();
    m_pageBreakPending = true;
}

ParaStyle Parser::paragraphStyle()
{
    ParaStyle style = st().para.style;
    if (m_pageBreakPending && !st().footnote) {
        style.pageBreakBefore = true;
        m_pageBreakPending = false;
    }
    return style;
}

void Parser::enterNest(int level)
{
    level = std::clamp(level, 0, kMaxTableNesting);
    if (int(m_tables.size()) == level)
        return;
    if (int(m_tables.size()) < level) {
        flushText();
        while (int(m_tables.size()) < level)
            m_tables.emplace_back();
        return;
    }
    while (int(m_tables.size()) > level)
        closeInnermostTable();
}

void Parser::closeInnermostTable()
{
    TableBuild &b = m_tables.back();
    // Cell content not closed by \cell or \row is kept rather than lost.
    if (!b.cell.items.empty())
        b.row.cells.push_back(std::move(b.cell));
    if (!b.row.cells.empty()) {
        if (b.row.cellRightTwips.isEmpty()) {
            b.row.cellRightTwips = m_rowDefs[m_tables.size()];
            b.row.cellMerge = m_rowMerges[m_tables.size()];
        }
        b.table->rows.push_back(std::move(b.row));
    }
    std::shared_ptr<Table> table = std::move(b.table);
    m_tables.pop_back();
    if (table->rows.empty())
        return;
    if (Cell *cell = m_tables.empty() ? nullptr : &m_tables.back().cell) {
        CellItem item;
        item.kind = CellItem::NestedTable;
        item.table = std::move(table);
        cell->items.push_back(std::move(item));
    } else {
        m_sink.table(*table);
        m_bodyOpen = false;
    }
}

void Parser::cellEnd(int level)
{
    flushText();
    if ((m_tables.empty() && st().para.nest == 0) || st().footnote) {
        // \cell with no table around it: keep the text apart, as a tab would.
        addChar(u'\t');
        return;
    }
    enterNest(level);
    TableBuild &b = m_tables.back();
    if (b.cells >= kMaxTableCells) {
        addChar(u'\t');
        return;
    }
    CellItem item;
    item.kind = CellItem::ParagraphEnd;
    item.paraStyle = shared(paragraphStyle());
    b.cell.items.push_back(std::move(item));
    ++b.cells;
    if (int(b.row.cells.size()) < kMaxCellsPerRow) {
        b.row.cells.push_back(std::move(b.cell));
    } else {
        // Past the cap, further cells are merged into the last one.
        auto &last = b.row.cells.back().items;
        for (auto &i : b.cell.items)
            last.push_back(std::move(i));
    }
    b.cell = Cell();
}

void Parser::rowEnd(int level)
{
    flushText();
    if ((m_tables.empty() && st().para.nest == 0) || st().footnote) {
        paragraphEnd();
        return;
    }
    enterNest(level);
    TableBuild &b = m_tables.back();
    if (b.cells >= kMaxTableCells && b.row.cells.empty()) {
        paragraphEnd(); // past the limit: a row of the last cell's text
        return;
    }
    if (!b.cell.items.empty()) {
        b.row.cells.push_back(std::move(b.cell));
        ++b.cells;
    }
    b.cell = Cell();
    b.row.cellRightTwips = m_rowDefs[m_tables.size()];
    b.row.cellMerge = m_rowMerges[m_tables.size()];
    if (!b.row.cells.empty())
        b.table->rows.push_back(std::move(b.row));
    b.row = Row();
}

void Parser::applyStyle(int number)
{
    // Follow \sbasedon to the root, guarding against cycles, then apply from the root down.
    int chain[kMaxStyleChain];
    int n = 0;
    for (int cur = number; cur >= 0 && n < kMaxStyleChain;) {
        auto it = m_styles.constFind(cur);
        if (it == m_styles.constEnd())
            break;
        bool seen = false;
        for (int i = 0; i < n; ++i)
            seen = seen || chain[i] == cur;
        if (seen)
            break;
        chain[n++] = cur;
        cur = it.value().basedOn;
    }
    for (int i = n - 1; i >= 0; --i) {
        const StyleDef &def = m_styles[chain[i]];
        for (const StyleWord &w : def.words)
            apply(*w.word, w.param, w.hasParam);
    }
}

static QStringList fieldArguments(const QString &instruction)
{
    QStringList args;
    const QString in = instruction.trimmed();
    qsizetype i = 0;
    while (i < in.size()) {
        while (i < in.size() && in[i].isSpace())
            ++i;
        if (i >= in.size())
            break;
        QString arg;
        if (in[i] == u'"') {
            ++i;
            while (i < in.size() && in[i] != u'"') {
                if (in[i] == u'\\' && i + 1 < in.size() && in[i + 1] == u'\\')
                    ++i;
                arg.append(in[i++]);
            }
            ++i;
        } else {
            while (i < in.size() && !in[i].isSpace())
                arg.append(in[i++]);
        }
        args.append(arg);
    }
    return args;
}

// SYMBOL N [\f "Font"] [\u]: puts out the character once; true when the field is one.
bool Parser::symbolField(int field)
{
    Field &f = m_fields[size_t(field)];
    const QStringList args = fieldArguments(f.instruction);
    if (args.size() < 2 || args[0].compare(u"SYMBOL", Qt::CaseInsensitive) != 0)
        return false;
    if (f.shown)
        return true;
    f.shown = true;
    bool ok = false;
    const int code = args[1].startsWith(u"0x", Qt::CaseInsensitive) ? args[1].mid(2).toInt(&ok, 16)
                                                                    : args[1].toInt(&ok);
    if (!ok || code <= 0 || code > 0xFFFF)
        return true;
    QString font;
    bool unicode = false;
    for (qsizetype k = 2; k < args.size(); ++k) {
        if (args[k].compare(u"\\f", Qt::CaseInsensitive) == 0 && k + 1 < args.size())
            font = args[++k];
        else if (args[k].compare(u"\\u", Qt::CaseInsensitive) == 0)
            unicode = true;
    }
    char32_t c = char32_t(code);
    if (font.startsWith(u"Wingdings", Qt::CaseInsensitive) && code < 256) {
        c = symbolChar(Codepages::kWingdings, static_cast<unsigned char>(code));
    } else if (font.compare(u"Symbol", Qt::CaseInsensitive) == 0 && code < 256) {
        c = symbolChar(Codepages::kSymbol, static_cast<unsigned char>(code));
    } else if (!unicode && code < 256) {
        const char byte = char(code);
        const int cp = m_fonts.codepageOf(st().chr.font);
        const QString decoded = m_fonts.decode(cp > 0 ? cp : 1252, QByteArrayView(&byte, 1));
        if (!decoded.isEmpty())
            c = char32_t(decoded[0].unicode());
    }
    if (st().dest == Dest::Text) {
        flushBytes();
        addChar(c);
    }
    return true;
}

int Parser::makeLink(const QString &instruction)
{
    // HYPERLINK "target" [\l "fragment"] [\o "tip"]: only the target is kept, to show.
    const QStringList args = fieldArguments(instruction);
    if (args.isEmpty() || args[0].compare(u"HYPERLINK", Qt::CaseInsensitive) != 0)
        return -1;
    QString target;
    QString fragment;
    for (qsizetype k = 1; k < args.size(); ++k) {
        const QString &a = args[k];
        if (a.startsWith(u'\\')) {
            if (a.compare(u"\\l", Qt::CaseInsensitive) == 0 && k + 1 < args.size())
                fragment = args[++k];
            else if (k + 1 < args.size() && !args[k + 1].startsWith(u'\\'))
                ++k; // a switch's argument
            continue;
        }
        if (target.isEmpty())
            target = a;
    }
    if (!fragment.isEmpty())
        target += u'#' + fragment;
    if (target.isEmpty())
        return -1;
    m_links.append(target);
    return int(m_links.size()) - 1;
}

void Parser::finishPicture()
{
    PictureState p = std::move(m_pict);
    m_pict = PictureState();
    if (p.tooBig || p.data.isEmpty() || (p.format != PictPng && p.format != PictJpeg))
        return; // metafiles and the like are shown as nothing
    QBuffer buffer(&p.data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, p.format == PictPng ? "png" : "jpeg");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide
        || qint64(size.width()) * size.height() > kMaxPicturePixels)
        return;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return;
    // Sizes in twips; a missing goal falls back to the picture's own pixels at 96 dpi.
    double w = p.goalw > 0 ? p.goalw : image.width() * 15.0;
    double h = p.goalh > 0 ? p.goalh : image.height() * 15.0;
    w = w * p.scalex / 100.0;
    h = h * p.scaley / 100.0;
    w = std::min<double>(w, kMaxTwips);
    h = std::min<double>(h, kMaxTwips);
    if (!shown())
        return;
    flushText();
    if (!st().footnote)
        enterNest(st().para.nest);
    const CharStyle style = resolve(st().chr);
    if (Cell *cell = target()) {
        CellItem item;
        item.kind = CellItem::Picture;
        item.picture = std::make_shared<const CellPicture>(CellPicture{image, QSizeF(w, h)});
        item.charStyle = shared(style);
        cell->items.push_back(std::move(item));
    } else {
        m_sink.picture(image, QSizeF(w, h), style);
        m_bodyOpen = true;
    }
}

} // namespace

namespace Rtf {

bool parse(QByteArrayView data, Sink &sink)
{
    if (!data.startsWith("{\\rtf"))
        return false;
    Parser parser(data, sink);
    parser.run();
    return true;
}

struct StepParser::Impl
{
    Impl(QByteArrayView data, Sink &sink)
        : parser(data, sink)
    {
    }
    Parser parser;
};

StepParser::StepParser(QByteArrayView data, Sink &sink)
    : m_impl(std::make_unique<Impl>(data, sink))
{
}

StepParser::~StepParser() = default;

bool StepParser::runUntil(qsizetype until)
{
    return m_impl->parser.run(until);
}

qsizetype StepParser::position() const
{
    return m_impl->parser.position();
}

} // namespace Rtf
