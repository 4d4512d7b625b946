// The parser's text: bytes decoded in the code page of their font, characters (surrogate pairs
// joined, a lone one reported), and the pending text handed to the sink in runs of one format.
#include "rtf/rtfparser_p.h"

#include "rtf/rtfsink.h"

#include <algorithm>

namespace {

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

} // namespace Rtf
