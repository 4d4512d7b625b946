// Footnotes and endnotes: their numbers in each kind's format and from each kind's start, the
// marks in the body and in the notes, and the notes shown after the body, endnotes last.

#include "rtftest.h"

#include "rtf/rtfnotes_p.h"

#include <QTest>

using namespace RtfTest;
using Rtf::Notes;

// Checks note numbering at two levels. The first pair of slots hands a number and a format
// straight to Notes::number; the second reads small RTF documents and compares their squeezed
// text, where body marks and notes must agree. Qt Test runs each "_data" slot first and then calls
// its partner once per row, so a column's name and type must match the partner's QFETCH.
class TestRtfNotes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void numbers_data();
    void numbers();
    void marks_data();
    void marks();
};

void TestRtfNotes::numbers_data()
{
    // The format travels as an int, a type the data table already knows, and numbers() casts it
    // back.
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("shown");
    QTest::newRow("arabic") << int(Notes::Arabic) << 12 << QStringLiteral("12");
    QTest::newRow("lower alpha") << int(Notes::LowerAlpha) << 3 << QStringLiteral("c");
    QTest::newRow("lower alpha, z") << int(Notes::LowerAlpha) << 26 << QStringLiteral("z");
    // After z the letter is doubled, not carried: 28 = 26 + 2, so the second letter is written
    // twice, "bb" and not "ab".
    QTest::newRow("lower alpha, second round")
        << int(Notes::LowerAlpha) << 28 << QStringLiteral("bb");
    QTest::newRow("upper alpha") << int(Notes::UpperAlpha) << 27 << QStringLiteral("AA");
    QTest::newRow("lower roman") << int(Notes::LowerRoman) << 4 << QStringLiteral("iv");
    QTest::newRow("lower roman, 1994")
        << int(Notes::LowerRoman) << 1994 << QStringLiteral("mcmxciv");
    QTest::newRow("upper roman") << int(Notes::UpperRoman) << 9 << QStringLiteral("IX");
    QTest::newRow("roman past 3999 in digits")
        << int(Notes::UpperRoman) << 4000 << QStringLiteral("4000");
    QTest::newRow("chicago") << int(Notes::Chicago) << 3 << QStringLiteral("‡");
    // Four signs make a round, so 6 = 4 + 2 gives the second sign twice.
    QTest::newRow("chicago, second round") << int(Notes::Chicago) << 6 << QStringLiteral("††");
    QTest::newRow("full width") << int(Notes::FullWidth) << 10 << QStringLiteral("１０");
    QTest::newRow("a start of 0 has no letter")
        << int(Notes::LowerAlpha) << 0 << QStringLiteral("0");
    // 1040 = 26 * 40 would be "z" forty times; past some length digits are used instead.
    QTest::newRow("letters repeated past all reason")
        << int(Notes::LowerAlpha) << 26 * 40 << QStringLiteral("1040");
}

void TestRtfNotes::numbers()
{
    QFETCH(int, format);
    QFETCH(int, n);
    QFETCH(QString, shown);
    QCOMPARE(Notes::number(n, Notes::Format(format)), shown);
}

void TestRtfNotes::marks_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");

    // \chftn stands twice: once in the body and once inside the note. Both must show the same
    // number.
    const QByteArray note = "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} f}";
    const QByteArray endnote = "{\\super\\chftn}{\\footnote\\ftnalt\\pard{\\super\\chftn} e}";
    QTest::newRow("arabic from 1 unless told")
        << QByteArray("{\\rtf1 a" + note + "b" + note + "}") << QStringLiteral("a1b2\n1 f\n2 f");
    QTest::newRow("endnotes counted apart, after the footnotes")
        << QByteArray("{\\rtf1 a" + note + "b" + endnote + "c" + note + "d" + endnote + "}")
        << QStringLiteral("a1b1c2d2\n1 f\n2 f\n1 e\n2 e");
    // "aAiii" is the letter a, footnote A, then endnotes i and ii side by side.
    QTest::newRow("each kind in its own format")
        << QByteArray("{\\rtf1\\ftnnauc\\aftnnrlc a" + note + endnote + endnote + "}")
        << QStringLiteral("aAiii\nA f\ni e\nii e");
    QTest::newRow("section formats and starts") << QByteArray(
        "{\\rtf1\\sectd\\sftnnchi\\saftnnalc\\saftnstart3 a" + note + note + endnote + "}")
                                                << QStringLiteral("a*†c\n* f\n† f\nc e");
    QTest::newRow("document start numbers")
        << QByteArray("{\\rtf1\\ftnstart7\\aftnstart20 a" + note + endnote + "}")
        << QStringLiteral("a720\n7 f\n20 e");
    // The formats differ on purpose: a footnote gives "a", an endnote would give "i".
    QTest::newRow("a mark with no note after it counts a footnote")
        << QByteArray("{\\rtf1\\ftnnalc\\aftnnrlc a{\\super\\chftn} b}") << QStringLiteral("aa b");
    // The mark comes before the \ftnalt that makes it an endnote, so its kind is known only once
    // the nested note is read.
    QTest::newRow("an endnote mark inside its group")
        << QByteArray("{\\rtf1\\aftnnruc a{\\super\\chftn{\\footnote\\ftnalt\\pard{\\super\\chftn}"
                      " e}}b}")
        << QStringLiteral("aIb\nI e");
    QTest::newRow("ftnalt outside a note does nothing")
        << QByteArray("{\\rtf1 a\\ftnalt " + note + "}") << QStringLiteral("a1\n1 f");
    // Starts are clamped: -5 becomes 0 and 999999999 becomes 32767.
    QTest::newRow("a nonsense start")
        << QByteArray("{\\rtf1\\ftnstart-5 a" + note + "\\aftnstart999999999 b" + endnote + "}")
        << QStringLiteral("a0b32767\n0 f\n32767 e");
}

// The marks the body shows are the numbers the notes after it show.
void TestRtfNotes::marks()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QCOMPARE(squeezedText(rtf), text);
}

QTEST_MAIN(TestRtfNotes)
#include "tst_rtfnotes.moc"
