// The RTF reader: tokens, what the reader hands its sink, the document it builds, golden files.

#include "rtfdump.h"

#include "platform/rtf/rtfparser.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtftokenizer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

namespace {

QString tokens(const QByteArray &input) {
    Rtf::Tokenizer t(input);
    QStringList out;
    for (;;) {
        const Rtf::Token k = t.next();
        switch (k.type) {
        case Rtf::Token::End:
            return out.join(u' ');
        case Rtf::Token::GroupOpen:
            out << QStringLiteral("{");
            break;
        case Rtf::Token::GroupClose:
            out << QStringLiteral("}");
            break;
        case Rtf::Token::ControlWord:
            out << u'\\' + QString::fromLatin1(k.word) +
                       (k.hasParam ? QString::number(k.param) : QString());
            break;
        case Rtf::Token::ControlSymbol:
            out << u"\\" + QChar(QLatin1Char(k.symbol));
            break;
        case Rtf::Token::HexByte:
            out << QStringLiteral("x%1").arg(k.byte, 2, 16, QChar(u'0'));
            break;
        case Rtf::Token::Text:
            out << u'"' + QString::fromLatin1(k.data) + u'"';
            break;
        case Rtf::Token::Binary:
            out << QStringLiteral("bin(%1)").arg(QString::fromLatin1(k.data.toByteArray().toHex()));
            break;
        }
    }
}

QString recorded(const QByteArray &rtf) {
    RtfDump::RecordingSink sink;
    if (!Rtf::parse(rtf, sink))
        return QStringLiteral("<not rtf>");
    return sink.out;
}

QFont paneFont() {
    QFont f(QStringLiteral("Lucida Console"));
    f.setPixelSize(13);
    f.setStyleHint(QFont::Monospace);
    return f;
}

QString fixturesDir() {
    return QStringLiteral(BRUMVEL_FIXTURES "/rtf");
}

} // namespace

class TestRtfReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tokenizer_data();
    void tokenizer();
    void reader_data();
    void reader();
    void notRtfLeavesDocumentAlone();
    void defaultFontKept();
    void documentFormats();
    void golden_data();
    void golden();
};

void TestRtfReader::tokenizer_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("word, param, delimiter space eaten")
        << QByteArray("{\\b1 x\\fs-24y}") << QStringLiteral("{ \\b1 \"x\" \\fs-24 \"y\" }");
    QTest::newRow("symbols and hex")
        << QByteArray("\\~\\'e9\\'E9\\{") << QStringLiteral("\\~ xe9 xe9 \\{");
    QTest::newRow("newlines are not text")
        << QByteArray("ab\r\ncd") << QStringLiteral("\"ab\" \"cd\"");
    QTest::newRow("backslash newline is par")
        << QByteArray("a\\\nb") << QStringLiteral("\"a\" \\par \"b\"");
    QTest::newRow("bin payload may hold braces")
        << QByteArray("\\bin3 {}\\x") << QStringLiteral("bin(7b7d5c) \"x\"");
    QTest::newRow("bin longer than the data")
        << QByteArray("\\bin99 ab") << QStringLiteral("bin(6162)");
    QTest::newRow("bin negative or missing")
        << QByteArray("\\bin-5 a\\bin b") << QStringLiteral("bin() \"a\" bin() \"b\"");
    QTest::newRow("truncated after backslash") << QByteArray("ab\\") << QStringLiteral("\"ab\"");
    QTest::newRow("truncated hex") << QByteArray("\\'a") << QStringLiteral("x0a");
    QTest::newRow("bad hex dropped") << QByteArray("\\'zz") << QStringLiteral("\"zz\"");
    QTest::newRow("20-digit parameter saturates")
        << QByteArray("\\fs12345678901234567890 x") << QStringLiteral("\\fs2147483647 \"x\"");
    QTest::newRow("overlong word has no name")
        << QByteArray("\\" + QByteArray(100000, 'b') + " x") << QStringLiteral("\\ \"x\"");
    QTest::newRow("minus without digits is text")
        << QByteArray("\\li-x") << QStringLiteral("\\li \"-x\"");
}

void TestRtfReader::tokenizer() {
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    QCOMPARE(tokens(input), expected);
}

void TestRtfReader::reader_data() {
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("expected");

    QTest::newRow("not rtf") << QByteArray("{\\rt") << QStringLiteral("<not rtf>");
    QTest::newRow("plain paragraphs")
        << QByteArray("{\\rtf1 one\\par two\\par}") << QStringLiteral("\"one\"|\n\"two\"|\n");
    QTest::newRow("last paragraph without par")
        << QByteArray("{\\rtf1 one\\par two}") << QStringLiteral("\"one\"|\n\"two\"");
    QTest::newRow("bold on and off")
        << QByteArray("{\\rtf1 a\\b b\\b0 c}") << QStringLiteral("\"a\"{b}\"b\"\"c\"");
    QTest::newRow("group restores format")
        << QByteArray("{\\rtf1 {\\i\\ul x}y}") << QStringLiteral("{i u1}\"x\"\"y\"");
    QTest::newRow("plain resets character format only")
        << QByteArray("{\\rtf1\\qc\\b\\i x\\plain y\\par}")
        << QStringLiteral("{b i}\"x\"\"y\"|{center}\n");
    QTest::newRow("pard resets paragraph format")
        << QByteArray("{\\rtf1\\qr\\li100 a\\par\\pard b\\par}")
        << QStringLiteral("\"a\"|{right li=100}\n\"b\"|\n");
    QTest::newRow("indents and spacing")
        << QByteArray("{\\rtf1\\li720\\ri360\\fi-360\\sb120\\sa240\\qj x\\par}")
        << QStringLiteral("\"x\"|{justify li=720 ri=360 fi=-360 sb=120 sa=240}\n");
    QTest::newRow("size strike underline none")
        << QByteArray("{\\rtf1\\fs28\\strike\\ul a\\ulnone\\strike0 b}")
        << QStringLiteral("{14pt u1 s}\"a\"{14pt}\"b\"");
    QTest::newRow("fonts and deff")
        << QByteArray("{\\rtf1\\deff1{\\fonttbl{\\f0 Arial;}{\\f1\\froman Times New Roman;}}"
                      "a\\f0 b}")
        << QStringLiteral("{font=Times New Roman}\"a\"{font=Arial}\"b\"");
    QTest::newRow("font table without groups")
        << QByteArray("{\\rtf1{\\fonttbl\\f0\\fswiss Helvetica;\\f1 Courier;}\\f1 x}")
        << QStringLiteral("{font=Courier}\"x\"");
    QTest::newRow("undeclared font keeps default")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f7 x}") << QStringLiteral("\"x\"");
    QTest::newRow("colours and highlight")
        << QByteArray("{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                      "\\cf1 a\\highlight2 b\\cf0\\highlight0 c\\cf9 d}")
        << QStringLiteral("{fg=#ff0000}\"a\"{fg=#ff0000 bg=#0000ff}\"b\"\"c\"\"d\"");
    QTest::newRow("ansicpg1251")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0\\'e8\\'e2\\'e5\\'f2}")
        << QStringLiteral("\"Привет\"");
    QTest::newRow("fcharset204 beats a wrong ansicpg1252")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0\\fcharset204 Arial;}}"
                      "\\f0 \\'c4\\'ee\\'ec}")
        << QStringLiteral("{font=Arial}\"Дом\"");
    QTest::newRow("fcharset0 uses the document code page")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 Arial;}}"
                      "\\f0 \\'c4\\'ee\\'ec}")
        << QStringLiteral("{font=Arial}\"Дом\"");
    QTest::newRow("cpg beats fcharset")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset0\\cpg1251 A;}}\\f0 \\'c4}")
        << QStringLiteral("{font=A}\"Д\"");
    QTest::newRow("font name suffix Cyr")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial Cyr;}}\\f0 \\'c4}")
        << QStringLiteral("{font=Arial Cyr}\"Д\"");
    QTest::newRow("two fonts two code pages")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset204 A;}{\\f1\\fcharset161 B;}}"
                      "\\f0\\'c4\\f1\\'c4}")
        << QStringLiteral("{font=A}\"Д\"{font=B}\"Δ\"");
    QTest::newRow("unicode with fallback skipped")
        << QByteArray("{\\rtf1\\u1044?\\u1086?\\u-1?x}") << QStringLiteral("\"До\\ufffdx\"");
    QTest::newRow("uc2 skips two, hex counts as one")
        << QByteArray("{\\rtf1\\uc2\\u1044\\'3f\\'3fx}") << QStringLiteral("\"Дx\"");
    QTest::newRow("uc0 skips nothing")
        << QByteArray("{\\rtf1\\uc0\\u1044 x}") << QStringLiteral("\"Дx\"");
    QTest::newRow("uc is per group")
        << QByteArray("{\\rtf1{\\uc2 a}\\u1044?b}") << QStringLiteral("\"aДb\"");
    QTest::newRow("skip stops at a brace")
        << QByteArray("{\\rtf1\\uc3\\u1044{x}y}") << QStringLiteral("\"Дxy\"");
    QTest::newRow("skip counts a control word as one")
        << QByteArray("{\\rtf1\\uc2\\u1044\\b\\'3fx}") << QStringLiteral("\"Дx\"");
    QTest::newRow("surrogate pair joined")
        << QByteArray("{\\rtf1\\u-10179?\\u-8704?}") << QStringLiteral("\"\\ud83d\\ude00\"");
    QTest::newRow("lone surrogate replaced")
        << QByteArray("{\\rtf1\\u-10179?x}") << QStringLiteral("\"\\ufffdx\"");
    QTest::newRow("line and tab") << QByteArray("{\\rtf1 a\\line b\\tab c}")
                                  << QStringLiteral("\"a\\nb\\tc\"");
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
    QTest::newRow("info, stylesheet and header skipped")
        << QByteArray("{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\header H}x}")
        << QStringLiteral("\"x\"");
    QTest::newRow("text after the last brace ignored")
        << QByteArray("{\\rtf1 a}b}}}c") << QStringLiteral("\"a\"");
    QTest::newRow("missing closing braces")
        << QByteArray("{\\rtf1 a{\\b b") << QStringLiteral("\"a\"{b}\"b\"");
    QTest::newRow("markup is text")
        << QByteArray("{\\rtf1 <b>x</b> **y**}") << QStringLiteral("\"<b>x</b> **y**\"");
    QTest::newRow("nul bytes dropped")
        << QByteArray("{\\rtf1 a\0b}", 10) << QStringLiteral("\"ab\"");
}

void TestRtfReader::reader() {
    QFETCH(QByteArray, rtf);
    QFETCH(QString, expected);
    QCOMPARE(recorded(rtf), expected);
}

void TestRtfReader::notRtfLeavesDocumentAlone() {
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("old"));
    QVERIFY(!Rtf::read("plain {\\rtf1 x}", doc));
    QVERIFY(!Rtf::read("", doc));
    QVERIFY(!Rtf::isRtf("\xEF\xBB\xBF{\\rtf1 x}"));
    QCOMPARE(doc.toPlainText(), QStringLiteral("old"));
    QVERIFY(Rtf::read("{\\rtf1 new}", doc));
    QCOMPARE(doc.toPlainText(), QStringLiteral("new"));
}

void TestRtfReader::defaultFontKept() {
    QTextDocument doc;
    doc.setDefaultFont(paneFont());
    QVERIFY(Rtf::read("{\\rtf1\\ansi\\b x}", doc));
    const QTextCharFormat f = doc.begin().begin().fragment().charFormat();
    QVERIFY(!f.hasProperty(QTextFormat::FontFamilies));
    QVERIFY(!f.hasProperty(QTextFormat::FontPointSize));
    QCOMPARE(f.fontWeight(), int(QFont::Bold));
    QCOMPARE(QFontInfo(doc.defaultFont()).pixelSize(), 13);
}

void TestRtfReader::documentFormats() {
    QTextDocument doc;
    QVERIFY(Rtf::read("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green128\\blue0;}"
                      "\\qc\\f0\\fs30\\cf1 one\\par\\pard two\\par}",
                      doc));
    QCOMPARE(doc.blockCount(), 2);
    const QTextBlock first = doc.begin();
    QCOMPARE(first.text(), QStringLiteral("one"));
    QCOMPARE(first.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    const QTextCharFormat f = first.begin().fragment().charFormat();
    QCOMPARE(f.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
    QCOMPARE(f.fontPointSize(), 15.0);
    QCOMPARE(f.foreground().color(), QColor(0, 128, 0));
    QCOMPARE(first.next().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
}

void TestRtfReader::golden_data() {
    QTest::addColumn<QString>("name");
    const QDir dir(fixturesDir());
    const QStringList files = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString &f : files)
        QTest::newRow(qPrintable(f)) << f.chopped(4);
}

// Each fixture NAME.rtf is read into a document whose dump must equal NAME.dump.
// BRUMVEL_REFRESH=1 rewrites the dumps instead (tests/fixtures/rtf/refresh.sh).
void TestRtfReader::golden() {
    QFETCH(QString, name);
    const QDir dir(fixturesDir());
    QFile in(dir.filePath(name + u".rtf"));
    QVERIFY(in.open(QIODevice::ReadOnly));
    QTextDocument doc;
    doc.setDefaultFont(paneFont());
    const QString got =
        Rtf::read(in.readAll(), doc) ? RtfDump::document(doc) : QStringLiteral("<not rtf>\n");
    const QString expectedPath = dir.filePath(name + u".dump");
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
        QTemporaryDir tmp;
        QFile actual(tmp.filePath(name + u".actual"));
        QVERIFY(actual.open(QIODevice::WriteOnly));
        actual.write(got.toUtf8());
        actual.close();
        QProcess diff;
        diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), expectedPath, actual.fileName()});
        diff.waitForFinished();
        qWarning().noquote() << diff.readAllStandardOutput();
    }
    QCOMPARE(got, expected);
}

QTEST_MAIN(TestRtfReader)
#include "tst_rtfreader.moc"
