#include "rtf/rtfcodepage_p.h"

#include <QStringDecoder>

namespace {
// Code pages outside this range are nonsense from a broken header.
constexpr int kMaxCodepage = 65535;
// Single-byte code pages leave a handful of bytes undefined; multi-byte ones leave half.
constexpr int kMaxUndefinedBytes = 32;

// What the Symbol font draws at 0x20..0xFF; 0 where it draws the ASCII character itself.
constexpr char16_t kSymbolLow[96] = {
    0,      0,      0x2200, 0,      0x2203, 0,      0,      0x220B, 0,      0,      0x2217, 0,
    0,      0x2212, 0,      0,      0,      0,      0,      0,      0,      0,      0,      0,
    0,      0,      0,      0,      0,      0,      0,      0,      0x2245, 0x0391, 0x0392, 0x03A7,
    0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F,
    0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0,
    0x2234, 0,      0x22A5, 0,      0xF8E5, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
    0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3,
    0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0,      0,      0,      0x223C, 0,
};
constexpr char16_t kSymbolHigh[96] = {
    0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194,
    0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022,
    0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118,
    0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209,
    0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C,
    0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA, 0xF8FF, 0x232A, 0x222B, 0x2320,
    0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB, 0x23AC, 0x23AD, 0,
};
} // namespace

namespace Rtf {

Codepages::Codepages() = default;
Codepages::~Codepages() = default;

int Codepages::fromCharset(int charset)
{
    switch (charset) {
    case 0: // ANSI: Western, whatever \ansicpg says (Word writes it so in every locale)
        return 1252;
    case 1: // default: the document's own code page
        return 0;
    case 2:
        return kSymbol;
    case 77:
        return 10000;
    case 78:
        return 10001;
    case 79:
        return 10003;
    case 80:
        return 10008;
    case 81:
        return 10002;
    case 83:
        return 10005;
    case 84:
        return 10004;
    case 85:
        return 10006;
    case 86:
        return 10081;
    case 87:
        return 10021;
    case 88:
        return 10029;
    case 89:
        return 10007;
    case 128:
        return 932;
    case 129:
        return 949;
    case 130:
        return 1361;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    case 254:
        return 437;
    case 255:
        return 850;
    default:
        return 0;
    }
}

int Codepages::fromFontName(QStringView name)
{
    struct Suffix
    {
        const char16_t *text;
        int codepage;
    };
    static constexpr Suffix kSuffixes[] = {
        {u" Cyr", 1251},    {u" CE", 1250},       {u" Greek", 1253},    {u" Tur", 1254},
        {u" Baltic", 1257}, {u" (Hebrew)", 1255}, {u" (Arabic)", 1256}, {u" (Vietnamese)", 1258},
    };
    for (const Suffix &s : kSuffixes)
        if (name.endsWith(QStringView(s.text), Qt::CaseInsensitive))
            return s.codepage;
    return 0;
}

Codepages::Converter *Codepages::converter(int codepage)
{
    static thread_local std::unordered_map<int, std::unique_ptr<Converter>> cache;
    auto it = cache.find(codepage);
    if (it != cache.end())
        return it->second.get();
    std::unique_ptr<Converter> found;
    if (codepage > 0 && codepage <= kMaxCodepage) {
        QByteArray names[4];
        if (codepage == 65001)
            names[0] = "UTF-8";
        else if (codepage == 10000)
            names[0] = "macintosh";
        else if (codepage == 10001) // the Mac's Japanese is Shift_JIS with a few extras
            names[0] = "Shift_JIS";
        else if (codepage == 10002)
            names[0] = "Big5";
        else if (codepage == 10003)
            names[0] = "EUC-KR";
        else if (codepage == 10008)
            names[0] = "GB2312";
        else
            names[0] = "windows-" + QByteArray::number(codepage);
        names[1] = "cp" + QByteArray::number(codepage);
        names[2] = "ibm-" + QByteArray::number(codepage);
        names[3] = "x-mac-" + QByteArray::number(codepage);
        for (const QByteArray &n : names) {
            if (!QStringDecoder(n.constData()).isValid())
                continue;
            found = std::make_unique<Converter>();
            // Learn the byte-to-character map when every byte stands for one character, so
            // the common case needs no converter call per piece.
            // A lead byte alone gives nothing or an error; a single-byte code page leaves at
            // most a few bytes undefined.
            bool single = true;
            int undefined = 0;
            for (int b = 0; b < 256 && single; ++b) {
                QStringDecoder probe(n.constData(), QStringConverter::Flag::Stateless);
                const char c = char(b);
                const QString one = probe.decode(QByteArrayView(&c, 1));
                single = one.size() == 1;
                if (probe.hasError())
                    ++undefined;
                if (single)
                    found->map[b] = probe.hasError() ? char16_t(0xFFFD) : one[0].unicode();
            }
            single = single && undefined < kMaxUndefinedBytes;
            found->singleByte = single;
            found->name = n;
            break;
        }
    }
    Converter *raw = found.get();
    cache.emplace(codepage, std::move(found));
    return raw;
}

bool Codepages::isUsable(int codepage)
{
    return converter(codepage) != nullptr;
}

QString Codepages::decode(int codepage, QByteArrayView bytes, bool *undecodable)
{
    if (codepage == kSymbol || codepage == kWingdings) {
        QString out(bytes.size(), Qt::Uninitialized);
        char16_t *o = reinterpret_cast<char16_t *>(out.data());
        for (char c : bytes)
            *o++ = symbolChar(codepage, static_cast<unsigned char>(c));
        return out;
    }
    Converter *cv = converter(codepage);
    if (!cv)
        cv = converter(1252);
    if (!cv)
        return QString::fromLatin1(bytes);
    if (cv->singleByte) {
        QString out(bytes.size(), Qt::Uninitialized);
        char16_t *o = reinterpret_cast<char16_t *>(out.data());
        for (char c : bytes)
            *o++ = cv->map[static_cast<unsigned char>(c)];
        return out;
    }
    // A fresh decoder for each piece: resetState() does not clear what an ICU converter holds
    // of a cut-off character, which then leaked into the next document read. A lead byte with
    // no trail at the piece's end gives what the converter gives for it: nothing.
    QStringDecoder d(cv->name.constData(), QStringConverter::Flag::Stateless);
    QString out = d.decode(bytes);
    if (undecodable && d.hasError())
        *undecodable = true;
    return out;
}

char16_t symbolChar(int codepage, unsigned char byte)
{
    if (codepage == Codepages::kWingdings) {
        // The few Wingdings glyphs lists use as bullets.
        switch (byte) {
        case 0x6C:
            return 0x25CF;
        case 0x6E:
            return 0x25A0;
        case 0x71:
            return 0x2751;
        case 0x76:
            return 0x2756;
        case 0xA7:
            return 0x25AA;
        case 0xD8:
            return 0x27A2;
        case 0xFC:
            return 0x2714;
        default:
            return byte < 0x80 ? char16_t(byte) : char16_t(0xF000 + byte);
        }
    }
    if (byte >= 0x20 && byte < 0x80 && kSymbolLow[byte - 0x20])
        return kSymbolLow[byte - 0x20];
    if (byte >= 0xA0 && kSymbolHigh[byte - 0xA0])
        return kSymbolHigh[byte - 0xA0];
    return char16_t(byte);
}

} // namespace Rtf
