/*
 * Drives the real main window, TForm1, with menu actions and key presses, and checks what the
 * pane, the menus, the status bar, the kept settings and the accessibility interfaces say
 * afterwards. A test gets its own window from init() and loses it in cleanup(). Tests that open
 * texts first make a ScratchCwd and write small RTF files at the relative paths the catalogue
 * gives, then open entries and compare the pane with what they wrote. Commands arrive through the
 * event loop, so checks wait for them or send an empty command behind them. The helpers count
 * albums and entries from 1, TextPosition counts both from 0.
 */
#include "about/about.h"
#include "app/Unit1.h"
#include "catalogue/tsongcatalogue.h"
#include "platform/announcer.h"
#include "platform/autoscroll.h"
#include "platform/paneindicator.h"
#include "platform/trichedit.h"
#include "platform/tstatusbar.h"
#include "search/searchwindow.h"
#include "support/heard.h"
#include "support/testsupport.h"
#include "viewer/findwindow.h"
#include "viewer/textfile.h"

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusTipEvent>

namespace {

// Compared with the title at start and again after texts have been opened, since opening a text
// must leave the title alone.
const QString kCaption =
    QStringLiteral("Сборник песен и аккордов группы - \"Брумвель\" Версия 1.0 Beta");
// The four backslashes in the source are two in the string. Tests compare it with simpleText()
// after hovering, loading, zooming and searching, none of which may change it.
const QString kStatus =
    QStringLiteral("Поситите наш сайт в Интернет: http:\\\\songbook.brumvel.example.org");

// The argument goes in unescaped, so a caller may pass control words such as \par, but an unpaired
// brace would break the document. The space after \ansi ends that control word and is not text:
// "first song" comes out without a leading blank.
QByteArray rtfText(const char *latin)
{
    return QByteArray("{\\rtf1\\ansi ") + latin + '}';
}

// Every action under a menu, submenus included.
QList<QAction *> allActions(QMenu *menu)
{
    QList<QAction *> out;
    for (QAction *a : menu->actions()) {
        // An action that opens a submenu is listed itself, just before the actions under it.
        // Callers that want only the items that can be chosen have to skip those with a menu().
        out.append(a);
        if (a->menu())
            out += allActions(a->menu());
    }
    return out;
}

// How many pixels of the menu bar's "Файл" title have the highlight colour.
int highlightedPixels(QMenuBar *bar, QAction *title)
{
    // The title is rendered into an image by the widget itself, so nothing is read from the
    // screen.
    const QImage image = bar->grab(bar->actionGeometry(title)).toImage();
    // Only exact matches count. Letters drawn over the highlight and their smoothed edges have
    // other colours, so even a fully highlighted title gives fewer pixels than its area.
    const QRgb highlight = bar->palette().color(QPalette::Highlight).rgb();
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == highlight;
    }
    return count;
}

// A catalogue entry counted from 1, as the menu shows it.
const TTextEntry &entryAt(int album, int entry)
{
    // Both numbers must be at least 1 and exist in the catalogue, as at() does not accept an index
    // out of range. entryAt(1, 3) reads albums().at(0).entries.at(2).
    return TSongCatalogue::instance().albums().at(album - 1).entries.at(entry - 1);
}

// The expected value both for what a screen reader hears when a text opens and for the pane's
// accessible description.
QString captionAt(int album, int entry)
{
    return fullCaption(TSongCatalogue::instance().albums().at(album - 1), entryAt(album, entry));
}

// Writes the file of an entry counted from 1, its text naming it.
void writeEntry(const ScratchCwd &cwd, int album, int entry)
{
    // The path comes from the catalogue entry through TextPath, so a test can name an entry by its
    // numbers and need not know its file name.
    const TAlbumEntry &a = TSongCatalogue::instance().albums().at(album - 1);
    // The inner QByteArray is a temporary, and its constData() stays valid because the temporary
    // lives until the whole call has ended.
    cwd.write(
        TextPath(a, entryAt(album, entry)),
        rtfText(QByteArray("text " + QByteArray::number(album) + '.' + QByteArray::number(entry))
                    .constData()));
}

// Has to stay the same as the text writeEntry() puts in the file: for album 1, entry 3 both give
// "text 1.3".
QString entryText(int album, int entry)
{
    return QStringLiteral("text %1.%2").arg(album).arg(entry);
}

} // namespace

// QTest calls the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. init() and cleanup() run around each row too,
// so no window is carried over. Kept settings can be, which is why a test that depends on the zoom
// sets it first.
class TestMainWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void window();
    void restoredGeometry();
    void statusBarKeepsItsText();
    void menuBar_data();
    void menuBar();
    void menuItemsAreBare();
    void textsMenuFollowsTheCatalogue();
    void chordsMenuFollowsTheCatalogue();
    void placeholdersDoNothing();
    void textEntryLoadsItsFile();
    void missingFileIsReported();
    void fileCutShortIsReported();
    void remembersTheTextItShows();
    void songToSong_data();
    void songToSong();
    void songToSongLoadsAsTheMenuDoes();
    void everyOpeningIsHeardOnce();
    void zoomAndFindOptionsAreKept();
    void autoScrollPausesForASearch_data();
    void autoScrollPausesForASearch();
    void zoomKeysFromTheFindAndSearchWindows_data();
    void zoomKeysFromTheFindAndSearchWindows();
    void exitClosesTheWindow();
    void commandsRunAfterTheMenuReturns();
    void altShowsTheCurrentTitle();
    void f10OpensTheFirstMenu();
    void paneIsNamedReadOnlyText();
    void submenusSayTheyAreMenus();

private:
    // Owned by the fixture: made in init(), deleted and set back to null in cleanup().
    TForm1 *m_form = nullptr;
};

void TestMainWindow::init()
{
    m_form = new TForm1;
    m_form->show();
    // When this fails, QTest does not run the test function. Exposed means only that the window is
    // on screen; tests that need it active wait for that themselves.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestMainWindow::cleanup()
{
    // The find and search windows have the form as their parent, so they go with it.
    delete m_form;
    m_form = nullptr;
}

void TestMainWindow::window()
{
    // Nothing in the test assigns the global Form1; making the form has to set it.
    QCOMPARE(Form1, m_form);
    QCOMPARE(m_form->windowTitle(), kCaption);
    QVERIFY(m_form->windowState() & Qt::WindowMaximized);
    // QFont::family() gives the family that was asked for, not the one found in its place, so the
    // check holds where the font is not installed.
    QCOMPARE(m_form->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(m_form->font().pointSize(), 8);
    QCOMPARE(m_form->centralWidget(), m_form->RE);
    QCOMPARE(m_form->RE->objectName(), QStringLiteral("RE"));
    QCOMPARE(m_form->RE->font().family(), QStringLiteral("Lucida Console"));
    // The form's font is sized in points and the pane's in pixels. QFont answers -1 for the unit
    // that was not used, so these comparisons check the unit as well as the number.
    QCOMPARE(m_form->RE->font().pixelSize(), 13);
    QCOMPARE(m_form->RE->textLength(), 0);
    // The pane is where the focus goes first.
    QTRY_COMPARE(QApplication::focusWidget(), m_form->RE);
    QCOMPARE(m_form->StatusBar1->height(), 19);
}

void TestMainWindow::restoredGeometry()
{
    m_form->showNormal();
    // The change of state is confirmed by the window system through events, so the geometry is
    // read only once the window is no longer maximized.
    QTRY_VERIFY(!(m_form->windowState() & Qt::WindowMaximized));
    // frameGeometry() includes the window's frame, so these are the outer position and size, not
    // those of the client area.
    QCOMPARE(m_form->frameGeometry(), QRect(257, 159, 696, 456));
}

void TestMainWindow::statusBarKeepsItsText()
{
    QCOMPARE(m_form->StatusBar1->simpleText(), kStatus);
    // Menu hover sends status tips; they must not replace the text.
    QStatusTipEvent tip(QStringLiteral("something else"));
    QCoreApplication::sendEvent(m_form->N83, &tip);
    // QMainWindow answers this event by showing the tip as a message in its status bar, so sending
    // it straight to the form tests that path without a real hover.
    QCoreApplication::sendEvent(m_form, &tip);
    m_form->N4->actions().first()->hover();
    // currentMessage() is QStatusBar's temporary message. One being shown would hide the bar's
    // ordinary widgets, the label with the text among them, so it must stay empty.
    QCOMPARE(m_form->StatusBar1->currentMessage(), QString());
    QCOMPARE(m_form->StatusBar1->simpleText(), kStatus);
    const auto labels = m_form->StatusBar1->findChildren<QLabel *>();
    // A single label must carry the text. Looking at its visibility as well catches a text that is
    // still set but covered by a message.
    QCOMPARE(labels.size(), 1);
    QVERIFY(labels.first()->isVisible());
}

void TestMainWindow::menuBar_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items"); // object names of the items in order
    QTest::newRow("N1") << "N1"
                        << "Файл" << QStringList{"N83", "N82", "N2"};
    // An empty list means that the items are not compared here: these two menus are filled from
    // the catalogue and have tests of their own.
    QTest::newRow("N3") << "N3"
                        << "Аккорды" << QStringList{};
    QTest::newRow("N4") << "N4"
                        << "Тексты" << QStringList{};
    QTest::newRow("N5") << "N5"
                        << "?" << QStringList{"N8", "N9"};
}

void TestMainWindow::menuBar()
{
    QFETCH(QString, menu);
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    const QStringList order{"N1", "N3", "N4", "N5"};
    const QList<QAction *> top = m_form->MainMenu1->actions();
    QCOMPARE(top.size(), 4);
    // The position in the order list is the position in the bar, so row N4 looks at the third
    // title, index 2. Since each row does this, the four rows together check the order of the
    // titles.
    QMenu *m = top.at(order.indexOf(menu))->menu();
    QVERIFY(m);
    QCOMPARE(m->objectName(), menu);
    QCOMPARE(m->title(), title);
    if (items.isEmpty())
        return;
    QStringList names;
    for (QAction *a : m->actions())
        names << a->objectName();
    QCOMPARE(names, items);
    // Only N1 and N5 get past the return above, so the other branch is N5.
    if (menu == QLatin1String("N1")) {
        QCOMPARE(m_form->N83->text(), QStringLiteral("Печать"));
        QVERIFY(m_form->N82->isSeparator());
        QCOMPARE(m_form->N2->text(), QStringLiteral("Выход"));
    } else {
        QCOMPARE(m_form->N8->text(), QStringLiteral("Справка..."));
        QCOMPARE(m_form->N9->text(), QStringLiteral("О программе..."));
    }
}

void TestMainWindow::menuItemsAreBare()
{
    // The four titles come first, then everything below them, so the checks cover the bar itself,
    // the submenus and the separator.
    QList<QAction *> actions = m_form->MainMenu1->actions();
    for (QMenu *m : {m_form->N1, m_form->N3, m_form->N4, m_form->N5})
        actions += allActions(m);
    for (QAction *a : actions) {
        const QString text = a->menu() ? a->menu()->title() : a->text();
        // In a Qt menu text an ampersand marks the letter that works with Alt. The failure message
        // gives the text of the item that broke the rule.
        QVERIFY2(!text.contains(QLatin1Char('&')), qPrintable(text));
        QVERIFY2(a->shortcut().isEmpty(), qPrintable(text));
        QVERIFY2(!a->isCheckable(), qPrintable(text));
        QVERIFY2(a->icon().isNull(), qPrintable(text));
        QVERIFY2(a->statusTip().isEmpty(), qPrintable(text));
        QVERIFY2(a->isEnabled() && a->isVisible(), qPrintable(text));
    }
}

void TestMainWindow::textsMenuFollowsTheCatalogue()
{
    const auto &albums = TSongCatalogue::instance().albums();
    const QList<QAction *> items = m_form->N4->actions();
    QCOMPARE(items.size(), albums.size());
    for (qsizetype i = 0; i < albums.size(); ++i) {
        const TAlbumEntry &album = albums[i];
        QAction *item = items[i];
        QMenu *sub = item->menu();
        // An album with entries must be a submenu with its caption as title. One without entries
        // must be a plain item that has the caption as its own text.
        QCOMPARE(sub ? sub->title() : item->text(), album.caption);
        QCOMPARE(sub != nullptr, !album.entries.isEmpty());
        if (!sub)
            continue;
        const QList<QAction *> entries = sub->actions();
        QCOMPARE(entries.size(), album.entries.size());
        for (qsizetype e = 0; e < entries.size(); ++e)
            QCOMPARE(entries[e]->text(), album.entries[e].caption);
    }
    // A fixed number beside the comparison: if the catalogue lost entries, menu and catalogue
    // would still agree and the loop alone would pass. Index 14 is album 15 when counted from 1.
    QCOMPARE(items.at(14)->menu()->actions().size(), 1); // the remix album: its note only
}

void TestMainWindow::chordsMenuFollowsTheCatalogue()
{
    const auto &chords = TSongCatalogue::instance().chordAlbums();
    const QList<QAction *> items = m_form->N3->actions();
    QCOMPARE(items.size(), chords.size());
    for (qsizetype i = 0; i < chords.size(); ++i) {
        QMenu *sub = items[i]->menu();
        QCOMPARE(sub ? sub->title() : items[i]->text(), chords[i].caption);
        // A chord album without a submenu counts as having 0 items, which must agree with an empty
        // list of children.
        QCOMPARE(sub ? sub->actions().size() : 0, chords[i].children.size());
    }
    QCOMPARE(items.last()->menu()->actions().size(), 7);
}

void TestMainWindow::placeholdersDoNothing()
{
    ScratchCwd cwd;
    // A text is loaded first so that an item that cleared or replaced the pane would be noticed;
    // an empty pane could not show that.
    cwd.write(QStringLiteral("data/text/1989brumvel/1.rtf"), rtfText("first song"));
    m_form->N4->actions().first()->menu()->actions().first()->trigger();
    QTRY_COMPARE(m_form->RE->toPlainText(), QStringLiteral("first song"));

    // The list still holds the chord submenus' own actions, as allActions() returns them; the loop
    // below passes over them.
    QList<QAction *> idle = allActions(m_form->N3);
    idle.append(m_form->N8);
    // Album numbers counted from 1, hence the album - 1 below. These have no entries, so their
    // items open no submenu.
    for (int album : {12, 13, 14, 16})
        idle.append(m_form->N4->actions().at(album - 1));
    for (QAction *a : idle) {
        if (a->menu())
            continue;
        const SeenBox box = answerMessageBox([&] { chooseMenuItem(a); });
        QVERIFY2(!box.shown, qPrintable(a->text()));
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(m_form->RE->toPlainText(), QStringLiteral("first song"));
    }
    QVERIFY(m_form->isVisible());
}

void TestMainWindow::textEntryLoadsItsFile()
{
    ScratchCwd cwd;
    cwd.write(QStringLiteral("data/text/1989brumvel/3.rtf"), rtfText("third song"));
    cwd.write(QStringLiteral("data/text/1999Ulbrek/1.rtf"), rtfText("remix note"));
    QAction *third = m_form->N4->actions().at(0)->menu()->actions().at(2);
    const SeenBox box = answerMessageBox([&] { chooseMenuItem(third); });
    QVERIFY(!box.shown);
    QCOMPARE(m_form->RE->toPlainText(), QStringLiteral("third song"));
    QCOMPARE(m_form->windowTitle(), kCaption);
    QCOMPARE(m_form->StatusBar1->simpleText(), kStatus);
    QVERIFY(!third->isChecked());

    const auto &albums = TSongCatalogue::instance().albums();
    // LoadText() called directly loads before it returns, so the pane is compared at once, without
    // QTRY.
    m_form->LoadText(albums[14], albums[14].entries.first());
    QCOMPARE(m_form->RE->toPlainText(), QStringLiteral("remix note"));
}

void TestMainWindow::missingFileIsReported()
{
    ScratchCwd cwd;
    // Only the second song's file exists. It is shown first, so that the failing load of the first
    // has something it must leave in place.
    cwd.write(QStringLiteral("data/text/1989brumvel/2.rtf"), rtfText("second song"));
    QList<QAction *> entries = m_form->N4->actions().at(0)->menu()->actions();
    entries.at(1)->trigger();
    QTRY_COMPARE(m_form->RE->toPlainText(), QStringLiteral("second song"));
    QAction *first = entries.at(0);
    const SeenBox box = answerMessageBox([&] { chooseMenuItem(first); });
    QVERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("Cannot open file data/text/1989brumvel/1.rtf."));
    QCOMPARE(box.title, Application()->title());
    // The program goes on, still showing what it showed.
    QCOMPARE(m_form->RE->toPlainText(), QStringLiteral("second song"));
    QVERIFY(m_form->isVisible());
}

// A file another process cuts short while the song is read gives the box, not part of a text.
void TestMainWindow::fileCutShortIsReported()
{
    ScratchCwd cwd;
    cwd.write(QStringLiteral("data/text/1989brumvel/2.rtf"), rtfText("second song"));
    // The text has to be longer than one piece of 1048576 bytes, so that the file can shrink
    // between two reads. It is 7 bytes of opening, 400000 times 6, and the closing brace: 2400008
    // bytes.
    const QByteArray longText = "{\\rtf1 " + QByteArray("words ").repeated(400000) + '}';
    cwd.write(QStringLiteral("data/text/1989brumvel/1.rtf"), longText);
    QList<QAction *> entries = m_form->N4->actions().at(0)->menu()->actions();
    entries.at(1)->trigger();
    QTRY_COMPARE(m_form->RE->toPlainText(), QStringLiteral("second song"));
    // Called after a piece has been read. Cutting the file to 1000 bytes leaves nothing at offset
    // 1048576, where the next read would go on, so the box has to name 1048576 of 2400008 bytes.
    TextFile::afterPieceHook = [](qint64) {
        QFile::resize(QStringLiteral("data/text/1989brumvel/1.rtf"), 1000);
    };
    const SeenBox box = answerMessageBox([&] { chooseMenuItem(entries.at(0)); });
    // The hook is static and would outlive this test. It is cleared before the first check,
    // because a failed QVERIFY or QCOMPARE returns from the function at once.
    TextFile::afterPieceHook = nullptr;
    QVERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("Cannot load file data/text/1989brumvel/1.rtf: it was cut "
                                      "short while it was read, after 1048576 of its %1 bytes.")
                           .arg(longText.size()));
    QCOMPARE(m_form->RE->toPlainText(), QStringLiteral("second song"));
}

// Where the shown text is in the catalogue: set by a load that succeeded, kept by one that
// failed, and said when it changes.
void TestMainWindow::remembersTheTextItShows()
{
    ScratchCwd cwd;
    // The last two entries of the first album and the first of the second. The album's 1.rtf is
    // left out on purpose, for the failing load further down.
    cwd.write(QStringLiteral("data/text/1989brumvel/14.rtf"), rtfText("last song"));
    cwd.write(QStringLiteral("data/text/1989brumvel/15.rtf"), rtfText("the album's note"));
    cwd.write(QStringLiteral("data/text/1989tolvik/1.rtf"), rtfText("next album"));
    QSignalSpy changed(m_form, &TForm1::shownTextChanged);
    QVERIFY(!m_form->shownText().isValid());

    // Through the menu, as the reader chooses it.
    QAction *last = m_form->N4->actions().at(0)->menu()->actions().at(13);
    chooseMenuItem(last);
    QTRY_COMPARE(m_form->RE->toPlainText(), QStringLiteral("last song"));
    // Positions count from 0: the action at index 13 is entry {0, 13}, whose file is 14.rtf.
    QCOMPARE(m_form->shownText(), (TextPosition{0, 13}));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<TextPosition>(), (TextPosition{0, 13}));
    // The same text again is no change.
    chooseMenuItem(last);
    // A signal that must not come cannot be waited for, so the event loop gets 50 ms in which a
    // wrong one would show up.
    QTest::qWait(50);
    QCOMPARE(changed.size(), 1);

    // Reading on from it, over the album's end.
    const auto &albums = TSongCatalogue::instance().albums();
    // nextText() goes from {0, 13} to {0, 14}, and the second call from there to {1, 0}. With the
    // first opening that makes the three signals counted below.
    m_form->showText(nextText(albums, m_form->shownText()));
    QCOMPARE(m_form->RE->toPlainText(), QStringLiteral("the album's note"));
    m_form->showText(nextText(albums, m_form->shownText()));
    QCOMPARE(m_form->RE->toPlainText(), QStringLiteral("next album"));
    QCOMPARE(m_form->shownText(), (TextPosition{1, 0}));
    QCOMPARE(changed.size(), 3);

    // A failed load keeps the text and its place.
    const SeenBox box = answerMessageBox(
        [&] { chooseMenuItem(m_form->N4->actions().at(0)->menu()->actions().at(0)); });
    QVERIFY(box.shown);
    QCOMPARE(m_form->RE->toPlainText(), QStringLiteral("next album"));
    QCOMPARE(m_form->shownText(), (TextPosition{1, 0}));
    QCOMPARE(changed.size(), 3);
    // A position the catalogue has not loads nothing.
    m_form->showText(TextPosition{11, 0});
    // Index 11 is album 12 counted from 1, one of those without entries, so the position does not
    // exist.
    QCOMPARE(m_form->shownText(), (TextPosition{1, 0}));
}

// Ctrl+PageDown and Ctrl+PageUp in the pane: the next or the previous text in the menu's order,
// heard with its album; nothing at either end.
void TestMainWindow::songToSong_data()
{
    // Albums and entries in the rows count from 1, as the helpers take them; the test subtracts 1
    // to get a TextPosition.
    QTest::addColumn<int>("album");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("toAlbum"); // 0: the text stays
    QTest::addColumn<int>("toEntry");
    const int down = Qt::Key_PageDown, up = Qt::Key_PageUp;
    QTest::newRow("next in the album") << 1 << 3 << down << 1 << 4;
    QTest::newRow("previous in the album") << 1 << 3 << up << 1 << 2;
    QTest::newRow("on to the album's note") << 1 << 14 << down << 1 << 15;
    QTest::newRow("over the album's end") << 1 << 15 << down << 2 << 1;
    QTest::newRow("back over the album's start") << 2 << 1 << up << 1 << 15;
    // Albums 12, 13 and 14 open nothing.
    QTest::newRow("past albums that open nothing") << 11 << 20 << down << 15 << 1;
    QTest::newRow("back past them") << 15 << 1 << up << 11 << 20;
    // Album 16 has no entries either, so the only entry of album 15 is the last text of all.
    QTest::newRow("the last text") << 15 << 1 << down << 0 << 0;
    QTest::newRow("the first text") << 1 << 1 << up << 0 << 0;
}

void TestMainWindow::songToSong()
{
    QFETCH(int, album);
    QFETCH(int, entry);
    QFETCH(int, key);
    QFETCH(int, toAlbum);
    QFETCH(int, toEntry);
    ScratchCwd cwd;
    // Only the starting text and the expected one get files. A key that led to another entry would
    // raise the error box and fail the test.
    writeEntry(cwd, album, entry);
    if (toAlbum)
        writeEntry(cwd, toAlbum, toEntry);
    m_form->showText({album - 1, entry - 1});
    QCOMPARE(m_form->RE->toPlainText(), entryText(album, entry));
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_form->RE->setFocus();
    // Made after the first text was opened, so it holds only what the key causes to be said.
    Heard heard(m_form);

    const SeenBox box = answerMessageBox([&] {
        QTest::keyClick(m_form->RE, Qt::Key(key), Qt::ControlModifier);
        // The key's command runs from the event loop, not inside keyClick(). The empty command
        // sent after it gives it its turn before the checks read the pane.
        runAsCommand(m_form, [] {});
    });
    QVERIFY(!box.shown);
    // With 0 the text has to stay, so the starting entry becomes the expected one and the checks
    // below serve both cases.
    if (!toAlbum) {
        toAlbum = album;
        toEntry = entry;
        QCOMPARE(heard.messages, QStringList());
    } else {
        QCOMPARE(heard.messages, QStringList{captionAt(toAlbum, toEntry)});
    }
    QCOMPARE(m_form->shownText(), (TextPosition{toAlbum - 1, toEntry - 1}));
    QCOMPARE(m_form->RE->toPlainText(), entryText(toAlbum, toEntry));
    QCOMPARE(QApplication::focusWidget(), m_form->RE);
    // Where-am-I names the song; the pane's name stays.
    QAccessibleInterface *pane = QAccessible::queryAccessibleInterface(m_form->RE);
    // The description follows the song while the name stays the same, so a screen reader can tell
    // what the pane is and, apart from that, what it shows.
    QCOMPARE(pane->text(QAccessible::Description), captionAt(toAlbum, toEntry));
    QCOMPARE(pane->text(QAccessible::Name), QStringLiteral("Текст песни"));
    QCOMPARE(m_form->windowTitle(), kCaption);
    QCOMPARE(m_form->StatusBar1->simpleText(), kStatus);
}

// The keys load as the menu item does: a missing file gives the error box and keeps the text and
// its place; nothing happens before a text is shown, nor while a modal dialog is open.
void TestMainWindow::songToSongLoadsAsTheMenuDoes()
{
    ScratchCwd cwd;
    // Entries 1 and 3 exist and entry 2 does not, so the first step forward from entry 1 must
    // fail.
    writeEntry(cwd, 1, 1);
    writeEntry(cwd, 1, 3);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_form->RE->setFocus();
    Heard heard(m_form);
    const auto press = [this](Qt::Key key) {
        // Active again once a box closed, as a window manager makes it (offscreen does not).
        m_form->activateWindow();
        // QTRY_COMPARE contains a plain return, which would not compile in a lambda that returns a
        // SeenBox. The inner lambda returns nothing and takes it; after a failure there, the key
        // is still pressed.
        [&] { QTRY_COMPARE(QApplication::activeWindow(), m_form); }();
        return answerMessageBox([&] {
            QTest::keyClick(m_form->RE, key, Qt::ControlModifier);
            runAsCommand(m_form, [] {});
        });
    };

    // The empty pane at start: nothing to read on from.
    QVERIFY(!press(Qt::Key_PageDown).shown);
    QVERIFY(!m_form->shownText().isValid());
    QCOMPARE(m_form->RE->textLength(), 0);

    m_form->showText({0, 0});
    // Drops what opening the first text said, so that the list stays empty if the failed load is
    // silent.
    heard.messages.clear();
    const SeenBox box = press(Qt::Key_PageDown);
    QVERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("Cannot open file data/text/1989brumvel/2.rtf."));
    QCOMPARE(box.title, Application()->title());
    QCOMPARE(m_form->RE->toPlainText(), entryText(1, 1));
    QCOMPARE(m_form->shownText(), (TextPosition{0, 0}));
    QCOMPARE(heard.messages, QStringList());
    // The same again: the same box; the file comes, and the key goes on to it.
    QVERIFY(press(Qt::Key_PageDown).shown);
    // The failed load left the position at {0, 0}, so the next press tries entry 2 again rather
    // than skipping to entry 3.
    writeEntry(cwd, 1, 2);
    QVERIFY(!press(Qt::Key_PageDown).shown);
    QCOMPARE(m_form->RE->toPlainText(), entryText(1, 2));

    // Under the about dialog the keys do nothing; closed, they act again.
    TAboutBox about; // as the program makes it at start
    // Shows that the check inside the timer really ran. Without it, a dialog that never opened
    // would pass as a dialog that blocks the keys.
    bool tried = false;
    QTimer poll;
    poll.setInterval(10);
    // The open dialog keeps the event loop to itself until it is closed, so the keys have to be
    // pressed from a timer that fires within that loop.
    connect(&poll, &QTimer::timeout, m_form, [&] {
        if (!about.isVisible())
            return;
        // Stopped before anything else, because the command run below lets events through and the
        // timer could otherwise enter this code a second time.
        poll.stop();
        // The key goes to whatever has the focus, which may be nothing, and to the pane itself, so
        // neither way gets past the dialog.
        for (QWidget *target : {QApplication::focusWidget(), static_cast<QWidget *>(m_form->RE)}) {
            if (target)
                QTest::keyClick(target, Qt::Key_PageDown, Qt::ControlModifier);
        }
        runAsCommand(m_form, [] {});
        // Entry 3 has a file, so a key that did act would have changed the pane to "text 1.3".
        tried = m_form->RE->toPlainText() == entryText(1, 2);
        about.reject();
    });
    poll.start();
    m_form->N9->trigger();
    // Lets the command that opened the dialog finish before the checks that follow.
    runAsCommand(m_form, [] {});
    QVERIFY(tried);
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(m_form->RE->toPlainText(), entryText(1, 2));
    QVERIFY(!press(Qt::Key_PageDown).shown);
    QCOMPARE(m_form->RE->toPlainText(), entryText(1, 3));
}

// However a text opens, a screen reader hears it once, with its album, through the main
// window's announcer; the same text opened again is heard again; a failed load is not heard.
void TestMainWindow::everyOpeningIsHeardOnce()
{
    ScratchCwd cwd;
    writeEntry(cwd, 1, 3);
    writeEntry(cwd, 1, 4);
    writeEntry(cwd, 2, 1);
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    Heard heard(m_form);

    QAction *third = m_form->N4->actions().at(0)->menu()->actions().at(2);
    chooseMenuItem(third);
    QCOMPARE(heard.messages, QStringList{captionAt(1, 3)});
    chooseMenuItem(third);
    // Unlike shownTextChanged, which keeps quiet when the position stays the same, the
    // announcement is repeated for a text opened again.
    QCOMPARE(heard.messages, (QStringList{captionAt(1, 3), captionAt(1, 3)}));
    QTest::keyClick(m_form->RE, Qt::Key_PageDown, Qt::ControlModifier);
    runAsCommand(m_form, [] {});
    QCOMPARE(heard.messages.size(), 3);
    QCOMPARE(heard.messages.last(), captionAt(1, 4));
    // Entry 1 of album 1 has no file here, so this load fails and the count must stay at 3.
    const SeenBox failed = answerMessageBox(
        [&] { chooseMenuItem(m_form->N4->actions().at(0)->menu()->actions().at(0)); });
    QVERIFY(failed.shown);
    QCOMPARE(heard.messages.size(), 3);

    // A hit of the search of every song, opened from its window: told once, by the main
    // window's announcer (in a dialog a screen reader would add its title and labels).
    SearchWindow &search = m_form->searchWindow();
    search.start();
    QVERIFY(QTest::qWaitForWindowActive(&search));
    // The query needs a finished index, so this waits up to 20 seconds instead of QTRY's usual
    // five.
    QTRY_VERIFY_WITH_TIMEOUT(search.index().isReady(), 20000);
    search.queryField()->setText(entryText(2, 1));
    QTest::keyClick(search.queryField(), Qt::Key_Return);
    QTRY_COMPARE(m_form->RE->toPlainText(), entryText(2, 1));
    runAsCommand(m_form, [] {});
    // The first three messages are those of the menu and the key above; what is left must be the
    // one for the search hit.
    QCOMPARE(heard.messages.mid(3), QStringList{captionAt(2, 1)});
    QVERIFY(!search.findChild<Announcer *>());
    QCOMPARE(QAccessible::queryAccessibleInterface(m_form->RE)->text(QAccessible::Description),
             captionAt(2, 1));
    search.close();
}

// The window hands the pane and the find window what was kept, and keeps what they change.
void TestMainWindow::zoomAndFindOptionsAreKept()
{
    // Declared first and so destroyed last: the forms below go first, then the path is set back,
    // and only then does the directory disappear. Whatever the second form writes at its end still
    // has a place to go.
    QTemporaryDir config;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, config.path());
    auto restore = qScopeGuard([] {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           qEnvironmentVariable("XDG_CONFIG_HOME"));
    });
    {
        // The inner block destroys this form before the next one is made, so the next can know the
        // changes only from the settings.
        TForm1 form;
        QCOMPARE(form.RE->zoom(), 100);
        QCOMPARE(form.autoScroll().speed(), AutoScroll::kDefaultSpeed);
        form.RE->zoomIn();
        // Plus without Ctrl makes the scroll faster and must leave the zoom alone: the zoom of 110
        // expected below comes from the single zoomIn().
        QTest::keyClick(form.RE, Qt::Key_Plus);
        FindWindow &find = form.findWindow();
        QCOMPARE(find.parentWidget(), &form);
        QCOMPARE(&form.findWindow(), &find); // one window, kept
        QVERIFY(!find.options().wholeWords);
        find.show();
        QTest::mouseClick(find.findChild<QCheckBox *>(QStringLiteral("wholeWords")),
                          Qt::LeftButton);
        QVERIFY(find.options().wholeWords);
        QVERIFY(!find.backward());
        QTest::mouseClick(find.findChild<QRadioButton *>(QStringLiteral("up")), Qt::LeftButton);
        QVERIFY(find.backward());
    }
    TForm1 next;
    QCOMPARE(next.RE->zoom(), 110);
    QVERIFY(next.autoScroll().speed() > AutoScroll::kDefaultSpeed);
    QVERIFY(next.findWindow().options().wholeWords);
    // The option that was not touched has to come back off, so that one option is not kept as
    // another.
    QVERIFY(!next.findWindow().options().matchCase);
    QVERIFY(next.findWindow().backward());
    QCOMPARE(next.searchWindow().parentWidget(), &next);
}

// Whatever searches stops the scroll: the text stays where the user looks for something.
void TestMainWindow::autoScrollPausesForASearch_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("F3") << "F3";
    QTest::newRow("Shift F3") << "Shift F3";
    QTest::newRow("Ctrl F") << "Ctrl F";
    QTest::newRow("Ctrl Shift F") << "Ctrl Shift F";
    QTest::newRow("the find window activated") << "find";
    QTest::newRow("the search window activated") << "search";
}

void TestMainWindow::autoScrollPausesForASearch()
{
    QFETCH(QString, how);
    // 300 lines, enough for the text to be taller than the pane, so that there is something to
    // scroll.
    QByteArray lines;
    for (int i = 0; i < 300; ++i)
        lines += "line " + QByteArray::number(i) + "\\par ";
    QVERIFY(m_form->RE->streamIn(QByteArrayView(rtfText(lines.constData())),
                                 TRichEdit::StreamFormat::RichText));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    m_form->RE->setFocus();
    AutoScroll &scroll = m_form->autoScroll();
    QTest::keyClick(m_form->RE, Qt::Key_Space);
    QVERIFY(scroll.isRunning());
    // The scroll has only just started, so the text still stands at its top when the search
    // interrupts it.
    QCOMPARE(m_form->RE->verticalScrollBar()->value(), 0);
    if (how == QLatin1String("F3"))
        QTest::keyClick(m_form->RE, Qt::Key_F3);
    else if (how == QLatin1String("Shift F3"))
        QTest::keyClick(m_form->RE, Qt::Key_F3, Qt::ShiftModifier);
    else if (how == QLatin1String("Ctrl F"))
        QTest::keyClick(m_form->RE, Qt::Key_F, Qt::ControlModifier);
    else if (how == QLatin1String("Ctrl Shift F"))
        QTest::keyClick(m_form->RE, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    else {
        // The two windows have different types, so one branch is cast to QDialog and the other
        // converts to match.
        QDialog *window = how == QLatin1String("find")
                              ? static_cast<QDialog *>(&m_form->findWindow())
                              : &m_form->searchWindow();
        QVERIFY(scroll.isRunning()); // made, not yet used
        window->show();
        window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window);
    }
    // No waiting here: by the time the key press has been handled, or the window has become
    // active, the scroll must already have stopped.
    QVERIFY(!scroll.isRunning());
    // Said on the pane, never in the status bar.
    QCOMPARE(m_form->RE->findChild<PaneIndicator *>()->text(), AutoScroll::pausedText());
    QCOMPARE(m_form->StatusBar1->simpleText(), kStatus);
    QCOMPARE(m_form->StatusBar1->currentMessage(), QString());
}

// The keyboard in the find or the search window's text field: the zoom keys zoom the pane, say
// it there, and leave the field, the focus and the status bar as they were.
void TestMainWindow::zoomKeysFromTheFindAndSearchWindows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("expected");
    QTest::newRow("find, Ctrl =") << "find" << int(Qt::Key_Equal) << 110;
    QTest::newRow("find, Ctrl -") << "find" << int(Qt::Key_Minus) << 90;
    QTest::newRow("search, Ctrl =") << "search" << int(Qt::Key_Equal) << 110;
    // Starts from a zoom of 150, not 100, since a reset from 100 could not be told from a key that
    // did nothing.
    QTest::newRow("search, Ctrl 0") << "search" << int(Qt::Key_0) << 100;
}

void TestMainWindow::zoomKeysFromTheFindAndSearchWindows()
{
    QFETCH(QString, window);
    QFETCH(int, key);
    QFETCH(int, expected);
    QDialog *dialog = nullptr;
    if (window == QLatin1String("find")) {
        m_form->findWindow().start();
        dialog = &m_form->findWindow();
    } else {
        m_form->searchWindow().start();
        dialog = &m_form->searchWindow();
    }
    // A transient window counts as active while its parent is: wait for the widget's own.
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    // The field is not looked up by name: start() must itself have put the focus in a text field
    // of that dialog.
    auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(field && field->window() == dialog);
    field->setText(QStringLiteral("слово"));
    // From a zoom of its own: the run's settings keep what the row before left.
    m_form->RE->setZoom(key == Qt::Key_0 ? 150 : 100);
    QTest::keyClick(field, Qt::Key(key), Qt::ControlModifier);
    // One step is 10, so 100 becomes 110 or 90, and Ctrl 0 turns 150 into 100.
    QCOMPARE(m_form->RE->zoom(), expected);
    const auto *indicator = m_form->RE->findChild<PaneIndicator *>();
    QVERIFY(indicator && indicator->isVisible());
    // arg() replaces %1 and leaves the lone percent sign, giving for example "110 %".
    QCOMPARE(indicator->text(), QStringLiteral("%1 %").arg(expected));
    QCOMPARE(field->text(), QStringLiteral("слово"));
    QCOMPARE(QApplication::focusWidget(), field);
    QCOMPARE(m_form->StatusBar1->simpleText(), kStatus);
    QCOMPARE(m_form->StatusBar1->currentMessage(), QString());
}

void TestMainWindow::exitClosesTheWindow()
{
    QVERIFY(m_form->isVisible());
    m_form->N2->trigger();
    // Closing may only hide the form, not delete it: this check and cleanup() still use the
    // pointer.
    QTRY_VERIFY(!m_form->isVisible());
}

void TestMainWindow::commandsRunAfterTheMenuReturns()
{
    // A command is delivered from the event loop, never inside the menu's own code, so an
    // error it leaves does not unwind through Qt's widgets.
    ScratchCwd cwd;
    QAction *first = m_form->N4->actions().at(0)->menu()->actions().at(0);
    bool ranInside = false;
    const SeenBox box = answerMessageBox([&] {
        first->trigger();
        ranInside = QApplication::activeModalWidget() != nullptr;
        // The command is still waiting when trigger() returns. These 200 ms of event loop let it
        // run, and let its box open while answerMessageBox() is still watching for one.
        QTest::qWait(200);
    });
    QVERIFY(!ranInside);
    QVERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("Cannot open file data/text/1989brumvel/1.rtf."));
}

void TestMainWindow::altShowsTheCurrentTitle()
{
    QAction *file = m_form->N1->menuAction();
    // Nothing may be highlighted to begin with, or the count after Alt would prove nothing.
    QCOMPARE(highlightedPixels(m_form->MainMenu1, file), 0);
    // Pressed and released with no other key between, which is what puts the focus in the menu
    // bar. The release carries no modifier, as with a real keyboard, where Alt is already up by
    // then.
    QTest::keyPress(m_form->RE, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(m_form->RE, Qt::Key_Alt, Qt::NoModifier);
    QTRY_VERIFY(m_form->MainMenu1->hasFocus());
    QCOMPARE(m_form->MainMenu1->activeAction(), file);
    QVERIFY(!QApplication::activePopupWidget()); // only the title, no menu yet
    // Most of the title's area takes the highlight.
    const QRect area = m_form->MainMenu1->actionGeometry(file);
    QVERIFY2(highlightedPixels(m_form->MainMenu1, file) > area.width() * area.height() / 2,
             qPrintable(QString::number(highlightedPixels(m_form->MainMenu1, file))));
    // The other titles stay as they were.
    QCOMPARE(highlightedPixels(m_form->MainMenu1, m_form->N5->menuAction()), 0);
    QTest::keyClick(m_form->MainMenu1, Qt::Key_Escape);
    QTRY_COMPARE(highlightedPixels(m_form->MainMenu1, file), 0);
}

void TestMainWindow::f10OpensTheFirstMenu()
{
    // Sent to the pane, because that is where the focus is while reading; the key has to work
    // without the menu bar having the focus.
    QTest::keyClick(m_form->RE, Qt::Key_F10);
    QTRY_COMPARE(QApplication::activePopupWidget(), m_form->N1);
    QCOMPARE(m_form->MainMenu1->activeAction(), m_form->N1->menuAction());
    QCOMPARE(m_form->N1->activeAction(), m_form->N83);
    // A window's key, not an item's: no item carries it.
    for (QAction *action : m_form->findChildren<QAction *>())
        QVERIFY(!action->shortcuts().contains(QKeySequence(Qt::Key_F10)));
    // The popup is closed before the test ends, so that cleanup() does not delete the form under
    // an open menu.
    m_form->N1->close();
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestMainWindow::paneIsNamedReadOnlyText()
{
    QAccessibleInterface *pane = QAccessible::queryAccessibleInterface(m_form->RE);
    QVERIFY(pane);
    QCOMPARE(pane->text(QAccessible::Name), QStringLiteral("Текст песни"));
    // The role is that of an editable text although nothing can be typed. The readOnly state makes
    // the difference, so both have to be right.
    QCOMPARE(pane->role(), QAccessible::EditableText);
    QVERIFY(pane->state().readOnly);
    QVERIFY(pane->state().multiLine);
    QVERIFY(pane->textInterface());
}

void TestMainWindow::submenusSayTheyAreMenus()
{
    // Items as a screen reader reaches them: through the menu bar and the menus that show them.
    struct Item
    {
        QAction *action;
        QAccessibleInterface *iface;
    };
    QList<Item> withMenu;
    QList<Item> plain;
    // A std::function, because the lambda calls itself for each submenu. A failed check inside
    // returns from that one call only, and the counts after it then tell that items are absent.
    const std::function<void(QWidget *)> collect = [&](QWidget *owner) {
        QAccessibleInterface *parent = QAccessible::queryAccessibleInterface(owner);
        QVERIFY(parent);
        for (QAction *action : owner->actions()) {
            // The child's number is the action's place among all the owner's actions, separators
            // included, so it must not be counted from the list without them.
            QAccessibleInterface *iface = parent->child(int(owner->actions().indexOf(action)));
            QVERIFY(iface);
            QCOMPARE(iface->object(), action);
            // The way back up must lead to the same menu, so that a screen reader can go from an
            // item to its surroundings.
            QCOMPARE(iface->parent(), parent);
            if (action->isSeparator())
                continue;
            (action->menu() ? withMenu : plain).append({action, iface});
            if (action->menu())
                collect(action->menu());
        }
    };
    collect(m_form->MainMenu1);
    // 17 in all. The twelve albums with texts and the one chord album with entries of its own
    // appear here as submenus and so are absent from the plain items.
    QCOMPARE(withMenu.size(), 4 + 12 + 1); // the titles, the albums with texts, one chord album
    // 182 in all: print and exit without the separator, eleven chord albums and seven chord
    // entries, four albums without texts and 156 texts, and the two help items.
    QCOMPARE(plain.size(), 2 + (11 + 7) + (4 + 156) + 2); // Файл, Аккорды, Тексты, ?
    for (const Item &item : std::as_const(withMenu)) {
        QCOMPARE(item.iface->role(), QAccessible::MenuItem);
        QCOMPARE(item.iface->text(QAccessible::Name), item.action->text());
        QCOMPARE(item.iface->text(QAccessible::Description), QStringLiteral("меню"));
        QVERIFY(item.iface->state().hasPopup);
        // The menu is the only child of its item, so the way down goes from item to menu to the
        // menu's items.
        QCOMPARE(item.iface->childCount(), 1);
        QCOMPARE(item.iface->child(0)->object(), item.action->menu());
        QVERIFY(item.iface->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::showMenuAction()));
    }
    for (const Item &item : std::as_const(plain)) {
        QCOMPARE(item.iface->role(), QAccessible::MenuItem);
        // A plain item must have no description, or it would be read out as if it opened a menu.
        QVERIFY2(item.iface->text(QAccessible::Description).isEmpty(),
                 qPrintable(item.action->text()));
        QVERIFY(!item.iface->state().hasPopup);
    }
}

// The class with Q_OBJECT is declared in this source file, so the code moc makes for it is
// included at the end; without that its meta-object would be undefined when linking.
BRUMVEL_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
