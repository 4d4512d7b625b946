#include "viewer/findwindow.h"

#include "platform/announcer.h"
#include "platform/panetext.h"
#include "platform/trichedit.h"
#include "viewer/findmarks.h"
#include "viewer/panenotice.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {
// A selection longer than this is not what the reader wants to find.
constexpr int kLongestPrefill = 100;
// Of a hit's line, a screen reader hears about this many characters: a long paragraph is one
// line, and a whole page of it read at each F3 would drown the next.
constexpr int kLongestSpokenLine = 160;
// Air between the window and the hit it leaves in view, in pixels.
constexpr int kGapToHit = 12;
} // namespace

QRect placedOffHit(const QRect &frame, const QRect &hit, const QRect &screen)
{
    if (!frame.intersects(hit))
        return frame;
    QRect above = frame, below = frame;
    above.moveBottom(hit.top() - kGapToHit);
    below.moveTop(hit.bottom() + kGapToHit);
    const bool aboveFits = above.top() >= screen.top();
    const bool belowFits = below.bottom() <= screen.bottom();
    QRect placed;
    if (aboveFits && belowFits)
        placed = std::abs(above.top() - frame.top()) <= std::abs(below.top() - frame.top()) ? above
                                                                                            : below;
    else if (aboveFits || belowFits)
        placed = aboveFits ? above : below;
    else // Too tall for either side: the side with more room, on the screen.
        placed = hit.top() - screen.top() >= screen.bottom() - hit.bottom() ? above : below;
    // Whole on the screen, as far as it is not larger than the screen.
    if (placed.right() > screen.right())
        placed.moveRight(screen.right());
    if (placed.left() < screen.left())
        placed.moveLeft(screen.left());
    if (placed.bottom() > screen.bottom())
        placed.moveBottom(screen.bottom());
    if (placed.top() < screen.top())
        placed.moveTop(screen.top());
    return placed;
}

FindWindow::FindWindow(TRichEdit &pane, QWidget *parent)
    : QDialog(parent)
    , m_pane(pane)
{
    setObjectName(QStringLiteral("FindWindow"));
    setWindowTitle(QStringLiteral("Найти"));
    setModal(false);
    setSizeGripEnabled(false);

    auto *label = new QLabel(QStringLiteral("&Что:"), this);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setAccessibleName(QStringLiteral("Что искать"));
    label->setBuddy(m_text);

    m_wholeWords = new QCheckBox(QStringLiteral("Только &слово целиком"), this);
    m_wholeWords->setObjectName(QStringLiteral("wholeWords"));
    m_matchCase = new QCheckBox(QStringLiteral("Учитывать &регистр"), this);
    m_matchCase->setObjectName(QStringLiteral("matchCase"));

    auto *direction = new QGroupBox(QStringLiteral("Направление"), this);
    m_up = new QRadioButton(QStringLiteral("&Вверх"), direction);
    m_up->setObjectName(QStringLiteral("up"));
    m_down = new QRadioButton(QStringLiteral("Вни&з"), direction);
    m_down->setObjectName(QStringLiteral("down"));
    m_down->setChecked(true);
    auto *directionLayout = new QHBoxLayout(direction);
    directionLayout->addWidget(m_up);
    directionLayout->addWidget(m_down);

    m_next = new QPushButton(QStringLiteral("&Найти далее"), this);
    m_next->setObjectName(QStringLiteral("findNext"));
    m_next->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancel->setObjectName(QStringLiteral("cancel"));

    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setAccessibleDescription(QStringLiteral("Итог поиска"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("count"));
    m_count->setTextFormat(Qt::PlainText);
    m_count->setAlignment(Qt::AlignRight | Qt::AlignTop);

    auto *grid = new QGridLayout(this);
    auto *textRow = new QHBoxLayout;
    textRow->addWidget(label);
    textRow->addWidget(m_text, 1);
    grid->addLayout(textRow, 0, 0, 1, 2);
    grid->addWidget(m_next, 0, 2);
    auto *checks = new QVBoxLayout;
    checks->addWidget(m_wholeWords);
    checks->addWidget(m_matchCase);
    checks->addStretch();
    grid->addLayout(checks, 1, 0);
    grid->addWidget(direction, 1, 1);
    grid->addWidget(m_cancel, 1, 2, Qt::AlignTop);
    grid->addWidget(m_message, 2, 0, 1, 2);
    grid->addWidget(m_count, 2, 2);
    grid->setColumnStretch(0, 1);
    setMinimumWidth(420);

    // The text, what it matches, which way, then the buttons. Of the direction Tab reaches the
    // checked one (see focusNextPrevChild), as in a radio group of any desktop; the arrows move
    // between the two.
    setTabOrder(m_text, m_wholeWords);
    setTabOrder(m_wholeWords, m_matchCase);
    setTabOrder(m_matchCase, m_up);
    setTabOrder(m_up, m_down);
    setTabOrder(m_down, m_next);
    setTabOrder(m_next, m_cancel);

    m_next->setEnabled(false);
    connect(m_text, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_next->setEnabled(!text.isEmpty());
        m_message->clear();
        forgetHits();
    });
    connect(m_next, &QPushButton::clicked, this, &FindWindow::findNext);
    for (QCheckBox *option : {m_wholeWords, m_matchCase}) {
        connect(option, &QCheckBox::clicked, this, [this] { Q_EMIT optionsChanged(options()); });
        // Other options, other hits: the old marks would lie.
        connect(option, &QCheckBox::toggled, this, &FindWindow::forgetHits);
    }
    for (QRadioButton *way : {m_up, m_down})
        connect(way, &QRadioButton::clicked, this, [this] { Q_EMIT directionChanged(backward()); });
    // Another text in the pane: its hits are to be found anew.
    connect(&m_pane, &QTextEdit::textChanged, this, [this] { m_hitsKnown = false; });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The window's own keys for the next and the previous hit.
    connect(new QShortcut(QKeySequence(Qt::Key_F3), this), &QShortcut::activated, this,
            [this] { findAgain(false); });
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this), &QShortcut::activated, this,
            [this] { findAgain(true); });
}

void FindWindow::start()
{
    // As the pane gives it out: the join between two pieces of a paragraph is no line end.
    const QTextCursor selection = m_pane.textCursor();
    const QString selected =
        m_pane.paneText().textBetween(selection.selectionStart(), selection.selectionEnd());
    if (!selected.isEmpty() && selected.size() <= kLongestPrefill
        && !selected.contains(QLatin1Char('\n')))
        m_text->setText(selected);
    m_message->clear();
    m_count->clear();
    show();
    raise();
    activateWindow();
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void FindWindow::findAgain(bool backward)
{
    if (m_text->text().isEmpty()) {
        start();
        return;
    }
    find(backward);
}

bool FindWindow::findNext()
{
    return find(m_up->isChecked());
}

bool FindWindow::find(bool backward)
{
    const QString needle = m_text->text();
    if (needle.isEmpty())
        return false;
    // A long text is read in steps: find in all of it.
    m_pane.finishReading();
    const PaneText &text = m_pane.paneText();
    const QTextCursor current = m_pane.textCursor();
    const FindOptions how = options();
    QTextCursor hit = findInDocument(
        text, needle, backward ? current.selectionStart() : current.selectionEnd(), how, backward);
    QString message;
    if (hit.isNull()) {
        hit = findInDocument(text, needle, backward ? text.document()->characterCount() : 0, how,
                             backward);
        if (!hit.isNull())
            message = backward ? QStringLiteral("Поиск продолжен с конца текста.")
                               : QStringLiteral("Поиск продолжен с начала текста.");
    }
    if (hit.isNull()) {
        // Nothing stays selected that could be taken for a hit; the next search starts here.
        QTextCursor none = current;
        none.setPosition(current.selectionStart());
        m_pane.setTextCursor(none);
        FindMarks::of(m_pane).clearCurrent();
        FindMarks::of(m_pane).hideHits();
        m_count->clear();
        message = QStringLiteral("Текст \"%1\" не найден.").arg(needle);
        m_message->setText(message);
        say(message, message);
        return false;
    }
    showFound(m_pane, hit);
    bool fresh = false;
    const std::vector<int> &hits = hitsOf(needle, how, fresh);
    const int at = text.toText(hit.selectionStart());
    // Its place among them; a hit that overlaps the one before it (found backward) counts as
    // that one.
    const auto place = std::upper_bound(hits.begin(), hits.end(), at) - hits.begin();
    const QString count =
        QStringLiteral("%1 из %2").arg(std::max<qsizetype>(place, 1)).arg(hits.size());
    m_message->setText(message);
    m_count->setText(count);
    if (isVisible()) {
        // The same hits are marked already: only the current one moved.
        if (fresh || !FindMarks::of(m_pane).showsHits())
            FindMarks::of(m_pane).showHits(hits, int(needle.size()));
        keepOffHit(hit);
    }
    const PaneText::Span paragraph = text.paragraphAt(at);
    const QString line = lineAround(text.text(paragraph.from, paragraph.to), at - paragraph.from,
                                    needle.size(), kLongestSpokenLine);
    const QString spoken = QStringLiteral("%1: %2").arg(count, line);
    say(message, message.isEmpty() ? spoken : message + QLatin1Char(' ') + spoken);
    return true;
}

const std::vector<int> &FindWindow::hitsOf(const QString &needle, const FindOptions &how,
                                           bool &fresh)
{
    fresh = false;
    if (!m_hitsKnown || needle != m_hitsNeedle || how.matchCase != m_hitsOptions.matchCase
        || how.wholeWords != m_hitsOptions.wholeWords) {
        m_hits = findAllInDocument(m_pane.paneText(), needle, how);
        m_hitsNeedle = needle;
        m_hitsOptions = how;
        m_hitsKnown = true;
        fresh = true;
    }
    return m_hits;
}

void FindWindow::forgetHits()
{
    m_count->clear();
    FindMarks::of(m_pane).hideHits();
}

void FindWindow::keepOffHit(const QTextCursor &hit)
{
    QTextCursor start = hit, end = hit;
    start.setPosition(hit.selectionStart());
    end.setPosition(hit.selectionEnd());
    const QRect inView = m_pane.cursorRect(start).united(m_pane.cursorRect(end));
    const QRect onScreen(m_pane.viewport()->mapToGlobal(inView.topLeft()), inView.size());
    const QScreen *shown = screen();
    if (!shown)
        return;
    const QRect frame = frameGeometry();
    const QRect placed = placedOffHit(frame, onScreen, shown->availableGeometry());
    if (placed.topLeft() != frame.topLeft())
        move(placed.topLeft());
}

void FindWindow::say(const QString &shown, const QString &spoken)
{
    // The main window's announcer, the window open or closed: a screen reader heard one in the
    // find window only after the window's labels, the same message twice.
    Announcer::of(&m_pane)->announce(spoken);
    if (!isVisible() && !shown.isEmpty())
        PaneNotice::say(m_pane, shown);
}

bool FindWindow::focusNextPrevChild(bool next)
{
    if (!QDialog::focusNextPrevChild(next))
        return false;
    // Qt enters a group of radio buttons at whichever comes first that way (and leaves it at the
    // next Tab): at an unchecked one, on to the checked one.
    QRadioButton *checked = m_up->isChecked() ? m_up : m_down;
    if ((focusWidget() == m_up || focusWidget() == m_down) && focusWidget() != checked)
        checked->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void FindWindow::hideEvent(QHideEvent *event)
{
    QDialog::hideEvent(event);
    FindMarks::of(m_pane).hideHits();
}

QString FindWindow::text() const
{
    return m_text->text();
}

void FindWindow::setText(const QString &text)
{
    m_text->setText(text);
}

FindOptions FindWindow::options() const
{
    // The values go in by position, so their order must match the fields of FindOptions.
    return {m_matchCase->isChecked(), m_wholeWords->isChecked()};
}

void FindWindow::setOptions(const FindOptions &options)
{
    m_matchCase->setChecked(options.matchCase);
    m_wholeWords->setChecked(options.wholeWords);
}

bool FindWindow::backward() const
{
    return m_up->isChecked();
}

void FindWindow::setBackward(bool backward)
{
    (backward ? m_up : m_down)->setChecked(true);
}

QString FindWindow::message() const
{
    return m_message->text();
}

QString FindWindow::count() const
{
    return m_count->text();
}
