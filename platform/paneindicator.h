#pragma once
// A brief word on a scroll area: a label over the top right corner of its viewport that says what
// a key just changed ("150 %", the auto-scroll's speed) and is gone after a moment. The same
// words go to a screen reader through the Announcer. It takes no click and no focus, does not
// scroll with the text, and never touches the status bar.

#include <QLabel>
#include <QTimer>

class QAbstractScrollArea;

class PaneIndicator : public QLabel
{
    Q_OBJECT
public:
    // Long enough to read a word or two at a glance, short enough to be out of the way by the
    // time the eye is back on the text.
    static constexpr int kShownMs = 1000;
    // Between the label and the viewport's edges, and around its text, in pixels.
    static constexpr int kMargin = 8;

    // The indicator of the area, made on first use.
    static PaneIndicator *of(QAbstractScrollArea &area);

    // Shows the message for kShownMs from now (the same message again, or another, starts the
    // time anew) and announces it.
    void flash(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit PaneIndicator(QAbstractScrollArea &area);
    void place();
    void followPalette();

    QAbstractScrollArea &m_area;
    QTimer m_hide;
};
