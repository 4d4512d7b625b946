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
