#include "app/Unit1.h"

#include "about/about.h"
#include "catalogue/tsongcatalogue.h"
#include "platform/announcer.h"
#include "platform/autoscroll.h"
#include "platform/desktopnotification.h"
#include "platform/tapplication.h"
#include "platform/tform.h"
#include "platform/tprinter.h"
#include "platform/trichedit.h"
#include "platform/tstatusbar.h"
#include "reader/readingview.h"
#include "search/searchwindow.h"
#include "settings/settings.h"
#include "viewer/findwindow.h"
#include "viewer/textpane.h"
#include "viewer/textprint.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QWindowStateChangeEvent>

// The generated form names its window after the global it is assigned to.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_Unit1.h"
#pragma GCC diagnostic pop

TForm1 *Form1 = nullptr;

namespace {
// Where the window goes when it is restored: its outer frame, in pixels.
constexpr QRect kRestoredFrame(257, 159, 696, 456);
} // namespace

TForm1::TForm1(QWidget *parent)
    : QMainWindow(parent)
    , m_ui(std::make_unique<Ui_TForm1>())
{
    // Read once, before anything that uses them is made.
    m_settings = new Settings(this);
    if (!Form1)
        Form1 = this;
    // The icon lives in a static library: without a reference the linker drops it.
    Q_INIT_RESOURCE(songbook);
    m_ui->setupUi(this);
    RE = m_ui->RE;
    StatusBar1 = m_ui->StatusBar1;
    MainMenu1 = m_ui->MainMenu1;
    N1 = m_ui->N1;
    N3 = m_ui->N3;
    N4 = m_ui->N4;
    N5 = m_ui->N5;
    N83 = m_ui->N83;
    N2 = m_ui->N2;
    N8 = m_ui->N8;
    N9 = m_ui->N9;
    // A form cannot name its separator lines.
    N82 = N1->actions().at(1);
    N82->setObjectName(QStringLiteral("N82"));
    bindEventHandlers(this);

    placeRestored();
    setWindowState(Qt::WindowMaximized);

    buildCatalogueMenus();
    addWindowKeys();

    RE->setZoom(m_settings->zoom());
    connect(RE, &TRichEdit::zoomChanged, m_settings, &Settings::setZoom);
    m_scroll = AutoScroll::attach(*RE);
    m_scroll->setSpeed(m_settings->autoScrollSpeed());
    connect(m_scroll, &AutoScroll::speedChanged, m_settings, &Settings::setAutoScrollSpeed);
}

void TForm1::addWindowKeys()
{
    // Keys of the window, not of any menu item: the menus stay as the form has them. Ctrl+F
    // opens the find window, F3 and Shift+F3 find the next and the previous hit, Ctrl+Shift+F
    // opens the search of every song. A search pauses the auto-scroll (whose own keys, Space,
    // "-" and "+", are the pane's).
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this), &QShortcut::activated, this,
            [this] {
                m_scroll->pause();
                findWindow().start();
            });
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this, [this] {
        m_scroll->pause();
        findWindow().findAgain(false);
    });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
            [this] {
                m_scroll->pause();
                findWindow().findAgain(true);
            });
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), this),
            &QShortcut::activated, this, [this] {
                m_scroll->pause();
                searchWindow().start();
            });
    // Ctrl+PageDown and Ctrl+PageUp read on to the next text and back. Queued, as the menu's
    // commands are, so that a failed load reaches the error box the same way.
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), this), &QShortcut::activated,
            this, &TForm1::showNextText, Qt::QueuedConnection);
    connect(new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), this), &QShortcut::activated,
            this, &TForm1::showPreviousText, Qt::QueuedConnection);
    // F11 shows the text in the reading view.
    connect(new QShortcut(QKeySequence(Qt::Key_F11), this), &QShortcut::activated, this,
            &TForm1::toggleReadingView);
}

FindWindow &TForm1::findWindow()
{
    if (!m_find) {
        m_find = new FindWindow(*RE, this);
        m_find->setOptions({m_settings->findMatchCase(), m_settings->findWholeWords()});
        m_find->setBackward(m_settings->findBackward());
        connect(m_find, &FindWindow::directionChanged, m_settings, &Settings::setFindBackward);
        connect(m_find, &FindWindow::optionsChanged, m_settings, [this](const FindOptions &o) {
            m_settings->setFindMatchCase(o.matchCase);
            m_settings->setFindWholeWords(o.wholeWords);
        });
        RE->addZoomKeys(*m_find);
        m_find->installEventFilter(this);
    }
    return *m_find;
}

SearchWindow &TForm1::searchWindow()
{
    if (!m_search) {
        const QList<TAlbumEntry> &albums = TSongCatalogue::instance().albums();
        m_search = new SearchWindow(
            albums,
            [this](const FoundPlace &at) {
                const QList<TAlbumEntry> &all = TSongCatalogue::instance().albums();
                LoadText(all.at(at.album), all.at(at.album).entries.at(at.entry));
                showPlace(*RE, at);
            },
            this);
        // F3 repeats the last word searched, in either window.
        connect(m_search, &SearchWindow::searched, this,
                [this](const QString &query) { findWindow().setText(query); });
        RE->addZoomKeys(*m_search);
        m_search->installEventFilter(this);
    }
    return *m_search;
}

ReadingView &TForm1::readingView()
{
    if (!m_reading) {
        m_reading = new ReadingView(this);
        m_reading->setZoom(m_settings->readingZoom());
        connect(m_reading, &ReadingView::zoomChanged, m_settings, &Settings::setReadingZoom);
        // One pace to sing along, whichever window scrolls.
        AutoScroll *scroll = &m_reading->autoScroll();
        scroll->setSpeed(m_scroll->speed());
        connect(scroll, &AutoScroll::speedChanged, m_scroll, &AutoScroll::setSpeed);
        connect(m_scroll, &AutoScroll::speedChanged, scroll, &AutoScroll::setSpeed);
        // Its keys read on as the window's own do, and the pane here follows.
        connect(m_reading, &ReadingView::nextWanted, this, &TForm1::showNextText,
                Qt::QueuedConnection);
        connect(m_reading, &ReadingView::previousWanted, this, &TForm1::showPreviousText,
                Qt::QueuedConnection);
    }
    return *m_reading;
}

void TForm1::toggleReadingView()
{
    if (m_reading && m_reading->isVisible()) {
        m_reading->leave();
        return;
    }
    const QList<TAlbumEntry> &albums = TSongCatalogue::instance().albums();
    if (!isIn(albums, m_shown))
        return;
    const TAlbumEntry &album = albums[m_shown.album];
    // The text is read there now: the pane here stays where it got to.
    m_scroll->pause();
    readingView().open(*RE, fullCaption(album, album.entries[m_shown.entry]));
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildCatalogueMenus()
{
    const TSongCatalogue &catalogue = TSongCatalogue::instance();
    for (const TAlbumEntry &album : catalogue.albums()) {
        if (album.entries.isEmpty()) {
            N4->addAction(album.caption);
            continue;
        }
        QMenu *menu = N4->addMenu(album.caption);
        for (const TTextEntry &entry : album.entries) {
            QAction *item = menu->addAction(entry.caption);
            // Queued, as every command: see bindEventHandlers().
            connect(
                item, &QAction::triggered, this, [this, &album, &entry] { LoadText(album, entry); },
                Qt::QueuedConnection);
        }
    }
    for (const TChordAlbumEntry &album : catalogue.chordAlbums()) {
        if (album.children.isEmpty()) {
            N3->addAction(album.caption);
            continue;
        }
        QMenu *menu = N3->addMenu(album.caption);
        for (const QString &child : album.children)
            menu->addAction(child);
    }
}

void TForm1::LoadText(const TAlbumEntry &album, const TTextEntry &entry)
{
    loadFromFile(*RE, TextPath(album, entry));
    // Only once the load succeeded: a failed one keeps the old text and its place, and nothing
    // is said to have opened.
    const QString caption = fullCaption(album, entry);
    if (m_reading)
        m_reading->follow(*RE, caption);
    // The pane's name stays what it is; where-am-I reads the text from its description.
    RE->setAccessibleDescription(caption);
    // However it was opened (a menu item, a key here or in the reading view, a search hit),
    // once; through this window's announcer whichever window of ours is active: in a dialog a
    // screen reader would add the dialog's title and labels to it.
    Announcer::of(this)->announce(caption);
    const TextPosition at = positionOf(TSongCatalogue::instance().albums(), album, entry);
    if (at == m_shown)
        return;
    m_shown = at;
    Q_EMIT shownTextChanged(m_shown);
}

void TForm1::showText(TextPosition at)
{
    const QList<TAlbumEntry> &albums = TSongCatalogue::instance().albums();
    if (isIn(albums, at))
        LoadText(albums[at.album], albums[at.album].entries[at.entry]);
}

void TForm1::showNextText()
{
    showText(nextText(TSongCatalogue::instance().albums(), m_shown));
}

void TForm1::showPreviousText()
{
    showText(previousText(TSongCatalogue::instance().albums(), m_shown));
}

void TForm1::N2Click()
{
    Form1->close();
}

void TForm1::N83Click()
{
    print(*RE, QString());
    // Handed over: said on the desktop, where it has a notification service; the status bar
    // keeps its text.
    DesktopNotification printed;
    printed.appName = Application()->title();
    printed.icon = printed.desktopEntry = QGuiApplication::desktopFileName();
    printed.summary = QStringLiteral("Отправлено на печать");
    QStringList body;
    const QList<TAlbumEntry> &albums = TSongCatalogue::instance().albums();
    if (isIn(albums, m_shown)) {
        const TAlbumEntry &album = albums[m_shown.album];
        body.append(QStringLiteral("%1 — %2").arg(album.entries[m_shown.entry].caption.trimmed(),
                                                  album.caption.trimmed()));
    }
    if (!Printer().printerName().isEmpty())
        body.append(QStringLiteral("Принтер: %1").arg(Printer().printerName()));
    printed.body = body.join(QLatin1Char('\n'));
    showDesktopNotification(printed);
}

void TForm1::N9Click()
{
    AboutBox->exec();
}

void TForm1::placeRestored()
{
    // The form gives the outer frame; the window manager's borders come off the client area.
    placeFrame(this, kRestoredFrame);
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    // F10 opens the first menu, as on the desktop: a key of the window, not of a menu item.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::NoModifier
        && !MainMenu1->actions().isEmpty()) {
        QAction *first = MainMenu1->actions().constFirst();
        MainMenu1->setActiveAction(first);
        if (QMenu *menu = first->menu(); menu && !menu->actions().isEmpty())
            menu->setActiveAction(menu->actions().constFirst());
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TForm1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || m_placed)
        return;
    // Shown maximized from the start, the window has no normal place of its own yet: the first
    // restore puts it where the form says.
    const auto old = static_cast<QWindowStateChangeEvent *>(event)->oldState();
    if ((old & Qt::WindowMaximized)
        && !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        m_placed = true;
        placeRestored();
    }
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    // While the user is in the find or the search window, the text stays where it is.
    if (event->type() == QEvent::WindowActivate && watched
        && (watched == m_find || watched == m_search))
        m_scroll->pause();
    return QMainWindow::eventFilter(watched, event);
}

bool TForm1::event(QEvent *event)
{
    // The status bar has one simple panel: menu hover tips never replace its text.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}
