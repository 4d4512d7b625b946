/*
 * Turns UTF-16 RTF into the byte form that a byte-wise tokenizer reads. The entry point pairs
 * bytes into code units by the mark's order and feeds them one at a time to a small state machine,
 * which appends to one output buffer as it goes. ASCII units pass through unchanged while steering
 * the state; the others are rewritten according to that state and the skip count of the current
 * group. Units must arrive in order, with the result taken once, at the end.
 */
#include "rtf/rtfutf16_p.h"

#include "rtf/rtfgroupstate_p.h"

#include <algorithm>
#include <vector>

namespace {

bool isLetter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char16_t c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char16_t c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Follows the RTF's syntax as far as it must to know where a code unit above ASCII stands and
// which \uc is in force, the tokenizer's rules mirrored: groups, control words and their
// parameters, \'hh escapes and \bin payloads.
class Transcoder
{
public:
    explicit Transcoder(qsizetype units) { m_out.reserve(units); }

    void unit(char16_t u)
    {
        // Comes before the state machine, so braces and backslashes in a payload change nothing.
        // One byte goes out per unit, which keeps the length \bin announced true.
        if (m_binary > 0) {
            --m_binary;
            m_out += u < 0x80 ? char(u) : '?';
            return;
        }
        if (u < 0x80)
            ascii(char(u));
        else
            wide(u);
    }

    QByteArray finish()
    {
        if (m_state == Word || m_state == Param)
            endWord();
        return std::move(m_out);
    }

private:
    enum State
    {
        Plain,
        Escape, // after a lone backslash
        Word,   // in a control word's letters
        Param,  // in its parameter
        Hex,    // in a \' escape's digits
    };

    void ascii(char c)
    {
        m_out += c;
        switch (m_state) {
        case Plain:
            plain(c);
            return;
        case Escape:
            if (isLetter(c)) {
                m_word = QByteArray(1, c);
                m_param = 0;
                m_digits = 0;
                m_state = Word;
            } else {
                // An escaped brace or backslash is used up here and never reaches plain(), so \{
                // saves no skip count.
                m_hexDigits = 0;
                m_state = c == '\'' ? Hex : Plain;
            }
            return;
        case Word:
            if (isLetter(c)) {
                m_word += c;
            } else if (isDigit(c) || c == '-') {
                m_negative = c == '-';
                m_param = isDigit(c) ? c - '0' : 0;
                m_digits = isDigit(c) ? 1 : 0;
                m_state = Param;
            } else {
                wordEndsAt(c);
            }
            return;
        case Param:
            if (isDigit(c)) {
                // The cap is applied at each digit, so the product stays far inside qint64 however
                // many digits follow.
                m_param = std::min<qint64>(m_param * 10 + (c - '0'), kMaxParam);
                ++m_digits;
            } else {
                wordEndsAt(c);
            }
            return;
        case Hex:
            // The first hex digit waits for a second. Any other character ends the escape early
            // and still counts as syntax, so a brace after \'4 opens or closes its group.
            if (isHexDigit(c) && ++m_hexDigits < 2)
                return;
            m_state = Plain;
            if (!isHexDigit(c))
                plain(c);
            return;
        }
    }

    void plain(char c)
    {
        if (c == '\\') {
            m_state = Escape;
        } else if (c == '{') {
            // A group inherits the skip count and its end brings the outer one back; an unmatched
            // closing brace leaves it as it is.
            m_ucStack.push_back(m_uc);
        } else if (c == '}' && !m_ucStack.empty()) {
            m_uc = m_ucStack.back();
            m_ucStack.pop_back();
        }
    }

    // c, not a letter nor a digit of the parameter, ends the word; a space is the word's own.
    void wordEndsAt(char c)
    {
        // Must run before plain(): it sets the state to Plain, which would wipe out the Escape a
        // backslash has just set.
        endWord();
        if (c != ' ')
            plain(c);
    }

    void endWord()
    {
        m_state = Plain;
        const bool hasParam = m_digits > 0;
        const qint64 param = m_negative ? -m_param : m_param;
        m_negative = false;
        if (m_word == "uc")
            m_uc = hasParam ? int(std::clamp<qint64>(param, 0, Rtf::kMaxUnicodeSkip)) : 1;
        else if (m_word == "bin" && hasParam && param > 0)
            m_binary = param;
    }

    void wide(char16_t u)
    {
        switch (m_state) {
        case Escape:
            m_out += '?';
            m_state = Plain;
            return;
        case Word:
        case Param:
            endWord(); // the backslash below ends it
            break;
        case Hex:
            m_state = Plain;
            break;
        case Plain:
            break;
        }
        m_out += "\\u" + QByteArray::number(qint16(u)) + ' ' + QByteArray(m_uc, '?');
    }

    // Past this a parameter means nothing more to the tokenizer either.
    static constexpr qint64 kMaxParam = 1LL << 40;

    QByteArray m_out;
    State m_state = Plain;
    QByteArray m_word;
    qint64 m_param = 0;
    int m_digits = 0;
    bool m_negative = false;
    int m_hexDigits = 0;
    qint64 m_binary = 0;
    int m_uc = 1;
    std::vector<int> m_ucStack;
};

enum class Order
{
    None,
    Little,
    Big
};

Order orderOf(QByteArrayView data)
{
    if (data.startsWith("\xFF\xFE"))
        return Order::Little;
    if (data.startsWith("\xFE\xFF"))
        return Order::Big;
    return Order::None;
}

} // namespace

namespace Rtf {

bool isUtf16Rtf(QByteArrayView data)
{
    switch (orderOf(data)) {
    case Order::Little:
        // The explicit length is needed because the pattern holds zero bytes: five code units, ten
        // bytes.
        return data.sliced(2).startsWith(QByteArrayView("{\0\\\0r\0t\0f\0", 10));
    case Order::Big:
        return data.sliced(2).startsWith(QByteArrayView("\0{\0\\\0r\0t\0f", 10));
    case Order::None:
        break;
    }
    return false;
}

QByteArray utf16RtfBytes(QByteArrayView data)
{
    const bool little = orderOf(data) == Order::Little;
    const auto *b = reinterpret_cast<const unsigned char *>(data.data());
    // Expects data that isUtf16Rtf() accepted: the mark is skipped unchecked, and anything not
    // little-endian is read as big-endian.
    const qsizetype units = (data.size() - 2) / 2;
    Transcoder out(units);
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned char first = b[2 + 2 * i], second = b[3 + 2 * i];
        out.unit(little ? char16_t(first | second << 8) : char16_t(first << 8 | second));
    }
    return out.finish();
}

} // namespace Rtf
