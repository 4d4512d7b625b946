// The reading view: opened with F11 on the screen the main window is not on, the type fitted to
// the text's lines, its keys (the next and previous song, the page keys, the zoom keys, Escape
// and F11), and the main window left as it was. CTest runs it with two screens (a configuration
// of the offscreen platform) and with one.
#include "app/Unit1.h"
#include "catalogue/tsongcatalogue.h"
#include "platform/announcer.h"
#include "platform/autoscroll.h"
#include "platform/trichedit.h"
#include "platform/tstatusbar.h"
#include "reader/readingview.h"
#include "settings/settings.h"
#include "support/heard.h"
#include "support/testsupport.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTextBlock>
#include <QTextLayout>

#include <memory>

namespace {

const QString kCaption =
    QStringLiteral("Сборник песен и аккордов группы - \"Брумвель\" Версия 1.0 Beta");

// A song as the data set writes one: a title, then verses of short lines, in Times.
QByteArray songRtf(const QByteArray &title, int verses = 4)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}"
                     "\\pard\\b\\fs32 "
                     + title + "\\b0\\par\\pard\\fs24\\par ";
    for (int v = 1; v <= verses; ++v) {
        for (int l = 1; l <= 4; ++l)
            rtf += "Verse " + QByteArray::number(v) + ", line " + QByteArray::number(l)
                   + (l == 2 ? " a little longer than the rest" : "") + "\\par ";
        rtf += "\\par ";
    }
    return rtf + "}";
}

// An album's note: paragraphs of prose, far longer than a line.
QByteArray noteRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\pard\\fs24 ";
    for (int p = 0; p < 3; ++p) {
        for (int s = 0; s < 12; ++s)
            rtf += "The record was made in a cold studio over one winter. ";
        rtf += "\\par ";
    }
    return rtf + "}";
}

const TAlbumEntry &albumAt(int album)
{
    return TSongCatalogue::instance().albums().at(album - 1);
}

QString captionAt(int album, int entry)
{
    return fullCaption(albumAt(album), albumAt(album).entries.at(entry - 1));
}

void writeEntry(const ScratchCwd &cwd, int album, int entry, const QByteArray &rtf)
{
    cwd.write(TextPath(albumAt(album), albumAt(album).entries.at(entry - 1)), rtf);
}

// The blocks laid out on more than one line.
QStringList wrapped(TRichEdit &pane)
{
    QStringList out;
    pane.document()->documentLayout()->documentSize();
    for (QTextBlock b = pane.document()->begin(); b.isValid(); b = b.next())
        if (b.layout()->lineCount() > 1)
            out.append(b.text());
    return out;
}

// The document position at the top left of a pane's view.
int topPosition(TRichEdit &pane)
{
    return pane.cursorForPosition(QPoint(1, 1)).position();
}

} // namespace

class TestReadingView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void opensOnTheScreenTheWindowLeaves_data();
    void opensOnTheScreenTheWindowLeaves();
    void closesAndLeavesTheWindowAsItWas();
    void typeFitsTheLines_data();
    void typeFitsTheLines();
    void readsOnFromSongToSong();
    void pageKeysTurnAScreen();
    void zoomKeysAreItsOwnAndKept();
    void autoScrollsAsThePaneDoes();

private:
    void press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void openOn(int album, int entry);

    std::unique_ptr<QTemporaryDir> m_config;
    std::unique_ptr<ScratchCwd> m_cwd;
    TForm1 *m_form = nullptr;
};

void TestReadingView::init()
{
    // Each test its own settings: a zoom one test keeps is not the next one's.
    m_config = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_config->path());
    m_cwd = std::make_unique<ScratchCwd>();
    writeEntry(*m_cwd, 1, 3, songRtf("Third"));
    writeEntry(*m_cwd, 1, 4, songRtf("Fourth", 12));
    writeEntry(*m_cwd, 1, 15, noteRtf());
    m_form = new TForm1;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
    QVERIFY(QTest::qWaitForWindowActive(m_form));
}

void TestReadingView::cleanup()
{
    delete m_form;
    m_form = nullptr;
    m_cwd.reset();
    m_config.reset();
}

// A key as the user presses it, and the commands it queued run.
void TestReadingView::press(QWidget *target, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(target, key, modifiers);
    runAsCommand(m_form, [] {});
}

void TestReadingView::openOn(int album, int entry)
{
    m_form->showText({album - 1, entry - 1});
    QCOMPARE(m_form->shownText(), (TextPosition{album - 1, entry - 1}));
    press(m_form->RE, Qt::Key_F11);
    QVERIFY(m_form->readingView().isVisible());
    QVERIFY(QTest::qWaitForWindowActive(&m_form->readingView()));
}

// With two screens the view takes the one the main window is not on, whichever that is; with
// one, the only one.
void TestReadingView::opensOnTheScreenTheWindowLeaves_data()
{
    QTest::addColumn<int>("windowScreen");
    QTest::newRow("the window on the first screen") << 0;
    if (QGuiApplication::screens().size() > 1)
        QTest::newRow("the window on the second screen") << 1;
}

void TestReadingView::opensOnTheScreenTheWindowLeaves()
{
    QFETCH(int, windowScreen);
    const QList<QScreen *> screens = QGuiApplication::screens();
    QScreen *own = screens.at(windowScreen);
    if (m_form->screen() != own) {
        // Moved there as a window manager moves it, restored, then maximised again.
        m_form->showNormal();
        m_form->move(own->geometry().topLeft() + QPoint(40, 40));
        m_form->showMaximized();
        QTRY_COMPARE(m_form->screen(), own);
        QVERIFY(QTest::qWaitForWindowActive(m_form));
    }
    QVERIFY(own->geometry().contains(m_form->frameGeometry().center()));
    QScreen *expected = screens.size() > 1 ? screens.at(1 - windowScreen) : own;
    QCOMPARE(ReadingView::screenFor(m_form), expected);

    openOn(1, 3);
    ReadingView &view = m_form->readingView();
    QVERIFY(view.isWindow());
    QVERIFY(view.windowState() & Qt::WindowFullScreen);
    QCOMPARE(view.screen(), expected);
    QCOMPARE(view.geometry(), expected->geometry());
    QCOMPARE(view.windowTitle(), captionAt(1, 3));
    QCOMPARE(view.pane()->paneText().text(), m_form->RE->paneText().text());
    QCOMPARE(QApplication::focusWidget(), view.pane());
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&view);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), captionAt(1, 3));
    QAccessibleInterface *pane = QAccessible::queryAccessibleInterface(view.pane());
    QCOMPARE(pane->text(QAccessible::Name), QStringLiteral("Текст песни"));
    QCOMPARE(pane->text(QAccessible::Description), captionAt(1, 3));
    QVERIFY(pane->state().readOnly);
    // A window of the main window's, not a main window of the application's.
    QCOMPARE(view.parentWidget(), m_form);
    QCOMPARE(Application()->mainForm(), nullptr);
}

// Escape or F11 closes it, as the window manager may; the main window keeps its state, place,
// caption, status, text, zoom, view and focus. F11 with no text shown opens nothing.
void TestReadingView::closesAndLeavesTheWindowAsItWas()
{
    press(m_form->RE, Qt::Key_F11);
    QVERIFY(!m_form->findChild<ReadingView *>());

    m_form->showText({0, 3});
    m_form->RE->setZoom(125);
    m_form->RE->resize(m_form->RE->width(), 200); // room to scroll
    m_form->RE->verticalScrollBar()->setValue(40);
    QTextCursor cursor = m_form->RE->textCursor();
    cursor.setPosition(30);
    m_form->RE->setTextCursor(cursor);
    m_form->RE->setFocus();
    const QRect geometry = m_form->geometry();
    const Qt::WindowStates state = m_form->windowState();
    const int scrolled = m_form->RE->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);

    // Escape, F11, and the window manager's close.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_F11, Qt::Key_unknown}) {
        press(m_form->RE, Qt::Key_F11);
        ReadingView &view = m_form->readingView();
        QVERIFY(QTest::qWaitForWindowActive(&view));
        if (key == Qt::Key_unknown)
            QVERIFY(view.close());
        else
            press(view.pane(), key);
        QVERIFY(!view.isVisible());
        QTRY_COMPARE(QApplication::activeWindow(), m_form);
        QCOMPARE(QApplication::focusWidget(), m_form->RE);
        QCOMPARE(m_form->geometry(), geometry);
        QCOMPARE(m_form->windowState(), state);
        QCOMPARE(m_form->windowTitle(), kCaption);
        QCOMPARE(
            m_form->StatusBar1->simpleText(),
            QStringLiteral("Поситите наш сайт в Интернет: http:\\\\songbook.brumvel.example.org"));
        QCOMPARE(m_form->RE->zoom(), 125);
        QCOMPARE(m_form->RE->verticalScrollBar()->value(), scrolled);
        QCOMPARE(m_form->RE->textCursor().position(), 30);
        QCOMPARE(m_form->shownText(), (TextPosition{0, 3}));
    }
}

// The type is as large as lets the widest line fit unwrapped; a note's prose wraps at a
// comfortable measure instead of shrinking the type; a view too narrow for the lines at the
// text's own size keeps that size and wraps.
void TestReadingView::typeFitsTheLines_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("width"); // of the view; 0 for the whole screen
    QTest::addColumn<QString>("kind");
    QTest::newRow("a song, the whole screen") << 3 << 0 << QStringLiteral("fits");
    QTest::newRow("a song, half as wide") << 3 << 500 << QStringLiteral("fits");
    QTest::newRow("a song, narrower than its lines") << 3 << 150 << QStringLiteral("own size");
    QTest::newRow("a note") << 15 << 0 << QStringLiteral("prose");
}

void TestReadingView::typeFitsTheLines()
{
    QFETCH(int, entry);
    QFETCH(int, width);
    QFETCH(QString, kind);
    openOn(1, entry);
    ReadingView &view = m_form->readingView();
    if (width)
        view.resize(width, view.height());
    TRichEdit &pane = *view.pane();
    QCOMPARE(view.zoom(), 100);
    QCOMPARE(pane.zoom(), view.fittedZoom());
    QCOMPARE(pane.horizontalScrollBar()->isVisible(), false);
    const qreal available = pane.viewport()->width();

    if (kind == QLatin1String("fits")) {
        QVERIFY2(view.fittedZoom() > ReadingView::kMinFit,
                 qPrintable(QString::number(view.fittedZoom())));
        QCOMPARE(wrapped(pane), QStringList());
        // One percent more and the widest line would wrap: the type is as large as it goes.
        QCOMPARE(pane.zoomToFit(available, view.fittedZoom(), view.fittedZoom() + 1),
                 view.fittedZoom());
        pane.setZoom(view.fittedZoom() + 1);
        QVERIFY(!wrapped(pane).isEmpty());
    } else if (kind == QLatin1String("own size")) {
        QCOMPARE(view.fittedZoom(), ReadingView::kMinFit);
        QVERIFY(!wrapped(pane).isEmpty());
    } else {
        // Larger than the text's own size, each paragraph's lines of about the measure.
        QVERIFY2(view.fittedZoom() > ReadingView::kMinFit,
                 qPrintable(QString::number(view.fittedZoom())));
        pane.document()->documentLayout()->documentSize();
        const QTextBlock first = pane.document()->begin();
        QVERIFY(first.layout()->lineCount() > 1);
        const int characters = first.layout()->lineAt(0).textLength();
        QVERIFY2(characters > ReadingView::kProseMeasure - 15
                     && characters <= ReadingView::kProseMeasure + 2,
                 qPrintable(QString::number(characters)));
    }
    // The main pane keeps its own zoom.
    QCOMPARE(m_form->RE->zoom(), 100);
}

// Ctrl+PageDown and Ctrl+PageUp in the view read on, the main pane following; the song is heard
// with the focus in the view, through the main window's announcer; a missing file gives the
// error box and the view keeps its text.
void TestReadingView::readsOnFromSongToSong()
{
    openOn(1, 3);
    ReadingView &view = m_form->readingView();
    Heard heard(m_form);
    const int fitted = view.fittedZoom();

    press(view.pane(), Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(m_form->shownText(), (TextPosition{0, 3}));
    QVERIFY(m_form->RE->toPlainText().startsWith(QStringLiteral("Fourth")));
    QCOMPARE(view.pane()->paneText().text(), m_form->RE->paneText().text());
    QCOMPARE(view.windowTitle(), captionAt(1, 4));
    QCOMPARE(QAccessible::queryAccessibleInterface(view.pane())->text(QAccessible::Description),
             captionAt(1, 4));
    QCOMPARE(heard.messages, QStringList{captionAt(1, 4)});
    QVERIFY(!view.findChild<Announcer *>());
    QCOMPARE(view.pane()->verticalScrollBar()->value(), 0);
    QCOMPARE(view.pane()->zoom(), view.fittedZoom());
    QVERIFY(view.isVisible());
    QCOMPARE(QApplication::focusWidget(), view.pane());

    press(view.pane(), Qt::Key_PageUp, Qt::ControlModifier);
    QCOMPARE(m_form->shownText(), (TextPosition{0, 2}));
    QCOMPARE(view.windowTitle(), captionAt(1, 3));
    QCOMPARE(view.fittedZoom(), fitted);
    QCOMPARE(heard.messages.size(), 2);

    // The second song's file is not there.
    const SeenBox box =
        answerMessageBox([&] { press(view.pane(), Qt::Key_PageUp, Qt::ControlModifier); });
    QVERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("Cannot open file data/text/1989brumvel/2.rtf."));
    QCOMPARE(m_form->shownText(), (TextPosition{0, 2}));
    QCOMPARE(view.pane()->paneText().text(), m_form->RE->paneText().text());
    QCOMPARE(view.windowTitle(), captionAt(1, 3));
    QCOMPARE(heard.messages.size(), 2);
}

// PageDown turns to the line the view's bottom edge cut, shown whole at the top; PageUp turns
// back to the page that ends where the view's first line starts.
void TestReadingView::pageKeysTurnAScreen()
{
    openOn(1, 4);
    ReadingView &view = m_form->readingView();
    TRichEdit &pane = *view.pane();
    QScrollBar *bar = pane.verticalScrollBar();
    QVERIFY2(bar->maximum() > pane.viewport()->height(), "a text longer than two screens");
    const int height = pane.viewport()->height();
    // The line at the bottom edge, cut or not.
    const QTextCursor cut = pane.cursorForPosition(QPoint(1, height - 1));

    press(&pane, Qt::Key_PageDown);
    QVERIFY(bar->value() > 0);
    QVERIFY2(bar->value() <= height, "no line is skipped");
    QCOMPARE(pane.cursorForPosition(QPoint(1, 1)).block(), cut.block());
    // The top line is whole: the view starts at its top.
    QVERIFY(std::abs(pane.cursorRect(pane.cursorForPosition(QPoint(1, 1))).top()) <= 1);
    // PageUp: the page that ends where the first line shown starts, less what it takes to show
    // its own first line whole.
    press(&pane, Qt::Key_PageDown);
    const int second = bar->value();
    QVERIFY(second > bar->minimum());
    const int line = pane.cursorRect(pane.cursorForPosition(QPoint(1, 1))).height();
    press(&pane, Qt::Key_PageUp);
    QVERIFY2(bar->value() <= second - height && bar->value() > second - height - line,
             qPrintable(QStringLiteral("%1 after %2").arg(bar->value()).arg(second)));
    QVERIFY(std::abs(pane.cursorRect(pane.cursorForPosition(QPoint(1, 1))).top()) <= 1);
    press(&pane, Qt::Key_PageUp);
    press(&pane, Qt::Key_PageUp);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(topPosition(pane), 0);
    // The main pane did not move.
    QCOMPARE(m_form->RE->verticalScrollBar()->value(), 0);
}

// The zoom keys step the view's type from the fitted size, Ctrl and "0" back to it; the step is
// kept for the next song and the next run, apart from the main pane's zoom.
void TestReadingView::zoomKeysAreItsOwnAndKept()
{
    openOn(1, 3);
    ReadingView &view = m_form->readingView();
    TRichEdit &pane = *view.pane();
    const int fitted = view.fittedZoom();
    press(&pane, Qt::Key_Minus, Qt::ControlModifier);
    QVERIFY(pane.zoom() < fitted);
    QVERIFY(view.zoom() < 100);
    QCOMPARE(m_form->settings().readingZoom(), view.zoom());
    QCOMPARE(m_form->settings().zoom(), 100);
    QCOMPARE(m_form->RE->zoom(), 100);
    const int kept = view.zoom();

    // The next song: fitted anew, the step kept on top.
    press(&pane, Qt::Key_PageDown, Qt::ControlModifier);
    QCOMPARE(view.zoom(), kept);
    QCOMPARE(pane.zoom(),
             std::min(ReadingView::kMaxFit, int(std::lround(view.fittedZoom() * kept / 100.0))));

    press(&pane, Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(view.zoom(), 100);
    QCOMPARE(pane.zoom(), view.fittedZoom());
    press(&pane, Qt::Key_Equal, Qt::ControlModifier);
    QVERIFY(pane.zoom() > view.fittedZoom());
    const int larger = view.zoom();
    QVERIFY(larger > 100);

    // The next run opens the view at the step kept.
    delete m_form;
    m_form = new TForm1;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowActive(m_form));
    openOn(1, 3);
    QCOMPARE(m_form->readingView().zoom(), larger);
    QCOMPARE(m_form->readingView().pane()->zoom(),
             std::min(ReadingView::kMaxFit,
                      int(std::lround(m_form->readingView().fittedZoom() * larger / 100.0))));
    QCOMPARE(m_form->RE->zoom(), 100);
}

// Space scrolls the view by itself at the pace the main pane has, one pace for both; a page key
// pauses it, and so does closing the view. Opening it pauses the main pane's.
void TestReadingView::autoScrollsAsThePaneDoes()
{
    m_form->showText({0, 3});
    AutoScroll &main = m_form->autoScroll();
    m_form->RE->resize(m_form->RE->width(), 150); // room to scroll
    main.start();
    QVERIFY(main.isRunning());
    press(m_form->RE, Qt::Key_F11);
    QVERIFY(!main.isRunning());
    ReadingView &view = m_form->readingView();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    AutoScroll &scroll = view.autoScroll();
    QCOMPARE(scroll.speed(), main.speed());

    press(view.pane(), Qt::Key_Space);
    QVERIFY(scroll.isRunning());
    QVERIFY(!main.isRunning());
    const int mainAt = m_form->RE->verticalScrollBar()->value();
    scroll.advance(1'000'000'000); // a second's frame
    QVERIFY(view.pane()->verticalScrollBar()->value() > 0);
    QCOMPARE(m_form->RE->verticalScrollBar()->value(), mainAt);
    press(view.pane(), Qt::Key_Plus);
    QVERIFY(scroll.speed() > AutoScroll::kDefaultSpeed);
    QCOMPARE(main.speed(), scroll.speed());
    QCOMPARE(m_form->settings().autoScrollSpeed(), scroll.speed());

    const int before = view.pane()->verticalScrollBar()->value();
    press(view.pane(), Qt::Key_PageDown);
    QVERIFY(!scroll.isRunning());
    QVERIFY(view.pane()->verticalScrollBar()->value() > before);
    press(view.pane(), Qt::Key_Space);
    QVERIFY(scroll.isRunning());
    press(view.pane(), Qt::Key_Escape);
    QVERIFY(!view.isVisible());
    QVERIFY(!scroll.isRunning());
}

BRUMVEL_TEST_MAIN(TestReadingView)
#include "tst_readingview.moc"
