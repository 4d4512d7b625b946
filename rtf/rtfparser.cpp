#include "rtf/rtfparser_p.h"

#include "rtf/rtfcontrolword_p.h"
#include "rtf/rtfreader.h"
#include "rtf/rtfsink.h"
#include "rtf/rtfutf16_p.h"
#include "rtf/rtfwork_p.h"

#include <algorithm>

namespace {
// Deeper nesting is never written by real programs; beyond it groups share the deepest state.
constexpr int kMaxGroupDepth = 4096;
// Longer than any word the reader knows: a "{*" before such a word is not looked further into.
constexpr qsizetype kMaxLostStarWord = 32;
// Text of one format longer than this goes to the sink in pieces, so a read in steps can stop
// in it and no step lays out much more than its share.
constexpr size_t kMaxPendingBytes = 64 * 1024;

// How many of the bytes, in a multi-byte code page, make whole characters (bytes are cut after
// the last of them). Bytes below 0x40 are never part of a longer character in these.
size_t wholeCharacters(int codepage, const std::string &bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes.data());
    const size_t n = bytes.size();
    if (codepage == 65001) {
        size_t end = n;
        while (end > 0 && n - end < 4 && (b[end - 1] & 0xC0) == 0x80)
            --end;
        return end > 0 && b[end - 1] >= 0xC0 ? end - 1 : end;
    }
    if (codepage == 932 || codepage == 936 || codepage == 949 || codepage == 950) {
        // The bytes start with a whole character: walk them pair by pair.
        size_t at = 0;
        while (at < n) {
            const unsigned char c = b[at];
            const bool lead = codepage == 932 ? (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC)
                                              : c >= 0x81 && c <= 0xFE;
            if (lead && at + 1 == n)
                break;
            at += lead ? 2 : 1;
        }
        return at;
    }
    size_t end = n;
    while (end > 0 && b[end - 1] >= 0x40)
        --end;
    return end;
}
} // namespace

namespace Rtf {

Parser::Parser(QByteArrayView data, Sink &sink)
    : m_data(data)
    , m_tokens(data)
    , m_report(m_tokens)
    , m_out(sink, m_report)
{
}

// A run of \'hh escapes: once the bytes are known to be plain text, the rest of the run goes
// into the byte buffer as it is.
inline void Parser::handleHexRun(QByteArrayView run)
{
    const char *b = run.data();
    const qsizetype len = run.size();
    for (qsizetype i = 0; i < len; ++i) {
        if (prepared()) {
            m_bytes.append(b + i, size_t(len - i));
            break;
        }
        handleHexByte(b[i]);
    }
    if (m_bytes.size() >= kMaxPendingBytes)
        flushLongText();
}

inline void Parser::handleTextToken(QByteArrayView text)
{
    if (prepared()) {
        m_bytes.append(text.data(), size_t(text.size()));
    } else if (m_skip > 0) {
        const qsizetype n = std::min<qsizetype>(m_skip, text.size());
        m_skip -= int(n);
        handleText(text.sliced(n));
        return;
    } else {
        handleText(text);
    }
    if (m_bytes.size() >= kMaxPendingBytes)
        flushLongText();
}

bool Parser::run(qint64 limit)
{
    if (m_ended)
        return true;
    if (m_finishing)
        return m_ended = m_out.finishing(*m_work, limit);
    if (m_stack.empty()) {
        m_stack.reserve(64);
        m_stack.emplace_back();
    }
    // Tokens are counted here and added to the shared count on the way out; what the sink adds
    // to it meanwhile is counted at once.
    struct Count
    {
        qint64 *work;
        qint64 tokens = 0;
        ~Count() { *work += tokens; }
        qint64 total() const { return *work + tokens; }
    } count{m_work};
    // The caller checked "{\rtf"; the first '{' opens the root group.
    while (count.total() < limit) {
        count.tokens += Work::kToken;
        const Token t = m_tokens.next();
        switch (t.type) {
        case Token::End:
            // Not even the root group was closed.
            m_report.say(Report::UnclosedGroups,
                         u"closing braces missing at the document's end: %1",
                         qint64(m_stack.size()) + m_overflow);
            return m_ended = finishDocument(limit - count.tokens);
        case Token::GroupOpen:
            handleGroupOpen();
            break;
        case Token::GroupClose:
            if (m_overflow == 0 && m_stack.size() == 1) {
                // The root group is closed: anything after it is not part of the document.
                reportAfterEnd();
                return m_ended = finishDocument(limit - count.tokens);
            }
            handleGroupClose();
            break;
        case Token::ControlWord:
            if (!skipped())
                handleWord(t);
            break;
        case Token::ControlSymbol:
            if (!skipped())
                handleSymbol(t.symbol);
            break;
        case Token::HexByte:
            handleHexByte(char(t.byte));
            break;
        case Token::HexRun:
            handleHexRun(t.data);
            break;
        case Token::Text:
            handleTextToken(t.data);
            break;
        case Token::Binary:
            if (!skipped() && st().dest == Dest::Picture)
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
    if (skipped())
        return;
    if (st().dest == Dest::Picture) {
        m_report.say(Report::PictureHexEscape, u"\\' escapes in a picture's data are ignored");
        return; // hex escapes are not picture data
    }
    handleText(QByteArrayView(&c, 1));
}

void Parser::handleGroupOpen()
{
    if (!m_started) {
        m_started = true;
        return; // the root group uses the bottom state
    }
    ++m_generation;
    m_skip = 0;
    m_ignorable = false;
    m_groupBody = m_data.data() + m_tokens.position();
    if (int(m_stack.size()) >= kMaxGroupDepth) {
        if (m_overflow++ == 0)
            m_report.say(Report::GroupDepth,
                         u"groups nested deeper than %1; the deeper ones share its state",
                         kMaxGroupDepth);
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
    if (m_overflow > 0) {
        --m_overflow;
        return;
    }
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
        m_out.endNote(st().para.style);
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
    if (t.word.isEmpty())
        m_report.say(Report::LongWord, u"a control word too long to be one is ignored");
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
    if (bytes.data() == m_groupBody && lostStar(bytes)) {
        m_report.say(Report::LostStar,
                     u"a group starts with \"*\" and a word: read as \\*, its backslash lost");
        m_ignorable = true; // "{*\\word": a \\* that lost its backslash
        return;
    }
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

// True when a group starts with the text "*" and then a destination's word, or a word the reader
// does not know: a "\\*" whose backslash was lost. A known word of another kind keeps the star as
// text.
bool Parser::lostStar(QByteArrayView bytes) const
{
    if (bytes.size() != 1 || bytes[0] != '*')
        return false;
    const QByteArrayView rest = m_data.sliced(bytes.data() + 1 - m_data.data());
    if (rest.size() < 2 || rest[0] != '\\')
        return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    qsizetype n = 1;
    while (n < rest.size() && n <= kMaxLostStarWord && letter(rest[n]))
        ++n;
    if (n == 1)
        return false;
    const ControlWord *w = findControlWord(rest.sliced(1, n - 1));
    return !w || w->room == Room::Destination;
}

void Parser::prepareText()
{
    const int nest = std::clamp(st().para.nest, 0, TableBuilder::kMaxNesting);
    if (!st().footnote && nest != m_out.tables().depth()) {
        flushText();
        m_out.enterNest(nest);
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
        const int cp = m_fonts.codepageOf(st().chr.bytesFont());
        if (!m_bytes.empty() && cp != m_bytesCodepage)
            flushBytes();
        m_bytesCodepage = cp;
        m_preparedGeneration = m_generation;
    }
    m_bytes.append(bytes.data(), size_t(bytes.size()));
}

void Parser::decodeBytes()
{
    bool undecodable = false;
    QString decoded = m_fonts.decode(
        m_bytesCodepage, QByteArrayView(m_bytes.data(), qsizetype(m_bytes.size())), &undecodable);
    m_bytes.clear();
    if (undecodable)
        m_report.say(Report::Undecodable,
                     u"bytes that are no character in code page %1 (or a lead byte without its "
                     u"trail) are dropped or shown as U+FFFD",
                     m_bytesCodepage);
    if (m_highSurrogate)
        dropHighSurrogate();
    // NULs and other C0 controls (but tabs) are not text.
    const qsizetype decodedSize = decoded.size();
    decoded.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
    if (decoded.size() != decodedSize)
        m_report.say(Report::ControlCharacter, u"control characters in the text are dropped");
    m_text.append(decoded);
}

void Parser::addChar(char32_t c)
{
    if (!shown())
        return;
    prepareText();
    flushBytes();
    const int cp = m_fonts.codepageOf(st().chr.bytesFont());
    if (Codepages::isPi(cp) && c >= 0xF020 && c <= 0xF0FF)
        c = symbolChar(cp, static_cast<unsigned char>(c - 0xF000));
    if (c >= 0xD800 && c <= 0xDBFF) {
        if (m_highSurrogate)
            dropHighSurrogate();
        m_highSurrogate = char16_t(c);
        return;
    }
    if (c >= 0xDC00 && c <= 0xDFFF) {
        if (m_highSurrogate) {
            m_text.append(QChar(m_highSurrogate));
            m_text.append(QChar(char16_t(c)));
            m_highSurrogate = 0;
        } else {
            reportLoneSurrogate();
            m_text.append(QChar(0xFFFD));
        }
        return;
    }
    if (m_highSurrogate)
        dropHighSurrogate();
    if (c == 0)
        return;
    if (c == 0xFFFE || c == 0xFFFF) {
        m_report.say(Report::BadUnicode, u"\\u%1 is not a character; U+FFFD is shown", c);
        c = 0xFFFD;
    }
    if (QChar::requiresSurrogates(c)) // a pi font's picture past the first plane
        m_text.append(QChar(QChar::highSurrogate(c))).append(QChar(QChar::lowSurrogate(c)));
    else
        m_text.append(QChar(char16_t(c)));
    if (size_t(m_text.size()) >= kMaxPendingBytes)
        flushLongText();
}

CharStyle Parser::resolve(const CharProps &p) const
{
    return resolve(p, p.font);
}

CharStyle Parser::resolve(const CharProps &p, int font) const
{
    CharStyle c;
    if (const QString *family = m_fonts.family(font))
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
    if (const QColor *underline = m_colors.color(p.underlineColor))
        c.underlineColor = *underline;
    if (const QColor *background = m_colors.color(p.background))
        c.background = *background;
    if (const QString *link = m_fields.link(p.link))
        c.link = *link;
    return c;
}

void Parser::reportLoneSurrogate()
{
    m_report.say(Report::LoneSurrogate,
                 u"half of a UTF-16 surrogate pair without the other half; U+FFFD is shown");
}

void Parser::dropHighSurrogate()
{
    reportLoneSurrogate();
    m_text.append(QChar(0xFFFD));
    m_highSurrogate = 0;
}

void Parser::flushText()
{
    flushBytes();
    if (m_highSurrogate)
        dropHighSurrogate();
    if (m_text.isEmpty())
        return;
    putText();
    m_text.clear();
}

// Hands the pending text on, in pieces of one font where kinds of character have fonts of their
// own: East Asian text in its \\dbch font, ASCII digits beside it in their \\loch one.
void Parser::putText()
{
    const CharProps &p = m_textProps;
    if (!p.fontsByClass()) {
        m_out.text(m_text, resolve(p), st().para.style, st().footnote);
        return;
    }
    const QStringView text(m_text);
    qsizetype from = 0;
    int font = p.fontOf(charClassOf(text[0].unicode(), p.charClass));
    for (qsizetype i = 1; i <= text.size(); ++i) {
        int next = font;
        if (i < text.size() && !text[i].isLowSurrogate())
            next = p.fontOf(charClassOf(text[i].unicode(), p.charClass));
        if (i < text.size() && next == font)
            continue;
        m_out.text(text.sliced(from, i - from).toString(), resolve(p, font), st().para.style,
                   st().footnote);
        from = i;
        font = next;
    }
}

void Parser::flushLongText()
{
    // Bytes are cut where a character ends; the rest waits for the bytes that end it.
    const size_t whole = m_fonts.isSingleByte(m_bytesCodepage)
                             ? m_bytes.size()
                             : wholeCharacters(m_bytesCodepage, m_bytes);
    if (whole > 0) {
        std::string rest = m_bytes.substr(whole);
        m_bytes.resize(whole);
        decodeBytes();
        m_bytes = std::move(rest);
    }
    if (m_text.isEmpty())
        return;
    putText();
    m_text.clear();
}

void Parser::paragraphEnd()
{
    flushText();
    if (!st().footnote)
        m_out.enterNest(st().para.nest);
    m_out.paragraphEnd(paragraphStyle(), st().footnote);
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

bool Parser::finishDocument(qint64 limit)
{
    flushText();
    m_out.enterNest(0);
    m_finishing = true;
    m_report.finish();
    // The last paragraph may be the one a \page started.
    return m_out.finish(paragraphStyle(), *m_work, limit);
}

void Parser::reportAfterEnd()
{
    const QByteArrayView rest = m_data.sliced(std::min(m_tokens.position(), m_data.size()));
    if (std::any_of(rest.begin(), rest.end(), [](char c) {
            return c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0';
        }))
        m_report.say(Report::AfterEnd,
                     u"%1 bytes after the document's last closing brace are ignored", rest.size());
}

bool parse(QByteArrayView data, Sink &sink)
{
    if (isUtf16Rtf(data)) {
        const QByteArray bytes = utf16RtfBytes(data);
        return parse(bytes, sink);
    }
    data = withoutByteOrderMark(data);
    if (!data.startsWith("{\\rtf"))
        return false;
    Parser parser(data, sink);
    parser.run();
    return true;
}

StepParser::StepParser(QByteArrayView data, Sink &sink)
    : m_parser(std::make_unique<Parser>(withoutByteOrderMark(data), sink))
{
}

StepParser::~StepParser() = default;

} // namespace Rtf
