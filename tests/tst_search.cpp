// Searching every song: the texts read in the background, the ranking of hits, texts that are
// missing, and a hit opened in the pane through the main window's own load.
#include "app/Unit1.h"
#include "catalogue/tsongcatalogue.h"
#include "platform/announcer.h"
#include "platform/panetext.h"
#include "platform/trichedit.h"
#include "search/searchresults_p.h"
#include "search/searchwindow.h"
#include "search/songindex.h"
#include "support/heard.h"
#include "support/testsupport.h"
#include "viewer/textfile.h"
#include "viewer/textpane.h"

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// RTF of paragraphs given as Unicode text; "\n" inside one is a line break.
QByteArray rtf(const QStringList &paragraphs)
{
    QByteArray out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\uc1 ";
    for (const QString &p : paragraphs) {
        for (QChar c : p) {
            if (c == u'\n')
                out += "\\line ";
            else if (c.unicode() < 0x80)
                out += char(c.unicode());
            else
                out += "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
        }
        out += "\\par\n";
    }
    return out + "}";
}

// The title gets its own quotes, which show up again in the result list. The number names the
// file: 2 is 2.rtf in the album's folder.
TTextEntry song(const QString &title, int number)
{
    return {QLatin1Char('"') + title + QLatin1Char('"'), TEntryKind::Song, number};
}

// Two albums of a catalogue of the tests' own.
QList<TAlbumEntry> scratchAlbums()
{
    // The second album has no folder and no songs. It adds no texts, but it keeps its place in the
    // numbering, so hits in the third album have album number 2.
    return {{QStringLiteral("\"Первый\" - 2001 "),
             QStringLiteral("2001first"),
             {song(QStringLiteral("Дорога"), 1), song(QStringLiteral("Нет файла"), 2),
              song(QStringLiteral("Папка"), 3), song(QStringLiteral("Ночь"), 4)}},
            {QStringLiteral("\"Пустой\" - 2002 "), QString(), {}},
            {QStringLiteral("\"Второй\" - 2003 "),
             QStringLiteral("2003second"),
             {song(QStringLiteral("Ёлка"), 1), song(QStringLiteral("Таблица"), 2)}}};
}

void writeScratchTexts(const ScratchCwd &cwd)
{
    cwd.write(QStringLiteral("data/text/2001first/1.rtf"),
              rtf({QStringLiteral("Дорога"), QStringLiteral("Подорожник у дороги"),
                   QStringLiteral("Придорога, дорога\nА дорога вдаль"),
                   QStringLiteral("Бездорогий край"), QStringLiteral("Два  пробела подряд")}));
    // 2 is missing; 3 is a folder where the file should be.
    QDir(cwd.path()).mkpath(QStringLiteral("data/text/2001first/3.rtf"));
    cwd.write(QStringLiteral("data/text/2001first/4.rtf"), "Plain text: ДОРОГА ночью\n");
    cwd.write(QStringLiteral("data/text/2003second/1.rtf"),
              rtf({QStringLiteral("Ёлка у дорог"), QStringLiteral("Зелёная ёлка")}));
    cwd.write(QStringLiteral("data/text/2003second/2.rtf"),
              "{\\rtf1\\ansi\\trowd\\cellx2000\\cellx4000\\pard\\intbl ab\\cell "
              "\\u1076?\\u1086?\\u1088?\\u1086?\\u1075?\\u1072?\\cell\\row}");
}

// Runs the event loop while it waits, so timers and queued calls of this thread go on;
// readingDoesNotHoldUpTheWindow() needs that for its timer. After 20 seconds it gives up and
// returns false, and the caller's check fails instead of hanging.
bool waitReady(const SongIndex &index)
{
    QElapsedTimer clock;
    clock.start();
    while (!index.isReady() && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return index.isReady();
}

// A hit as "album/entry@where: match".
QString describe(const SongIndex &index, const SearchHit &hit)
{
    const IndexedText &text = index.texts().at(hit.text);
    // The entry is counted from 1, which is also the file's number in the scratch catalogue, while
    // the album is counted from 0. The start is a place in the line, not in its paragraph.
    return QStringLiteral("%1/%2@%3: %4")
        .arg(text.album)
        .arg(text.entry + 1)
        .arg(hit.start)
        .arg(text.lines.at(hit.line).text.mid(hit.start, hit.length));
}

QStringList describeAll(const SongIndex &index, const QList<SearchHit> &hits)
{
    QStringList out;
    // The whole line follows the match, so hits with the same album, entry and place can still be
    // told apart.
    for (const SearchHit &h : hits)
        out.append(describe(index, h) + QLatin1Char(' ')
                   + index.texts().at(h.text).lines.at(h.line).text);
    return out;
}

} // namespace

class TestSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void everyTextOfTheDataSetIsRead();
    void readingDoesNotHoldUpTheWindow();
    void ranking_data();
    void ranking();
    void aPhraseAcrossAJoinIsFound();
    void missingTextsAreListed();
    void openingAHitShowsItInThePane();
    void aTextGoneSinceGoesToTheErrorBox();
    void keysBetweenFieldAndList_data();
    void keysBetweenFieldAndList();
    void screenReaderHearsTheSearch();
    void typedWhileTheTextsAreRead();
};

void TestSearch::everyTextOfTheDataSetIsRead()
{
    const QString old = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(BRUMVEL_SOURCE_DIR));
    SongIndex index(TSongCatalogue::instance().albums());
    index.start();
    QDir::setCurrent(old); // the paths were taken when reading started
    QVERIFY(waitReady(index));
    QCOMPARE(index.texts().size(), 156);
    for (const IndexedText &text : index.texts()) {
        QVERIFY2(text.problem == IndexedText::None, qPrintable(text.path));
        QVERIFY2(!text.lines.isEmpty(), qPrintable(text.path));
    }
    // The lines are the paragraphs of the document the pane shows, in their places.
    const IndexedText &third = index.texts().at(2);
    QCOMPARE(third.path, QStringLiteral("data/text/1989brumvel/3.rtf"));
    QTextDocument doc;
    loadFromFile(doc, QStringLiteral(BRUMVEL_SOURCE_DIR "/") + third.path);
    const PaneText given(doc);
    for (const IndexedText::Line &line : third.lines)
        QCOMPARE(given.text(line.offset, line.offset + int(line.text.size())), line.text);
}

void TestSearch::readingDoesNotHoldUpTheWindow()
{
    ScratchCwd cwd;
    writeScratchTexts(cwd);
    // One long text makes the reading take a while.
    QStringList many;
    for (int i = 0; i < 100000; ++i)
        many.append(QStringLiteral("Строка %1 длинного текста").arg(i));
    // Fills the gap that the scratch texts leave at song 2.
    cwd.write(QStringLiteral("data/text/2001first/2.rtf"), rtf(many));
    SongIndex index(scratchAlbums());
    index.start();
    // No event has been handled since start(), so being ready here would mean that the reading was
    // done inside the call.
    QVERIFY(!index.isReady());
    bool ranMeanwhile = false;
    // Fires on the first turn of the event loop and notes whether reading was still going on then.
    // If the loop were held up until the end, the flag would stay false.
    QTimer::singleShot(0, &index, [&] { ranMeanwhile = !index.isReady(); });
    QVERIFY(waitReady(index));
    QVERIFY(ranMeanwhile);
    // Texts are in catalogue order, so number 1 is the long one. It has one line for each
    // paragraph and none for what follows the last \par.
    QCOMPARE(index.texts().at(1).lines.size(), 100000);
    // Started once: a second start reads nothing again.
    index.start();
    QVERIFY(index.isReady());
}

void TestSearch::ranking_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("expected"); // album/entry: match, then the whole line

    QTest::newRow("whole words, then word starts, then the rest, each in catalogue order")
        << "дорог"
        << QStringList{QStringLiteral("2/1@7: дорог Ёлка у дорог"),
                       QStringLiteral("0/1@0: Дорог Дорога"),
                       QStringLiteral("0/1@13: дорог Подорожник у дороги"),
                       // Inside a word first, at a word's start later: the later one counts.
                       QStringLiteral("0/1@11: дорог Придорога, дорога"),
                       // A line break ends a line.
                       QStringLiteral("0/1@2: дорог А дорога вдаль"),
                       QStringLiteral("0/4@12: ДОРОГ Plain text: ДОРОГА ночью"),
                       QStringLiteral("2/2@0: дорог дорога"),
                       QStringLiteral("0/1@3: дорог Бездорогий край")};
    QTest::newRow("whole words") << "дорога"
                                 << QStringList{
                                        QStringLiteral("0/1@0: Дорога Дорога"),
                                        QStringLiteral("0/1@11: дорога Придорога, дорога"),
                                        QStringLiteral("0/1@2: дорога А дорога вдаль"),
                                        QStringLiteral("0/4@12: ДОРОГА Plain text: ДОРОГА ночью"),
                                        QStringLiteral("2/2@0: дорога дорога")};
    QTest::newRow("е finds ё, either case")
        << "ЕЛКА"
        << QStringList{QStringLiteral("2/1@0: Ёлка Ёлка у дорог"),
                       QStringLiteral("2/1@8: ёлка Зелёная ёлка")};
    QTest::newRow("ё finds е") << "зеленая"
                               << QStringList{QStringLiteral("2/1@0: Зелёная Зелёная ёлка")};
    QTest::newRow("plain text is read too")
        << "ночью" << QStringList{QStringLiteral("0/4@19: ночью Plain text: ДОРОГА ночью")};
    QTest::newRow("nothing") << "берёза" << QStringList{};
    // Blanks are in every text, and two in a row in one: a query of blanks finds nothing.
    QTest::newRow("blank query") << "  " << QStringList{};
    QTest::newRow("one blank") << " " << QStringList{};
    QTest::newRow("blanks inside a query are matched")
        << "а  п" << QStringList{QStringLiteral("0/1@2: а  п Два  пробела подряд")};
}

void TestSearch::ranking()
{
    QFETCH(QString, query);
    QFETCH(QStringList, expected);
    // Made before the index and so destroyed after it.
    ScratchCwd cwd;
    writeScratchTexts(cwd);
    SongIndex index(scratchAlbums());
    index.start();
    QVERIFY(waitReady(index));
    QCOMPARE(describeAll(index, index.search(query)), expected);
}

// A paragraph the pane holds in pieces is one line of the index: a phrase across the join is
// found, and opening it selects it in the pane.
void TestSearch::aPhraseAcrossAJoinIsFound()
{
    ScratchCwd cwd;
    QByteArray words = "{\\rtf1\\ansi ";
    for (int i = 0; i < 30000; ++i)
        words += "alpha" + QByteArray::number(i) + " beta ";
    cwd.write(QStringLiteral("data/text/2001first/1.rtf"), words + "\\par after}");
    QTextDocument doc;
    loadFromFile(doc, QStringLiteral("data/text/2001first/1.rtf"));
    const PaneText given(doc);
    QTextBlock piece = doc.begin();
    while (piece.isValid() && !PaneText::continuesParagraph(piece))
        piece = piece.next();
    QVERIFY(piece.isValid());
    const int join = given.toText(piece.position());
    const QString phrase = given.text(join - 10, join + 10);

    const QList<TAlbumEntry> albums{{QStringLiteral("\"Первый\" - 2001 "),
                                     QStringLiteral("2001first"),
                                     {song(QStringLiteral("Длинная"), 1)}}};
    SongIndex index(albums);
    index.start();
    QVERIFY(waitReady(index));
    QCOMPARE(index.texts().at(0).lines.size(), 2); // the paragraph, and "after"
    const QList<SearchHit> hits = index.search(phrase);
    QCOMPARE(hits.size(), 1);
    const IndexedText::Line &line = index.texts().at(0).lines.at(hits[0].line);
    QCOMPARE(given.text().count(phrase), 1);
    QCOMPARE(line.offset + hits[0].start, join - 10);

    TRichEdit pane;
    loadFromFile(pane, QStringLiteral("data/text/2001first/1.rtf"));
    showPlace(pane, {0, 0, join - 10, int(phrase.size()), phrase});
    QCOMPARE(pane.paneText().textBetween(pane.textCursor().selectionStart(),
                                         pane.textCursor().selectionEnd()),
             phrase);
}

void TestSearch::missingTextsAreListed()
{
    ScratchCwd cwd;
    writeScratchTexts(cwd);
    // Nothing is opened in this test, so the callback does nothing.
    SearchWindow window(
        scratchAlbums(), [](const FoundPlace &) {}, nullptr);
    window.start();
    QTRY_VERIFY_WITH_TIMEOUT(window.index().isReady(), 20000);
    const QList<IndexedText> &texts = window.index().texts();
    QCOMPARE(texts.size(), 6);
    // No file at all is Missing; a folder under the file's name is there but cannot be read as a
    // file, hence Unreadable.
    QCOMPARE(texts.at(1).problem, IndexedText::Missing);
    QCOMPARE(texts.at(2).problem, IndexedText::Unreadable);

    // Before anything is typed, the list already says which texts could not be read.
    QAbstractItemModel *model = window.resultList()->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(),
             QStringLiteral("\"Первый\" - 2001 → \"Нет файла\" — нет файла "
                            "data/text/2001first/2.rtf"));
    QCOMPARE(model->index(1, 0).data().toString(),
             QStringLiteral("\"Первый\" - 2001 → \"Папка\" — файл не читается: "
                            "data/text/2001first/3.rtf"));
    QCOMPARE(window.message(),
             QStringLiteral("Введите слово или часть строки. Не прочитано текстов: 2."));

    // The texts after them were read all the same; the hits come first.
    window.queryField()->setText(QStringLiteral("ночью"));
    // One hit and the two problems. The model is looked at right after setText(), so the search
    // has to be done by the time that returns.
    QCOMPARE(model->rowCount(), 3);
    QCOMPARE(model->index(0, 0).data().toString(),
             QStringLiteral("\"Первый\" - 2001 → \"Ночь\" → Plain text: ДОРОГА ночью"));
    QCOMPARE(window.message(), QStringLiteral("Найдено строк: 1. Не прочитано текстов: 2."));
    window.queryField()->setText(QStringLiteral("берёза"));
    // With no hits the message still tells how many texts were not searched, since the word may be
    // in one of them.
    QCOMPARE(window.message(), QStringLiteral("Ничего не найдено. Не прочитано текстов: 2."));
}

void TestSearch::openingAHitShowsItInThePane()
{
    ScratchCwd cwd;
    // The catalogue's own first album, its first two songs.
    const TAlbumEntry &album = TSongCatalogue::instance().albums().first();
    // This song does not have the word, so the hit has to load the other one.
    cwd.write(TextPath(album, album.entries.at(0)),
              rtf({QStringLiteral("Первая"), QStringLiteral("Тут нет слова")}));
    // "вокзал" in the second paragraph is not enough for the query "вокзала"; the match is in the
    // third, after its line break.
    cwd.write(TextPath(album, album.entries.at(1)),
              rtf({QStringLiteral("Вторая"), QStringLiteral("Спит вокзал"),
                   QStringLiteral("Ночь\nИ снова вокзал, и ночь у вокзала")}));
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTest::keyClick(&form, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    auto *window = form.findChild<SearchWindow *>();
    QVERIFY(window);
    QTRY_VERIFY_WITH_TIMEOUT(window->index().isReady(), 20000);
    window->queryField()->setText(QStringLiteral("вокзала"));
    QAbstractItemModel *model = window->resultList()->model();
    // There is one hit; the rows after it are songs of the catalogue that have no file in the
    // scratch directory.
    QVERIFY(model->rowCount() > 1);
    // The row shows the line with the match, without "Ночь" from before the line break.
    QVERIFY(model->index(0, 0).data().toString().endsWith(
        QStringLiteral("→ И снова вокзал, и ночь у вокзала")));
    // Enter in the field opens the first hit: the song is loaded, the match selected.
    QTest::keyClick(window->queryField(), Qt::Key_Return);
    QTRY_VERIFY(form.RE->toPlainText().startsWith(QStringLiteral("Вторая")));
    QTRY_COMPARE(form.RE->textCursor().selectedText(), QStringLiteral("вокзала"));
    const QTextCursor hit = form.RE->textCursor();
    QCOMPARE(hit.block().text(), QStringLiteral("Ночь\u2028И снова вокзал, и ночь у вокзала"));
    // "Ночь" and the line separator take 5 places and the match is at 25 in its line, so 30 in the
    // block. Taking the place in the line for the place in the block would select the wrong
    // characters.
    QCOMPARE(hit.selectionStart() - hit.block().position(), 30);
    // The hit is marked while the search window has the focus.
    QCOMPARE(form.RE->extraSelections().size(), 1);
    // Opening a hit leaves the search window open, ready for the next one.
    QVERIFY(window->isVisible());
}

void TestSearch::aTextGoneSinceGoesToTheErrorBox()
{
    ScratchCwd cwd;
    const TAlbumEntry &album = TSongCatalogue::instance().albums().first();
    const QString path = TextPath(album, album.entries.at(2));
    cwd.write(TextPath(album, album.entries.at(0)), rtf({QStringLiteral("Шёл снег")}));
    cwd.write(path, rtf({QStringLiteral("Снег идёт")}));
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.RE->streamIn(QByteArrayView(rtf({QStringLiteral("Что было")})),
                              StreamFormat::RichText));
    SearchWindow window(
        TSongCatalogue::instance().albums(),
        [&form, &album](const FoundPlace &at) {
            form.LoadText(album, album.entries.at(at.entry));
            showPlace(*form.RE, at);
        },
        &form);
    window.start();
    QTRY_VERIFY_WITH_TIMEOUT(window.index().isReady(), 20000);
    window.queryField()->setText(QStringLiteral("идёт"));
    QCOMPARE(window.resultList()->model()->index(0, 0).data(SearchResults::ProblemRole), false);
    QVERIFY(QFile::remove(path));
    const QString said = Announcer::of(&form)->message();
    const SeenBox box = answerMessageBox([&] {
        window.openRow(0);
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 2000 && QApplication::activeModalWidget() == nullptr)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    });
    QVERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("Cannot open file ") + path + QLatin1Char('.'));
    QCOMPARE(form.RE->toPlainText(), QStringLiteral("Что было"));
    // Nothing is said to have opened.
    QCOMPARE(Announcer::of(&form)->message(), said);
}

void TestSearch::keysBetweenFieldAndList_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Down") << int(Qt::Key_Down);
    QTest::newRow("PageDown") << int(Qt::Key_PageDown);
}

void TestSearch::keysBetweenFieldAndList()
{
    QFETCH(int, key);
    ScratchCwd cwd;
    writeScratchTexts(cwd);
    QList<std::pair<int, int>> opened; // album, entry
    SearchWindow window(
        scratchAlbums(),
        [&opened](const FoundPlace &at) {
            opened.append({at.album, at.entry});
        },
        nullptr);
    window.start();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.index().isReady(), 20000);
    QCOMPARE(window.windowTitle(), QStringLiteral("Поиск по всем песням"));
    QVERIFY(!window.isModal());
    QLineEdit *field = window.queryField();
    QListView *list = window.resultList();
    QCOMPARE(QApplication::focusWidget(), field);

    // While typing, the first hit is shown selected, as the one Enter opens, but it is not the
    // list's current row: that would take a screen reader from the field into the list.
    field->setText(QStringLiteral("дорог"));
    QVERIFY(list->model()->rowCount() > 3);
    QVERIFY(!list->currentIndex().isValid());
    QCOMPARE(list->selectionModel()->selectedRows(), QModelIndexList{list->model()->index(0, 0)});

    // The key goes from the text into the list, on the first hit; Up at the top goes back.
    QTest::keyClick(field, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(list->currentIndex().row(), 1);
    QTest::keyClick(list, Qt::Key_Up);
    QTest::keyClick(list, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), field);
    // Back into the list, on the same hit; Enter there opens it.
    QTest::keyClick(field, Qt::Key(key));
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->currentIndex().row(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(opened.last(), std::pair(0, 0)); // the second hit: "Дорога", in the first album
    // Escape closes it.
    QTest::keyClick(list, Qt::Key_Escape);
    QVERIFY(!window.isVisible());
}

void TestSearch::screenReaderHearsTheSearch()
{
    ScratchCwd cwd;
    writeScratchTexts(cwd);
    bool opened = false;
    SearchWindow window(
        scratchAlbums(), [&opened](const FoundPlace &) { opened = true; }, nullptr);
    window.start();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTRY_VERIFY_WITH_TIMEOUT(window.index().isReady(), 20000);
    QLineEdit *field = window.queryField();
    QListView *list = window.resultList();

    // Every control has a name, the field's clear button too.
    field->setText(QStringLiteral("ёлка"));
    QList<QAccessibleInterface *> controls{QAccessible::queryAccessibleInterface(&window)};
    for (int i = 0; i < controls.size(); ++i) {
        QAccessibleInterface *control = controls[i];
        if (control->object() == list)
            continue; // its rows are the hits, read below
        for (int c = 0; c < control->childCount(); ++c)
            controls.append(control->child(c));
        if (control->state().invisible || control->role() == QAccessible::Notification)
            continue;
        const QAccessible::Role role = control->role();
        if (role == QAccessible::Button || role == QAccessible::EditableText
            || role == QAccessible::List || role == QAccessible::StaticText)
            QVERIFY2(!control->text(QAccessible::Name).isEmpty(),
                     qPrintable(QStringLiteral("a control of role %1 has no name").arg(role)));
    }
    QVERIFY(std::any_of(controls.begin(), controls.end(), [](QAccessibleInterface *c) {
        return c->role() == QAccessible::Button
               && c->text(QAccessible::Name) == QStringLiteral("Очистить");
    }));

    // A screen reader looks for a dialog's labels at each key typed, walking a list row after
    // row, but not inside a split pane: there the list is.
    QCOMPARE(QAccessible::queryAccessibleInterface(list)->parent()->role(), QAccessible::Splitter);

    // The list reads each hit whole, and says what the search found when it gains the focus.
    QCOMPARE(list->accessibleDescription(), window.message());
    QAccessibleInterface *listAccess = QAccessible::queryAccessibleInterface(list);
    QStringList read;
    for (int i = 0; i < listAccess->childCount(); ++i)
        read.append(listAccess->child(i)->text(QAccessible::Name));
    QVERIFY2(read.contains(QStringLiteral("\"Второй\" - 2003 → \"Ёлка\" → Зелёная ёлка")),
             qPrintable(read.join(QLatin1Char('\n'))));

    // The count is told once the typing pauses: one message for a word, not one a letter.
    Announcer *announcer = Announcer::of(&window);
    Heard shown(&window);
    for (const char *typed : {"д", "до", "дор", "доро"})
        field->setText(QString::fromUtf8(typed));
    QTRY_COMPARE(shown.count(), 1);
    QCOMPARE(announcer->message(), window.message());
    QVERIFY(window.message().startsWith(QStringLiteral("Найдено строк: ")));
    QCOMPARE(QApplication::focusWidget(), field);
    // When the list empties, that is told too.
    field->setText(QStringLiteral("берёза"));
    QTRY_COMPARE(shown.count(), 2);
    QCOMPARE(announcer->message(), QStringLiteral("Ничего не найдено. Не прочитано текстов: 2."));

    // Into the list before the pause: what the list says then is not cut short by the count.
    field->setText(QStringLiteral("дорог"));
    QTest::keyClick(field, Qt::Key_Down);
    QTest::qWait(1000);
    QCOMPARE(shown.count(), 2);

    // A hit that opened is told by the main window, which tells every text that opens however
    // it opened (tst_mainwindow); the search window adds nothing of its own.
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(opened);
    QCOMPARE(shown.count(), 2);

    // A window closed before the pause says nothing more.
    field->setText(QStringLiteral("ёлка"));
    QTest::keyClick(field, Qt::Key_Escape);
    QTest::qWait(1000);
    QCOMPARE(shown.count(), 2);
}

void TestSearch::typedWhileTheTextsAreRead()
{
    ScratchCwd cwd;
    writeScratchTexts(cwd);
    // One long text makes the reading take a while.
    QStringList many;
    for (int i = 0; i < 100000; ++i)
        many.append(QStringLiteral("Строка %1 длинного текста").arg(i));
    cwd.write(QStringLiteral("data/text/2001first/2.rtf"), rtf(many));
    SearchWindow window(
        scratchAlbums(), [](const FoundPlace &) {}, nullptr);
    window.start();
    window.queryField()->setText(QStringLiteral("ёлка"));
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QListView *list = window.resultList();
    list->setFocus();
    QVERIFY(!window.index().isReady());
    QCOMPARE(window.message(), QStringLiteral("Тексты читаются…"));
    Announcer *announcer = Announcer::of(&window);
    QVERIFY(announcer->message().isEmpty());

    // Once read, the answer is told at once; the list, which has the focus, is on its first hit.
    QTRY_VERIFY_WITH_TIMEOUT(window.index().isReady(), 20000);
    QCOMPARE(window.message(), QStringLiteral("Найдено строк: 2. Не прочитано текстов: 1."));
    QCOMPARE(announcer->message(), window.message());
    QCOMPARE(QApplication::focusWidget(), list);
    QCOMPARE(list->currentIndex().row(), 0);
}

BRUMVEL_TEST_MAIN(TestSearch)
#include "tst_search.moc"
