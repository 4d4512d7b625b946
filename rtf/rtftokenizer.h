#pragma once
// Splits an RTF byte buffer into tokens without copying: every view points into the buffer, but
// for a HexRun's decoded bytes, which live in the tokenizer until its next call.

#include <QByteArrayView>

#include <array>

namespace Rtf {

struct Token
{
    enum Type : unsigned char
    {
        End,
        GroupOpen,
        GroupClose,
        ControlWord,   // word, optional param
        ControlSymbol, // symbol
        HexByte,       // byte, from \'hh (or \'h)
        HexRun,        // data: the bytes of two or more consecutive \'hh, decoded
        Text,          // data: bytes up to the next \, {, }, CR or LF
        Binary,        // data: the payload of \binN
    };
    Type type = End;
    bool hasParam = false;
    char symbol = 0;
    unsigned char byte = 0;
    int param = 0;
    QByteArrayView word; // control word name; empty when the name was too long to be real
    QByteArrayView data;
};

class Tokenizer
{
public:
    explicit Tokenizer(QByteArrayView data)
        : m_data(data)
    {
    }

    Token next();
    qsizetype position() const { return m_pos; }

    // A longer run of escapes is handed out as several HexRun tokens.
    static constexpr int kMaxHexRun = 256;
    // A longer run of text is handed out as several Text tokens, so that a read in steps can
    // stop within it.
    static constexpr qsizetype kMaxTextRun = 64 * 1024;

private:
    void controlWord(Token &t);
    bool hexEscapes(Token &t);

    QByteArrayView m_data;
    qsizetype m_pos = 0;
    std::array<char, kMaxHexRun> m_hexRun;
};

} // namespace Rtf
