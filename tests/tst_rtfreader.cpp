// The RTF reader as a whole: what it hands its sink, the document it builds, hostile input,
// golden files and what the fuzzers found. Tokens, code pages, tables, pictures and the reader's
// notes have suites of their own.

#include "rtftest.h"

#include "rtf/rtftablebuilder_p.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace RtfTest;

namespace {

// Gives the directory that golden_data() lists and golden() opens files from, so a row's name and
// its two files come from the same place.
QString fixturesDir()
{
    // The macro must expand to a quoted string literal: the compiler joins it with "/rtf" into one
    // literal, which a macro holding a bare path could not do.
    return QStringLiteral(BRUMVEL_FIXTURES "/rtf");
}

} // namespace

// Qt Test finds the tests through the slots: for a slot X it first calls X_data(), if there is
// one, to fill a table, then runs X once per row. The two names must therefore match apart from
// the suffix. No fields are shared; each row builds its own documents.
class TestRtfReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void reader_data();
    void reader();
    void associatedFonts_data();
    void associatedFonts();
    void styles_data();
    void styles();
    void destinations_data();
    void destinations();
    void notRtfLeavesDocumentAlone();
    void byteOrderMark_data();
    void byteOrderMark();
    void shapeCount_data();
    void shapeCount();
    void defaultFontAndSize_data();
    void defaultFontAndSize();
    void documentFormats();
    void underlines_data();
    void underlines();
    void hostile_data();
    void hostile();
    void golden_data();
    void golden();
    void fuzzFinds_data();
    void fuzzFinds();
};

// The expected strings are what recorded() writes for a read. Text stands in quotes, with its
// whole character format in braces before it and no braces for the default format. "|" ends a
// paragraph, followed by that paragraph's own formats and a line feed. Two quoted strings side by
// side are two separate deliveries of text.
void TestRtfReader::reader_data()
{
    // QFETCH in reader() looks the columns up by these names and types, so a change here has to be
    // made there too.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("not rtf") << QByteArray("{\\rt") << QStringLiteral("<not rtf>");
    QTest::newRow("plain paragraphs")
        << QByteArray("{\\rtf1 one\\par two\\par}") << QStringLiteral("\"one\"|\n\"two\"|\n");
    // No \par follows "two", so the record stops at its text, with no "|" for a paragraph end.
    QTest::newRow("last paragraph without par")
        << QByteArray("{\\rtf1 one\\par two}") << QStringLiteral("\"one\"|\n\"two\"");
    QTest::newRow("bold on and off")
        << QByteArray("{\\rtf1 a\\b b\\b0 c}") << QStringLiteral("\"a\"{b}\"b\"\"c\"");
    QTest::newRow("group restores format")
        << QByteArray("{\\rtf1 {\\i\\ul x}y}") << QStringLiteral("{i u1}\"x\"\"y\"");
    // \qc outlives \plain: y has lost bold and italic, yet the paragraph still ends as centred.
    QTest::newRow("plain resets character format only")
        << QByteArray("{\\rtf1\\qc\\b\\i x\\plain y\\par}")
        << QStringLiteral("{b i}\"x\"\"y\"|{center}\n");
    QTest::newRow("pard resets paragraph format")
        << QByteArray("{\\rtf1\\qr\\li100 a\\par\\pard b\\par}")
        << QStringLiteral("\"a\"|{right li=100}\n\"b\"|\n");
    // The numbers are the parameters as the file gives them, sign included; they are not yet
    // converted to pixels at this stage.
    QTest::newRow("indents and spacing")
        << QByteArray("{\\rtf1\\li720\\ri360\\fi-360\\sb120\\sa240\\qj x\\par}")
        << QStringLiteral("\"x\"|{justify li=720 ri=360 fi=-360 sb=120 sa=240}\n");
    // The sign is kept because it tells "at least" (360) from "exactly" (-300). With \slmult1 the
    // value is in 240ths of a line, marked here by the x: 480x is 480 / 240 = 2 lines.
    QTest::newRow("line spacing at least, exactly, in lines")
        << QByteArray("{\\rtf1\\sl360 a\\par\\pard\\sl-300 b\\par\\pard\\sl480\\slmult1 c\\par}")
        << QStringLiteral("\"a\"|{sl=360}\n\"b\"|{sl=-300}\n\"c\"|{sl=480x}\n");
    // Word writes \sl1000 for single spacing; a bare \sl is single too.
    QTest::newRow("single line spacing")
        << QByteArray("{\\rtf1\\sl1000 a\\par\\pard\\sl360\\sl b\\par}")
        << QStringLiteral("\"a\"|\n\"b\"|\n");
    // \fs counts half points, so 28 gives 14pt. The size stays on b after strike and underline
    // have each been turned off by their own word.
    QTest::newRow("size strike underline none")
        << QByteArray("{\\rtf1\\fs28\\strike\\ul a\\ulnone\\strike0 b}")
        << QStringLiteral("{14pt u1 s}\"a\"{14pt}\"b\"");
    // \deff1 comes before the table that declares font 1, so its number can be turned into a font
    // only once the table has been read.
    QTest::newRow("fonts and deff")
        << QByteArray("{\\rtf1\\deff1{\\fonttbl{\\f0 Arial;}{\\f1\\froman Times New Roman;}}"
                      "a\\f0 b}")
        << QStringLiteral("{font=Times New Roman}\"a\"{font=Arial}\"b\"");
    // With no group around each entry, the semicolon alone ends a font's name and the next \f
    // starts another entry.
    QTest::newRow("font table without groups")
        << QByteArray("{\\rtf1{\\fonttbl\\f0\\fswiss Helvetica;\\f1 Courier;}\\f1 x}")
        << QStringLiteral("{font=Courier}\"x\"");
    QTest::newRow("undeclared font keeps default")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f7 x}") << QStringLiteral("\"x\"");
    // The lone semicolon at the start of the table is entry 0, the automatic colour, so \cf1 is
    // red and \cf0 takes the colour off. \cf9 is past the last entry and leaves the text with no
    // colour too.
    QTest::newRow("colours and highlight")
        << QByteArray("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                      "\\cf1 a\\highlight2 b\\cf0\\highlight0 c\\cf9 d}")
        << QStringLiteral("{fg=#ff0000}\"a\"{fg=#ff0000 bg=#0000ff}\"b\"\"c\"\"d\"");
    // A component that is not named counts as 0 and does not carry over from the entry before: the
    // second entry is 0, 0, 200, which is #0000c8, with nothing left of the first one's red 255.
    QTest::newRow("colours naming only some components")
        << QByteArray("{\\rtf1{\\colortbl;\\red255;\\blue200;\\green100\\blue50;}"
                      "\\cf1 a\\cf2 b\\cf3 c}")
        << QStringLiteral("{fg=#ff0000}\"a\"{fg=#0000c8}\"b\"{fg=#006432}\"c\"");
    // Components are clamped to 0..255 and do not wrap: 300 becomes 255, -5 becomes 0 and 1000
    // becomes 255, giving #ff00ff.
    QTest::newRow("colour components past the range")
        << QByteArray("{\\rtf1{\\colortbl;\\red300\\green-5\\blue1000;}\\cf1 a}")
        << QStringLiteral("{fg=#ff00ff}\"a\"");
    QTest::newRow("unicode with fallback skipped")
        << QByteArray("{\\rtf1\\u1044?\\u1086?\\u-1?x}") << QStringLiteral("\"До\\ufffdx\"");
    QTest::newRow("uc2 skips two, hex counts as one")
        << QByteArray("{\\rtf1\\uc2\\u1044\\'3f\\'3fx}") << QStringLiteral("\"Дx\"");
    // The four escapes after the first form one run of bytes with it, yet the skip has to end
    // after two of them: \'3f\'3f are dropped and c4 ee ec are decoded as the word that follows.
    QTest::newRow("a skip ends inside a run of hex")
        << QByteArray("{\\rtf1\\ansicpg1251\\uc2\\u1044\\'3f\\'3f\\'c4\\'ee\\'ec}")
        << QStringLiteral("\"ДДом\"");
    // The 600 escapes take 2400 bytes of input but must arrive as one quoted string of 600
    // letters, wherever the tokenizer cuts the run.
    QTest::newRow("a run of hex longer than a token")
        << QByteArray("{\\rtf1\\ansicpg1251 " + repeated("\\'c4", 600) + "}")
        << u'"' + QString(600, u'Д') + u'"';
    QTest::newRow("a bare uc skips one")
        << QByteArray("{\\rtf1\\uc2\\uc\\u1044 ab}") << QStringLiteral("\"Дb\"");
    QTest::newRow("uc0 skips nothing")
        << QByteArray("{\\rtf1\\uc0\\u1044 x}") << QStringLiteral("\"Дx\"");
    QTest::newRow("uc is per group")
        << QByteArray("{\\rtf1{\\uc2 a}\\u1044?b}") << QStringLiteral("\"aДb\"");
    QTest::newRow("skip stops at an opening brace")
        << QByteArray("{\\rtf1\\uc3\\u1044{x}y}") << QStringLiteral("\"Дxy\"");
    QTest::newRow("skip stops at a closing brace")
        << QByteArray("{\\rtf1{\\uc1\\u1092}x}") << QStringLiteral("\"фx\"");
    // One of the three is used up by \'3f and the closing brace cancels the other two, so the
    // bytes after the group are text again.
    QTest::newRow("skip stops at a closing brace inside hex")
        << QByteArray("{\\rtf1\\ansicpg1251{\\uc3\\u1092\\'3f}\\'c4\\'e0}")
        << QStringLiteral("\"фДа\"");
    // \b is the first of the two skipped and \'3f the second. A skipped word must not take effect
    // either: x comes out without {b}.
    QTest::newRow("skip counts a control word as one")
        << QByteArray("{\\rtf1\\uc2\\u1044\\b\\'3fx}") << QStringLiteral("\"Дx\"");
    QTest::newRow("surrogate pair joined")
        << QByteArray("{\\rtf1\\u-10179?\\u-8704?}") << QStringLiteral("\"\\ud83d\\ude00\"");
    QTest::newRow("lone surrogate replaced")
        << QByteArray("{\\rtf1\\u-10179?x}") << QStringLiteral("\"\\ufffdx\"");
    QTest::newRow("line and tab") << QByteArray("{\\rtf1 a\\line b\\tab c}")
                                  << QStringLiteral("\"a\\nb\\tc\"");
    // The no-break space and the soft hyphen are recorded as \~ and \- because they could not be
    // seen in the expected string; the others stand as themselves.
    QTest::newRow("special characters")
        << QByteArray("{\\rtf1 \\~\\-\\_\\emdash\\endash\\lquote\\rquote\\ldblquote\\rdblquote"
                      "\\bullet}")
        << QStringLiteral("\"\\~\\-‑—–‘’“”•\"");
    QTest::newRow("escaped braces and backslash")
        << QByteArray("{\\rtf1 \\{a\\}\\\\}") << QStringLiteral("\"{a}\\\\\"");
    QTest::newRow("ignorable unknown destination skipped")
        << QByteArray("{\\rtf1 a{\\*\\foo b{c}}d}") << QStringLiteral("\"ad\"");
    QTest::newRow("unknown word without star is ignored, text kept")
        << QByteArray("{\\rtf1 a{\\foo b}c}") << QStringLiteral("\"abc\"");
    // The two braces after "\bin2 " are payload, \} and \{ are escaped, and {x} is a group of its
    // own. Only the brace after that ends the skipped destination; miscounting any of these would
    // lose b or let x through.
    QTest::newRow("skipped destination with bin and escaped braces")
        << QByteArray("{\\rtf1 a{\\*\\foo \\bin2 }}\\} \\{ {x}}b}") << QStringLiteral("\"ab\"");
    QTest::newRow("info, stylesheet and header skipped")
        << QByteArray("{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\header H}x}")
        << QStringLiteral("\"x\"");
    // The brace that closes the \rtf1 group ends the document, so neither letters nor further
    // braces after it count.
    QTest::newRow("text after the last brace ignored")
        << QByteArray("{\\rtf1 a}b}}}c") << QStringLiteral("\"a\"");
    QTest::newRow("missing closing braces")
        << QByteArray("{\\rtf1 a{\\b b") << QStringLiteral("\"a\"{b}\"b\"");
    QTest::newRow("markup is text")
        << QByteArray("{\\rtf1 <b>x</b> **y**}") << QStringLiteral("\"<b>x</b> **y**\"");
    // The explicit length is needed because a QByteArray made from a bare literal would stop at
    // the NUL.
    QTest::newRow("nul bytes dropped")
        << QByteArray("{\\rtf1 a\0b}", 10) << QStringLiteral("\"ab\"");
}

void TestRtfReader::reader()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(recorded(rtf), expected);
}

void TestRtfReader::associatedFonts_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");
    // T: Latin, M: Japanese (Shift JIS), A: Latin.
    const QString t = QStringLiteral("{font=Times New Roman}");
    const QString m = QStringLiteral("{font=MS Mincho}");
    const QString a = QStringLiteral("{font=Arial}");
    // The run is marked by the last kind named, \dbch, yet the digits go to the \loch font. The
    // bytes 94 4e are one character in Shift JIS, the charset of font 1.
    QTest::newRow("digits in their loch font in a run marked double-byte")
        << QByteArray("\\loch\\af0\\hich\\af0\\dbch\\f1 2021\\'94\\'4e")
        << t + u"\"2021\"" + m + u"\"年\"";
    // The inner \dbch changes how the run is marked but not the fonts set outside it, so ABC and
    // its space stay in font 0 while the two ideographs take font 1.
    QTest::newRow("East Asian text in its dbch font, Latin beside it in its own")
        << QByteArray("\\dbch\\af1\\loch\\f0 {\\dbch ABC \\u26085?\\u26412?}")
        << t + u"\"ABC \"" + m + u"\"日本\"";
    QTest::newRow("other single-byte letters in their hich font")
        << QByteArray("\\hich\\af2\\dbch\\af1\\loch\\f0 x\\u1044?\\u26085?")
        << t + u"\"x\"" + a + u"\"Д\"" + m + u"\"日\"";
    // The same bullet goes two ways: it belongs to the \hich kind, font 2, unless the run is
    // marked \dbch, which pulls it into font 1.
    QTest::newRow("other letters in a run marked double-byte in its dbch font")
        << QByteArray("\\loch\\f0\\hich\\af2\\dbch\\af1 {\\dbch\\u8226?}{\\loch\\u8226?}")
        << m + u"\"•\"" + a + u"\"•\"";
    // \ltrch ends the naming of a kind, so \f2 replaces the \loch and the \hich font together and
    // A and the Cyrillic letter arrive as one piece. The \dbch font set earlier is untouched.
    QTest::newRow("f with no kind named is single-byte text's, East Asian keeps its own")
        << QByteArray("\\loch\\af0\\hich\\af0\\dbch\\af1 {\\ltrch\\f2 A\\u1044?\\u26085?}")
        << a + u"\"AД\"" + m + u"\"日\"";
    // The \af1 after \rtlch must not be taken for the \dbch font: the ideograph stays in font 0
    // with the x beside it.
    QTest::newRow("af after rtlch is a right-to-left font, not ours")
        << QByteArray("\\rtlch\\af1\\ltrch\\f0 x\\u26085?") << t + u"\"x日\"";
    QTest::newRow("bytes are read in the font of the kind the run is marked")
        << QByteArray("\\loch\\f0\\dbch\\af1 \\'94\\'4e") << m + u"\"年\"";
    // After \plain even the ideograph has no font, which shows that \dbch\af1 is gone and not
    // merely hidden behind the reset of \f.
    QTest::newRow("plain forgets every kind's font")
        << QByteArray("\\loch\\af0\\dbch\\af1\\f0 x\\plain y\\u26085?") << t + u"\"x\"\"y日\"";
    // No kind has a font of its own here, so all three fall back to \f2. They still arrive as
    // three pieces, one for each group.
    QTest::newRow("kinds of character alone change nothing")
        << QByteArray("\\f2 {\\loch a}{\\hich\\u1044?}{\\dbch\\u26085?}")
        << a + u"\"a\"" + a + u"\"Д\"" + a + u"\"日\"";
}

// Text marked \loch, \hich or \dbch keeps a font for each kind of character (\af, or \f after
// the mark): each character is drawn in the font of its kind, and bytes are read in the font of
// the kind the run is marked.
void TestRtfReader::associatedFonts()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    // The charsets matter as much as the names, because they choose how \' bytes are decoded: 128
    // is Shift JIS and 204 is Cyrillic. The rows' \f and \af numbers refer to this table.
    const QByteArray head = "{\\rtf1{\\fonttbl{\\f0\\fcharset0 Times New Roman;}"
                            "{\\f1\\fcharset128 MS Mincho;}{\\f2\\fcharset204 Arial;}}";
    QCOMPARE(recorded(head + body + "}"), expected);
}

void TestRtfReader::styles_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // Style 1 sets paragraph and character formats together, style 2 is based on it, and 5 is a
    // character style. The rows can thus tell which formats are taken from a style and which are
    // left out.
    const QByteArray sheet = "{\\stylesheet{\\s1\\qc\\li720\\b\\i\\fs40\\cf1 Heading;}"
                             "{\\s2\\sbasedon1\\sa120\\ul Sub;}{\\*\\cs5\\b\\ul Strong;}}"
                             "{\\colortbl;\\red255\\green0\\blue0;}";
    // The style's bold, italic, 20pt and red do not reach a; b is bold only through its own \b.
    // The centring and the indent do reach the paragraph.
    QTest::newRow("a paragraph style's character formats stay out of its text")
        << QByteArray("{\\rtf1" + sheet + "\\s1 a\\b b\\par}")
        << QStringLiteral("\"a\"{b}\"b\"|{center li=720}\n");
    QTest::newRow("its paragraph formats, and those of the style it is based on")
        << QByteArray("{\\rtf1" + sheet + "\\s2 a\\par}")
        << QStringLiteral("\"a\"|{center li=720 sa=120}\n");
    // The overrides work because they come after \s1: applying the style sets its paragraph
    // formats, and \ql and \li0 then put both back to their defaults, leaving nothing after the
    // "|".
    QTest::newRow("the paragraph's own words after the style win")
        << QByteArray("{\\rtf1" + sheet + "\\s1\\ql\\li0 a\\par}") << QStringLiteral("\"a\"|\n");
    QTest::newRow("a character style names its formats and adds none")
        << QByteArray("{\\rtf1" + sheet + "{\\cs5 a}{\\cs5\\b b}}")
        << QStringLiteral("\"a\"{b}\"b\"");
}

// In RTF the text states its own formatting: a style only names it. A paragraph style still
// gives its paragraph formats, which writers leave out of the text now and then.
void TestRtfReader::styles()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(recorded(rtf), expected);
}

void TestRtfReader::destinations_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // No \listtable surrounds the definition, so \list itself has to mark the group as holding no
    // text. Otherwise the level's bytes and the list's name would appear between a and b.
    QTest::newRow("a list definition outside the list table") << QByteArray(
        "{\\rtf1 a{\\list\\listtemplateid7{\\listlevel\\levelnfc0{\\leveltext\\'02\\'00.;}"
        "{\\levelnumbers\\'01;}}{\\listname Numbered;}\\listid7}b}")
                                                              << QStringLiteral("\"ab\"");
    QTest::newRow("a star without its backslash before a word of no meaning")
        << QByteArray("{\\rtf1 a{*\\keyword 2450}b}") << QStringLiteral("\"ab\"");
    // Before a destination the stray star is dropped and the word acts as it would alone:
    // \bkmkstart hides its name, while \listtext lets its "1." through as text.
    QTest::newRow("a star without its backslash before a destination")
        << QByteArray("{\\rtf1 a{*\\bkmkstart mark}b{*\\listtext 1.}c}")
        << QStringLiteral("\"ab1.c\"");
    // \b is a known word but no destination, so the star is an ordinary character and the word
    // still applies to what follows.
    QTest::newRow("a star before a format word is text")
        << QByteArray("{\\rtf1 a{*\\b x}}") << QStringLiteral("\"a*\"{b}\"x\"");
    // A star is looked at specially only as the first thing in its group and with a control word
    // right behind it. Here x comes before one and a space follows the other, so both are printed.
    QTest::newRow("a star later in its group is text")
        << QByteArray("{\\rtf1 {x*\\foo y}{* z}}") << QStringLiteral("\"x*y* z\"");
    // Subgroups may come before, after or within the name. What they hold must not be added to it,
    // and the semicolon that ends the entry is found after them.
    QTest::newRow("a font's panose and alternative are not its name")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0{\\panose 02020603050405020304}Times New Roman"
                      "{\\falt Tms};}}\\f0 x}")
        << QStringLiteral("{font=Times New Roman}\"x\"");
    QTest::newRow("annotation marks and dates")
        << QByteArray("{\\rtf1 a{\\atrfstart 1}b{\\atrfend 1}c{\\atnref 1}{\\atndate 1234}}")
        << QStringLiteral("\"abc\"");
    QTest::newRow("shape properties outside their group")
        << QByteArray("{\\rtf1 a{\\sn fillColor}{\\sv 255}b}") << QStringLiteral("\"ab\"");
    QTest::newRow("a page style outside its table")
        << QByteArray("{\\rtf1 a{\\pgdsc0\\pgdscuse195 Default Style;}b}")
        << QStringLiteral("\"ab\"");
    QTest::newRow("old numbering text outside its numbering")
        << QByteArray("{\\rtf1 a{\\pntxtb (}{\\pntxta )}b}") << QStringLiteral("\"ab\"");
    QTest::newRow("document properties outside the info group")
        << QByteArray("{\\rtf1 a{\\manager M}{\\category C}{\\hlinkbase http://example.org/}b}")
        << QStringLiteral("\"ab\"");
}

// Groups that hold no text of the document stay out of it, wherever they are met.
void TestRtfReader::destinations()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(recorded(rtf), expected);
}

// A refused read must have no effect at all on the target, which lets a caller try RTF first and
// still have the old contents when read() returns false.
void TestRtfReader::notRtfLeavesDocumentAlone()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old"));
    // The header has to be at the very start; an RTF group further on does not make the text RTF.
    QVERIFY(!Rtf::read("plain {\\rtf1 x}", doc));
    QVERIFY(!Rtf::read("", doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("old"));
    // A successful read replaces what the document held and does not append to it: "old" is gone.
    QVERIFY(Rtf::read("{\\rtf1 new}", doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("new"));
}

namespace {
// The text in UTF-16 after its byte-order mark, in the order given.
QByteArray utf16(QStringView text, bool little)
{
    // Neither mark contains a NUL byte, so a plain literal is enough here; the text's own zero
    // bytes are appended one at a time below.
    QByteArray bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const QChar c : text) {
        // Each code unit is split by itself: U+0414 gives 14 04 with the little end first and 04
        // 14 with the big end first. A character past the first plane is two units, each swapped
        // on its own.
        const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xFF);
        bytes.append(little ? low : high).append(little ? high : low);
    }
    return bytes;
}
} // namespace

void TestRtfReader::byteOrderMark_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");
    // The text is pure ASCII, with its Cyrillic written as \' escapes, so toLatin1() changes
    // nothing and all three encodings have to give the same record.
    const QString ascii = QStringLiteral("{\\rtf1\\ansi\\ansicpg1251 \\'c4\\'ee\\'ec{\\b x}}");
    const QString dom = QStringLiteral("\"Дом\"{b}\"x\"");
    QTest::newRow("UTF-8") << "\xEF\xBB\xBF" + ascii.toLatin1() << dom;
    QTest::newRow("UTF-16, little end first") << utf16(ascii, true) << dom;
    QTest::newRow("UTF-16, big end first") << utf16(ascii, false) << dom;
    // Code units above ASCII are the characters they are, whatever \uc skips after a \u.
    QTest::newRow("UTF-16 characters, \\uc1")
        << utf16(u"{\\rtf1 Дом {\\b да}}", true) << QStringLiteral("\"Дом \"{b}\"да\"");
    QTest::newRow("UTF-16 characters, \\uc0 and \\uc2")
        << utf16(u"{\\rtf1\\uc0 Да{\\uc2 Да}Да}", false) << QStringLiteral("\"ДаДаДа\"");
    // The letter ends the control word's number but, unlike a space, is not swallowed as its
    // delimiter, so it is kept as text.
    QTest::newRow("UTF-16 character ends a \\uc")
        << utf16(u"{\\rtf1\\uc2Жa\\uc0Жb}", true) << QStringLiteral("\"ЖaЖb\"");
    QTest::newRow("UTF-16 character past the first plane")
        << utf16(u"{\\rtf1 a😀b}", true) << QStringLiteral("\"a\\ud83d\\ude00b\"");
    // Where the syntax wants ASCII, a character is what any byte there would be.
    QTest::newRow("UTF-16 character after a lone backslash")
        << utf16(u"{\\rtf1 a\\Жb\\\\Ж}", true) << QStringLiteral("\"ab\\\\Ж\"");
    // A character that is no hex digit breaks the escape off and stays text: the first escape has
    // no digits at all, the second has its lone c dropped.
    QTest::newRow("UTF-16 character in a \\' escape")
        << utf16(u"{\\rtf1\\ansicpg1251 \\'Жx\\'cЖ}", true) << QStringLiteral("\"ЖxЖ\"");
    // The payload is counted in code units, not in the file's bytes: \bin2 covers both letters,
    // which are four bytes here, and b is text again.
    QTest::newRow("UTF-16 characters in a \\bin payload")
        << utf16(u"{\\rtf1 a\\bin2 ЖЖb}", true) << QStringLiteral("\"ab\"");
    // The added y is half a code unit with nothing to pair it with; it is ignored and must not
    // cost the text before it.
    QTest::newRow("UTF-16 with half a code unit at the end")
        << utf16(u"{\\rtf1 x}", true) + 'y' << QStringLiteral("\"x\"");
}

// A byte-order mark before "{\\rtf" is skipped, whole or in steps: a UTF-8 one, or a UTF-16 one
// whose code units are read as the bytes of the RTF.
void TestRtfReader::byteOrderMark()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    // isRtf() is checked apart from reading, because the two have to agree on files that begin
    // with a byte-order mark.
    QVERIFY(Rtf::isRtf(rtf));
    QCOMPARE(recorded(rtf), expected);
    QTextDocument whole;
    QVERIFY(Rtf::read(rtf, whole));
    QTextDocument stepped;
    // step() returns true once the read is done, so the empty loop drives it to the end. The
    // document is declared before the reader and is therefore destroyed after it.
    Rtf::SteppedRead reader(rtf, stepped);
    while (!reader.step(3)) {
    }
    QCOMPARE(stepped.toPlainText(), whole.toPlainText());
}

void TestRtfReader::shapeCount_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<qint64>("paragraphs");
    QTest::addColumn<qint64>("cells");
    // Five different words end a paragraph here: \par, \row, \nestrow, \sect and \page. With \par
    // coming twice that makes six, and none of them counts as a cell.
    const QString ends = QStringLiteral("{\\rtf1 a\\par b\\row c\\nestrow d\\sect e\\page f\\par}");
    QTest::newRow("paragraph ends") << ends.toLatin1() << qint64(6) << qint64(0);
    // \intbl adds one to the cells beside \cell and \nestcell, which is why two cell ends give
    // three.
    QTest::newRow("cells") << QByteArray("{\\rtf1\\intbl a\\cell b\\nestcell}") << qint64(0)
                           << qint64(3);
    // The expected value is the table builder's own limit and not the 3 in the text, so this row
    // follows if that limit is changed.
    QTest::newRow("a nesting level opens every table around it")
        << QByteArray("{\\rtf1\\itap3 a}") << qint64(0) << qint64(Rtf::TableBuilder::kMaxNesting);
    // A word counts only when it ends where the name ends. \pard, \cellx100 and \sectd are common
    // in real files and would spoil the counts if a matching beginning were enough.
    QTest::newRow("words that only begin like them")
        << QByteArray("{\\rtf1\\pard\\parx\\trowd\\cellx100\\sectd\\pagebb\\cellular"
                      "\\nestcellar}")
        << qint64(0) << qint64(0);
    // Code units, whichever end first; the UTF-16 of a character above ASCII is no letter.
    QTest::newRow("UTF-16, little end first") << utf16(ends, true) << qint64(6) << qint64(0);
    // The Cyrillic letter right after \par and \cell ends the word, as any character that is no
    // ASCII letter does: one \par, and \intbl with two \cell make three cells.
    QTest::newRow("UTF-16, big end first")
        << utf16(u"{\\rtf1\\intbl a\\cell\\parб\\cellб}", false) << qint64(1) << qint64(3);
    // U+6170 is stored as the bytes 70 61, which are "p" and "a" in ASCII. Read byte by byte, the
    // second \par would become a longer word and the count would be 1, not 2.
    QTest::newRow("UTF-16, a letter's byte in a character above ASCII")
        << utf16(u"{\\rtf1 a\\parс\\par\u6170}", true) << qint64(2) << qint64(0);
}

// The memory check's count of paragraph ends and cells, over the file handed in pieces of any
// size, and so across words and code units split between two pieces.
void TestRtfReader::shapeCount()
{
    QFETCH(QByteArray, rtf);
    QFETCH(qint64, paragraphs);
    QFETCH(qint64, cells);
    // One byte at a time splits every control word and UTF-16 code unit; 3 is odd, so code units
    // straddle some of the cuts; the full size is the uncut case to compare with.
    for (const qsizetype piece : {rtf.size(), qsizetype(1), qsizetype(3), qsizetype(8)}) {
        Rtf::ShapeCount count;
        for (qsizetype at = 0; at < rtf.size(); at += piece)
            count.feed(QByteArrayView(rtf).sliced(at, std::min(piece, rtf.size() - at)));
        // The totals are read with no closing call after the last feed(), so the counter has to
        // keep them up to date as it goes.
        QCOMPARE(count.paragraphs(), paragraphs);
        QCOMPARE(count.cells(), cells);
    }
}

void TestRtfReader::defaultFontAndSize_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("family"); // empty: the document's default font's
    QTest::addColumn<double>("points");
    const QByteArray fonts = "{\\fonttbl{\\f0 Arial;}}";
    QTest::newRow("neither font nor size")
        << QByteArray("{\\rtf1\\ansi\\b x}") << QString() << 12.0;
    QTest::newRow("a font, no size")
        << QByteArray("{\\rtf1" + fonts + "\\f0 x}") << QStringLiteral("Arial") << 12.0;
    QTest::newRow("a size, no font") << QByteArray("{\\rtf1\\fs18 x}") << QString() << 9.0;
    // Font 7 is not declared, so the text keeps the document's family, but the size beside it
    // still applies: 30 half points are 15.
    QTest::newRow("a font not in the table")
        << QByteArray("{\\rtf1" + fonts + "\\f7\\fs30 x}") << QString() << 15.0;
    QTest::newRow("the deff font is the text's")
        << QByteArray("{\\rtf1\\deff0" + fonts + "x}") << QStringLiteral("Arial") << 12.0;
    // The a in 20 pt Arial makes a fragment of its own before x, which is why the test looks at
    // the last fragment of the block.
    QTest::newRow("plain goes back to 12 pt")
        << QByteArray("{\\rtf1" + fonts + "\\f0\\fs40 a\\plain x}") << QString() << 12.0;
    QTest::newRow("a size of nothing is 12 pt")
        << QByteArray("{\\rtf1\\fs0 x}") << QString() << 12.0;
    // The size is not clamped to some largest value: 99999 half points are treated as if no size
    // had been given.
    QTest::newRow("a size past any font is 12 pt")
        << QByteArray("{\\rtf1\\fs99999 x}") << QString() << 12.0;
}

// Text that names no font keeps the document's default font, the pane's; text that sets no size
// is RTF's own default, 12 pt, not the pane's size.
void TestRtfReader::defaultFontAndSize()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, family);
    QFETCH(double, points);
    QTextDocument doc;
    // The pane's font is set in pixels, as the last check shows. That lets the test tell a size
    // the reader set, in points, from one inherited from the document.
    doc.setDefaultFont(paneFont());
    QVERIFY(Rtf::read(rtf, doc));
    QTextBlock block = doc.begin();
    QTextFragment last;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        last = it.fragment();
    QCOMPARE(last.text(), QStringLiteral("x"));
    const QTextCharFormat f = last.charFormat();
    // The family property must be absent, not filled in with the default font's name; text that
    // names no font can then follow the document's default font.
    QCOMPARE(f.hasProperty(QTextFormat::FontFamilies), !family.isEmpty());
    // resolve() takes from the default font only what the format leaves unset. Had the reader left
    // out the size, the pixel size would come through and pointSizeF() would be -1, not 12.
    const QFont shown = f.font().resolve(doc.defaultFont());
    QCOMPARE(shown.family(), family.isEmpty() ? paneFont().family() : family);
    QCOMPARE(shown.pointSizeF(), points);
    // Reading must not reach 12 pt by changing the document's default font, which belongs to the
    // pane.
    QCOMPARE(doc.defaultFont().pixelSize(), 13);
}

void TestRtfReader::documentFormats()
{
    QTextDocument doc;
    QVERIFY(Rtf::read("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green128\\blue0;}"
                      "\\qc\\f0\\fs30\\cf1 one\\par\\pard two\\par}",
                      doc));
    // The final \par ends "two" and does not open a third, empty block.
    QCOMPARE(doc.blockCount(), 2);
    const QTextBlock first = doc.begin();
    QCOMPARE(first.text(), QStringLiteral("one"));
    // The mask leaves out vertical alignment flags, so only the horizontal part is compared.
    QCOMPARE(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat f = first.begin().fragment().charFormat();
    QCOMPARE(f.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    QCOMPARE(f.fontPointSize(), 15.0);
    QCOMPARE(f.foreground().color(), QColor(0, 128, 0));
    QCOMPARE(first.next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

void TestRtfReader::underlines_data()
{
    QTest::addColumn<QByteArray>("word");
    // Held as an int so that it can be put into the expected strings as a number; NoUnderline is
    // 0.
    QTest::addColumn<int>("style"); // QTextCharFormat::UnderlineStyle
    const int single = QTextCharFormat::SingleUnderline;
    const int dash = QTextCharFormat::DashUnderline;
    const int dot = QTextCharFormat::DotLine;
    const int dashDot = QTextCharFormat::DashDotLine;
    const int dashDotDot = QTextCharFormat::DashDotDotLine;
    const int wave = QTextCharFormat::WaveUnderline;
    QTest::newRow("ul") << QByteArray("\\ul") << single;
    QTest::newRow("ulw, words only: all of it") << QByteArray("\\ulw") << single;
    QTest::newRow("uldb, double: one line") << QByteArray("\\uldb") << single;
    QTest::newRow("ulth, thick: a line") << QByteArray("\\ulth") << single;
    QTest::newRow("uld") << QByteArray("\\uld") << dot;
    QTest::newRow("ulthd") << QByteArray("\\ulthd") << dot;
    QTest::newRow("uldash") << QByteArray("\\uldash") << dash;
    QTest::newRow("ulldash") << QByteArray("\\ulldash") << dash;
    QTest::newRow("ulthdash") << QByteArray("\\ulthdash") << dash;
    QTest::newRow("ulthldash") << QByteArray("\\ulthldash") << dash;
    QTest::newRow("uldashd") << QByteArray("\\uldashd") << dashDot;
    QTest::newRow("ulthdashd") << QByteArray("\\ulthdashd") << dashDot;
    QTest::newRow("uldashdd") << QByteArray("\\uldashdd") << dashDotDot;
    QTest::newRow("ulthdashdd") << QByteArray("\\ulthdashdd") << dashDotDot;
    QTest::newRow("ulwave") << QByteArray("\\ulwave") << wave;
    QTest::newRow("ulhwave") << QByteArray("\\ulhwave") << wave;
    QTest::newRow("ululdbwave") << QByteArray("\\ululdbwave") << wave;
}

// Each kind of underline is drawn in the style Qt has for it, or the nearest; the kind ends at
// \ulnone, at its own word with 0, and with its group.
void TestRtfReader::underlines()
{
    QFETCH(QByteArray, word);
    QFETCH(int, style);
    QTextDocument doc;
    const QByteArray rtf = "{\\rtf1{\\colortbl;\\red200\\green0\\blue0;}a{" + word + "\\ulc1 b"
                           + word + "0 c" + word + " d\\ulnone e}f}";
    QVERIFY(Rtf::read(rtf, doc));
    QStringList styles;
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        // The fragment's text goes into the entry with its style, so the comparison also checks
        // where one format ends and the next begins.
        styles << it.fragment().text() + u'=' + QString::number(f.underlineStyle());
        if (it.fragment().text() == u"b")
            QCOMPARE(f.underlineColor(), QColor(200, 0, 0));
    }
    QCOMPARE(styles, (QStringList{u"a=0"_qs, u"b=%1"_qs.arg(style), u"c=0"_qs,
                                  u"d=%1"_qs.arg(style), u"ef=0"_qs}));
}

// The expected strings hold text alone, as squeezedText() returns it: these rows ask that a read
// ends and keeps what is readable, not which formats result.
void TestRtfReader::hostile_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    // A reader that called itself for each group could run out of stack at this depth. The c also
    // shows that all 100000 levels are closed again correctly.
    QTest::newRow("100000 nested groups")
        << QByteArray("{\\rtf1 a" + repeated("{", 100000) + "\\b b" + repeated("}", 100000) + "c}")
        << QStringLiteral("abc");
    QTest::newRow("100000 nested groups never closed")
        << QByteArray("{\\rtf1 a" + repeated("{x", 100000))
        << QStringLiteral("a") + QString(100000, u'x');
    QTest::newRow("thousands of extra closing braces")
        << QByteArray("{\\rtf1 a}" + repeated("}", 5000) + "b") << QStringLiteral("a");
    QTest::newRow("truncated after backslash")
        << QByteArray("{\\rtf1 abc\\") << QStringLiteral("abc");
    QTest::newRow("truncated after \\'") << QByteArray("{\\rtf1 abc\\'") << QStringLiteral("abc");
    QTest::newRow("truncated after \\'a")
        << QByteArray("{\\rtf1\\ansicpg1251 abc\\'e") << QStringLiteral("abc");
    QTest::newRow("truncated inside a group")
        << QByteArray("{\\rtf1 a{\\i b") << QStringLiteral("ab");
    QTest::newRow("truncated inside the font table")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Ari") << QString();
    QTest::newRow("100000-letter control word")
        << QByteArray("{\\rtf1 a\\" + QByteArray(100000, 'q') + " b}") << QStringLiteral("ab");
    // The numbers fit no 32-bit integer, and their overflow must not cost the text that follows.
    QTest::newRow("20-digit parameters")
        << QByteArray("{\\rtf1\\fs99999999999999999999\\li-99999999999999999999"
                      "\\f99999999999999999999\\cf-99999999999999999999 a\\par}")
        << QStringLiteral("a");
    QTest::newRow("unicode extremes")
        << QByteArray("{\\rtf1\\u-32768?\\u65535?\\u99999999?\\u-99999999?\\u0?z}")
        << QStringLiteral("\u8000\ufffd\ufffd\ufffdz");
    // A negative count skips nothing, so a stays. The huge one is capped at 16: the letters b to q
    // are skipped and the text resumes at r.
    QTest::newRow("uc extremes") << QByteArray(
        "{\\rtf1\\uc-5\\u1044 a\\uc99999999\\u1044 bcdefghijklmnopqrstuvwxyz}")
                                 << QStringLiteral("ДaДrstuvwxyz");
    // \bin with no number or a negative one has no payload. \bin4 covers four of the five braces
    // and the fifth closes the group. The last \bin claims more than is left and takes the rest of
    // the input, closing brace included.
    QTest::newRow("bin with no, negative and huge parameter")
        << QByteArray("{\\rtf1 a\\bin b\\bin-7 c{\\*\\x\\bin4 }}}}}d\\bin2147483647 xyz")
        << QStringLiteral("abcd");
    // Characters that cannot be hex digits are given back as text: zz survives whole and g
    // survives after the 4 is used up. The brace after the last \' still closes the group.
    QTest::newRow("bad hex") << QByteArray("{\\rtf1 a\\'zz\\'4g\\'}") << QStringLiteral("azzg");
    QTest::newRow("list override count without levels")
        << QByteArray("{\\rtf1{\\*\\listoverridetable{\\listoverride\\listid1"
                      "\\listoverridecount25\\ls1}}\\ls1 a}")
        << QStringLiteral("a");
    // Entries count from 0, so \cf99999 is the very last of the 100000.
    QTest::newRow("100000-entry colour table") << QByteArray(
        "{\\rtf1{\\colortbl" + repeated("\\red1\\green2\\blue3;", 100000) + "}\\cf99999 a}")
                                               << QStringLiteral("a");
    // Each level opens two groups that stay open, the field and its result, hence two closing
    // braces per level. Every level adds one r and its instruction adds none.
    QTest::newRow("fields nested 1000 deep") << QByteArray(
        "{\\rtf1 " + repeated("{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt r", 1000)
        + repeated("}}", 1000) + "}") << QString(1000, u'r');
    // Styles 1 and 2 are based on each other and 3 on itself, so following \sbasedon without a
    // stop would not end.
    QTest::newRow("style cycle") << QByteArray(
        "{\\rtf1{\\stylesheet{\\s1\\sbasedon2\\b A;}{\\s2\\sbasedon1\\i B;}"
        "{\\s3\\sbasedon3 C;}}\\s1 a\\s3 b}")
                                 << QStringLiteral("ab");
    QTest::newRow("NULs and text after the end")
        << QByteArray("{\\rtf1 a\0b}\0\0tail", 15) << QStringLiteral("ab");
    QTest::newRow("BOM before rtf") << QByteArray("\xEF\xBB\xBF{\\rtf1 a}") << QStringLiteral("a");
    QTest::newRow("BOM before plain text")
        << QByteArray("\xEF\xBB\xBFplain {\\rtf1 a}") << QStringLiteral("<not rtf>");
    // One mark is skipped, not a run of them: after the first, the header has to follow at once.
    QTest::newRow("two BOMs") << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF{\\rtf1 a}")
                              << QStringLiteral("<not rtf>");
    QTest::newRow("UTF-16, only the header")
        << QByteArray("\xFF\xFE{\0\\\0r\0t\0f\0", 12) << QString();
    QTest::newRow("UTF-16, no header")
        << QByteArray("\xFF\xFE{\0\\\0r\0t\0", 10) << QStringLiteral("<not rtf>");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("<not rtf>");
    // "{\rtf" is enough to be taken as RTF, without a version number or a closing brace, and gives
    // an empty document.
    QTest::newRow("only the header") << QByteArray("{\\rtf") << QString();
}

// What can be read is shown; how many empty paragraphs table cells leave does not matter here.
void TestRtfReader::hostile()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(squeezedText(rtf), expected);
}

void TestRtfReader::golden_data()
{
    QTest::addColumn<QString>("name");
    const QDir dir(fixturesDir());
    const QStringList files = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
    // A wrong or empty directory would otherwise leave no rows to compare; this makes it a
    // failure.
    QVERIFY(!files.isEmpty());
    // Cuts off ".rtf", four characters, since golden() adds the ending of the input or of the dump
    // to the bare name.
    for (const QString &f : files)
        QTest::newRow(qPrintable(f)) << f.chopped(4);
}

// Each fixture NAME.rtf is read into a document whose dump must equal NAME.dump.
// BRUMVEL_REFRESH=1 rewrites the dumps instead (tests/fixtures/rtf/refresh.sh).
void TestRtfReader::golden()
{
    QFETCH(QString, name);
    const QDir dir(fixturesDir());
    QFile in(dir.filePath(name + u".rtf"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QTextDocument doc;
    doc.setDefaultFont(paneFont());
    // A refused file has a dump as well, the "<not rtf>" line, so a fixture can also record that
    // something must not be read as RTF.
    const QString got =
        Rtf::read(in.readAll(), doc) ? RtfDump::document(doc) : QStringLiteral("<not rtf>\n");
    const QString expectedPath = dir.filePath(name + u".dump");
    // An unset variable counts as 0. When refreshing, the test returns before any comparison, so
    // such a run passes whatever the reader did; the changed dumps have to be looked at by hand.
    if (qEnvironmentVariableIntValue("BRUMVEL_REFRESH")) {
        QFile outFile(expectedPath);
        QVERIFY(outFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        outFile.write(got.toUtf8());
        return;
    }
    QFile expectedFile(expectedPath);
    QVERIFY2(expectedFile.open(QIODevice::ReadOnly),
             qPrintable(u"no " + expectedPath + u"; run refresh.sh"));
    const QString expected = QString::fromUtf8(expectedFile.readAll());
    if (got != expected) {
        // diff needs both texts as files, so the result is written to a directory that is removed
        // when this block is left.
        QTemporaryDir tmp;
        QFile actual(tmp.filePath(name + u".actual"));
        QVERIFY(actual.open(QIODevice::WriteOnly));
        actual.write(got.toUtf8());
        // Closing flushes the buffered text; without it diff could read a file that is still
        // short.
        actual.close();
        QProcess diff;
        // The diff only helps to read a failure. If the program cannot be started the warning is
        // empty, and the comparison below still fails the test.
        diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), expectedPath, actual.fileName()});
        diff.waitForFinished();
        qWarning().noquote() << diff.readAllStandardOutput();
    }
    QCOMPARE(got, expected);
}

void TestRtfReader::fuzzFinds_data()
{
    QTest::addColumn<QString>("path");
    const QDir dir(QStringLiteral(BRUMVEL_FIXTURES "/fuzz"));
    for (const QString &f : dir.entryList(QDir::Files, QDir::Name))
        QTest::newRow(qPrintable(f)) << dir.filePath(f);
}

// Inputs the fuzzers found crashing or hanging: each must now be read and laid out, with its
// readable text kept.
void TestRtfReader::fuzzFinds()
{
    QFETCH(QString, path);
    QFile in(path);
    QVERIFY(in.open(QIODevice::ReadOnly));
    const QByteArray data = in.readAll();
    QTextDocument doc;
    doc.setDefaultFont(paneFont());
    // A file that is not RTF is reported as skipped, not as passed, and nothing below is checked
    // for it.
    if (!Rtf::read(data, doc))
        QSKIP("not RTF: the plain-text path reads it");
    // A fixed width makes the text wrap, and asking for the size has Qt lay it out, so input that
    // reads well but upsets the layout is caught too.
    doc.setTextWidth(600);
    QVERIFY(doc.documentLayout()->documentSize().height() > 0);
    QVERIFY(!doc.toPlainText().trimmed().isEmpty());
    // Nothing of one read may leak into the next, nor may reading in steps change the text.
    QTextDocument again;
    // This document has no pane font set, unlike the first, so only the text of the two can be
    // compared.
    QVERIFY(Rtf::read(data, again));
    QCOMPARE(again.toPlainText(), doc.toPlainText());
    QTextDocument stepped;
    Rtf::SteppedRead reader(data, stepped);
    while (!reader.step(7)) {
    }
    QCOMPARE(stepped.toPlainText(), doc.toPlainText());
}

QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
