/*
 * Cuts RTF bytes into tokens, one per next() call, with the read position as the state carried
 * between calls. The first byte picks the path: braces, line breaks, plain text or a backslash,
 * which leads on to control words, hex escapes and symbols. Token data are mostly views into the
 * input, so the input must outlive them; a hex run instead points into a buffer inside the
 * tokenizer.
 */
#pragma once
// The RTF tokenizer as it was before it was made fast: one byte at a time, nothing clever. The
// tokenizer's tests hold the real one to the same tokens on every input they have.

#include "rtf/rtftokenizer.h"

#include <QByteArrayView>

#include <array>
#include <limits>

class ReferenceTokenizer
{
public:
    explicit ReferenceTokenizer(QByteArrayView data)
        : m_data(data)
    {
    }

    // Offset of the first unread byte; after a Binary token it lies past the payload.
    qsizetype position() const { return m_pos; }

    // The loop goes round again only for input that yields no token, such as a line break. At the
    // end of the data the token comes back as constructed.
    Rtf::Token next()
    {
        Rtf::Token t;
        const qsizetype n = m_data.size();
        const char *d = m_data.data();
        while (m_pos < n) {
            const char c = d[m_pos];
            if (c == '{') {
                ++m_pos;
                t.type = Rtf::Token::GroupOpen;
                return t;
            }
            if (c == '}') {
                ++m_pos;
                t.type = Rtf::Token::GroupClose;
                return t;
            }
            // Raw line breaks aren't text in RTF, but they do end a run: ab, newline, cd gives two
            // Text tokens.
            if (c == '\r' || c == '\n') {
                ++m_pos;
                continue;
            }
            if (c != '\\') {
                const qsizetype start = m_pos;
                // The byte at start is already known to be text, so the scan begins one further
                // on. Text beyond kMaxTextRun continues in the next token.
                m_pos = textEnd(d, m_pos + 1, std::min(n, start + Rtf::Tokenizer::kMaxTextRun));
                t.type = Rtf::Token::Text;
                t.data = m_data.sliced(start, m_pos - start);
                return t;
            }
            // A backslash.
            ++m_pos;
            if (m_pos >= n)
                return t; // truncated after '\': nothing more to read
            const char s = d[m_pos];
            if (isLetter(s)) {
                const qsizetype start = m_pos;
                while (m_pos < n && isLetter(d[m_pos]))
                    ++m_pos;
                t.type = Rtf::Token::ControlWord;
                // A word of 33 letters or more keeps its type but has an empty name; its letters
                // and parameter are still consumed, so reading resumes in the right place.
                if (m_pos - start <= kMaxControlWordLength)
                    t.word = m_data.sliced(start, m_pos - start);
                bool negative = false;
                // A minus belongs to the word only when a digit follows: \li-720 has the parameter
                // -720, while \b-x leaves -x as text.
                if (m_pos + 1 < n && d[m_pos] == '-' && isDigit(d[m_pos + 1])) {
                    negative = true;
                    ++m_pos;
                }
                if (m_pos < n && isDigit(d[m_pos])) {
                    long long value = 0;
                    int digits = 0;
                    while (m_pos < n && isDigit(d[m_pos])) {
                        // Ten digits at most are added up, which fits a long long; later digits
                        // are only counted and skipped.
                        if (digits < kMaxParamDigits)
                            value = value * 10 + (d[m_pos] - '0');
                        ++digits;
                        ++m_pos;
                    }
                    // Goes by the digit count, so eleven digits give the maximum even when most
                    // are leading zeros.
                    if (digits > kMaxParamDigits)
                        value = std::numeric_limits<int>::max();
                    if (negative)
                        value = -value;
                    // Both limits are 2147483647 in size, so 3000000000 becomes 2147483647 and the
                    // smallest int never appears.
                    if (value > std::numeric_limits<int>::max())
                        value = std::numeric_limits<int>::max();
                    if (value < -std::numeric_limits<int>::max())
                        value = -std::numeric_limits<int>::max();
                    t.hasParam = true;
                    t.param = int(value);
                }
                // One space is the word's delimiter and is swallowed; a second one is text.
                if (m_pos < n && d[m_pos] == ' ')
                    ++m_pos;
                if (t.word.size() == 3 && t.word[0] == 'b' && t.word[1] == 'i'
                    && t.word[2] == 'n') {
                    // The payload is raw bytes, so it must be cut here, before anything reads it.
                    qsizetype len = t.hasParam && t.param > 0 ? qsizetype(t.param) : 0;
                    // A payload announced as longer than the data is cut short: \bin5 with three
                    // bytes left yields three.
                    if (len > n - m_pos)
                        len = n - m_pos;
                    t.type = Rtf::Token::Binary;
                    t.data = m_data.sliced(m_pos, len);
                    m_pos += len;
                }
                return t;
            }
            if (s == '\'') {
                // Cyrillic text is mostly \'hh escapes in a row: one token for all of them.
                qsizetype p = m_pos - 1;
                int count = 0;
                // All four bytes of an escape must be present, and the count limit also keeps
                // writes inside m_hexRun.
                while (count < kMaxHexRun && p + 3 < n && d[p] == '\\' && d[p + 1] == '\'') {
                    const int hi = hexValue(d[p + 2]);
                    const int lo = hexValue(d[p + 3]);
                    // hexValue() gives -1 for a non-digit, so the combined value is negative if
                    // either digit is bad.
                    if ((hi | lo) < 0)
                        break;
                    m_hexRun[size_t(count++)] = static_cast<char>(hi * 16 + lo);
                    p += 4;
                }
                if (count > 0) {
                    m_pos = p;
                    if (count == 1) {
                        t.type = Rtf::Token::HexByte;
                        t.byte = static_cast<unsigned char>(m_hexRun[0]);
                    } else {
                        t.type = Rtf::Token::HexRun;
                        // The view is good only until a later next() reads another hex escape and
                        // overwrites the buffer.
                        t.data = QByteArrayView(m_hexRun.data(), count);
                    }
                    return t;
                }
                // A malformed escape: at most one hex digit.
                ++m_pos;
                // For example, \'4g gives the byte 4 and leaves g to be read as text.
                int value = 0;
                int digits = 0;
                while (digits < 2 && m_pos < n) {
                    const int h = hexValue(d[m_pos]);
                    if (h < 0)
                        break;
                    value = value * 16 + h;
                    ++digits;
                    ++m_pos;
                }
                if (digits == 0)
                    continue; // "\'" without hex digits: dropped
                t.type = Rtf::Token::HexByte;
                t.byte = static_cast<unsigned char>(value);
                return t;
            }
            ++m_pos;
            // With \r\n after the backslash only the \r is taken here; the next call skips the \n
            // as a raw break, so there is just one par.
            if (s == '\r' || s == '\n') {
                // "\<newline>" is an old spelling of \par.
                t.type = Rtf::Token::ControlWord;
                t.word = "par";
                return t;
            }
            // Escaped braces and backslashes end up here, so \{ doesn't open a group.
            t.type = Rtf::Token::ControlSymbol;
            t.symbol = s;
            return t;
        }
        return t;
    }

private:
    static constexpr qsizetype kMaxControlWordLength = 32;
    static constexpr int kMaxParamDigits = 10;
    // Shared with the real tokenizer, so that both split long hex runs at the same places.
    static constexpr int kMaxHexRun = Rtf::Tokenizer::kMaxHexRun;

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }
    // Here n is the caller's limit, which may fall before the end of the data.
    static qsizetype textEnd(const char *d, qsizetype pos, qsizetype n)
    {
        while (pos < n && d[pos] != '\\' && d[pos] != '{' && d[pos] != '}' && d[pos] != '\r'
               && d[pos] != '\n')
            ++pos;
        return pos;
    }

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    std::array<char, kMaxHexRun> m_hexRun;
};
