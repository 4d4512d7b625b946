// The auto-scroll: its keys, its even steps at any speed and frame rate, what pauses it and what
// does not, the end, and the words it shows. Frames are given by the test's own clock (advance),
// so every figure is exact whatever the machine's load.
#include "platform/announcer.h"
#include "platform/autoscroll.h"
#include "platform/paneindicator.h"
#include "platform/trichedit.h"
#include "support/testsupport.h"

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextCursor>
#include <QWheelEvent>

#include <cmath>
#include <memory>

namespace {

// Nanoseconds in a frame at 60 Hz, cut to a whole number: 16,666,666. Sixty of them fall 40 ns
// short of a second, far less than the pixel that the checks allow.
constexpr qint64 kFrame60 = 1'000'000'000 / 60;

QByteArray numberedLines(int count)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs24 ";
    for (int i = 0; i < count; ++i)
        rtf += "\\pard Line " + QByteArray::number(i) + "\\par\n";
    return rtf + "}";
}

// Gives a pane that is shown and has the focus, ready for key presses; the caller owns it. The
// default 200 lines are far taller than the 300 pixel view, so there is room to scroll, while a
// handful of lines leaves none.
std::unique_ptr<TRichEdit> makePane(int lines = 200)
{
    auto pane = std::make_unique<TRichEdit>();
    pane->setFontHeight(16);
    pane->resize(400, 300);
    pane->streamIn(QByteArrayView(numberedLines(lines)), TRichEdit::StreamFormat::RichText);
    pane->show();
    pane->activateWindow();
    pane->setFocus();
    return pane;
}

// Frames of the same length; returns how far they scrolled.
int frames(AutoScroll &scroll, QScrollBar *bar, int count, qint64 nanoseconds = kFrame60)
{
    // The result is the difference in the bar's value, so it is 0 when the scroll is paused, even
    // though the frames are still delivered.
    const int from = bar->value();
    for (int i = 0; i < count; ++i)
        scroll.advance(nanoseconds);
    return bar->value() - from;
}

// Whether moved is as far as perSecond goes in count frames of 60 Hz, to the pixel.
bool movedAsFar(int moved, qreal perSecond, int count)
{
    // At 12 px/s, 60 frames make 12 pixels, so 11 to 13 pass. The bar holds whole pixels while the
    // speed is a fraction, which is why one pixel either way is allowed.
    const qreal expected = perSecond * count * kFrame60 / 1e9;
    if (std::abs(moved - expected) <= 1)
        return true;
    // QVERIFY would say only that the result was false; this puts the figures in the log.
    qWarning("moved %d px, not %g", moved, expected);
    return false;
}

// What the reader can see on the indicator now. A missing indicator and a hidden one both give an
// empty string, so a test can wait for the text to go.
QString shown(QAbstractScrollArea &area)
{
    const auto *indicator = area.findChild<PaneIndicator *>();
    return indicator && indicator->isVisible() ? indicator->text() : QString();
}

// Sends one wheel event straight to the viewport and returns after it is handled. The delta is
// Qt's angle delta, 120 for one notch; a negative one scrolls down, a positive one scrolls up or,
// with Ctrl, zooms in.
void wheel(QWidget *viewport, int delta, Qt::KeyboardModifiers modifiers)
{
    const QPointF at(50, 50);
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

// What the user does while the text scrolls.
enum class Act
{
    Wheel,
    CtrlWheel,
    ScrollBarClick,
    ClickInText,
    PageDown,
    Down,
    ShiftDown,
    ShiftSpace,
    SelectAll,
    FoundText,
    Copy,
    ZoomKey,
    Zoom,
    SpeedKey,
};

} // namespace

// Lets Act be a column of test data. It has to stand at global scope and before the first use in
// addColumn and QFETCH.
Q_DECLARE_METATYPE(Act)

class TestAutoScroll : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void spaceStartsAndPauses();
    void stopsAtTheEnd();
    void stepsStayEven_data();
    void stepsStayEven();
    void whatPausesIt_data();
    void whatPausesIt();
    void anotherTextPausesIt();
    void zoomGoesOnFromTheSameText();
    void speedKeys_data();
    void speedKeys();
    void speedsKeptWithinTheSteps_data();
    void speedsKeptWithinTheSteps();
    void speedText_data();
    void speedText();
    void drivesAnyScrollArea();
};

// Follows Space through start, pause and start again, checking the shown words, the distance and
// the signal at each turn. A paused scroll must ignore frames and later go on from the same place.
void TestAutoScroll::spaceStartsAndPauses()
{
    auto pane = makePane();
    AutoScroll *scroll = AutoScroll::attach(*pane);
    QCOMPARE(AutoScroll::attach(*pane), scroll); // one per area
    QScrollBar *bar = pane->verticalScrollBar();
    // Made before the first key press, so it counts every change: one for each of the three
    // presses of Space.
    QSignalSpy running(scroll, &AutoScroll::runningChanged);

    QTest::keyClick(pane.get(), Qt::Key_Space);
    QVERIFY(scroll->isRunning());
    QCOMPARE(running.size(), 1);
    // Space starts the scroll and no longer pages down, as a read-only text edit would.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(shown(*pane), AutoScroll::speedText(AutoScroll::kDefaultSpeed));
    QCOMPARE(Announcer::of(pane.get())->message(), shown(*pane));

    // A second of frames: speed lines of a minute's, a sixtieth of them.
    const qreal perSecond = scroll->pixelsPerSecond();
    // The speed is in lines a minute: 12 lines of 20 pixels would be 240 pixels a minute, or 4 a
    // second.
    QCOMPARE(perSecond, AutoScroll::kDefaultSpeed * scroll->lineHeight() / 60);
    // The line height comes from the laid-out text and need not equal the font's spacing exactly,
    // so a few pixels' difference is accepted.
    QVERIFY2(std::abs(scroll->lineHeight() - QFontMetricsF(pane->font()).lineSpacing()) < 3,
             qPrintable(QString::number(scroll->lineHeight())));
    QVERIFY(movedAsFar(frames(*scroll, bar, 60), perSecond, 60));

    QTest::keyClick(pane.get(), Qt::Key_Space);
    QVERIFY(!scroll->isRunning());
    QCOMPARE(shown(*pane), AutoScroll::pausedText());
    // The same 60 frames that moved the text above must not move it now.
    QCOMPARE(frames(*scroll, bar, 60), 0);
    // On from where it stood.
    const int stood = bar->value();
    QTest::keyClick(pane.get(), Qt::Key_Space);
    QVERIFY(scroll->isRunning());
    QCOMPARE(bar->value(), stood);
    QVERIFY(frames(*scroll, bar, 60) > 0);
    QCOMPARE(running.size(), 3);
    // Whatever it said, gone after about a second.
    QTRY_VERIFY_WITH_TIMEOUT(shown(*pane).isEmpty(), 5 * PaneIndicator::kShownMs);
}

void TestAutoScroll::stopsAtTheEnd()
{
    auto pane = makePane();
    AutoScroll *scroll = AutoScroll::attach(*pane);
    QScrollBar *bar = pane->verticalScrollBar();
    // Five pixels are left, so the end comes well within the minute of frames below, and the
    // frames after it show that the scroll neither passes the end nor starts again.
    bar->setValue(bar->maximum() - 5);
    scroll->start();
    frames(*scroll, bar, 60 * 60);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(!scroll->isRunning());
    QCOMPARE(shown(*pane), AutoScroll::endText());
    // Space at the end says so again and starts nothing.
    QTest::keyClick(pane.get(), Qt::Key_Space);
    QVERIFY(!scroll->isRunning());
    QCOMPARE(shown(*pane), AutoScroll::endText());

    // A text that fits the view has nothing to scroll.
    auto shortPane = makePane(3);
    // Makes sure the case is the one meant: three lines really leave the bar with no range.
    QCOMPARE(shortPane->verticalScrollBar()->maximum(), 0);
    AutoScroll::attach(*shortPane)->start();
    QVERIFY(!AutoScroll::attach(*shortPane)->isRunning());
    QCOMPARE(shown(*shortPane), AutoScroll::endText());
}

// A minute of frames at a display's rate, now and then one that comes late: every step within a
// line, a step of a pixel at most where a frame's share is less, and the distance what the speed
// says over the time the frames account for.
void TestAutoScroll::stepsStayEven_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<qint64>("frame");
    QTest::addColumn<int>("lateEvery"); // 0: never
    const int slowest = AutoScroll::kSpeeds[0];
    // The last element of the array; the tests rely on the speeds being in rising order.
    const int fastest = std::end(AutoScroll::kSpeeds)[-1];
    // 6,944,444 ns, a shorter frame than at 60 Hz, so a slow scroll has many frames that move
    // nothing.
    const qint64 frame144 = 1'000'000'000 / 144;
    QTest::newRow("slowest, 60 Hz") << slowest << kFrame60 << 0;
    QTest::newRow("default, 60 Hz") << AutoScroll::kDefaultSpeed << kFrame60 << 0;
    QTest::newRow("fastest, 60 Hz") << fastest << kFrame60 << 0;
    QTest::newRow("fastest, 144 Hz") << fastest << frame144 << 0;
    QTest::newRow("slowest, 144 Hz") << slowest << frame144 << 0;
    // Every 97th frame is late, which makes 37 late ones among the 3600 of the minute.
    QTest::newRow("fastest, a frame 2 s late now and then") << fastest << kFrame60 << 97;
    QTest::newRow("default, a frame 2 s late now and then")
        << AutoScroll::kDefaultSpeed << kFrame60 << 97;
}

void TestAutoScroll::stepsStayEven()
{
    QFETCH(int, speed);
    QFETCH(qint64, frame);
    QFETCH(int, lateEvery);
    constexpr qint64 kLate = 2'000'000'000;
    // Twice the usual length, so that the fastest speed does not reach the end before the frames
    // run out.
    auto pane = makePane(400);
    AutoScroll *scroll = AutoScroll::attach(*pane);
    scroll->setSpeed(speed);
    QCOMPARE(scroll->speed(), speed);
    QScrollBar *bar = pane->verticalScrollBar();
    scroll->start();
    QVector<int> steps;
    // Collects the pixels of each frame, the zeros too, so that steps[i] belongs to frame i + 1 of
    // the loop below.
    connect(scroll, &AutoScroll::stepped, this, [&](qint64, int pixels) { steps.append(pixels); });
    const qreal line = scroll->lineHeight();
    const qreal perSecond = scroll->pixelsPerSecond();
    // 3600 frames at 60 Hz, 8640 at 144 Hz.
    const int count = int(60'000'000'000 / frame);
    int late = 0;
    // Counts from 1, as with 0 the very first frame would be taken for a late one.
    for (int i = 1; i <= count && scroll->isRunning(); ++i) {
        const bool isLate = lateEvery && i % lateEvery == 0;
        late += isLate;
        scroll->advance(isLate ? kLate : frame);
    }
    QVERIFY(scroll->isRunning()); // a minute is not the whole text at any speed
    // One signal a frame, even when nothing moved; the index arithmetic below depends on it.
    QCOMPARE(steps.size(), count);
    // A frame's share rounded up: 12 px/s at 60 Hz is 0.2 pixels a frame, so a step is 0 or 1.
    // Fractions must be carried from frame to frame, or so slow a scroll would never move.
    const int perFrame = int(std::ceil(perSecond * frame / 1e9));
    for (int i = 0; i < steps.size(); ++i) {
        // The index starts at 0 here, hence the + 1 to find the same late frames as in the loop
        // above.
        const bool isLate = lateEvery && (i + 1) % lateEvery == 0;
        // Holds for late frames too: after a pause of 2 s the text must not jump by more than a
        // line, or the reader would lose the place.
        QVERIFY2(steps[i] >= 0 && steps[i] <= line,
                 qPrintable(QStringLiteral("frame %1 moved %2 px").arg(i).arg(steps[i])));
        if (!isLate)
            QVERIFY2(steps[i] <= perFrame,
                     qPrintable(QStringLiteral("frame %1 moved %2 px").arg(i).arg(steps[i])));
    }
    // A late frame counts a tenth of a second at most.
    const qreal seconds = (count - late) * frame / 1e9 + late * 0.1;
    QVERIFY2(std::abs(bar->value() - perSecond * seconds) <= 1,
             qPrintable(QStringLiteral("%1 px after %2 s at %3 px/s")
                            .arg(bar->value())
                            .arg(seconds)
                            .arg(perSecond)));
}

// Acts that move the reader to another place or select text must pause the scroll; copying,
// zooming and changing the speed must let it run on.
void TestAutoScroll::whatPausesIt_data()
{
    QTest::addColumn<Act>("act");
    QTest::addColumn<bool>("pauses");
    QTest::newRow("the wheel") << Act::Wheel << true;
    QTest::newRow("a click on the scroll bar") << Act::ScrollBarClick << true;
    QTest::newRow("a click in the text") << Act::ClickInText << true;
    QTest::newRow("Page Down") << Act::PageDown << true;
    QTest::newRow("Down") << Act::Down << true;
    QTest::newRow("Shift Down, selecting") << Act::ShiftDown << true;
    QTest::newRow("Shift Space, the pane's page up") << Act::ShiftSpace << true;
    QTest::newRow("Ctrl A") << Act::SelectAll << true;
    QTest::newRow("a hit of a find selected") << Act::FoundText << true;
    QTest::newRow("Ctrl and the wheel, zooming") << Act::CtrlWheel << false;
    QTest::newRow("Ctrl C") << Act::Copy << false;
    QTest::newRow("Ctrl =") << Act::ZoomKey << false;
    QTest::newRow("the zoom set") << Act::Zoom << false;
    QTest::newRow("faster") << Act::SpeedKey << false;
}

void TestAutoScroll::whatPausesIt()
{
    QFETCH(Act, act);
    QFETCH(bool, pauses);
    auto pane = makePane();
    // The mouse clicks need a window that is really on screen and laid out, or their positions
    // would mean nothing.
    QVERIFY(QTest::qWaitForWindowExposed(pane.get()));
    AutoScroll *scroll = AutoScroll::attach(*pane);
    QScrollBar *bar = pane->verticalScrollBar();
    scroll->start();
    // Proves the scroll was moving before the act, so a later standstill is due to the act.
    QVERIFY(frames(*scroll, bar, 120) > 0);
    QWidget *view = pane->viewport();
    switch (act) {
    case Act::Wheel:
        // One notch down, the same way as the scroll goes: it pauses even when the reader only
        // hurries it along.
        wheel(view, -120, Qt::NoModifier);
        break;
    case Act::CtrlWheel:
        wheel(view, 120, Qt::ControlModifier);
        // Shows that the wheel really zoomed, by one step of ten percent; otherwise an ignored
        // event would pass as one that does not pause.
        QCOMPARE(pane->zoom(), 110);
        break;
    case Act::ScrollBarClick:
        // Near the foot of the bar, well below the slider, which is still close to the top after
        // two seconds of scrolling.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 30));
        break;
    case Act::ClickInText:
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(20, 20));
        break;
    case Act::PageDown:
        QTest::keyClick(pane.get(), Qt::Key_PageDown);
        break;
    case Act::Down:
        QTest::keyClick(pane.get(), Qt::Key_Down);
        break;
    case Act::ShiftDown:
        QTest::keyClick(pane.get(), Qt::Key_Down, Qt::ShiftModifier);
        break;
    case Act::ShiftSpace:
        QTest::keyClick(pane.get(), Qt::Key_Space, Qt::ShiftModifier);
        break;
    case Act::SelectAll:
        QTest::keyClick(pane.get(), Qt::Key_A, Qt::ControlModifier);
        break;
    case Act::FoundText: {
        // Selects four characters through a cursor, with no key or mouse event, so the pause has
        // to come from the change of selection itself.
        QTextCursor hit(pane->document());
        hit.setPosition(40);
        hit.setPosition(44, QTextCursor::KeepAnchor);
        pane->setTextCursor(hit);
        break;
    }
    case Act::Copy:
        QTest::keyClick(pane.get(), Qt::Key_C, Qt::ControlModifier);
        break;
    case Act::ZoomKey:
        QTest::keyClick(pane.get(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(pane->zoom(), 110);
        break;
    case Act::Zoom:
        pane->setZoom(150);
        break;
    case Act::SpeedKey:
        QTest::keyClick(pane.get(), Qt::Key_Plus);
        QVERIFY(scroll->speed() > AutoScroll::kDefaultSpeed);
        break;
    }
    QCOMPARE(scroll->isRunning(), !pauses);
    // Read after the act, since a page down or a wheel notch moves the bar by itself and that is
    // not the scroll's doing.
    const int before = bar->value();
    const int moved = frames(*scroll, bar, 120);
    QCOMPARE(moved > 0, !pauses);
    if (pauses) {
        QCOMPARE(bar->value(), before);
        QCOMPARE(shown(*pane), AutoScroll::pausedText());
    }
}

// A new text loaded while the old one scrolls goes to its top and stays there. The running state
// is read only after some frames, so the test does not ask that the scroll stop before the next
// frame comes.
void TestAutoScroll::anotherTextPausesIt()
{
    auto pane = makePane();
    AutoScroll *scroll = AutoScroll::attach(*pane);
    QScrollBar *bar = pane->verticalScrollBar();
    scroll->start();
    QVERIFY(frames(*scroll, bar, 120) > 0);
    // Longer than the first text, so the bar standing still cannot be put down to a lack of room.
    QVERIFY(pane->streamIn(QByteArrayView(numberedLines(300)), TRichEdit::StreamFormat::RichText));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(frames(*scroll, bar, 120), 0);
    QVERIFY(!scroll->isRunning());
    QCOMPARE(shown(*pane), AutoScroll::pausedText());
}

// The zoom keeps the same text in view; the scroll goes on from there, at as many lines a minute
// as before, of lines now twice as high.
void TestAutoScroll::zoomGoesOnFromTheSameText()
{
    auto pane = makePane(400);
    AutoScroll *scroll = AutoScroll::attach(*pane);
    QScrollBar *bar = pane->verticalScrollBar();
    // A third of the way down, so there is text above to keep in place and enough below for the
    // ten seconds that follow.
    bar->setValue(bar->maximum() / 3);
    scroll->start();
    // Taken before the zoom, as the value grows with the line height.
    const qreal plain = scroll->pixelsPerSecond();
    frames(*scroll, bar, 60);
    pane->setZoom(200);
    const int kept = bar->value();
    // The maximum is now that of the enlarged text, so the bar must have moved down with it; left
    // at its old value it would fall short.
    QVERIFY(kept > bar->maximum() / 3);
    const int moved = frames(*scroll, bar, 600);
    QVERIFY(scroll->isRunning());
    // Ten seconds at twice the pixels make 20 times the old speed: from 4 px/s that is 80 pixels,
    // with 8 either way allowed, since line heights need not double exactly.
    QVERIFY2(std::abs(moved - 20 * plain) <= 0.1 * 20 * plain,
             qPrintable(QStringLiteral("%1 px in 10 s, %2 px/s before").arg(moved).arg(plain)));
}

// The neighbours of 12 among the speeds are 11 and 13, so one press moves one step. At either end
// the speed stays, and with Ctrl or Alt the key is not a speed key at all.
void TestAutoScroll::speedKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("expected");
    const int slowest = AutoScroll::kSpeeds[0];
    const int fastest = std::end(AutoScroll::kSpeeds)[-1];
    QTest::newRow("-") << int(Qt::Key_Minus) << int(Qt::NoModifier) << 12 << 11;
    QTest::newRow("keypad -") << int(Qt::Key_Minus) << int(Qt::KeypadModifier) << 12 << 11;
    QTest::newRow("+") << int(Qt::Key_Plus) << int(Qt::NoModifier) << 12 << 13;
    QTest::newRow("Shift + (plus on most layouts)")
        << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 12 << 13;
    QTest::newRow("=") << int(Qt::Key_Equal) << int(Qt::NoModifier) << 12 << 13;
    QTest::newRow("keypad +") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 12 << 13;
    QTest::newRow("- at the slowest")
        << int(Qt::Key_Minus) << int(Qt::NoModifier) << slowest << slowest;
    QTest::newRow("+ at the fastest")
        << int(Qt::Key_Plus) << int(Qt::NoModifier) << fastest << fastest;
    QTest::newRow("Ctrl - zooms instead")
        << int(Qt::Key_Minus) << int(Qt::ControlModifier) << 12 << 12;
    QTest::newRow("Alt +") << int(Qt::Key_Plus) << int(Qt::AltModifier) << 12 << 12;
}

void TestAutoScroll::speedKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, from);
    QFETCH(int, expected);
    auto pane = makePane();
    AutoScroll *scroll = AutoScroll::attach(*pane);
    scroll->setSpeed(from);
    // Made after setSpeed, so it counts only what the key press causes.
    QSignalSpy changed(scroll, &AutoScroll::speedChanged);
    QTest::keyClick(pane.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(scroll->speed(), expected);
    // At the slowest and the fastest the speed does not change, and no signal may say that it did.
    QCOMPARE(changed.size(), expected != from ? 1 : 0);
    QVERIFY(!scroll->isRunning()); // a speed is chosen without starting
    const bool speedKey = !(modifiers & (Qt::ControlModifier | Qt::AltModifier));
    // Shown at the bounds too, so a press that changes nothing still says why.
    QCOMPARE(shown(*pane), speedKey ? AutoScroll::speedText(expected) : shown(*pane));
    // Plain + and - must not reach the pane's own zoom, which uses the same keys with Ctrl.
    if (speedKey)
        QCOMPARE(pane->zoom(), 100);
    // The key must not end up typed into the text either.
    QCOMPARE(pane->toPlainText().startsWith(QLatin1String("Line 0")), true);
}

// A speed asked for is moved to the nearest step: 51 becomes 52 and 17 becomes 16. Zero, negative
// and huge values end at the first or last step, so a bad setting can neither stop the scroll nor
// turn it back.
void TestAutoScroll::speedsKeptWithinTheSteps_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("speed");
    QTest::newRow("a step") << 30 << 30;
    QTest::newRow("between two steps, nearer the upper") << 51 << 52;
    QTest::newRow("between two steps, nearer the lower") << 17 << 16;
    QTest::newRow("none") << 0 << AutoScroll::kSpeeds[0];
    QTest::newRow("backwards") << -40 << AutoScroll::kSpeeds[0];
    QTest::newRow("past the fastest") << 100000 << std::end(AutoScroll::kSpeeds)[-1];
}

void TestAutoScroll::speedsKeptWithinTheSteps()
{
    QFETCH(int, asked);
    QFETCH(int, speed);
    auto pane = makePane();
    AutoScroll *scroll = AutoScroll::attach(*pane);
    scroll->setSpeed(asked);
    QCOMPARE(scroll->speed(), speed);
    // Nothing shown: a speed set from the settings is no key press.
    QCOMPARE(shown(*pane), QString());
}

// The Russian word for line takes one of three forms by the number's last two digits. 11 to 14
// take the form of 5, whatever the last digit; otherwise 1 has its own form and 2 to 4 share
// another. So 112, ending in 12, goes with 5, while 122, ending in 22, goes with 2.
void TestAutoScroll::speedText_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<QString>("text");
    QTest::newRow("1") << 1 << QStringLiteral("Прокрутка: 1 строка в минуту");
    QTest::newRow("3") << 3 << QStringLiteral("Прокрутка: 3 строки в минуту");
    QTest::newRow("5") << 5 << QStringLiteral("Прокрутка: 5 строк в минуту");
    QTest::newRow("11") << 11 << QStringLiteral("Прокрутка: 11 строк в минуту");
    QTest::newRow("12") << 12 << QStringLiteral("Прокрутка: 12 строк в минуту");
    QTest::newRow("14") << 14 << QStringLiteral("Прокрутка: 14 строк в минуту");
    QTest::newRow("21") << 21 << QStringLiteral("Прокрутка: 21 строка в минуту");
    QTest::newRow("22") << 22 << QStringLiteral("Прокрутка: 22 строки в минуту");
    QTest::newRow("60") << 60 << QStringLiteral("Прокрутка: 60 строк в минуту");
    QTest::newRow("111") << 111 << QStringLiteral("Прокрутка: 111 строк в минуту");
    QTest::newRow("112") << 112 << QStringLiteral("Прокрутка: 112 строк в минуту");
    QTest::newRow("122") << 122 << QStringLiteral("Прокрутка: 122 строки в минуту");
}

void TestAutoScroll::speedText()
{
    QFETCH(int, speed);
    QFETCH(QString, text);
    QCOMPARE(AutoScroll::speedText(speed), text);
}

// Not only a text: any scroll area, its lines those of its font.
void TestAutoScroll::drivesAnyScrollArea()
{
    QScrollArea area;
    auto *tall = new QLabel(QStringLiteral("Верх"));
    // Far taller than the 200 pixel area, so ten seconds at the default speed do not reach the end
    // and cut the distance short.
    tall->setMinimumSize(200, 3000);
    // The area takes ownership of the label, so nothing here deletes it.
    area.setWidget(tall);
    area.resize(300, 200);
    area.show();
    AutoScroll *scroll = AutoScroll::attach(area);
    // With no text document to measure, a line is as high as the viewport's font makes it.
    QCOMPARE(scroll->lineHeight(), qreal(area.viewport()->fontMetrics().lineSpacing()));
    area.setFocus();
    QTest::keyClick(&area, Qt::Key_Space);
    QVERIFY(scroll->isRunning());
    // Ten seconds of frames, held to the same one pixel tolerance as in a text pane.
    QVERIFY(
        movedAsFar(frames(*scroll, area.verticalScrollBar(), 600), scroll->pixelsPerSecond(), 600));
    QCOMPARE(shown(area), AutoScroll::speedText(AutoScroll::kDefaultSpeed));
}

BRUMVEL_TEST_MAIN(TestAutoScroll)
#include "tst_autoscroll.moc"
