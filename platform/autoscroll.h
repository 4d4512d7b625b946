#pragma once
// Scrolls a scroll area down at a steady pace, to sing along: Space starts and pauses it, "-"
// and "+" (or "=") make it slower and faster, and the pane says so as it says its zoom. It steps
// once a frame, at the display's rate, and keeps the part of a pixel a frame leaves over, so it
// moves evenly and never jumps. It pauses when the user scrolls, clicks, moves or selects in the
// text, and when another text is shown; it stops at the end. Whoever owns a window with a
// search of its own pauses it too while that searches. One line attaches it to any area:
//     AutoScroll::attach(*pane);

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QAbstractScrollArea;
class QTextDocument;
class QWidget;

class AutoScroll : public QObject
{
    Q_OBJECT
public:
    // Speeds, in lines of the text as shown per minute: from a slow ballad's pace to a quick
    // patter's, about a tenth apart, so each key press is a small step a singer can follow.
    static constexpr int kSpeeds[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
                                      16, 18, 20, 22, 24, 27, 30, 34, 38, 42, 47, 52, 60};
    static constexpr int kDefaultSpeed = 12;

    // The area's auto-scroll, made (with its keys on the area) on first use; it lives as long as
    // the area.
    static AutoScroll *attach(QAbstractScrollArea &area);

    bool isRunning() const { return m_running; }
    // Starting at the end does nothing but say so.
    void start();
    void pause();
    void toggle();

    int speed() const { return m_speed; }
    void setSpeed(int linesPerMinute); // the nearest of kSpeeds; nothing shown
    // What the keys do: a step slower, a step faster, each then shown on the pane.
    void slower();
    void faster();

    // The height of a line, in pixels, that the speed counts in: for a text, the median height of
    // the lines in view when it started, or when the layout changed since (the zoom).
    qreal lineHeight();
    qreal pixelsPerSecond() { return m_speed * lineHeight() / 60; }

    // One frame, the given time after the one before: what the display's clock calls, and a test
    // with a clock of its own.
    void advance(qint64 nanoseconds);

    // What the pane says of it.
    static QString speedText(int linesPerMinute);
    static QString pausedText();
    static QString endText();

Q_SIGNALS:
    void runningChanged(bool running);
    void speedChanged(int linesPerMinute);
    // After each frame: the time since the one before and how far it scrolled, in pixels.
    void stepped(qint64 nanoseconds, int pixels);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit AutoScroll(QAbstractScrollArea &area);
    void stop(const QString &message);
    void tick();
    qreal measureLine() const;
    QTextDocument *document() const;

    QAbstractScrollArea &m_area;
    // Kept, not asked of the area: the area's destruction sends the viewport's last events here
    // when it is a scroll area no more.
    QPointer<QWidget> m_viewport;
    bool m_running = false;
    int m_speed = kDefaultSpeed;
    QTimer m_clock;
    QElapsedTimer m_sinceFrame;
    qreal m_position = 0; // where the view is, to a part of a pixel
    int m_value = -1;     // what the scroll bar was last set to, to notice others' moves
    qreal m_lineHeight = -1;
    QPointer<QTextDocument> m_document; // the text it started on
};
