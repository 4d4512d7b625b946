// Code pages: which one each \fcharset means, each single-byte page's table as the converters
// have it, the symbol fonts, and the reader's choice of code page for a run of text.

#include "rtftest.h"

#include "rtf/rtfcodepage_p.h"

#include <QStringDecoder>
#include <QTest>

using namespace RtfTest;
using Rtf::Codepages;

// Checks how bytes of RTF text become characters, at two levels. The lower tests ask Codepages
// directly for a page, its usability or a decoded string. The upper ones pass whole RTF documents
// through the reader and compare what recorded() or squeezedText() gives back, so the page is
// picked by the reader itself. Qt Test runs a slot whose name ends in _data before its partner,
// then calls the partner once for each row. The class has no members, so what a test needs comes
// from its row and its own locals.
class TestRtfCodepage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void charsets_data();
    void charsets();
    void charsetsOfNoCodepage();
    void singleByteTables_data();
    void singleByteTables();
    void usable_data();
    void usable();
    void fallsBackToWestern();
    void fontNameSuffix_data();
    void fontNameSuffix();
    void symbolFonts_data();
    void symbolFonts();
    void choice_data();
    void choice();
    void decodingLeavesNothingBehind();
    void truncatedDoubleByte_data();
    void truncatedDoubleByte();
    void hostile_data();
    void hostile();
};

void TestRtfCodepage::charsets_data()
{
    QTest::addColumn<int>("charset");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    // A letter each code page has where the others have another.
    QTest::newRow("0 ANSI") << 0 << QByteArray("\x80") << QStringLiteral("€");
    QTest::newRow("77 Mac Roman") << 77 << QByteArray("\x8a") << QStringLiteral("ä");
    // The trail byte 0x41 is the letter A, itself a hex digit, so it has to be an escape too:
    // "\x83A" would be read as one overlong escape.
    QTest::newRow("78 Mac Japanese") << 78 << QByteArray("\x83\x41") << QStringLiteral("ア");
    QTest::newRow("89 Mac Cyrillic") << 89 << QByteArray("\x80") << QStringLiteral("А");
    QTest::newRow("128 Shift JIS") << 128 << QByteArray("\x83\x41") << QStringLiteral("ア");
    QTest::newRow("129 Hangul") << 129 << QByteArray("\xc7\xd1") << QStringLiteral("한");
    QTest::newRow("134 GB2312") << 134 << QByteArray("\xd6\xd0") << QStringLiteral("中");
    QTest::newRow("136 Big5") << 136 << QByteArray("\xa4\xa4") << QStringLiteral("中");
    // The Cyrillic row below uses this same byte, 0xC4, and expects Д, so a mix-up of the two
    // charsets shows.
    QTest::newRow("161 Greek") << 161 << QByteArray("\xc4") << QStringLiteral("Δ");
    QTest::newRow("162 Turkish") << 162 << QByteArray("\xd0") << QStringLiteral("Ğ");
    QTest::newRow("163 Vietnamese") << 163 << QByteArray("\xc3") << QStringLiteral("Ă");
    QTest::newRow("177 Hebrew") << 177 << QByteArray("\xe0") << QStringLiteral("א");
    QTest::newRow("178 Arabic") << 178 << QByteArray("\xc7") << QStringLiteral("ا");
    QTest::newRow("186 Baltic") << 186 << QByteArray("\xc0") << QStringLiteral("Ą");
    QTest::newRow("204 Cyrillic") << 204 << QByteArray("\xc4") << QStringLiteral("Д");
    QTest::newRow("222 Thai") << 222 << QByteArray("\xa1") << QStringLiteral("ก");
    QTest::newRow("238 Eastern European") << 238 << QByteArray("\xc3") << QStringLiteral("Ă");
    // This row and the next share byte 0xD5 to tell the two DOS pages apart: 437 has a box-drawing
    // character there, 850 a dotless i.
    QTest::newRow("254 PC 437") << 254 << QByteArray("\xd5") << QStringLiteral("╒");
    QTest::newRow("255 OEM") << 255 << QByteArray("\xd5") << QStringLiteral("ı");
}

void TestRtfCodepage::charsets()
{
    QFETCH(int, charset);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    Codepages codepages;
    const int codepage = Codepages::fromCharset(charset);
    // Must come before the decoding: decode() falls back to Western for a page it cannot use, so a
    // missing converter would otherwise look like a badly chosen page.
    QVERIFY(codepages.isUsable(codepage));
    QCOMPARE(codepages.decode(codepage, bytes), expected);
}

// A result of 0 means that the charset names no page, and the reader then has to look elsewhere.
// Charset 2 is different: it gives a marker for the symbol tables, which isUsable() refuses but
// decode() understands.
void TestRtfCodepage::charsetsOfNoCodepage()
{
    QCOMPARE(Codepages::fromCharset(1), 0); // the document's own
    QCOMPARE(Codepages::fromCharset(2), Codepages::kSymbol);
    QCOMPARE(Codepages::fromCharset(3), 0);
    // This value and 256 lie just outside a byte. Cut down to eight bits they would become 255 and
    // 0, which both have a code page, so the number must be compared whole.
    QCOMPARE(Codepages::fromCharset(-1), 0);
    QCOMPARE(Codepages::fromCharset(256), 0);
}

void TestRtfCodepage::singleByteTables_data()
{
    QTest::addColumn<int>("codepage");
    QTest::addColumn<QByteArray>("converter");
    // The plus binds tighter than the stream operator, so each row gets the number and one joined
    // name, such as 1250 with "windows-1250".
    for (int cp = 1250; cp <= 1258; ++cp)
        QTest::addRow("%d", cp) << cp << "windows-" + QByteArray::number(cp);
    QTest::newRow("874") << 874 << QByteArray("windows-874");
    QTest::newRow("437") << 437 << QByteArray("cp437");
    QTest::newRow("850") << 850 << QByteArray("cp850");
    // Qt finds its converters by name, and this page's name has nothing of its number in it, hence
    // a second column rather than a name built from the first.
    QTest::newRow("10000") << 10000 << QByteArray("macintosh");
}

// Single-byte code pages are decoded from a table learnt from the converter: every byte must
// come out as the converter has it, and as one character even where it has none.
void TestRtfCodepage::singleByteTables()
{
    QFETCH(int, codepage);
    QFETCH(QByteArray, converter);
    Codepages codepages;
    // The bytes may start uninitialized because the loop below writes all 256. Its counter is an
    // int, as an eight-bit one could never reach 256 and end the loop.
    QByteArray all(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        all[b] = char(b);
    const QString table = codepages.decode(codepage, all);
    // Has to hold before table[b] is used: if one byte gave no character or two, each later byte's
    // character would sit at the wrong index.
    QCOMPARE(table.size(), 256);
    for (int b = 0; b < 256; ++b) {
        // A new decoder for each byte, so that hasError() speaks of that byte alone and not of one
        // before it.
        QStringDecoder reference(converter.constData(), QStringConverter::Flag::Stateless);
        QVERIFY(reference.isValid());
        const char c = char(b);
        QString want = reference.decode(QByteArrayView(&c, 1));
        // Where the converter has no character, whatever it returned is set aside for U+FFFD,
        // which keeps the expected text at one character for the byte.
        if (reference.hasError())
            want = QString(QChar::ReplacementCharacter);
        // Compared as strings, so an expected text that is empty or longer than one character
        // fails instead of being indexed. The message checks for an empty one before it reads
        // want[0].
        QVERIFY2(QString(table[b]) == want,
                 qPrintable(QStringLiteral("byte %1: U+%2, want U+%3")
                                .arg(b, 2, 16, QChar(u'0'))
                                .arg(table[b].unicode(), 4, 16, QChar(u'0'))
                                .arg(want.isEmpty() ? 0 : want[0].unicode(), 4, 16, QChar(u'0'))));
    }
}

void TestRtfCodepage::usable_data()
{
    QTest::addColumn<int>("codepage");
    QTest::addColumn<bool>("usable");
    QTest::newRow("1251") << 1251 << true;
    QTest::newRow("UTF-8") << 65001 << true;
    QTest::newRow("932") << 932 << true;
    // 0 is what fromCharset() and fromFontName() return for no page, so it must never count as
    // one.
    QTest::newRow("0") << 0 << false;
    QTest::newRow("negative") << -1 << false;
    // The symbol tables are not converters, so isUsable() says no although decode() handles this
    // value. The cast gives the value the int type its column was declared with, which Qt Test
    // insists on.
    QTest::newRow("symbol") << int(Codepages::kSymbol) << false;
    QTest::newRow("no such page") << 12345 << false;
    // Does not fit in 16 bits; cut down to them it would be 4464, another number altogether.
    QTest::newRow("past the range") << 70000 << false;
}

void TestRtfCodepage::usable()
{
    QFETCH(int, codepage);
    QFETCH(bool, usable);
    Codepages codepages;
    QCOMPARE(codepages.isUsable(codepage), usable);
}

void TestRtfCodepage::fallsBackToWestern()
{
    Codepages codepages;
    // An unknown page is no error: the bytes are read as Windows-1252, where 0x80 is the euro sign
    // and 0xE9 is é.
    QCOMPARE(codepages.decode(12345, "\x80\xe9"), QStringLiteral("€é"));
    QCOMPARE(codepages.decode(0, "\xc4"), QStringLiteral("Ä"));
    // A lead byte with nothing after it gives what the converter gives for it: nothing.
    QCOMPARE(codepages.decode(932, "a\x82"), QStringLiteral("a"));
}

// The script must be the last word of the name, in any case and with or without brackets. 0 means
// that the name tells nothing.
void TestRtfCodepage::fontNameSuffix_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("codepage");
    QTest::newRow("Cyr") << QStringLiteral("Arial Cyr") << 1251;
    QTest::newRow("any case") << QStringLiteral("TIMES NEW ROMAN cyr") << 1251;
    QTest::newRow("CE") << QStringLiteral("Arial CE") << 1250;
    QTest::newRow("Greek") << QStringLiteral("Courier New Greek") << 1253;
    QTest::newRow("Tur") << QStringLiteral("Arial Tur") << 1254;
    QTest::newRow("Baltic") << QStringLiteral("Arial Baltic") << 1257;
    QTest::newRow("Hebrew") << QStringLiteral("Arial (Hebrew)") << 1255;
    QTest::newRow("Arabic") << QStringLiteral("Arial (Arabic)") << 1256;
    QTest::newRow("Vietnamese") << QStringLiteral("Arial (Vietnamese)") << 1258;
    QTest::newRow("no suffix") << QStringLiteral("Arial") << 0;
    QTest::newRow("suffix not at the end") << QStringLiteral("Arial Cyr Bold") << 0;
    // Ends in the right letters but not as a word of its own, so comparing only the end of the
    // string would wrongly give 1251.
    QTest::newRow("part of a word") << QStringLiteral("Zacyr") << 0;
}

void TestRtfCodepage::fontNameSuffix()
{
    QFETCH(QString, name);
    QFETCH(int, codepage);
    QCOMPARE(Codepages::fromFontName(name), codepage);
}

void TestRtfCodepage::symbolFonts_data()
{
    QTest::addColumn<int>("codepage");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("expected");
    QTest::newRow("Symbol alpha") << int(Codepages::kSymbol) << 0x61 << 0x03B1;
    QTest::newRow("Symbol Delta") << int(Codepages::kSymbol) << 0x44 << 0x0394;
    QTest::newRow("Symbol digit is a digit") << int(Codepages::kSymbol) << 0x33 << 0x33;
    QTest::newRow("Symbol times") << int(Codepages::kSymbol) << 0xB4 << 0x00D7;
    QTest::newRow("Symbol euro") << int(Codepages::kSymbol) << 0xA0 << 0x20AC;
    // A byte that Symbol has nothing for comes out as its own number, whereas Wingdings and Zapf
    // Dingbats move theirs into the private-use area.
    QTest::newRow("Symbol unmapped high") << int(Codepages::kSymbol) << 0x85 << 0x85;
    QTest::newRow("Wingdings bullet") << int(Codepages::kWingdings) << 0x6C << 0x25CF;
    QTest::newRow("Wingdings check") << int(Codepages::kWingdings) << 0xFC << 0x2714;
    QTest::newRow("Wingdings letter") << int(Codepages::kWingdings) << 0x41 << 0x270C;
    QTest::newRow("Wingdings arrowhead bullet") << int(Codepages::kWingdings) << 0xD8 << 0x27A2;
    // This character needs more than 16 bits, so symbolChar() has to return a type wider than
    // QChar.
    QTest::newRow("Wingdings past the first plane")
        << int(Codepages::kWingdings) << 0xE0 << 0x1F86A;
    QTest::newRow("Wingdings space") << int(Codepages::kWingdings) << 0x20 << 0x20;
    // An unmapped byte becomes 0xF000 plus its value, here 0xF000 + 0xFF = 0xF0FF, so it can still
    // be told from ordinary text.
    QTest::newRow("Wingdings nothing known") << int(Codepages::kWingdings) << 0xFF << 0xF0FF;
    QTest::newRow("Zapf Dingbats florette") << int(Codepages::kZapfDingbats) << 0x61 << 0x2741;
    QTest::newRow("Zapf Dingbats telephone") << int(Codepages::kZapfDingbats) << 0x25 << 0x260E;
    QTest::newRow("Zapf Dingbats star") << int(Codepages::kZapfDingbats) << 0x48 << 0x2605;
    QTest::newRow("Zapf Dingbats bracket") << int(Codepages::kZapfDingbats) << 0x80 << 0x2768;
    QTest::newRow("Zapf Dingbats heart") << int(Codepages::kZapfDingbats) << 0xA4 << 0x2764;
    QTest::newRow("Zapf Dingbats club") << int(Codepages::kZapfDingbats) << 0xA8 << 0x2663;
    QTest::newRow("Zapf Dingbats circled one") << int(Codepages::kZapfDingbats) << 0xAC << 0x2460;
    QTest::newRow("Zapf Dingbats negative one") << int(Codepages::kZapfDingbats) << 0xB6 << 0x2776;
    QTest::newRow("Zapf Dingbats arrow") << int(Codepages::kZapfDingbats) << 0xD5 << 0x2192;
    QTest::newRow("Zapf Dingbats last") << int(Codepages::kZapfDingbats) << 0xFE << 0x27BE;
    QTest::newRow("Zapf Dingbats hole") << int(Codepages::kZapfDingbats) << 0xF0 << 0xF0F0;
    // With no table to go by, each byte takes the private-use route: 0x61 gives 0xF061.
    QTest::newRow("a pi font of no known table") << int(Codepages::kPrivateUse) << 0x61 << 0xF061;
}

void TestRtfCodepage::symbolFonts()
{
    QFETCH(int, codepage);
    QFETCH(int, byte);
    QFETCH(int, expected);
    // The table is asked directly first and through decode() next, so a failure shows which of the
    // two is at fault. The cast to unsigned char keeps bytes from 0x80 up from turning negative.
    QCOMPARE(int(Rtf::symbolChar(codepage, static_cast<unsigned char>(byte))), expected);
    Codepages codepages;
    const char c = char(byte);
    const char32_t ucs4 = char32_t(expected);
    // fromUcs4() makes a surrogate pair where one is needed: 0x1F86A becomes D83E DC6A, so
    // decode() must return two QChars for that one byte.
    QCOMPARE(codepages.decode(codepage, QByteArrayView(&c, 1)), QString::fromUcs4(&ucs4, 1));
}

// The expected text is the notation of recorded(): the font in braces where it is set, the text in
// quotes, and a bar with a line break between paragraphs. Backslashes are doubled for C++, so
// \\'cf is the RTF escape \'cf, one byte.
void TestRtfCodepage::choice_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("ansicpg1251") << QByteArray(
        "{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}")
                                 << QStringLiteral("\"Привет\"");
    // The same three bytes read as 1252 would give "Äîì", so the font's charset must win over the
    // document's page.
    QTest::newRow("fcharset204 beats a wrong ansicpg1252")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                      "\\f0 \\'c4\\'ee\\'ec}")
        << QStringLiteral("{font=Arial}\"Дом\"");
    // Charset 0 names a page of its own, unlike charset 1, so it must not be treated as "not
    // given" and passed on to the document's page.
    QTest::newRow("fcharset0 is Western whatever ansicpg says")
        << QByteArray("{\\rtf1\\ansi\\ansicpg932{\\fonttbl{\\f0\\fcharset0 Arial;}}"
                      "\\f0 M\\'fcnchen}")
        << QStringLiteral("{font=Arial}\"München\"");
    QTest::newRow("fcharset1 uses the document code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset1 Arial;}}"
                      "\\f0 \\'c4\\'ee\\'ec}")
        << QStringLiteral("{font=Arial}\"Дом\"");
    QTest::newRow("cpg beats fcharset")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset0\\cpg1251 A;}}\\f0 \\'c4}")
        << QStringLiteral("{font=A}\"Д\"");
    // UTF-8 takes three bytes for this character, so the escapes must be gathered and decoded
    // together rather than one at a time.
    QTest::newRow("cpg65001 is UTF-8")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128\\cpg65001 A;}}\\f0 \\'e4\\'b8\\'ad}")
        << QStringLiteral("{font=A}\"中\"");
    QTest::newRow("font name suffix Cyr")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial Cyr;}}\\f0 \\'c4}")
        << QStringLiteral("{font=Arial Cyr}\"Д\"");
    // The bytes gathered so far have to be decoded before \f1 takes effect, or the first 0xC4
    // would come out in the Greek page too.
    QTest::newRow("two fonts two code pages")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset161 B;}}"
                      "\\f0\\'c4\\f1\\'c4}")
        << QStringLiteral("{font=A}\"Д\"{font=B}\"Δ\"");
    QTest::newRow("text that names no font is in the deff font's charset")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                      "\\'cf\\'e5\\'f1\\'ed\\'ff}")
        << QStringLiteral("{font=Arial}\"Песня\"");
    // \deff1 stands before the font table, so its charset can be looked up only once the table has
    // been read. Font 0 has no charset, and its 0xE9 falls to the document's 1252.
    QTest::newRow("the deff font's charset beats a wrong ansicpg1252")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff1{\\fonttbl{\\f0 Times;}{\\f1\\fcharset204 "
                      "Arial;}}\\'cf\\'e5\\'f1\\'ed\\'ff\\f0 \\'e9}")
        << QStringLiteral("{font=Arial}\"Песня\"{font=Times}\"é\"");
    QTest::newRow("plain goes back to the deff font's charset")
        << QByteArray("{\\rtf1\\deff0{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset161 B;}}"
                      "\\f1\\'c4\\plain\\'c4}")
        << QStringLiteral("{font=B}\"Δ\"{font=A}\"Д\"");
    QTest::newRow("a deff after text changes the text after it")
        << QByteArray("{\\rtf1\\deff0{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}"
                      "\\'c4\\par\\deff1 \\'c4}")
        << QStringLiteral("{font=A}\"Ä\"|\n{font=B}\"Д\"");
    QTest::newRow("Symbol font") << QByteArray(
        "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Symbol;}}\\f0 a\\'b4\\u61537?}")
                                 << QStringLiteral("{font=Symbol}\"α×α\"");
    QTest::newRow("Wingdings") << QByteArray(
        "{\\rtf1{\\fonttbl{\\f0\\fcharset2 Wingdings;}}\\f0 l\\u61692?}")
                               << QStringLiteral("{font=Wingdings}\"●✔\"");
    // Both fonts have charset 2, so only the name can select the table: the letter a is a florette
    // in one and alpha in the other.
    QTest::newRow("Zapf Dingbats draws its own pictures, not Symbol's")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset2 Zapf Dingbats;}{\\f1\\fcharset2 "
                      "Symbol;}}\\f0 a\\'a4\\u61537?\\f1 a}")
        << QStringLiteral("{font=Zapf Dingbats}\"❁❤❁\"{font=Symbol}\"α\"");
    // The name must match as a whole. Matching only its beginning would draw this font's l as the
    // Wingdings bullet instead of leaving it at U+F06C.
    QTest::newRow("Wingdings 2 is not Wingdings")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset2 Wingdings 2;}}\\f0 l}")
        << QStringLiteral("{font=Wingdings 2}\"\uF06C\"");
    // The space stays a real space and is not moved to U+F020, so words remain separate.
    QTest::newRow("a pi font of no known table keeps its private-use characters")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset2 Bullets Pro;}}\\f0 a b\\u61538?}")
        << QStringLiteral("{font=Bullets Pro}\"\uF061 \uF062\uF062\"");
    QTest::newRow("a picture past the first plane")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset2 Wingdings;}}\\f0 \\'e0\\u61664?}")
        << QStringLiteral("{font=Wingdings}\"\\ud83e\\udc6a\\ud83e\\udc6a\"");
    // Four backslashes in C++ are two in the RTF, an escaped backslash, so the field's instruction
    // reads \f followed by the font name. 97 is 0x61, the florette, and it replaces the field's
    // stored result.
    QTest::newRow("a SYMBOL field in Zapf Dingbats")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst SYMBOL 97 \\\\f \"Zapf Dingbats\"}"
                      "{\\fldrslt a}}}")
        << QStringLiteral("\"❁\"");
    // Below 256 a SYMBOL field's number is a byte of its font; above, a character of its own.
    QTest::newRow("a SYMBOL field below 256, in a code page's font")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 "
                      "{\\field{\\*\\fldinst SYMBOL 198}{\\fldrslt x}}}")
        << QStringLiteral("{font=Arial}\"Ж\"");
    QTest::newRow("a SYMBOL field above 255, in a code page's font")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 "
                      "{\\field{\\*\\fldinst SYMBOL 1046}{\\fldrslt x}}}")
        << QStringLiteral("{font=Arial}\"Ж\"");
    // The number may be written in hex. Being above 255 it is taken as the character itself and
    // not looked up in Symbol's table, although the field names that font.
    QTest::newRow("a SYMBOL field above 255, in a pi font")
        << QByteArray("{\\rtf1 {\\field{\\*\\fldinst SYMBOL 0x20AC \\\\f \"Symbol\"}"
                      "{\\fldrslt x}}}")
        << QStringLiteral("\"€\"");
    // The field yields neither a character nor its stored result x, and the text on both sides
    // joins up.
    QTest::newRow("a SYMBOL field past the first plane is nothing")
        << QByteArray("{\\rtf1 a{\\field{\\*\\fldinst SYMBOL 70000}{\\fldrslt x}}b}")
        << QStringLiteral("\"ab\"");
}

void TestRtfCodepage::choice()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(recorded(rtf), expected);
}

// The same converters serve every document: what one leaves behind must not show in the next.
void TestRtfCodepage::decodingLeavesNothingBehind()
{
    // Must run first: it ends on a lead byte without its trail. Were 0x82 kept in the converter,
    // the next document's 0x83 would be taken as its trail and the text would come out as "ｃA"
    // instead of ア.
    QCOMPARE(recorded("{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0 a\\'82}"),
             QStringLiteral("{font=M}\"a\""));
    QCOMPARE(recorded("{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0 \\'83\\'41}"),
             QStringLiteral("{font=M}\"ア\""));
}

void TestRtfCodepage::truncatedDoubleByte_data()
{
    // Kept as text, not as a number, because it is pasted straight into the RTF after \fcharset.
    // The row names are the code pages these charsets lead to.
    QTest::addColumn<QByteArray>("charset");
    QTest::addColumn<QByteArray>("lead");
    QTest::addColumn<QByteArray>("character"); // a whole one, and what it decodes to
    QTest::addColumn<QString>("decoded");
    QTest::newRow("932") << QByteArray("128") << QByteArray("\\'82") << QByteArray("\\'82\\'a0")
                         << QStringLiteral("あ");
    // The Korean row has the very same bytes, so the two also show that the charset, not the
    // bytes, decides the page.
    QTest::newRow("936") << QByteArray("134") << QByteArray("\\'b0") << QByteArray("\\'b0\\'a1")
                         << QStringLiteral("啊");
    QTest::newRow("949") << QByteArray("129") << QByteArray("\\'b0") << QByteArray("\\'b0\\'a1")
                         << QStringLiteral("가");
    // The trail byte 0x40 is plain ASCII, an @ by itself, so a trail cannot be recognised by its
    // high bit.
    QTest::newRow("950") << QByteArray("136") << QByteArray("\\'a4") << QByteArray("\\'a4\\'40")
                         << QStringLiteral("一");
}

// A lead byte whose trail never comes gives what the code page's converter gives for a cut-off
// character, nothing, wherever its run ends; the next run is read whole.
void TestRtfCodepage::truncatedDoubleByte()
{
    QFETCH(QByteArray, charset);
    QFETCH(QByteArray, lead);
    QFETCH(QByteArray, character);
    QFETCH(QString, decoded);
    const QByteArray head = "{\\rtf1{\\fonttbl{\\f0\\fcharset" + charset + " M;}}\\f0 ";
    // Here the paragraph's end cuts the character off, and the next paragraph must start afresh.
    QCOMPARE(recorded(head + "a" + lead + "\\par " + character + "}"),
             u"{font=M}\"a\"|\n{font=M}\"" + decoded + u'"');
    // Here the group's end cuts it off. The font stays the same, so the text is recorded as one
    // run, yet the bytes must not be joined across the brace: in the 932 row the stray 0x82 would
    // pair with the next 0x82 and spoil the whole character.
    QCOMPARE(recorded(head + "{a" + lead + "}" + character + "}"), u"{font=M}\"a" + decoded + u'"');
    // Here a change to bold cuts it off, which also starts a new run in the record.
    QCOMPARE(recorded(head + "a" + lead + "{\\b " + character + "}}"),
             u"{font=M}\"a\"{font=M b}\"" + decoded + u'"');
    // Here the document ends, and a whole character comes first, so dropping the cut-off one must
    // not take its neighbour along.
    QCOMPARE(recorded(head + character + lead + "}"), u"{font=M}\"" + decoded + u'"');
}

void TestRtfCodepage::hostile_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // All 40000 fonts claim the Cyrillic charset, but only font 3 is expected to have it: font
    // 39999 gives Ä, the Western reading. A table this large must neither fail nor lose the text.
    QTest::newRow("40000-font table") << QByteArray("{\\rtf1{\\fonttbl" + [] {
        QByteArray t;
        for (int i = 0; i < 40000; ++i)
            t += "{\\f" + QByteArray::number(i) + "\\fcharset204 F" + QByteArray::number(i) + ";}";
        return t;
    }() + "}\\f3\\'c4\\f39999\\'c4}") << QStringLiteral("ДÄ");
    // A font number without an entry has no charset to offer, so the document's page decides.
    QTest::newRow("font of no table")
        << QByteArray("{\\rtf1\\ansicpg1251\\f12\\'c4}") << QStringLiteral("Д");
    // Page numbers that are negative, too large or unknown are passed over wherever they stand, in
    // the header, in a font or after text, and 0xC4 ends up as Western Ä each time.
    QTest::newRow("charset and code page nonsense")
        << QByteArray("{\\rtf1\\ansicpg99999{\\fonttbl{\\f0\\fcharset999\\cpg-3 X;}"
                      "{\\f1\\cpg77777 Y;}}\\f0\\'c4\\f1\\'c4\\ansicpg-1\\'c4}")
        << QStringLiteral("ÄÄÄ");
}

void TestRtfCodepage::hostile()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    // These rows compare the bare text only; the expected strings have no font or paragraph marks.
    QCOMPARE(squeezedText(rtf), expected);
}

// Supplies main(). The class with Q_OBJECT is defined in a .cpp file, so its generated code has to
// be included after it, as the next line does.
QTEST_MAIN(TestRtfCodepage)
#include "tst_rtfcodepage.moc"
