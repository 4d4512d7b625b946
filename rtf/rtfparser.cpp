#include "rtf/rtfparser_p.h"

#include "rtf/rtfcontrolword_p.h"
#include "rtf/rtfreader.h"
#include "rtf/rtfsink.h"

#include <algorithm>

namespace {
// Deeper nesting is never written by real programs; beyond it groups share the deepest state.
constexpr int kMaxGroupDepth = 4096;
// \ucN beyond this is nonsense; the skip would eat the document.
constexpr int kMaxUnicodeSkip = 16;
} // namespace

namespace Rtf {

Parser::Parser(QByteArrayView data, Sink &sink)
    : m_tokens(data)
    , m_sink(sink)
{
}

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
            handleSymbol(t.symbol);
            break;
        case Token::HexByte:
            handleHexByte(char(t.byte));
            break;
        case Token::HexRun: {
            const char *b = t.data.data();
            const qsizetype len = t.data.size();
            for (qsizetype i = 0; i < len; ++i) {
                if (prepared()) {
                    // The rest of the run needs no more checks than one byte would.
                    m_bytes.append(b + i, size_t(len - i));
                    break;
                }
                handleHexByte(b[i]);
            }
            break;
        }
        case Token::Text:
            if (prepared()) {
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
            if (st().dest == Dest::Picture)
                m_picture.binary(t.data);
            break;
        }
    }
    return false;
}

void Parser::handleHexByte(char c)
{
    if (prepared()) {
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
        m_styles.beginEntry();
    }
}

void Parser::handleGroupClose()
{
    ++m_generation;
    m_skip = 0;
    m_ignorable = false;
    flushBytes();
    const Dest closing = st().dest;
    const Dest outer = parent().dest;
    if (closing == Dest::Text && outer != Dest::Text)
        flushText();
    if (closing == Dest::FontTable)
        m_fonts.endFont(); // {\f1 Name;} inside the table, or the table itself
    if (st().field >= 0 && st().field != parent().field)
        symbolField(st().field); // a SYMBOL field without a result
    if (st().footnote && !parent().footnote) {
        flushText();
        m_notes.end(shared(st().para.style));
    }
    m_stack.pop_back();
    if (closing == outer)
        return;
    if (closing == Dest::StyleEntry)
        m_styles.endEntry();
    else if (closing == Dest::Picture)
        finishPicture();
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
    if (dest == Dest::StyleEntry && m_styles.record(*w, t.param, t.hasParam))
        return;
    apply(*w, t.param, t.hasParam);
}

void Parser::handleSymbol(char symbol)
{
    if (st().dest == Dest::Skip)
        return;
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        handleText(QByteArrayView(&symbol, 1));
        break;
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
        m_colors.text(bytes);
        break;
    case Dest::FieldInst:
        if (s.field >= 0)
            m_fields.instruction(s.field, bytes);
        break;
    case Dest::Picture:
        m_picture.hex(bytes);
        break;
    }
}

void Parser::setDestination(Dest d)
{
    // Pending text keeps its own format, so it need not be flushed here.
    flushBytes();
    st().dest = d;
}

void Parser::apply(const ControlWord &w, int param, bool hasParam)
{
    GroupState &s = st();
    switch (w.room) {
    case Room::None:
        break;
    case Room::Fonts:
        if (w.op == Op::FontTable)
            setDestination(Dest::FontTable);
        m_fonts.apply(w, param, hasParam, s.dest == Dest::FontTable);
        break;
    case Room::Character:
        if (w.op == Op::Font && s.dest == Dest::FontTable) {
            m_fonts.apply(w, param, hasParam, true);
            break;
        }
        // Other changes flush the pending text at its own format lazily (addBytes and addChar
        // compare), but bytes must be decoded with the font they were written in, and hidden
        // text must not take bytes that came before it.
        if (w.op == Op::Font || w.op == Op::Hidden || w.op == Op::Plain)
            flushBytes();
        s.chr.apply(w, param, hasParam);
        break;
    case Room::Paragraph:
        s.para.apply(w, param, hasParam);
        break;
    case Room::Text:
        applyText(w, param, hasParam);
        break;
    case Room::Destination:
        // \*\listtext and the like are read as text of the enclosing destination.
        if (w.op == Op::SkipDest)
            setDestination(Dest::Skip);
        break;
    case Room::Colors:
        if (w.op == Op::ColorTable) {
            setDestination(Dest::ColorTable);
            m_colors.begin();
        } else {
            m_colors.apply(w, param);
        }
        break;
    case Room::Styles:
        if (w.op == Op::StyleSheet) {
            setDestination(Dest::StyleSheet);
        } else if (w.op == Op::Style && s.dest == Dest::Text && hasParam && w.arg <= 1) {
            // Paragraph and character styles; section and table styles hold no text formats.
            m_styles.replay(w.arg, param,
                            [this](const ControlWord &sw, int p, bool hp) { apply(sw, p, hp); });
        }
        break;
    case Room::Fields:
        applyField(w);
        break;
    case Room::Pictures:
        if (w.op != Op::Picture) {
            m_picture.apply(w, param, s.dest == Dest::Picture);
        } else if (s.dest != Dest::Text) {
            setDestination(Dest::Skip);
        } else {
            setDestination(Dest::Picture);
            m_picture.begin();
        }
        break;
    case Room::Tables:
        applyTable(w, param);
        break;
    case Room::Notes:
        applyNote(w);
        break;
    }
}

void Parser::applyText(const ControlWord &w, int param, bool hasParam)
{
    GroupState &s = st();
    switch (w.op) {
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
    default:
        break;
    }
}

void Parser::applyField(const ControlWord &w)
{
    GroupState &s = st();
    switch (w.op) {
    case Op::Field:
        if (s.dest == Dest::Text)
            s.field = m_fields.open();
        break;
    case Op::FieldInst:
        setDestination(Dest::FieldInst);
        break;
    case Op::FieldResult:
        if (s.dest != Dest::Text)
            break; // a field nested in an instruction stays part of it
        setDestination(Dest::Text);
        if (s.field < 0)
            break;
        if (symbolField(s.field)) {
            // The character is drawn from the instruction; the result is a stale copy.
            setDestination(Dest::Skip);
            break;
        }
        if (const int link = m_fields.makeLink(s.field); link >= 0)
            s.chr.link = link;
        break;
    default:
        break;
    }
}

// Puts out a SYMBOL field's character once; true when the field is one.
bool Parser::symbolField(int field)
{
    const Fields::Symbol symbol = m_fields.symbol(field, m_fonts, st().chr.font);
    if (symbol.put && st().dest == Dest::Text) {
        flushBytes();
        addChar(symbol.c);
    }
    return symbol.isSymbol;
}

void Parser::finishPicture()
{
    const std::optional<CellPicture> picture = m_picture.finish();
    if (!picture || !shown())
        return;
    flushText();
    if (!st().footnote)
        enterNest(st().para.nest);
    const CharStyle style = resolve(st().chr);
    if (Cell *cell = target()) {
        CellItem item;
        item.kind = CellItem::Picture;
        item.picture = std::make_shared<const CellPicture>(*picture);
        item.charStyle = shared(style);
        cell->items.push_back(std::move(item));
    } else {
        m_sink.picture(picture->image, picture->sizeTwips, style);
        m_bodyOpen = true;
    }
}

void Parser::applyTable(const ControlWord &w, int param)
{
    GroupState &s = st();
    switch (w.op) {
    case Op::RowDefaults:
        m_tables.rowDefaults(s.para.nest);
        break;
    case Op::CellMerge:
        m_tables.cellMerge(static_cast<unsigned char>(w.arg));
        break;
    case Op::CellX:
        m_tables.cellX(s.para.nest, param);
        break;
    case Op::InTable:
        if (s.para.nest == 0)
            s.para.nest = 1;
        break;
    case Op::Itap:
        s.para.nest = std::clamp(param, 0, TableBuilder::kMaxNesting);
        break;
    case Op::Cell:
    case Op::NestCell:
        if (s.dest == Dest::Text)
            cellEnd(std::max(s.para.nest, w.op == Op::Cell ? 1 : 2));
        break;
    case Op::Row:
    case Op::NestRow:
        if (s.dest == Dest::Text)
            rowEnd(std::max(s.para.nest, w.op == Op::Row ? 1 : 2));
        break;
    default:
        break;
    }
}

void Parser::applyNote(const ControlWord &w)
{
    GroupState &s = st();
    if (w.op == Op::Footnote) {
        if (s.dest != Dest::Text) {
            setDestination(Dest::Skip);
        } else if (!s.footnote) {
            flushText();
            m_notes.begin();
            s.footnote = true;
        }
    } else if (w.op == Op::FootnoteMark && s.dest == Dest::Text) {
        flushBytes();
        for (QChar c : QString::number(m_notes.mark(s.footnote)))
            addChar(c.unicode());
    }
}

void Parser::prepareText()
{
    const int nest = std::clamp(st().para.nest, 0, TableBuilder::kMaxNesting);
    if (!st().footnote && nest != m_tables.depth()) {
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
    if (const QString *family = m_fonts.family(p.font))
        c.family = *family;
    c.halfPoints = p.halfPoints;
    c.bold = p.bold;
    c.italic = p.italic;
    c.strike = p.strike;
    c.underline = p.underline;
    c.vertical = p.vertical;
    c.caps = p.caps;
    if (const QColor *foreground = m_colors.color(p.foreground))
        c.foreground = *foreground;
    if (const QColor *background = m_colors.color(p.background))
        c.background = *background;
    if (const QString *link = m_fields.link(p.link))
        c.link = *link;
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
    level = std::clamp(level, 0, TableBuilder::kMaxNesting);
    if (m_tables.depth() < level) {
        flushText();
        m_tables.open(level);
        return;
    }
    while (m_tables.depth() > level) {
        if (const std::shared_ptr<Table> table = m_tables.closeInnermost()) {
            m_sink.table(*table);
            m_bodyOpen = false;
        }
    }
}

void Parser::cellEnd(int level)
{
    flushText();
    if ((m_tables.depth() == 0 && st().para.nest == 0) || st().footnote) {
        // \cell with no table around it: keep the text apart, as a tab would.
        addChar(u'\t');
        return;
    }
    enterNest(level);
    if (m_tables.full()) {
        addChar(u'\t');
        return;
    }
    m_tables.endCell(shared(paragraphStyle()));
}

void Parser::rowEnd(int level)
{
    flushText();
    if ((m_tables.depth() == 0 && st().para.nest == 0) || st().footnote) {
        paragraphEnd();
        return;
    }
    enterNest(level);
    if (!m_tables.endRow())
        paragraphEnd(); // past the limit: a row of the last cell's text
}

void Parser::finishDocument()
{
    flushText();
    enterNest(0);
    if (m_notes.isEmpty()) {
        // The last paragraph needs no \par, and may be the one a \page started.
        m_sink.finish(paragraphStyle());
        return;
    }
    // Footnotes are shown after the body, as a continuous view has no page feet.
    const ParaStyle body = paragraphStyle();
    if (m_bodyOpen)
        m_sink.paragraphEnd(body);
    m_bodyOpen = false;
    m_notes.replay(m_sink);
    m_sink.finish(ParaStyle());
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

bool parse(QByteArrayView data, Sink &sink)
{
    if (!data.startsWith("{\\rtf"))
        return false;
    Parser parser(data, sink);
    parser.run();
    return true;
}

StepParser::StepParser(QByteArrayView data, Sink &sink)
    : m_parser(std::make_unique<Parser>(data, sink))
{
}

StepParser::~StepParser() = default;

} // namespace Rtf
