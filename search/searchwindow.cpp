#include "search/searchwindow.h"

#include "platform/announcer.h"
#include "platform/trichedit.h"
#include "search/searchresults_p.h"
#include "viewer/textfind.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSplitter>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// How long the typing pauses before the count of hits is told to a screen reader: longer than
// the gap between two keys of a steady typist, short enough to come as the hands stop.
constexpr int kTypingPauseMs = 600;

} // namespace

void showPlace(TRichEdit &pane, const FoundPlace &place)
{
    if (place.offset < 0 || place.text.isEmpty())
        return;
    pane.finishReading();
    const PaneText &text = pane.paneText();
    const QTextCursor hit =
        foldedForFind(text.text(place.offset, place.offset + place.length), false)
                == foldedForFind(place.text, false)
            ? selectInText(text, place.offset, place.length)
            : findInDocument(text, place.text, 0, FindOptions(), false);
    if (!hit.isNull())
        showFound(pane, hit);
}

SearchWindow::SearchWindow(const QList<TAlbumEntry> &albums, Opener open, QWidget *parent)
    : QDialog(parent)
    , m_index(albums)
    , m_open(std::move(open))
{
    setObjectName(QStringLiteral("SearchWindow"));
    setWindowTitle(QStringLiteral("Поиск по всем песням"));
    setModal(false);
    resize(640, 420);

    auto *label = new QLabel(QStringLiteral("&Найти:"), this);
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("query"));
    m_query->setAccessibleName(QStringLiteral("Что искать во всех песнях"));
    m_query->setClearButtonEnabled(true);
    // Qt's clear button has no name of its own: a screen reader would say "button" alone.
    for (QToolButton *button : m_query->findChildren<QToolButton *>()) {
        button->setAccessibleName(QStringLiteral("Очистить"));
        button->setToolTip(button->accessibleName());
    }
    label->setBuddy(m_query);

    m_results = new SearchResults(m_index, this);
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("results"));
    m_list->setAccessibleName(QStringLiteral("Найденные строки"));
    m_list->setModel(m_results);
    m_list->setItemDelegate(new SearchResultDelegate(m_list));
    m_list->setUniformItemSizes(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows are drawn to the list's width: a long line is cut, not scrolled to.
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setTextFormat(Qt::PlainText);

    auto *top = new QHBoxLayout;
    top->addWidget(label);
    top->addWidget(m_query, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    // In a pane of its own that a screen reader does not look into unasked: at each key typed in
    // a dialog, Orca walks the dialog for its labels, row after row of a list too (1.8 s a key
    // over 3,000 hits, and the echo of the next letters waits), but never into a split pane.
    auto *pane = new QSplitter(Qt::Vertical, this);
    pane->setObjectName(QStringLiteral("hits"));
    pane->setChildrenCollapsible(false);
    pane->addWidget(m_list);
    layout->addWidget(pane, 1);
    layout->addWidget(m_message);

    m_query->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_query, &QLineEdit::textChanged, this, &SearchWindow::queryEdited);
    connect(m_query, &QLineEdit::returnPressed, this, [this] { openRow(); });
    connect(m_list, &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { openRow(index.row()); });
    connect(&m_index, &SongIndex::ready, this, [this] {
        searchAgain();
        // What was typed while the texts were read is answered now.
        if (!m_query->text().trimmed().isEmpty())
            announceMessage();
    });
    m_pendingMessage.setSingleShot(true);
    m_pendingMessage.setInterval(kTypingPauseMs);
    connect(&m_pendingMessage, &QTimer::timeout, this, &SearchWindow::announceMessage);
    searchAgain();
}

SearchWindow::~SearchWindow() = default;

void SearchWindow::start()
{
    m_index.start();
    show();
    raise();
    activateWindow();
    m_query->setFocus(Qt::ShortcutFocusReason);
    // With the old query selected, typing replaces it.
    m_query->selectAll();
}

QString SearchWindow::message() const
{
    return m_message->text();
}

void SearchWindow::searchAgain()
{
    QString message;
    if (!m_index.isReady()) {
        message = QStringLiteral("Тексты читаются…");
    } else {
        m_results->setHits(m_index.search(m_query->text()));
        const int hits = m_results->hitCount();
        const int unread = m_results->rowCount() - hits;
        if (m_query->text().trimmed().isEmpty())
            message = QStringLiteral("Введите слово или часть строки.");
        else if (hits == 0)
            message = QStringLiteral("Ничего не найдено.");
        else
            message = QStringLiteral("Найдено строк: %1.").arg(hits);
        if (unread > 0)
            message += QStringLiteral(" Не прочитано текстов: %1.").arg(unread);
        if (hits > 0)
            markFirstHit();
        if (!m_query->text().trimmed().isEmpty())
            Q_EMIT searched(m_query->text());
    }
    m_message->setText(message);
    // Heard when the list gains the focus.
    m_list->setAccessibleDescription(message);
}

void SearchWindow::markFirstHit()
{
    const QModelIndex first = m_results->index(0);
    // Made current only while the list has the focus: the list tells a screen reader that its
    // current row has the focus whether the list has it or not, which takes the reader from the
    // field being typed in to the list, mid-word. Selected, it shows what Enter opens.
    if (m_list->hasFocus())
        m_list->setCurrentIndex(first);
    else
        m_list->selectionModel()->select(first, QItemSelectionModel::ClearAndSelect);
}

void SearchWindow::queryEdited()
{
    searchAgain();
    // Once the typing pauses: each letter is heard as it is typed, and a message on every one
    // would cut them short.
    m_pendingMessage.start();
}

void SearchWindow::announceMessage()
{
    m_pendingMessage.stop();
    if (isVisible())
        announcer()->announce(m_message->text());
}

Announcer *SearchWindow::announcer()
{
    // The main window's: a screen reader tells a message that appears in a dialog with the
    // dialog's title and all its labels, the message among them, so it would be heard twice.
    return Announcer::of(parentWidget() ? parentWidget() : this);
}

int SearchWindow::rowToOpen() const
{
    if (const QModelIndex current = m_list->currentIndex(); current.isValid())
        return current.row();
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void SearchWindow::openRow(int row)
{
    if (row < 0)
        row = rowToOpen();
    if (row < 0 || row >= m_results->rowCount())
        return;
    m_pendingMessage.stop();
    const IndexedText &text = m_results->text(row);
    FoundPlace place;
    place.album = text.album;
    place.entry = text.entry;
    if (const SearchHit *hit = m_results->hit(row)) {
        const IndexedText::Line &line = text.lines.at(hit->line);
        place.offset = line.offset + hit->start;
        place.length = hit->length;
        place.text = line.text.mid(hit->start, hit->length);
    }
    // From the event loop, as a menu command runs: a failed load reaches the error box. What
    // opened is told by the main window, as for every way a text opens.
    QMetaObject::invokeMethod(
        this, [open = m_open, place] { open(place); }, Qt::QueuedConnection);
}

void SearchWindow::tellCurrentRow()
{
    const QModelIndex current = m_list->currentIndex();
    if (!m_list->hasFocus() || !current.isValid())
        return;
    QAccessibleEvent focus(m_list, QAccessible::Focus);
    focus.setChild(current.row());
    QAccessible::updateAccessibility(&focus);
}

bool SearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list && event->type() == QEvent::FocusIn) {
        m_pendingMessage.stop();
        // A screen reader hears of the list's current row (when the list makes one as it gains
        // the focus) before it hears that the list has the focus, and so lands on the list
        // alone: the row is told again after.
        if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
            QMetaObject::invokeMethod(this, &SearchWindow::tellCurrentRow, Qt::QueuedConnection);
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == m_query && (key == Qt::Key_Down || key == Qt::Key_PageDown)
        && m_results->rowCount() > 0) {
        // From the text into the list, on the row Enter would have opened (the first hit).
        const int row = std::max(rowToOpen(), 0);
        m_list->setFocus(Qt::TabFocusReason);
        if (m_list->currentIndex().row() != row)
            m_list->setCurrentIndex(m_results->index(row));
        return true;
    }
    if (watched == m_list && key == Qt::Key_Up && m_list->currentIndex().row() <= 0) {
        m_query->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
