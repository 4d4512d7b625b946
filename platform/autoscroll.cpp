#include "platform/autoscroll.h"

#include "platform/paneindicator.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

// A frame that comes late (the event loop was busy) moves as far as this would, never further:
// the scroll loses the time rather than jump. At the fastest speed it is a tenth of a line.
constexpr qint64 kLongestFrameNs = 100'000'000;
// Where the screen gives no refresh rate, or one past belief, the usual one.
constexpr qreal kUsualRate = 60;
constexpr qreal kSlowestRate = 20, kFastestRate = 500;
// Enough lines to cover a screenful at the smallest zoom, where the height of a line is taken.
constexpr std::size_t kLinesMeasured = 400;

bool isMove(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        return true;
    default:
        return false;
    }
}

} // namespace

AutoScroll::AutoScroll(QAbstractScrollArea &area)
    : QObject(&area)
    , m_area(area)
{
    setObjectName(QStringLiteral("AutoScroll"));
    m_clock.setTimerType(Qt::PreciseTimer);
    connect(&m_clock, &QTimer::timeout, this, &AutoScroll::tick);
    area.installEventFilter(this);
    m_viewport = area.viewport();
    m_viewport->installEventFilter(this);
    // Anything the user does to a scroll bar (drag, click, its wheel and keys, the pane's page
    // keys) is an action of the bar; the steps here only set its value.
    for (QScrollBar *bar : {area.verticalScrollBar(), area.horizontalScrollBar()})
        connect(bar, &QAbstractSlider::actionTriggered, this, &AutoScroll::pause);
    // A new layout (the zoom, another text) has lines of another height.
    connect(area.verticalScrollBar(), &QAbstractSlider::rangeChanged, this,
            [this] { m_lineHeight = -1; });
    if (auto *edit = qobject_cast<QTextEdit *>(&area)) {
        // Selected by mouse, keyboard or a find.
        connect(edit, &QTextEdit::selectionChanged, this, [this, edit] {
            if (edit->textCursor().hasSelection())
                pause();
        });
    }
}

AutoScroll *AutoScroll::attach(QAbstractScrollArea &area)
{
    if (auto *existing =
            area.findChild<AutoScroll *>(QStringLiteral("AutoScroll"), Qt::FindDirectChildrenOnly))
        return existing;
    return new AutoScroll(area);
}

QString AutoScroll::speedText(int linesPerMinute)
{
    const int ones = linesPerMinute % 10, tens = linesPerMinute % 100;
    const QString lines = ones == 1 && tens != 11 ? QStringLiteral("строка")
                          : ones >= 2 && ones <= 4 && (tens < 12 || tens > 14)
                              ? QStringLiteral("строки")
                              : QStringLiteral("строк");
    return QStringLiteral("Прокрутка: %1 %2 в минуту").arg(linesPerMinute).arg(lines);
}

QString AutoScroll::pausedText()
{
    return QStringLiteral("Прокрутка остановлена");
}

QString AutoScroll::endText()
{
    return QStringLiteral("Прокрутка: конец текста");
}

QTextDocument *AutoScroll::document() const
{
    const auto *edit = qobject_cast<const QTextEdit *>(&m_area);
    return edit ? edit->document() : nullptr;
}

void AutoScroll::start()
{
    if (m_running)
        return;
    const QScrollBar *bar = m_area.verticalScrollBar();
    if (bar->value() >= bar->maximum()) {
        PaneIndicator::of(m_area)->flash(endText());
        return;
    }
    m_running = true;
    m_document = document();
    m_position = m_value = bar->value();
    m_lineHeight = -1;
    const QScreen *screen = m_area.screen();
    qreal rate = screen ? screen->refreshRate() : 0;
    if (!(rate >= kSlowestRate && rate <= kFastestRate))
        rate = kUsualRate;
    // Never fewer frames than the display shows: each moves by the time it really took.
    m_clock.setInterval(std::max(1, int(1000 / rate)));
    m_clock.start();
    m_sinceFrame.start();
    PaneIndicator::of(m_area)->flash(speedText(m_speed));
    Q_EMIT runningChanged(true);
}

void AutoScroll::pause()
{
    if (m_running)
        stop(pausedText());
}

void AutoScroll::toggle()
{
    if (m_running)
        pause();
    else
        start();
}

void AutoScroll::stop(const QString &message)
{
    m_running = false;
    m_clock.stop();
    PaneIndicator::of(m_area)->flash(message);
    Q_EMIT runningChanged(false);
}

void AutoScroll::setSpeed(int linesPerMinute)
{
    const int *nearest =
        std::min_element(std::begin(kSpeeds), std::end(kSpeeds), [linesPerMinute](int a, int b) {
            return std::abs(a - linesPerMinute) < std::abs(b - linesPerMinute);
        });
    if (*nearest == m_speed)
        return;
    m_speed = *nearest;
    Q_EMIT speedChanged(m_speed);
}

void AutoScroll::slower()
{
    const int *at = std::lower_bound(std::begin(kSpeeds), std::end(kSpeeds), m_speed);
    if (at != std::begin(kSpeeds))
        setSpeed(at[-1]);
    PaneIndicator::of(m_area)->flash(speedText(m_speed));
}

void AutoScroll::faster()
{
    const int *next = std::upper_bound(std::begin(kSpeeds), std::end(kSpeeds), m_speed);
    if (next != std::end(kSpeeds))
        setSpeed(*next);
    PaneIndicator::of(m_area)->flash(speedText(m_speed));
}

qreal AutoScroll::lineHeight()
{
    if (m_lineHeight <= 0)
        m_lineHeight = measureLine();
    return m_lineHeight;
}

qreal AutoScroll::measureLine() const
{
    const qreal fallback = std::max(1, m_area.viewport()->fontMetrics().lineSpacing());
    const QTextDocument *doc = document();
    if (!doc)
        return fallback;
    // The lines a screenful from the top of the view: a title's or a blank line's height is not
    // the text's, so the middle one of them.
    QAbstractTextDocumentLayout *layout = doc->documentLayout();
    const int top = m_area.verticalScrollBar()->value();
    const int bottom = top + m_area.viewport()->height();
    const int at = layout->hitTest(QPointF(0, top), Qt::FuzzyHit);
    std::vector<qreal> heights;
    for (QTextBlock block = doc->findBlock(std::max(at, 0));
         block.isValid() && heights.size() < kLinesMeasured; block = block.next()) {
        if (layout->blockBoundingRect(block).top() > bottom)
            break;
        const QTextLayout *lines = block.layout();
        for (int i = 0; lines && i < lines->lineCount(); ++i)
            heights.push_back(lines->lineAt(i).height());
    }
    if (heights.empty())
        return fallback;
    const auto middle = heights.begin() + std::ptrdiff_t(heights.size() / 2);
    std::nth_element(heights.begin(), middle, heights.end());
    return *middle > 0 ? *middle : fallback;
}

void AutoScroll::tick()
{
    const qint64 nanoseconds = m_sinceFrame.nsecsElapsed();
    m_sinceFrame.start();
    advance(nanoseconds);
}

void AutoScroll::advance(qint64 nanoseconds)
{
    if (!m_running)
        return;
    if (document() != m_document) {
        // Another text: it starts at its top, and the user says when to go on.
        stop(pausedText());
        return;
    }
    QScrollBar *bar = m_area.verticalScrollBar();
    // Moved by someone else, not the user (the zoom keeps the same text in view): on from there.
    if (bar->value() != m_value)
        m_position = bar->value();
    const qreal seconds = qreal(std::clamp<qint64>(nanoseconds, 0, kLongestFrameNs)) / 1e9;
    m_position = std::min(m_position + pixelsPerSecond() * seconds, qreal(bar->maximum()));
    const int before = bar->value();
    bar->setValue(int(std::floor(m_position)));
    m_value = bar->value();
    Q_EMIT stepped(nanoseconds, m_value - before);
    if (m_value >= bar->maximum())
        stop(endText());
}

bool AutoScroll::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == &m_area && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Shift and the keypad do not matter: "+" needs Shift on most layouts.
        const auto modifiers = key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
        if (modifiers == Qt::NoModifier) {
            switch (key->key()) {
            case Qt::Key_Space:
                // Shift and Space stays the pane's page up, which pauses as any move does.
                if (key->modifiers() & Qt::ShiftModifier)
                    break;
                // A key held down starts and pauses once.
                if (!key->isAutoRepeat())
                    toggle();
                return true;
            case Qt::Key_Minus:
                slower();
                return true;
            case Qt::Key_Plus:
            case Qt::Key_Equal:
                faster();
                return true;
            default:
                break;
            }
        }
        if (isMove(key->key()) || key->key() == Qt::Key_Space)
            pause();
    } else if (watched == m_viewport) {
        if (event->type() == QEvent::MouseButtonPress)
            pause();
        else if (event->type() == QEvent::Wheel
                 && !(static_cast<QWheelEvent *>(event)->modifiers() & Qt::ControlModifier))
            pause(); // with Ctrl it zooms, and the scroll goes on
    }
    return QObject::eventFilter(watched, event);
}
