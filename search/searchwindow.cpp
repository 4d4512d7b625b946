#include "search/searchwindow.h"

#include "platform/trichedit.h"
#include "search/searchresults_p.h"
#include "viewer/textfind.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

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
    layout->addWidget(m_list, 1);
    layout->addWidget(m_message);

    m_query->installEventFilter(this);
    m_list->installEventFilter(this);
    connect(m_query, &QLineEdit::textChanged, this, &SearchWindow::searchAgain);
    connect(m_query, &QLineEdit::returnPressed, this, [this] { openRow(); });
    connect(m_list, &QAbstractItemView::activated, this,
            [this](const QModelIndex &index) { openRow(index.row()); });
    connect(&m_index, &SongIndex::ready, this, &SearchWindow::searchAgain);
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
            m_list->setCurrentIndex(m_results->index(0));
    }
    m_message->setText(message);
    // A screen reader hears of a new search through the list it reads.
    m_list->setAccessibleDescription(message);
}

void SearchWindow::openRow(int row)
{
    if (row < 0)
        row = m_list->currentIndex().row();
    if (row < 0 || row >= m_results->rowCount())
        return;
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
    // From the event loop, as a menu command runs: a failed load reaches the error box.
    QMetaObject::invokeMethod(
        this, [open = m_open, place] { open(place); }, Qt::QueuedConnection);
}

bool SearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent *>(event)->key();
    if (watched == m_query && (key == Qt::Key_Down || key == Qt::Key_PageDown)
        && m_results->rowCount() > 0) {
        // From the text into the list: the screen reader reads the hit it lands on.
        if (!m_list->currentIndex().isValid())
            m_list->setCurrentIndex(m_results->index(0));
        m_list->setFocus(Qt::TabFocusReason);
        return true;
    }
    if (watched == m_list && key == Qt::Key_Up && m_list->currentIndex().row() <= 0) {
        m_query->setFocus(Qt::BacktabFocusReason);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
