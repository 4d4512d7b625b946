// Finding in the song: how text matches, the find window, and its keys on the main window.
#include "app/Unit1.h"
#include "platform/accessibility.h"
#include "platform/announcer.h"
#include "platform/contrast.h"
#include "platform/panetext.h"
#include "platform/trichedit.h"
#include "platform/tstatusbar.h"
#include "search/searchwindow.h"
#include "support/testsupport.h"
#include "viewer/findmarks.h"
#include "viewer/findwindow.h"
#include "viewer/panenotice.h"
#include "viewer/textfind.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// Body, a table and a footnote; each line's words are found in only one place.
const QByteArray kSong =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\uc1 "
    "\\u1045?\\u1083?\\u1100? \\u1080? \\u1089?\\u1086?\\u1089?\\u1085?\\u1072?\\par " // Ель
                                                                                       // и
                                                                                       // сосна
    "\\u1105?\\u1083?\\u1082?\\u1072? \\u1085?\\u1072? "
    "\\u1093?\\u1086?\\u1083?\\u1084?\\u1077?" // ёлка на холме
    "{\\super\\chftn}{\\footnote\\pard{\\super\\chftn} "
    "\\u1089?\\u1085?\\u1086?\\u1089?\\u1082?\\u1072? \\u1074? \\u1087?\\u1088?\\u1080?"
    "\\u1084?\\u1077?\\u1095?\\u1072?\\u1085?\\u1080?\\u1080?}\\par " // сноска в примечании
    "\\trowd\\cellx2000\\cellx4000\\pard\\intbl "
    "\\u1103?\\u1095?\\u1077?\\u1081?\\u1082?\\u1072?\\cell "              // ячейка
    "\\u1089?\\u1090?\\u1086?\\u1083?\\u1073?\\u1077?\\u1094?\\cell\\row " // столбец
    "\\pard \\u1045?\\u1083?\\u1100?\\u1085?\\u1080?\\u1082? "
    "\\u1045?\\u1051?\\u1068?\\par}"; // Ельник ЕЛЬ

// Builds a pane of a fixed 500 by 300 and reads the bytes into it. It returns null when streamIn
// refuses them, so each caller verifies the pointer before using it.
std::unique_ptr<TRichEdit> paneWith(const QByteArray &bytes,
                                    TRichEdit::StreamFormat format = StreamFormat::RichText)
{
    auto pane = std::make_unique<TRichEdit>();
    pane->resize(500, 300);
    if (!pane->streamIn(QByteArrayView(bytes), format))
        return nullptr;
    return pane;
}

// selectedText puts U+2029 between paragraphs, so a plain comparison with a word also shows that
// the hit lies within one paragraph.
QString selected(const TRichEdit &pane)
{
    return pane.textCursor().selectedText();
}

// What every control of a window offers a screen reader, and whether Tab reaches it.
void checkKeyboardAndNames(const QList<QWidget *> &controls)
{
    // QVERIFY here returns from this helper only. The test is recorded as failed, but its caller
    // goes on with its next line.
    for (QWidget *control : controls) {
        QAccessibleInterface *a = QAccessible::queryAccessibleInterface(control);
        QVERIFY(a);
        QVERIFY2(!a->text(QAccessible::Name).isEmpty(), qPrintable(control->objectName()));
        // TabFocus is one bit of the policy: StrongFocus contains it, while ClickFocus and NoFocus
        // do not.
        QVERIFY2(control->focusPolicy() & Qt::TabFocus, qPrintable(control->objectName()));
    }
    // Tab from the first control goes round all of them.
    QList<QWidget *> reached;
    // The walk follows the window's focus chain instead of pressing Tab, so it depends on focus
    // policies alone and not on which window is active.
    QWidget *w = controls.first();
    // The chain is a ring, and coming back to the first control ends the walk. The limit of 50
    // ends it even if the first control is never met again.
    do {
        reached.append(w);
        w = w->nextInFocusChain();
        // Widgets that do not take Tab are passed over. The test for the first control has to be
        // in this loop too, or a ring with no other Tab stop would never end.
        while (w != controls.first() && !(w->focusPolicy() & Qt::TabFocus))
            w = w->nextInFocusChain();
    } while (w != controls.first() && reached.size() < 50);
    for (QWidget *control : controls)
        QVERIFY2(reached.contains(control), qPrintable(control->objectName()));
}

} // namespace

class TestFind : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup();

    void wordEdges_data();
    void wordEdges();
    void matching_data();
    void matching();
    void everyHitIsFound_data();
    void everyHitIsFound();
    void allHits_data();
    void allHits();
    void lineAround_data();
    void lineAround();
    void aHitAcrossTheJoinOfPieces();
    void selectionPrefillsTheWindow_data();
    void selectionPrefillsTheWindow();
    void nextPreviousAndWrap();
    void notFoundIsSaidInTheWindow();
    void hitIsShownWhileTheWindowHasTheFocus();
    void countAndWhatIsHeard();
    void everyHitIsMarkedWhileOpen();
    void manyHitsMarkOnlyWhatIsInView();
    void looksAreReadable_data();
    void looksAreReadable();
    void placedOffHit_data();
    void placedOffHit();
    void windowKeepsOffTheHit();
    void windowKeysAndNames();
    void tabReachesTheCheckedDirection();
    void mainWindowKeys();
    void closedWindowSaysSoOverThePane();
    void paneMovesAreNotToldWhileUnfocused();
    void lastWordOfEitherWindow();
};

// Qt Test calls the slot of this name after every test function and every data row, whether it
// passed or failed.
void TestFind::cleanup()
{
    // A test that failed half-way may leave its windows behind.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<FindWindow *>(w))
            w->close();
}

void TestFind::wordEdges_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("starts");
    QTest::addColumn<bool>("ends");
    QTest::newRow("the whole text") << QStringLiteral("ель") << 0 << 3 << true << true;
    QTest::newRow("right after a letter") << QStringLiteral("сосна") << 2 << 3 << false << true;
    QTest::newRow("right before a letter") << QStringLiteral("сосна") << 0 << 3 << true << false;
    QTest::newRow("inside a word") << QStringLiteral("сосна") << 1 << 3 << false << false;
    QTest::newRow("between blanks") << QStringLiteral("и ель и") << 2 << 3 << true << true;
    QTest::newRow("after punctuation, before a comma")
        << QStringLiteral("(ель, сосна)") << 1 << 3 << true << true;
    QTest::newRow("after a digit") << QStringLiteral("2ель") << 1 << 3 << false << true;
    QTest::newRow("before an underscore") << QStringLiteral("ель_2") << 0 << 3 << true << false;
    // A combining accent belongs to the letter before it.
    QTest::newRow("before a combining mark") << QStringLiteral("еле́") << 0 << 3 << true << false;
    QTest::newRow("after a line end") << QStringLiteral("сосна\nель") << 6 << 3 << true << true;
}

void TestFind::wordEdges()
{
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(int, length);
    QFETCH(bool, starts);
    QFETCH(bool, ends);
    const WordEdges edges = ::wordEdges(text, at, length);
    QCOMPARE(edges.starts, starts);
    QCOMPARE(edges.ends, ends);
    // Find's whole words are the two together.
    QCOMPARE(findInText(text, QStringView(text).mid(at, length), at, false, true) == at,
             starts && ends);
}

void TestFind::matching_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<int>("expected");

    const QString line = QStringLiteral("Ёлка, ель и ельник у ЕЛИ");
    QTest::newRow("any case") << line << "ЕЛЬ" << false << false << 0 << false << 6;
    QTest::newRow("ё finds е") << QStringLiteral("елка и ёлка") << "ёлка" << false << false << 0
                               << false << 0;
    QTest::newRow("е finds ё") << line << "елка" << false << false << 0 << false << 0;
    QTest::newRow("Ё in the needle")
        << QStringLiteral("на елке") << "ЁЛКЕ" << false << false << 0 << false << 3;
    QTest::newRow("match case keeps ё apart")
        << QStringLiteral("елка и ёлка") << "ёлка" << true << false << 0 << false << 7;
    QTest::newRow("match case keeps Ё apart from е")
        << line << "елка" << true << false << 0 << false << -1;
    QTest::newRow("match case keeps the case")
        << line << "ели" << true << false << 0 << false << -1;
    QTest::newRow("match case, same case") << line << "ЕЛИ" << true << false << 0 << false << 21;
    QTest::newRow("from skips earlier hits") << line << "ель" << false << false << 7 << false << 12;
    QTest::newRow("whole words skip a word's part")
        << line << "ель" << false << true << 7 << false << -1;
    QTest::newRow("whole word before a comma")
        << line << "ёлка" << false << true << 0 << false << 0;
    QTest::newRow("whole words: not the start of a longer word")
        << QStringLiteral("ельник ель") << "ель" << false << true << 0 << false << 7;
    QTest::newRow("whole words: not the end of a longer word")
        << QStringLiteral("сосна сна") << "сна" << false << true << 0 << false << 6;
    QTest::newRow("whole words: a digit is part of a word")
        << QStringLiteral("ель2 ель") << "ель" << false << true << 0 << false << 5;
    QTest::newRow("backward: the last before from")
        << line << "ель" << false << false << 12 << true << 6;
    QTest::newRow("backward: a hit at from is not before it")
        << line << "ель" << false << false << 6 << true << -1;
    QTest::newRow("backward from the end") << line << "ель" << false << false << 1000 << true << 12;
    QTest::newRow("backward, whole words")
        << QStringLiteral("ель ельник") << "ель" << false << true << 10 << true << 0;
    QTest::newRow("Latin too") << QStringLiteral("Some WORDS") << "words" << false << false << 0
                               << false << 5;
    QTest::newRow("empty needle finds nothing") << line << "" << false << false << 0 << false << -1;
}

// Text and needle are folded with the same matchCase before they are compared, as folding only one
// of them would make equal letters differ.
void TestFind::matching()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWords);
    QFETCH(int, from);
    QFETCH(bool, backward);
    QFETCH(int, expected);
    const QString folded = foldedForFind(text, matchCase);
    // Folding has to keep the length: an index found in the folded text is used as an index into
    // the text itself.
    QCOMPARE(folded.size(), text.size());
    QCOMPARE(findInText(folded, foldedForFind(needle, matchCase), from, backward, wholeWords),
             qsizetype(expected));
}

void TestFind::everyHitIsFound_data()
{
    QTest::addColumn<QString>("needle");
    QTest::addColumn<QString>("found");
    QTest::addColumn<QString>("paragraph"); // the whole paragraph it is in
    QTest::newRow("body") << "сосна"
                          << "сосна"
                          << "Ель и сосна";
    QTest::newRow("body, ё for е") << "елка"
                                   << "ёлка" << QString();
    QTest::newRow("table cell") << "ЯЧЕЙКА"
                                << "ячейка"
                                << "ячейка";
    QTest::newRow("second cell") << "столбец"
                                 << "столбец"
                                 << "столбец";
    QTest::newRow("footnote") << "примечании"
                              << "примечании" << QString();
}

// Searches from a fresh pane, whose cursor is at the start, so each row's needle has to be reached
// in one step forward, whether it is in the body, a cell or the note.
void TestFind::everyHitIsFound()
{
    QFETCH(QString, needle);
    QFETCH(QString, found);
    QFETCH(QString, paragraph);
    auto pane = paneWith(kSong);
    QVERIFY(pane);
    // The window works on the pane by reference. Declared after the pane, it is destroyed before
    // it.
    FindWindow window(*pane, nullptr);
    window.setText(needle);
    QVERIFY(window.findNext());
    QCOMPARE(selected(*pane), found);
    // Two rows leave the paragraph empty, and for them only the selected text is compared.
    if (!paragraph.isEmpty())
        QCOMPARE(pane->textCursor().block().text(), paragraph);
    // An empty message means the hit was reached without going round the end of the text.
    QCOMPARE(window.message(), QString());

    // The same text shown as plain text is searched alike.
    QString plain = pane->toPlainText();
    // The bytes are UTF-8 without a byte-order mark, so finding the Cyrillic words again also
    // needs the plain-text reader to take them as UTF-8.
    auto plainPane = paneWith(plain.toUtf8(), StreamFormat::PlainText);
    QVERIFY(plainPane);
    FindWindow plainWindow(*plainPane, nullptr);
    plainWindow.setText(needle);
    QVERIFY(plainWindow.findNext());
    QCOMPARE(selected(*plainPane), found);
}

void TestFind::allHits_data()
{
    QTest::addColumn<QString>("text"); // shown as plain text: each line a paragraph
    QTest::addColumn<QString>("needle");
    QTest::addColumn<bool>("matchCase");
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<QList<int>>("expected");
    const QString song = QStringLiteral("Ель и ельник\nу ЕЛИ ель\nёлка");
    QTest::newRow("any case, across lines")
        << song << "ель" << false << false << QList<int>{0, 6, 19};
    QTest::newRow("whole words") << song << "ель" << false << true << QList<int>{0, 19};
    QTest::newRow("match case") << song << "ель" << true << false << QList<int>{6, 19};
    QTest::newRow("е finds ё") << song << "елка" << false << false << QList<int>{23};
    QTest::newRow("none") << song << "сосна" << false << false << QList<int>{};
    // As F3 steps from the end of each hit: overlapping ones are not counted twice.
    QTest::newRow("overlapping") << QStringLiteral("аааа\nаа") << "аа" << false << false
                                 << QList<int>{0, 2, 5};
    QTest::newRow("one letter, last character")
        << QStringLiteral("ба\nа") << "а" << false << false << QList<int>{1, 3};
    QTest::newRow("empty needle") << song << "" << false << false << QList<int>{};
    QTest::newRow("a line end in the needle")
        << song << "ельник\nу" << false << false << QList<int>{};
}

// Every hit, in order: what "3 из 7" counts, and the same hits that F3 steps through.
void TestFind::allHits()
{
    QFETCH(QString, text);
    QFETCH(QString, needle);
    QFETCH(bool, matchCase);
    QFETCH(bool, wholeWords);
    QFETCH(QList<int>, expected);
    auto pane = paneWith(text.toUtf8(), StreamFormat::PlainText);
    QVERIFY(pane);
    const PaneText &paneText = pane->paneText();
    const FindOptions how{matchCase, wholeWords};
    const std::vector<int> hits = findAllInDocument(paneText, needle, how);
    QCOMPARE(QList<int>(hits.begin(), hits.end()), expected);
    QList<int> stepped;
    for (QTextCursor hit = findInDocument(paneText, needle, 0, how, false);
         !hit.isNull() && stepped.size() <= expected.size();
         hit = findInDocument(paneText, needle, hit.selectionEnd(), how, false))
        stepped.append(paneText.toText(hit.selectionStart()));
    QCOMPARE(stepped, expected);
}

void TestFind::lineAround_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("longest");
    QTest::addColumn<QString>("expected");
    const QString lines = QStringLiteral("первая строка\nвторая строка\nтретья");
    QTest::newRow("first line") << lines << 0 << 6 << 80 << "первая строка";
    QTest::newRow("a middle line") << lines << 21 << 6 << 80 << "вторая строка";
    QTest::newRow("last line, no line end") << lines << 28 << 6 << 80 << "третья";
    QTest::newRow("a hit at a line's end") << lines << 7 << 6 << 80 << "первая строка";
    QTest::newRow("a short line as it is, blanks too")
        << QStringLiteral("  два  ") << 2 << 3 << 80 << "  два  ";
    const QString longLine = QStringLiteral("один два три четыре пять шесть семь восемь девять "
                                            "десять одиннадцать двенадцать");
    QTest::newRow("long: cut at blanks on both sides")
        << longLine << int(longLine.indexOf(u"шесть")) << 5 << 20 << "…пять шесть семь…";
    QTest::newRow("long: a hit at its start is not cut before")
        << longLine << 0 << 4 << 20 << "один два три четыре…";
    QTest::newRow("long: a hit at its end is not cut after")
        << longLine << int(longLine.indexOf(u"двенадцать")) << 10 << 20 << "…двенадцать";
    QTest::newRow("a hit longer than the longest stays whole")
        << longLine << 5 << 19 << 10 << "…два три четыре пять…";
}

void TestFind::lineAround()
{
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(int, length);
    QFETCH(int, longest);
    QFETCH(QString, expected);
    const QString line = ::lineAround(text, at, length, longest);
    QCOMPARE(line, expected);
    // Never more than the longest, and its ellipses, unless the hit itself is longer.
    QVERIFY(line.size() <= std::max(longest, length) + 2);
    QVERIFY(line.contains(QStringView(text).mid(at, length)));
}

namespace {
// One paragraph long enough to be held in pieces, and the text around its first join.
struct Joined
{
    std::unique_ptr<TRichEdit> pane;
    int join = 0; // the text offset at the join
};
Joined longParagraph()
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (int i = 0; i < 30000; ++i)
        rtf += "alpha" + QByteArray::number(i) + " beta ";
    Joined out{paneWith(rtf + "\\par after}"), 0};
    if (!out.pane)
        return out;
    out.pane->finishReading();
    for (QTextBlock b = out.pane->document()->begin(); b.isValid(); b = b.next()) {
        if (PaneText::continuesParagraph(b)) {
            out.join = out.pane->paneText().toText(b.position());
            break;
        }
    }
    return out;
}
} // namespace

// The reader sees one paragraph where the pane holds pieces: a phrase across the join is found,
// forward and back, and selected whole.
void TestFind::aHitAcrossTheJoinOfPieces()
{
    const Joined joined = longParagraph();
    QVERIFY(joined.pane);
    QVERIFY(joined.join > 0);
    TRichEdit &pane = *joined.pane;
    const PaneText &text = pane.paneText();
    const QString phrase = text.text(joined.join - 10, joined.join + 10);
    QCOMPARE(text.text().count(phrase), 1);

    FindWindow window(pane, nullptr);
    window.setText(phrase);
    QVERIFY(window.findNext());
    const QTextCursor hit = pane.textCursor();
    QCOMPARE(text.textBetween(hit.selectionStart(), hit.selectionEnd()), phrase);
    QCOMPARE(text.toText(hit.selectionStart()), joined.join - 10);
    // Counted as one hit, the same one.
    QCOMPARE(window.count(), QStringLiteral("1 из 1"));
    QCOMPARE(findAllInDocument(text, phrase, FindOptions()), std::vector<int>{joined.join - 10});
    // Backward from the end finds the same one.
    pane.moveCursor(QTextCursor::End);
    window.findAgain(true);
    QCOMPARE(pane.textCursor().selectionStart(), hit.selectionStart());
    QCOMPARE(pane.textCursor().selectionEnd(), hit.selectionEnd());
}

void TestFind::selectionPrefillsTheWindow_data()
{
    QTest::addColumn<int>("from"); // text offsets from the join, or -1 for the paragraph end
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("prefilled");
    QTest::newRow("a word before the join") << -20 << -15 << true;
    QTest::newRow("across the join of two pieces") << -10 << 10 << true;
    QTest::newRow("across the end of a paragraph") << 0 << 0 << false;
    QTest::newRow("longer than a find") << -60 << 60 << false;
}

void TestFind::selectionPrefillsTheWindow()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, prefilled);
    const Joined joined = longParagraph();
    QVERIFY(joined.pane);
    TRichEdit &pane = *joined.pane;
    const PaneText &text = pane.paneText();
    int start = joined.join + from, end = joined.join + to;
    if (from == 0 && to == 0) {
        // The paragraph's last characters and the next one's first.
        const int paragraphEnd = text.paragraphAt(joined.join).to;
        start = paragraphEnd - 4;
        end = paragraphEnd + 3;
    }
    QTextCursor selection(pane.document());
    selection.setPosition(text.toDocument(start));
    selection.setPosition(text.toDocument(end), QTextCursor::KeepAnchor);
    pane.setTextCursor(selection);
    FindWindow window(pane, nullptr);
    window.setText(QStringLiteral("before"));
    window.start();
    QCOMPARE(window.text(), prefilled ? text.text(start, end) : QStringLiteral("before"));
    window.close();
}

void TestFind::nextPreviousAndWrap()
{
    auto pane = paneWith(kSong);
    QVERIFY(pane);
    FindWindow window(*pane, nullptr);
    window.setText(QStringLiteral("ель"));
    const QTextDocument &doc = *pane->document();
    // textCursor returns a copy, so both helpers ask the pane anew on each call; a cursor kept
    // from before a search would not move with it.
    auto hitBlock = [&] { return pane->textCursor().block().text(); };
    auto hitAt = [&] { return pane->textCursor().selectionStart(); };

    // Ель (body), Ельник, ЕЛЬ (last paragraph): the part of Ельник counts without whole words.
    QVERIFY(window.findNext());
    QCOMPARE(hitBlock(), QStringLiteral("Ель и сосна"));
    QCOMPARE(hitAt(), 0);
    QVERIFY(window.findNext());
    // Kept for the way back, when the second backward search has to land on this index again.
    const int ельник = hitAt();
    QCOMPARE(selected(*pane), QStringLiteral("Ель"));
    QVERIFY(hitBlock().startsWith(QStringLiteral("Ельник")));
    QVERIFY(window.findNext());
    QCOMPARE(selected(*pane), QStringLiteral("ЕЛЬ"));
    const int last = hitAt();
    QCOMPARE(window.message(), QString());
    // Past the last hit, the search goes on from the start, and says so.
    QVERIFY(window.findNext());
    QCOMPARE(hitAt(), 0);
    QCOMPARE(window.message(), QStringLiteral("Поиск продолжен с начала текста."));

    // Back from the first hit: to the last, from the end.
    window.findAgain(true);
    QCOMPARE(hitAt(), last);
    QCOMPARE(window.message(), QStringLiteral("Поиск продолжен с конца текста."));
    window.findAgain(true);
    QCOMPARE(hitAt(), ельник);
    QCOMPARE(window.message(), QString());

    // Whole words leave Ельник out; "Up" in the window searches backward.
    window.setOptions({false, true});
    // Forward from Ельник, the next whole word is ЕЛЬ in the same paragraph.
    window.findAgain(false);
    QCOMPARE(hitAt(), last);
    // findNext takes its direction from this button. Back from ЕЛЬ it passes over Ельник and stops
    // at the whole word at 0.
    window.findChild<QRadioButton *>(QStringLiteral("up"))->setChecked(true);
    QVERIFY(window.findNext());
    QCOMPARE(hitAt(), 0);
    // Match case: only "Ель" itself, found again and again.
    window.setText(QStringLiteral("Ель"));
    window.setOptions({true, true});
    // "Up" is still checked, but findAgain goes by its argument, here forward. From 0, Ельник is
    // not a whole word and ЕЛЬ differs in case, so the search wraps and lands on the hit it left.
    window.findAgain(false);
    QCOMPARE(hitAt(), 0);
    QCOMPARE(window.message(), QStringLiteral("Поиск продолжен с начала текста."));
    QVERIFY(doc.characterCount() > last);
}

void TestFind::notFoundIsSaidInTheWindow()
{
    auto pane = paneWith(kSong);
    QVERIFY(pane);
    QTextCursor before(pane->document());
    before.setPosition(3);
    before.setPosition(5, QTextCursor::KeepAnchor);
    pane->setTextCursor(before);
    FindWindow window(*pane, nullptr);
    window.show();
    window.setText(QStringLiteral("берёза"));
    QVERIFY(!window.findNext());
    QCOMPARE(window.message(), QStringLiteral("Текст \"берёза\" не найден."));
    QCOMPARE(window.findChild<QLabel *>(QStringLiteral("message"))->text(), window.message());
    QVERIFY(window.findChild<QLabel *>(QStringLiteral("message"))->isVisible());
    QCOMPARE(QApplication::activeModalWidget(), nullptr);
    // Nothing is left selected that could pass for a hit; the next search goes on from there.
    QVERIFY(!pane->textCursor().hasSelection());
    QCOMPARE(pane->textCursor().position(), before.selectionStart());
    // With match case, ё and е no longer stand for each other.
    window.setText(QStringLiteral("елка"));
    window.setOptions({true, false});
    QVERIFY(!window.findNext());
    window.setOptions({false, false});
    QVERIFY(window.findNext());
    // A new text clears the old message.
    window.setText(QStringLiteral("нет такого"));
    QVERIFY(!window.findNext());
    window.setText(QStringLiteral("нет"));
    QCOMPARE(window.message(), QString());
}

void TestFind::hitIsShownWhileTheWindowHasTheFocus()
{
    QByteArray lines;
    // The needle is in the last line, after 400 others, far below what a pane 300 high shows at
    // the top.
    for (int i = 0; i < 400; ++i)
        lines += "Line " + QByteArray::number(i) + "\n";
    lines += "The needle is here\n";
    auto pane = paneWith(lines, StreamFormat::PlainText);
    QVERIFY(pane);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    FindWindow window(*pane, nullptr);
    window.start();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.setText(QStringLiteral("needle"));
    // Return goes to the text field, so the search runs while the find window keeps the focus.
    QTest::keyClick(window.findChild<QLineEdit *>(QStringLiteral("text")), Qt::Key_Return);
    QCOMPARE(selected(*pane), QStringLiteral("needle"));
    // Scrolled into view.
    QVERIFY(pane->verticalScrollBar()->value() > 0);
    // Both rectangles are in viewport coordinates, so they compare directly.
    QVERIFY(pane->viewport()->rect().contains(pane->cursorRect()));
    // The pane hides its own selection while unfocused; the hit is marked instead.
    QVERIFY(!pane->hasFocus());
    QCOMPARE(pane->extraSelections().size(), 1);
    QCOMPARE(pane->extraSelections().first().cursor.selectedText(), QStringLiteral("needle"));
    // Back in the pane, its selection shows the hit and the mark goes.
    pane->activateWindow();
    pane->setFocus();
    // Activation and focus arrive through the event loop, so the check is repeated until they do.
    QTRY_VERIFY(pane->hasFocus());
    QCOMPARE(pane->extraSelections().size(), 0);
    QCOMPARE(selected(*pane), QStringLiteral("needle"));
    // Found again, then the reader moves elsewhere: no stale mark is left behind.
    QVERIFY(window.findNext());
    // The text has the needle only once, so this search goes round to the same hit and marks it
    // again. Moving the cursor then has to remove the mark.
    QCOMPARE(pane->extraSelections().size(), 1);
    pane->moveCursor(QTextCursor::Start);
    QCOMPARE(pane->extraSelections().size(), 0);
}

namespace {
// Extra selections of the pane in a look.
QStringList marked(const TRichEdit &pane, const QTextCharFormat &look)
{
    QStringList out;
    for (const QTextEdit::ExtraSelection &mark : pane.extraSelections())
        if (mark.format.background() == look.background())
            out.append(mark.cursor.selectedText());
    return out;
}
} // namespace

// "3 из 7" in the window, and what a screen reader hears with it: the line of the hit, the wrap,
// and that nothing was found.
void TestFind::countAndWhatIsHeard()
{
    auto pane = paneWith(kSong);
    QVERIFY(pane);
    FindWindow window(*pane, nullptr);
    window.show();
    // The main window's, where the focus goes back to: a screen reader reads no more of it than
    // the message, where in the find window it reads the window's labels first.
    Announcer *heard = Announcer::of(pane.get());
    window.setText(QStringLiteral("ель"));
    QVERIFY(window.findNext());
    QCOMPARE(window.count(), QStringLiteral("1 из 3"));
    QCOMPARE(heard->message(), QStringLiteral("1 из 3: Ель и сосна"));
    QVERIFY(window.findNext());
    QCOMPARE(heard->message(), QStringLiteral("2 из 3: Ельник ЕЛЬ"));
    QVERIFY(window.findNext());
    QCOMPARE(window.count(), QStringLiteral("3 из 3"));
    QVERIFY(window.findNext());
    QCOMPARE(window.count(), QStringLiteral("1 из 3"));
    QCOMPARE(heard->message(),
             QStringLiteral("Поиск продолжен с начала текста. 1 из 3: Ель и сосна"));
    window.findAgain(true);
    QCOMPARE(heard->message(),
             QStringLiteral("Поиск продолжен с конца текста. 3 из 3: Ельник ЕЛЬ"));
    // Another option, another count.
    window.setOptions({false, true});
    QCOMPARE(window.count(), QString());
    window.findAgain(false);
    QCOMPARE(window.count(), QStringLiteral("1 из 2"));

    // Not found: said and heard, no count, no selection.
    window.setText(QStringLiteral("берёза"));
    QVERIFY(!window.findNext());
    QCOMPARE(heard->message(), QStringLiteral("Текст \"берёза\" не найден."));
    QCOMPARE(window.count(), QString());
    QVERIFY(!pane->textCursor().hasSelection());
    // Nothing of it over the pane: the window says it.
    QVERIFY(!PaneNotice::of(*pane) || !PaneNotice::of(*pane)->isVisible());
}

void TestFind::everyHitIsMarkedWhileOpen()
{
    auto pane = paneWith(kSong);
    QVERIFY(pane);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    const QTextCharFormat hitLook = FindMarks::hitLook(pane->palette());
    const QTextCharFormat currentLook = FindMarks::currentLook(pane->palette());
    FindWindow window(*pane, nullptr);
    window.start();
    window.setText(QStringLiteral("ель"));
    QVERIFY(window.findNext());
    // The other two in the tint, the current one as a selection.
    QCOMPARE(marked(*pane, hitLook), QStringList({QStringLiteral("Ель"), QStringLiteral("ЕЛЬ")}));
    QCOMPARE(marked(*pane, currentLook), QStringList{QStringLiteral("Ель")});
    QCOMPARE(pane->textCursor().selectionStart(), 0);
    QVERIFY(window.findNext());
    QCOMPARE(marked(*pane, hitLook), QStringList({QStringLiteral("Ель"), QStringLiteral("ЕЛЬ")}));
    QVERIFY(pane->textCursor().selectionStart() > 0);
    // Closed, only the current hit is left, as a selection.
    window.close();
    QCOMPARE(marked(*pane, hitLook), QStringList());

    // A new text or new options take the marks away with the old hits.
    window.start();
    QVERIFY(window.findNext());
    QCOMPARE(marked(*pane, hitLook).size(), 2);
    window.setOptions({true, false});
    QCOMPARE(marked(*pane, hitLook), QStringList());
    QVERIFY(window.findNext());
    // The window took the selected hit, "Ель": with the case matched, the start of Ельник is the
    // other hit, ЕЛЬ none.
    QCOMPARE(window.text(), QStringLiteral("Ель"));
    QCOMPARE(window.count(), QStringLiteral("1 из 2"));
    QCOMPARE(marked(*pane, hitLook), QStringList{QStringLiteral("Ель")});
    window.setText(QStringLiteral("сосна"));
    QCOMPARE(marked(*pane, hitLook), QStringList());
    QVERIFY(window.findNext());
    QVERIFY(pane->streamIn(QByteArrayView("{\\rtf1 another text}"), StreamFormat::RichText));
    QCOMPARE(marked(*pane, hitLook), QStringList());
    window.close();
}

// A letter found all over a long text: the hits in view are all marked, and only as many as a
// redraw can bear; after a scroll, those then in view.
void TestFind::manyHitsMarkOnlyWhatIsInView()
{
    QByteArray lines;
    for (int i = 0; i < 4000; ++i)
        lines += "а ба ва га да " + QByteArray::number(i) + "\n";
    auto pane = paneWith(lines, StreamFormat::PlainText);
    QVERIFY(pane);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    FindWindow window(*pane, nullptr);
    window.start();
    window.setText(QStringLiteral("а"));
    QVERIFY(window.findNext());
    QCOMPARE(window.count(), QStringLiteral("1 из 20000"));
    const QTextCharFormat look = FindMarks::hitLook(pane->palette());
    const PaneText &text = pane->paneText();
    const auto check = [&] {
        QSet<int> marks;
        for (const QTextEdit::ExtraSelection &mark : pane->extraSelections())
            if (mark.format.background() == look.background())
                marks.insert(text.toText(mark.cursor.selectionStart()));
        QVERIFY(!marks.isEmpty());
        QVERIFY(marks.size() < 20000 / 4);
        const QRect view = pane->viewport()->rect();
        const int first = text.toText(pane->cursorForPosition(view.topLeft()).position());
        const int last = text.toText(pane->cursorForPosition(view.bottomRight()).position());
        const int selected = text.toText(pane->textCursor().selectionStart());
        for (int at = first; at < last; ++at) {
            if (text.text(at, at + 1) == QStringLiteral("а") && at != selected)
                QVERIFY2(marks.contains(at), qPrintable(QString::number(at)));
        }
    };
    check();
    if (QTest::currentTestFailed())
        return;
    pane->verticalScrollBar()->setValue(pane->verticalScrollBar()->maximum());
    check();
}

void TestFind::looksAreReadable_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::newRow("light") << std::unique_ptr<QStyle>(
                                  QStyleFactory::create(QStringLiteral("Fusion")))
                                  ->standardPalette();
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::Text, QColor(0xe6, 0xe6, 0xe6));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    dark.setColor(QPalette::HighlightedText, Qt::white); // 2.4:1 on that blue
    QTest::newRow("dark, a light selection") << dark;
    QPalette dim = dark;
    dim.setColor(QPalette::Highlight, QColor(0x1c, 0x3a, 0x5a));
    dim.setColor(QPalette::HighlightedText, QColor(0x90, 0x90, 0x90));
    QTest::newRow("dark, a dim selection") << dim;
}

// Each hit reads on its background under light and dark desktops; the tint is neither the
// background nor the current hit's colour.
void TestFind::looksAreReadable()
{
    QFETCH(QPalette, palette);
    for (const QTextCharFormat &look :
         {FindMarks::currentLook(palette), FindMarks::hitLook(palette)}) {
        const QColor back = look.background().color(), fore = look.foreground().color();
        QVERIFY2(Contrast::ratio(fore, back) >= Contrast::kMinRatio,
                 qPrintable(fore.name() + QLatin1Char('/') + back.name()));
    }
    const QColor tint = FindMarks::hitLook(palette).background().color();
    QCOMPARE(FindMarks::currentLook(palette).background().color(),
             palette.color(QPalette::Active, QPalette::Highlight));
    QVERIFY(tint != palette.color(QPalette::Active, QPalette::Highlight));
    QVERIFY(tint != palette.color(QPalette::Active, QPalette::Base));
}

void TestFind::placedOffHit_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<QRect>("hit");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QPoint>("expected");
    const QRect screen(0, 0, 1000, 800);
    const QRect frame(300, 300, 400, 200);
    QTest::newRow("apart: stays") << frame << QRect(100, 100, 50, 20) << screen << QPoint(300, 300);
    QTest::newRow("covered near its top: below is nearer")
        << frame << QRect(320, 320, 60, 20) << screen << QPoint(300, 351);
    QTest::newRow("covered near its bottom: above is nearer")
        << frame << QRect(320, 480, 60, 20) << screen << QPoint(300, 269);
    QTest::newRow("no room above")
        << QRect(300, 50, 400, 200) << QRect(320, 100, 60, 20) << screen << QPoint(300, 131);
    QTest::newRow("no room below")
        << QRect(300, 600, 400, 200) << QRect(320, 700, 60, 20) << screen << QPoint(300, 489);
    QTest::newRow("room on neither side: the larger, on the screen")
        << QRect(300, 0, 400, 250) << QRect(320, 60, 60, 20) << QRect(0, 0, 1000, 300)
        << QPoint(300, 50);
    QTest::newRow("kept on the screen sideways")
        << QRect(800, 300, 400, 200) << QRect(820, 320, 60, 20) << screen << QPoint(600, 351);
    QTest::newRow("a screen that does not start at 0")
        << QRect(1300, 300, 400, 200) << QRect(1320, 480, 60, 20) << QRect(1000, 0, 1000, 800)
        << QPoint(1300, 269);
}

void TestFind::placedOffHit()
{
    QFETCH(QRect, frame);
    QFETCH(QRect, hit);
    QFETCH(QRect, screen);
    QFETCH(QPoint, expected);
    const QRect placed = ::placedOffHit(frame, hit, screen);
    QCOMPARE(placed.topLeft(), expected);
    QCOMPARE(placed.size(), frame.size());
    if (placed.height() + hit.height() < screen.height() / 2)
        QVERIFY(!placed.intersects(hit));
}

// The window, put over where the hit comes, moves off it.
void TestFind::windowKeepsOffTheHit()
{
    QByteArray lines = "The needle is on the first line\n";
    for (int i = 0; i < 100; ++i)
        lines += "Line " + QByteArray::number(i) + "\n";
    auto pane = paneWith(lines, StreamFormat::PlainText);
    QVERIFY(pane);
    const QRect area = pane->screen()->availableGeometry();
    pane->setGeometry(area.left() + 10, area.top() + 10, 600, 500);
    pane->show();
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    FindWindow window(*pane, nullptr);
    window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.move(pane->viewport()->mapToGlobal(QPoint(0, 0)));
    const QPoint before = window.frameGeometry().topLeft();
    window.setText(QStringLiteral("needle"));
    QVERIFY(window.findNext());
    const QRect hit(pane->viewport()->mapToGlobal(pane->cursorRect().topLeft()),
                    pane->cursorRect().size());
    QTRY_VERIFY(window.frameGeometry().topLeft() != before);
    QVERIFY(!window.frameGeometry().intersects(hit));
    QVERIFY(area.contains(window.frameGeometry()));
    // Off it, the window stays where it is at the next hit.
    const QPoint placed = window.frameGeometry().topLeft();
    window.setText(QStringLiteral("first"));
    QVERIFY(window.findNext());
    QCOMPARE(window.frameGeometry().topLeft(), placed);
}

void TestFind::windowKeysAndNames()
{
    auto pane = paneWith(kSong);
    QVERIFY(pane);
    FindWindow window(*pane, nullptr);
    window.start();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("Найти"));
    QVERIFY(!window.isModal());
    auto *text = window.findChild<QLineEdit *>(QStringLiteral("text"));
    QCOMPARE(QApplication::focusWidget(), text);
    checkKeyboardAndNames({text, window.findChild<QPushButton *>(QStringLiteral("findNext")),
                           window.findChild<QCheckBox *>(QStringLiteral("wholeWords")),
                           window.findChild<QCheckBox *>(QStringLiteral("matchCase")),
                           window.findChild<QRadioButton *>(QStringLiteral("down")),
                           window.findChild<QPushButton *>(QStringLiteral("cancel"))});
    QCOMPARE(QAccessible::queryAccessibleInterface(text)->text(QAccessible::Name),
             QStringLiteral("Что искать"));

    // Typed, Enter finds; F3 and Shift+F3 go on from the window too.
    text->setText(QStringLiteral("ель"));
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(pane->textCursor().selectionStart(), 0);
    QTest::keyClick(text, Qt::Key_F3);
    const int second = pane->textCursor().selectionStart();
    QVERIFY(second > 0);
    QTest::keyClick(text, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(pane->textCursor().selectionStart(), 0);
    // Alt and a letter reach a control.
    QTest::sendKeyEvent(QTest::Click, &window, Qt::Key(u'Р'), QStringLiteral("р"), Qt::AltModifier);
    QTRY_VERIFY(window.options().matchCase); // a mnemonic clicks after a short flash
    // Escape closes the window.
    QTest::keyClick(text, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

namespace {
QStringList tabFrom(QWidget *start, int steps)
{
    QStringList reached;
    start->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < steps; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached.append(QApplication::focusWidget()->objectName());
    }
    return reached;
}
} // namespace

// Tab goes from the text through what it matches and its direction to the buttons; of the
// direction, to the checked one, which a screen reader hears as checked.
void TestFind::tabReachesTheCheckedDirection()
{
    auto pane = paneWith(kSong);
    QVERIFY(pane);
    FindWindow window(*pane, nullptr);
    window.start();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.setText(QStringLiteral("ель"));
    auto *text = window.findChild<QLineEdit *>(QStringLiteral("text"));
    auto *up = window.findChild<QRadioButton *>(QStringLiteral("up"));
    auto *down = window.findChild<QRadioButton *>(QStringLiteral("down"));
    QCOMPARE(tabFrom(text, 6),
             QStringList({"wholeWords", "matchCase", "down", "findNext", "cancel", "text"}));
    QVERIFY(QAccessible::queryAccessibleInterface(down)->state().checked);
    QVERIFY(!QAccessible::queryAccessibleInterface(up)->state().checked);
    // The arrows move within the direction and check it; Tab then reaches that one.
    down->setFocus(Qt::TabFocusReason);
    QTest::keyClick(down, Qt::Key_Left);
    QVERIFY(up->isChecked());
    QCOMPARE(QApplication::focusWidget(), up);
    QCOMPARE(tabFrom(text, 3), QStringList({"wholeWords", "matchCase", "up"}));
    QTest::keyClick(up, Qt::Key_Right);
    QVERIFY(down->isChecked());
    QCOMPARE(tabFrom(text, 3), QStringList({"wholeWords", "matchCase", "down"}));
    // Back from the buttons, too.
    auto *next = window.findChild<QPushButton *>(QStringLiteral("findNext"));
    next->setFocus(Qt::TabFocusReason);
    QTest::keyClick(next, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), down);
    window.close();
}

void TestFind::mainWindowKeys()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(form.RE->streamIn(QByteArrayView(kSong), StreamFormat::RichText));
    const int menuItems = int(form.findChildren<QAction *>().size());

    // A selected word is what the window offers to find.
    QTextCursor word(form.RE->document());
    word.setPosition(6);
    word.setPosition(11, QTextCursor::KeepAnchor);
    form.RE->setTextCursor(word);
    QTest::keyClick(form.RE, Qt::Key_F, Qt::ControlModifier);
    auto *window = form.findChild<FindWindow *>();
    QVERIFY(window);
    QCOMPARE(window->parentWidget(), &form);
    QVERIFY(window->isVisible());
    QCOMPARE(window->text(), QStringLiteral("сосна"));
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->setText(QStringLiteral("ель"));
    window->close();

    // F3 and Shift+F3 on the main window use the window's text, with the window closed.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.RE->moveCursor(QTextCursor::Start);
    QTest::keyClick(form.RE, Qt::Key_F3);
    QCOMPARE(selected(*form.RE), QStringLiteral("Ель"));
    QTest::keyClick(form.RE, Qt::Key_F3);
    QCOMPARE(selected(*form.RE), QStringLiteral("Ель"));
    QVERIFY(form.RE->textCursor().selectionStart() > 0);
    QTest::keyClick(form.RE, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(form.RE->textCursor().selectionStart(), 0);
    QVERIFY(!window->isVisible());
    // Ctrl+F again brings back the same window; no menu gained an item.
    QTest::keyClick(form.RE, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(form.findChildren<FindWindow *>().size(), 1);
    QVERIFY(window->isVisible());
    QCOMPARE(int(form.findChildren<QAction *>().size()), menuItems);
}

// With the window closed, F3 says over the pane and to a screen reader what the window would have.
void TestFind::closedWindowSaysSoOverThePane()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(form.RE->streamIn(QByteArrayView(kSong), StreamFormat::RichText));
    const QString status = form.StatusBar1->simpleText();
    Announcer *heard = Announcer::of(form.RE);
    FindWindow &window = form.findWindow();
    window.setText(QStringLiteral("берёза"));
    QTest::keyClick(form.RE, Qt::Key_F3);
    QVERIFY(!window.isVisible());
    PaneNotice *notice = PaneNotice::of(*form.RE);
    QVERIFY(notice);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QStringLiteral("Текст \"берёза\" не найден."));
    QCOMPARE(heard->message(), notice->text());
    QVERIFY(!form.RE->textCursor().hasSelection());

    window.setText(QStringLiteral("ель"));
    form.RE->moveCursor(QTextCursor::End);
    QTest::keyClick(form.RE, Qt::Key_F3);
    QCOMPARE(notice->text(), QStringLiteral("Поиск продолжен с начала текста."));
    QCOMPARE(heard->message(),
             QStringLiteral("Поиск продолжен с начала текста. 1 из 3: Ель и сосна"));
    QTest::keyClick(form.RE, Qt::Key_F3);
    QCOMPARE(heard->message(), QStringLiteral("2 из 3: Ельник ЕЛЬ"));
    // No other hit is marked with the window closed; the status bar keeps its text.
    QCOMPARE(marked(*form.RE, FindMarks::hitLook(form.RE->palette())), QStringList());
    QCOMPARE(form.StatusBar1->simpleText(), status);
    // Brief: it goes by itself.
    QTRY_VERIFY_WITH_TIMEOUT(!notice->isVisible(), 6000);
}

namespace {
// What reaches a screen reader of the pane's caret and selection.
QList<QAccessible::Event> s_paneMoves;
void recordPaneMoves(QAccessibleEvent *event)
{
    if (event->type() == QAccessible::TextCaretMoved
        || event->type() == QAccessible::TextSelectionChanged)
        s_paneMoves.append(event->type());
}
} // namespace

// Find selects its hits in the pane from its own window: a screen reader hears the hit from the
// announcer, not the pane's selection moving; of the focused pane, every move. (Offscreen, Qt
// hands no update on, so the events are handed to the program's filter here.)
void TestFind::paneMovesAreNotToldWhileUnfocused()
{
    // The recorder stands where the platform's bridge does, behind the filter.
    QAccessible::installUpdateHandler(recordPaneMoves);
    installAccessibility();
    const QAccessible::UpdateHandler filter = QAccessible::installUpdateHandler(nullptr);
    QAccessible::installUpdateHandler(filter);
    auto restore = qScopeGuard([] {
        QAccessible::installUpdateHandler(nullptr);
        installAccessibility();
    });
    QVERIFY(filter && filter != recordPaneMoves);
    auto pane = paneWith(kSong);
    QVERIFY(pane);
    pane->show();
    pane->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pane.get()));
    pane->setFocus();
    QTRY_VERIFY(pane->hasFocus());
    const auto moves = [&] {
        s_paneMoves.clear();
        QAccessibleTextCursorEvent caret(pane.get(), 3);
        QAccessibleTextSelectionEvent selection(pane.get(), 0, 3);
        QAccessibleEvent name(pane.get(), QAccessible::NameChanged);
        for (QAccessibleEvent *event :
             std::initializer_list<QAccessibleEvent *>{&caret, &selection, &name})
            filter(event);
        return s_paneMoves;
    };
    QCOMPARE(moves(), QList<QAccessible::Event>(
                          {QAccessible::TextCaretMoved, QAccessible::TextSelectionChanged}));

    FindWindow window(*pane, nullptr);
    window.start();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QVERIFY(!pane->hasFocus());
    QCOMPARE(moves(), QList<QAccessible::Event>());
    window.close();
    pane->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(pane.get()));
    QTRY_VERIFY(pane->hasFocus());
    QCOMPARE(moves().size(), 2);
}

// F3 repeats the last word searched, whether the find window or the search of every song
// searched it.
void TestFind::lastWordOfEitherWindow()
{
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QVERIFY(form.RE->streamIn(QByteArrayView(kSong), StreamFormat::RichText));
    form.findWindow().setText(QStringLiteral("ель"));
    SearchWindow &search = form.searchWindow();
    search.start();
    QTRY_VERIFY_WITH_TIMEOUT(search.index().isReady(), 30000);
    search.queryField()->setText(QStringLiteral("сосна"));
    search.close();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    form.RE->moveCursor(QTextCursor::Start);
    QTest::keyClick(form.RE, Qt::Key_F3);
    QCOMPARE(selected(*form.RE), QStringLiteral("сосна"));
    // The find window's own word, once searched, is the last again.
    QTest::keyClick(form.RE, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(QTest::qWaitForWindowActive(&form.findWindow()));
    QCOMPARE(form.findWindow().text(), QStringLiteral("сосна"));
    form.findWindow().setText(QStringLiteral("столбец"));
    QVERIFY(form.findWindow().findNext());
    form.findWindow().close();
    form.RE->moveCursor(QTextCursor::Start);
    QTest::keyClick(form.RE, Qt::Key_F3);
    QCOMPARE(selected(*form.RE), QStringLiteral("столбец"));
}

// The class with Q_OBJECT is declared in a .cpp, so the moc output for it is included below;
// without it the test would not link.
BRUMVEL_TEST_MAIN(TestFind)
#include "tst_find.moc"
