#pragma once
// Code pages of RTF text: which one a font or header means, and decoding bytes in it through
// Qt's converters (ICU-backed), plus the symbol fonts, whose glyphs are not a code page.

#include <QByteArrayView>
#include <QString>

#include <memory>
#include <unordered_map>

class QStringDecoder;

namespace Rtf {

class Codepages
{
public:
    // Pseudo code pages for pi fonts, which draw pictures instead of letters: those whose
    // pictures are known as characters, and the rest, shown as the private-use characters the
    // fonts have their glyphs at.
    static constexpr int kSymbol = -2;
    static constexpr int kWingdings = -3;
    static constexpr int kZapfDingbats = -4;
    static constexpr int kPrivateUse = -5;
    static constexpr bool isPi(int codepage)
    {
        return codepage <= kSymbol && codepage >= kPrivateUse;
    }

    Codepages();
    ~Codepages();
    Codepages(const Codepages &) = delete;
    Codepages &operator=(const Codepages &) = delete;

    // The code page of \fcharsetN, or 0 when the charset means "the document's".
    static int fromCharset(int charset);
    // The code page an old font name suffix implies ("Arial Cyr"), or 0.
    static int fromFontName(QStringView name);
    // The pseudo code page of a pi font known by its name, or 0 for any other name.
    static int fromPiFontName(QStringView name);

    // True when bytes in this code page can be decoded.
    bool isUsable(int codepage);
    // True when every byte is a character of its own (so bytes may be cut anywhere).
    bool isSingleByte(int codepage);
    // Decodes bytes; an unknown code page falls back to Windows-1252. *undecodable, when given,
    // is set if a multi-byte code page's converter met bytes that are no character in it.
    QString decode(int codepage, QByteArrayView bytes, bool *undecodable = nullptr);

private:
    struct Converter
    {
        QByteArray name; // the converter's name; multi-byte pieces get a fresh decoder each
        bool singleByte = false;
        char16_t map[256] = {}; // for single-byte code pages, learnt from the decoder
    };
    // Converters are costly to make (ICU, and the byte map), so each thread keeps its own for
    // every code page it has met.
    static Converter *converter(int codepage);
};

// The character a pi font shows for a byte (or a U+F0xx private-use code).
char32_t symbolChar(int codepage, unsigned char byte);

} // namespace Rtf
