#include "rtf/rtftokenizer.h"

#include <algorithm>
#include <array>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// No RTF control word is longer; anything longer is garbage and must not match a real word.
constexpr qsizetype kMaxControlWordLength = 32;
// Parameters are at most 32-bit; more digits are read (to stay in step) and saturate.
constexpr int kMaxParamDigits = 10;

// Bytes that end a text run.
constexpr auto kStopsText = [] {
    std::array<bool, 256> t{};
    t['\\'] = t['{'] = t['}'] = t['\r'] = t['\n'] = true;
    return t;
}();

// Where the text run starting at d[pos] ends: the first of \, {, }, CR, LF at or after pos, or n.
inline qsizetype textEnd(const char *d, qsizetype pos, qsizetype n)
{
#if defined(__SSE2__)
    // Between escaped words text is a space or two: look at those bytes one by one first.
    for (const qsizetype near = std::min(pos + 4, n); pos < near; ++pos) {
        if (kStopsText[static_cast<unsigned char>(d[pos])])
            return pos;
    }
    // Then sixteen bytes at a time, as plain text can be long.
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i open = _mm_set1_epi8('{');
    const __m128i close = _mm_set1_epi8('}');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i lf = _mm_set1_epi8('\n');
    while (pos + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(d + pos));
        const __m128i hit =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, backslash), _mm_cmpeq_epi8(v, open)),
                         _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, close), _mm_cmpeq_epi8(v, cr)),
                                      _mm_cmpeq_epi8(v, lf)));
        const int mask = _mm_movemask_epi8(hit);
        if (mask != 0)
            return pos + __builtin_ctz(unsigned(mask));
        pos += 16;
    }
#endif
    while (pos < n && !kStopsText[static_cast<unsigned char>(d[pos])])
        ++pos;
    return pos;
}

inline bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
inline bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}
// The value of a hex digit, or -1.
constexpr auto kHexValue = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    for (int i = 0; i < 10; ++i)
        t[size_t('0' + i)] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        t[size_t('a' + i)] = static_cast<signed char>(10 + i);
        t[size_t('A' + i)] = static_cast<signed char>(10 + i);
    }
    return t;
}();
inline int hexValue(char c)
{
    return kHexValue[static_cast<unsigned char>(c)];
}
} // namespace

namespace Rtf {

// A control word from its first letter on: the name, the parameter and the space that ends it,
// and a \bin's payload.
inline void Tokenizer::controlWord(Token &t)
{
    const qsizetype n = m_data.size();
    const char *d = m_data.data();
    const qsizetype start = m_pos;
    while (m_pos < n && isLetter(d[m_pos]))
        ++m_pos;
    t.type = Token::ControlWord;
    if (m_pos - start <= kMaxControlWordLength)
        t.word = m_data.sliced(start, m_pos - start);
    bool negative = false;
    if (m_pos + 1 < n && d[m_pos] == '-' && isDigit(d[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    if (m_pos < n && isDigit(d[m_pos])) {
        long long value = 0;
        int digits = 0;
        while (m_pos < n && isDigit(d[m_pos])) {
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
        if (value < -std::numeric_limits<int>::max())
            value = -std::numeric_limits<int>::max();
        t.hasParam = true;
        t.param = int(value);
    }
    if (m_pos < n && d[m_pos] == ' ')
        ++m_pos;
    if (t.word.size() == 3 && t.word[0] == 'b' && t.word[1] == 'i' && t.word[2] == 'n') {
        // The payload is raw bytes, so it must be cut here, before anything reads it.
        qsizetype len = t.hasParam && t.param > 0 ? qsizetype(t.param) : 0;
        if (len > n - m_pos)
            len = n - m_pos;
        t.type = Token::Binary;
        t.data = m_data.sliced(m_pos, len);
        m_pos += len;
    }
}

// \'hh escapes from the quote on; false when there is no hex digit, and so no byte.
inline bool Tokenizer::hexEscapes(Token &t)
{
    const qsizetype n = m_data.size();
    const char *d = m_data.data();
    // Cyrillic text is mostly \'hh escapes in a row: one token for all of them.
    qsizetype p = m_pos - 1;
    int count = 0;
    while (count < kMaxHexRun && p + 3 < n && d[p] == '\\' && d[p + 1] == '\'') {
        const int hi = hexValue(d[p + 2]);
        const int lo = hexValue(d[p + 3]);
        if ((hi | lo) < 0)
            break;
        m_hexRun[size_t(count++)] = static_cast<char>(hi * 16 + lo);
        p += 4;
    }
    if (count > 0) {
        m_pos = p;
        if (count == 1) {
            t.type = Token::HexByte;
            t.byte = static_cast<unsigned char>(m_hexRun[0]);
        } else {
            t.type = Token::HexRun;
            t.data = QByteArrayView(m_hexRun.data(), count);
        }
        return true;
    }
    // A malformed escape: at most one hex digit.
    ++m_pos;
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
        return false;
    t.type = Token::HexByte;
    t.byte = static_cast<unsigned char>(value);
    return true;
}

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
            m_pos = textEnd(d, m_pos + 1, std::min(n, start + kMaxTextRun));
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
            controlWord(t);
            return t;
        }
        if (s == '\'') {
            if (hexEscapes(t))
                return t;
            continue; // "\'" without hex digits: dropped
        }
        ++m_pos;
        if (s == '\r' || s == '\n') {
            // "\<newline>" is an old spelling of \par.
            t.type = Token::ControlWord;
            t.word = "par";
            return t;
        }
        t.type = Token::ControlSymbol;
        t.symbol = s;
        return t;
    }
    return t;
}

} // namespace Rtf
