#include "rtf/rtfcodepage_p.h"

#include <QStringDecoder>

namespace {
// Code pages outside this range are nonsense from a broken header.
constexpr int kMaxCodepage = 65535;
// Single-byte code pages leave a handful of bytes undefined; multi-byte ones leave half.
constexpr int kMaxUndefinedBytes = 32;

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

bool Codepages::isSingleByte(int codepage)
{
    if (codepage == kSymbol || codepage == kWingdings)
        return true;
    const Converter *cv = converter(codepage);
    return !cv || cv->singleByte; // an unknown one is read as Windows-1252
}

QString Codepages::decode(int codepage, QByteArrayView bytes, bool *undecodable)
{
    if (isPi(codepage)) {
        QString out;
        out.reserve(bytes.size());
        for (char c : bytes) {
            const char32_t u = symbolChar(codepage, static_cast<unsigned char>(c));
            if (QChar::requiresSurrogates(u))
                out.append(QChar(QChar::highSurrogate(u))).append(QChar(QChar::lowSurrogate(u)));
            else
                out.append(QChar(char16_t(u)));
        }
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

} // namespace Rtf
