/*
 * Cuts RTF bytes into tokens, one for each call: group braces, text runs, control words with their
 * parameter, control symbols, hex bytes and binary payloads. The position moves forward through
 * the data and carries over between calls. Malformed input raises no error: lengths and numbers
 * are clamped, and fragments that mean nothing are dropped.
 */
#include "platform/rtf/rtftokenizer.h"

#include <array>
#include <limits>

namespace {
// No RTF control word is longer; anything longer is garbage and must not match a real word.
constexpr qsizetype kMaxControlWordLength = 32;
// Parameters are at most 32-bit; more digits are read (to stay in step) and saturate.
constexpr int kMaxParamDigits = 10;

// Bytes that end a text run.
constexpr auto kStopsText = [] {
    // Line breaks in the source are not text, so a run wrapped over two lines comes out as two
    // Text tokens.
    std::array<bool, 256> t{};
    t['\\'] = t['{'] = t['}'] = t['\r'] = t['\n'] = true;
    return t;
}();

inline bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
inline int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

namespace Rtf {

Token Tokenizer::next()
{
    Token t;
    const qsizetype n = m_data.size();
    const char *d = m_data.data();
    while (m_pos < n) {
        const char c = d[m_pos];
        if (c == '{') {
            ++m_pos;
            t.type = Token::GroupOpen;
            return t;
        }
        if (c == '}') {
            ++m_pos;
            t.type = Token::GroupClose;
            return t;
        }
        if (c == '\r' || c == '\n') {
            ++m_pos;
            continue;
        }
        if (c != '\\') {
            const qsizetype start = m_pos;
            // The first byte is known not to be a stop, so a run holds at least one byte and the
            // position moves on.
            while (m_pos < n && !kStopsText[static_cast<unsigned char>(d[m_pos])])
                ++m_pos;
            t.type = Token::Text;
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
            t.type = Token::ControlWord;
            // An overlong word is still consumed along with its parameter, but the token's word is
            // left unset.
            if (m_pos - start <= kMaxControlWordLength)
                t.word = m_data.sliced(start, m_pos - start);
            bool negative = false;
            // The minus belongs to the word only when a digit follows: "\li-720" has the parameter
            // -720, while "\b-x" leaves "-x" as text.
            if (m_pos + 1 < n && d[m_pos] == '-' && isDigit(d[m_pos + 1])) {
                negative = true;
                ++m_pos;
            }
            if (m_pos < n && isDigit(d[m_pos])) {
                long long value = 0;
                int digits = 0;
                while (m_pos < n && isDigit(d[m_pos])) {
                    // Ten digits fit a long long with room to spare; further ones are only
                    // counted, so the value cannot overflow.
                    if (digits < kMaxParamDigits)
                        value = value * 10 + (d[m_pos] - '0');
                    ++digits;
                    ++m_pos;
                }
                if (digits > kMaxParamDigits)
                    value = std::numeric_limits<int>::max();
                if (negative)
                    value = -value;
                if (value > std::numeric_limits<int>::max())
                    value = std::numeric_limits<int>::max();
                // The lower limit mirrors the upper one, -2147483647, so a parameter can be
                // negated without overflow.
                if (value < -std::numeric_limits<int>::max())
                    value = -std::numeric_limits<int>::max();
                t.hasParam = true;
                t.param = int(value);
            }
            // One space ends the control word and is part of it; a second one is text.
            if (m_pos < n && d[m_pos] == ' ')
                ++m_pos;
            if (t.word.size() == 3 && t.word[0] == 'b' && t.word[1] == 'i' && t.word[2] == 'n') {
                // The payload is raw bytes, so it must be cut here, before anything reads it.
                qsizetype len = t.hasParam && t.param > 0 ? qsizetype(t.param) : 0;
                // A length running past the end is cut to what is left. A missing, zero or
                // negative one gives an empty Binary token.
                if (len > n - m_pos)
                    len = n - m_pos;
                t.type = Token::Binary;
                t.data = m_data.sliced(m_pos, len);
                m_pos += len;
            }
            return t;
        }
        if (s == '\'') {
            ++m_pos;
            int value = 0;
            int digits = 0;
            // One or two digits are taken: "\'e9" gives 14 * 16 + 9 = 233, and "\'4g" gives 4 and
            // leaves "g" as text.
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
            t.type = Token::HexByte;
            t.byte = static_cast<unsigned char>(value);
            return t;
        }
        ++m_pos;
        // For "\" before CRLF only the CR is taken here; the next call skips the LF, so one
        // paragraph ends, not two.
        if (s == '\r' || s == '\n') {
            // "\<newline>" is an old spelling of \par.
            t.type = Token::ControlWord;
            t.word = "par";
            return t;
        }
        // Escaped braces and backslashes come out here as symbols, so they neither open nor close
        // a group.
        t.type = Token::ControlSymbol;
        t.symbol = s;
        return t;
    }
    return t;
}

} // namespace Rtf
