// The tokenizer: the tokens of small inputs, and against a plain byte-at-a-time one
// (support/referencetokenizer.h): the same tokens, with the same positions, on the data set, the
// fixtures, inputs built around the places where the fast paths begin and end, and random damage
// to all of them.
// BRUMVEL_TOKENIZER_DIRS (directories, ':' between them) adds every *.rtf under them.

#include "support/referencetokenizer.h"

#include "rtf/rtftokenizer.h"

#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>

#include <cstring>
#include <memory>

namespace {

// Checks the tokenizer in two ways: small inputs are turned into a readable string of tokens and
// compared with a literal one, and larger ones are run through Rtf::Tokenizer and
// ReferenceTokenizer side by side. Both give one token for each next() and move their position on,
// so firstDifference() can compare them after each step and stop at the first mismatch or at End.
// The generated and damaged inputs use random generators with fixed seeds, so that they can be
// made again.
QString describe(const Rtf::Token &t, qsizetype position)
{
    // The data is written as hex, since it may hold NULs, line ends and high bytes that would
    // spoil the message.
    return QStringLiteral("type %1 param %2/%3 symbol %4 byte %5 word '%6' data %7 -> at %8")
        .arg(int(t.type))
        .arg(t.hasParam)
        .arg(t.param)
        .arg(int(t.symbol))
        .arg(int(t.byte))
        .arg(QString::fromLatin1(t.word))
        .arg(QString::fromLatin1(t.data.toByteArray().toHex()))
        .arg(position);
}

// The tokens of the input, one word each.
QString tokens(const QByteArray &input)
{
    Rtf::Tokenizer t(input);
    QStringList out;
    for (;;) {
        const Rtf::Token k = t.next();
        switch (k.type) {
        case Rtf::Token::End:
            // The only way out of the loop: an input is done when the tokenizer says End.
            return out.join(u' ');
        case Rtf::Token::GroupOpen:
            out << QStringLiteral("{");
            break;
        case Rtf::Token::GroupClose:
            out << QStringLiteral("}");
            break;
        case Rtf::Token::ControlWord:
            // The number is written only when there was one, so \li and \li0 look different.
            out << u'\\' + QString::fromLatin1(k.word)
                       + (k.hasParam ? QString::number(k.param) : QString());
            break;
        case Rtf::Token::ControlSymbol:
            out << u"\\" + QChar(QLatin1Char(k.symbol));
            break;
        case Rtf::Token::HexByte:
            // Padded to two digits: an escape with a single digit, \'a, is written x0a.
            out << QStringLiteral("x%1").arg(k.byte, 2, 16, QChar(u'0'));
            break;
        case Rtf::Token::HexRun:
            // Written unlike a single byte, so the tests tell a run of escapes from one escape
            // standing alone.
            out << QStringLiteral("hex(%1)").arg(QString::fromLatin1(k.data.toByteArray().toHex()));
            break;
        case Rtf::Token::Text:
            out << u'"' + QString::fromLatin1(k.data) + u'"';
            break;
        case Rtf::Token::Binary:
            // An empty payload still shows, as bin().
            out << QStringLiteral("bin(%1)").arg(QString::fromLatin1(k.data.toByteArray().toHex()));
            break;
        }
    }
}

QByteArray repeated(const char *piece, int times)
{
    return QByteArray(piece).repeated(times);
}

bool same(const Rtf::Token &a, const Rtf::Token &b)
{
    // Views compare equal when one is null and the other merely empty, so whether the word is null
    // is compared separately. An overlong word depends on it: it has no name.
    return a.type == b.type && a.hasParam == b.hasParam && a.param == b.param
           && a.symbol == b.symbol && a.byte == b.byte && a.word == b.word && a.data == b.data
           && a.word.isNull() == b.word.isNull();
}

// Where the two first differ, or an empty string when they never do.
QString firstDifference(QByteArrayView input)
{
    Rtf::Tokenizer fast(input);
    ReferenceTokenizer slow(input);
    for (qsizetype count = 0;; ++count) {
        const Rtf::Token a = fast.next();
        const Rtf::Token b = slow.next();
        // The position is compared after each token, End included, so a tokenizer that gives the
        // right token but stops in the wrong place is caught here and not some tokens later.
        if (!same(a, b) || fast.position() != slow.position()) {
            // The byte is where the reference stands after the token. Both descriptions go into
            // one arg() call, so a percent sign in the first is not taken for the place of the
            // second.
            return QStringLiteral("token %1 (byte %2): got %3, want %4")
                .arg(count)
                .arg(slow.position())
                .arg(describe(a, fast.position()), describe(b, slow.position()));
        }
        // Looking at one token is enough, as same() has just found the types equal.
        if (a.type == Rtf::Token::End)
            return QString();
    }
}

// A missing directory or a file that does not open adds nothing and gives no error, so callers
// that need the files have to check how many came back.
QList<QByteArray> filesUnder(const QString &dir)
{
    QList<QByteArray> out;
    QDirIterator it(dir, {QStringLiteral("*.rtf")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            out.append(f.readAll());
    }
    return out;
}

// Cyrillic as word processors write it: runs of \'hh of every length, between spaces,
// punctuation and control words, in both cases of hex digit.
QByteArray escapedText(int words)
{
    // The fixed seed gives the same text on each run.
    QRandomGenerator rng(7);
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1251{\\fonttbl{\\f0\\fcharset204 Arial;}}\\f0 ";
    for (int w = 0; w < words; ++w) {
        // From 1 to 14 escapes in a row.
        const int letters = 1 + int(rng.bounded(14));
        for (int l = 0; l < letters; ++l) {
            // The values go from 0xc0 to 0xff, always two hex digits, which in code page 1251 are
            // the letters from А to я.
            const QByteArray hex = QByteArray::number(0xc0 + int(rng.bounded(64)), 16);
            // About one escape in five has capital digits, so runs of mixed case come up.
            out += "\\'" + (rng.bounded(5) == 0 ? hex.toUpper() : hex);
        }
        // Three of the six values fall to the default, so half of the words are followed by a
        // plain space.
        switch (rng.bounded(6)) {
        case 0:
            out += ", ";
            break;
        case 1:
            out += "\\par\r\n";
            break;
        case 2:
            out += "{\\b\\fs-28 x}";
            break;
        default:
            out += ' ';
        }
    }
    return out + '}';
}

// Damage of the kinds that meet the fast paths: bytes changed, cut out, doubled, or a
// backslash, quote, brace or high byte put in.
QByteArray damaged(QByteArray bytes, QRandomGenerator &rng)
{
    // No terminating NUL here, and a char is one byte, so sizeof is the number of pieces.
    static const char pieces[] = {'\\',       '\'',       '{', '}', '\r', '\n', '0', 'f', 'G',
                                  char(0x80), char(0xff), ' ', '-', '9',  'b',  'i', 'n'};
    const int edits = 1 + int(rng.bounded(8));
    // Cutting may use up a short input before the edits are done, and an empty one has no position
    // to pick.
    for (int e = 0; e < edits && !bytes.isEmpty(); ++e) {
        const qsizetype at = qsizetype(rng.bounded(quint32(bytes.size())));
        switch (rng.bounded(4)) {
        case 0:
            bytes[at] = pieces[rng.bounded(quint32(sizeof pieces))];
            break;
        case 1:
            // A cut of 1 to 5 bytes; what would reach past the end is clipped by remove().
            bytes.remove(at, 1 + qsizetype(rng.bounded(5)));
            break;
        case 2:
            // mid() copies up to 9 bytes, which are put in front of themselves: "\'c4" taken whole
            // becomes "\'c4\'c4".
            bytes.insert(at, bytes.mid(at, 1 + qsizetype(rng.bounded(9))));
            break;
        default:
            bytes.insert(at, pieces[rng.bounded(quint32(sizeof pieces))]);
        }
    }
    return bytes;
}

} // namespace

class TestRtfTokenizer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void tokens_data();
    void tokens();
    void sameTokens_data();
    void sameTokens();
    void sameTokensEveryCut_data();
    void sameTokensEveryCut();
    void sameTokensDamaged();
};

void TestRtfTokenizer::tokens_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("expected");

    // One space after a control word belongs to the word. After -24 there is none, so y starts the
    // text at once.
    QTest::newRow("word, param, delimiter space eaten")
        << QByteArray("{\\b1 x\\fs-24y}") << QStringLiteral("{ \\b1 \"x\" \\fs-24 \"y\" }");
    // Two escapes make a run; the last one, cut off from them by \{, comes as a single byte.
    QTest::newRow("symbols and hex")
        << QByteArray("\\~\\'e9\\'E9\\{\\'e9") << QStringLiteral("\\~ hex(e9e9) \\{ xe9");
    QTest::newRow("hex escapes in a row are one run")
        << QByteArray("\\'cf\\'F0\\'e8x\\'c4\\'c4")
        << QStringLiteral("hex(cff0e8) \"x\" hex(c4c4)");
    // \'a and \'e have one digit each and give 0a and 0e, as single bytes outside any run. \'zz
    // has none, so the escape is dropped and zz stays as text. The \' at the very end gives
    // nothing.
    QTest::newRow("a run stops before a malformed escape")
        << QByteArray("\\'c4\\'c4\\'a\\'c4\\'e\\'zz\\'c4\\'c4\\'")
        << QStringLiteral("hex(c4c4) x0a xc4 x0e \"zz\" hex(c4c4)");
    // A run holds at most 256 bytes, so 300 escapes give 256 and then 44.
    QTest::newRow("a long run is cut in pieces")
        << repeated("\\'41", 300)
        << QStringLiteral("hex(%1) hex(%2)")
               .arg(QStringLiteral("41").repeated(256), QStringLiteral("41").repeated(44));
    QTest::newRow("newlines are not text")
        << QByteArray("ab\r\ncd") << QStringLiteral("\"ab\" \"cd\"");
    // A backslash before a line end comes out as the word par, not as a symbol.
    QTest::newRow("backslash newline is par")
        << QByteArray("a\\\nb") << QStringLiteral("\"a\" \\par \"b\"");
    // The space after the 3 is the delimiter; the payload is the next three bytes, two braces and
    // a backslash, and reading goes on at x.
    QTest::newRow("bin payload may hold braces")
        << QByteArray("\\bin3 {}\\x") << QStringLiteral("bin(7b7d5c) \"x\"");
    // The payload is clipped to the two bytes that are there.
    QTest::newRow("bin longer than the data")
        << QByteArray("\\bin99 ab") << QStringLiteral("bin(6162)");
    QTest::newRow("bin negative or missing")
        << QByteArray("\\bin-5 a\\bin b") << QStringLiteral("bin() \"a\" bin() \"b\"");
    QTest::newRow("truncated after backslash") << QByteArray("ab\\") << QStringLiteral("\"ab\"");
    QTest::newRow("truncated hex") << QByteArray("\\'a") << QStringLiteral("x0a");
    QTest::newRow("bad hex dropped") << QByteArray("\\'zz") << QStringLiteral("\"zz\"");
    QTest::newRow("20-digit parameter saturates")
        << QByteArray("\\fs12345678901234567890 x") << QStringLiteral("\\fs2147483647 \"x\"");
    // The word is still one token and still takes the space after it; only its name is missing.
    QTest::newRow("overlong word has no name")
        << QByteArray("\\" + QByteArray(100000, 'b') + " x") << QStringLiteral("\\ \"x\"");
    // The minus is given back to the text when no digit follows it.
    QTest::newRow("minus without digits is text")
        << QByteArray("\\li-x") << QStringLiteral("\\li \"-x\"");
}

void TestRtfTokenizer::tokens()
{
    QFETCH(QByteArray, input);
    QFETCH(QString, expected);
    // The colons are needed: inside the class the plain name means this slot and hides the
    // function.
    QCOMPARE(::tokens(input), expected);
}

void TestRtfTokenizer::sameTokens_data()
{
    QTest::addColumn<QByteArray>("input");
    QList<QByteArray> files = filesUnder(QStringLiteral(BRUMVEL_SOURCE_DIR "/data/text"));
    files += filesUnder(QStringLiteral(BRUMVEL_FIXTURES));
    const QString extra = qEnvironmentVariable("BRUMVEL_TOKENIZER_DIRS");
    // Without the variable the string is empty, and splitting it would still give one empty path
    // if empty parts were kept.
    for (const QString &dir : extra.split(u':', Qt::SkipEmptyParts))
        files += filesUnder(dir);
    // Stops a wrong directory from passing as a test with hardly any files.
    QVERIFY(files.size() > 150);
    for (qsizetype i = 0; i < files.size(); ++i)
        QTest::addRow("file %lld", qlonglong(i)) << files[i];
    QTest::newRow("escaped text") << escapedText(20000);

    // A run of escapes of every length around the longest one token holds, so that runs end
    // in the middle of every stride, followed by each kind of byte.
    for (int length : {1,  2,  3,   4,   5,   7,   8,   15,  16,  17,  63,
                       64, 65, 252, 253, 255, 256, 257, 260, 511, 512, 513}) {
        // The closing brace comes next, so "\'4" is an escape with one good digit and "\'" one
        // with none. In "\'g1" and "\'1g" the bad digit is the first and the second.
        for (const char *after : {"", " ", "\\'4", "\\'", "\\'g1", "\\'1g", "\\par", "}"}) {
            QTest::addRow("%d escapes then '%s'", length, after)
                << "{" + QByteArray("\\'Ab").repeated(length) + after + "}";
        }
    }
    // 256 escapes on end, which is just as many as one run holds.
    QTest::newRow("every byte escaped") << [] {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
        return all;
    }();
    // High bytes stand where a hex digit is expected; where char is signed they are negative
    // numbers.
    QTest::newRow("high bytes around escapes") << QByteArray("\\'\xc0\xc1 \\'a\xff \x80\\'80\xfe");
    QTest::newRow("32 and 33 letters")
        << "\\" + QByteArray(32, 'a') + "1 \\" + QByteArray(33, 'b') + "-2 x";
    // The largest int and one more, a number far past it, the smallest int, and a minus with no
    // digits before a space and before a letter.
    QTest::newRow("10 and 11 digits, signs")
        << QByteArray("\\f2147483647 \\f2147483648 \\f99999999999 \\f-2147483648 \\f- \\f-x");
    // Five bytes are asked for and three are left, so the payload takes the closing brace with it.
    QTest::newRow("bin past the end") << QByteArray("{\\bin5 ab}");
    // The payload is the eight bytes of both escapes, which must come through as they are and not
    // as a run.
    QTest::newRow("bin of escapes") << QByteArray("\\bin8 \\'ab\\'cdtail");
    // Includes a backslash before a carriage return, a line feed and a tab, and a last one with
    // nothing after it.
    QTest::newRow("control symbols") << QByteArray("\\~\\-\\_\\{\\}\\\\\\*\\\r\\\n\\\t\\");
}

void TestRtfTokenizer::sameTokens()
{
    QFETCH(QByteArray, input);
    const QString difference = firstDifference(input);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestRtfTokenizer::sameTokensEveryCut_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::newRow("escapes, words, text") << QByteArray(
        "{\\rtf1 \\'c0\\'E1\\'e2\\'e3\\'e4 \\'e5\\'e6\\'e7\\'e8\\'e9\\'ea\\'eb\\'ec\\'ed"
        "\\'ee\\'ef\\'f0, plain text that is long enough\\par\\fs-24\\u1040?\\bin3 "
        "xyz\\'9}");
    // Escapes with two digits, one and none next to each other, so that most cuts fall inside one.
    QTest::newRow("cut escapes") << QByteArray("\\'a\\'ab\\'\\'abc\\'ab\\'a");
}

// Every prefix: a buffer that ends anywhere inside a token, where a stride would read past it.
void TestRtfTokenizer::sameTokensEveryCut()
{
    QFETCH(QByteArray, input);
    // Both ends count: nothing at all and the whole input.
    for (qsizetype n = 0; n <= input.size(); ++n) {
        // A copy of its own, so a read past the end is a read past the allocation.
        const auto cut = std::make_unique<char[]>(size_t(n) + (n == 0));
        // The buffer has no NUL after its last byte, unlike a QByteArray, so nothing can lean on a
        // terminator. For a cut at 0 it is one byte long, but the view given on is empty.
        std::memcpy(cut.get(), input.constData(), size_t(n));
        const QString difference = firstDifference(QByteArrayView(cut.get(), n));
        QVERIFY2(difference.isEmpty(),
                 qPrintable(QStringLiteral("cut at %1: ").arg(n) + difference));
    }
}

void TestRtfTokenizer::sameTokensDamaged()
{
    QList<QByteArray> bases = filesUnder(QStringLiteral(BRUMVEL_FIXTURES "/rtf"));
    bases += filesUnder(QStringLiteral(BRUMVEL_SOURCE_DIR "/data/text/1990kremza"));
    bases += escapedText(300);
    // One generator serves all the files in turn, so the damage done to a file also depends on the
    // ones before it.
    QRandomGenerator rng(2024);
    for (const QByteArray &base : std::as_const(bases)) {
        for (int round = 0; round < 100; ++round) {
            // Each round starts from the undamaged bytes, as damaged() works on its own copy;
            // damage does not pile up over the rounds.
            const QByteArray input = damaged(base, rng);
            const QString difference = firstDifference(input);
            QVERIFY2(difference.isEmpty(), qPrintable(difference));
        }
    }
}

// No application object is made; the tests here need neither an event loop nor fonts.
QTEST_APPLESS_MAIN(TestRtfTokenizer)
#include "tst_rtftokenizer.moc"
