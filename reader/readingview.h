#pragma once
// The reading view: the text the main window shows, in a full-screen window of its own, for a
// music stand, a second screen or a projector. The type is as large as lets the text's lines fit
// the width unwrapped, and the view's own zoom sits on top of that; the page keys turn a screen
// at a time. It shows a copy of the main pane's text and asks for the next or the previous text;
// it never loads one itself. Space scrolls it by itself, as it does the main pane.

#include "platform/trichedit.h"

#include <QWidget>

#include <iterator>

class AutoScroll;
class QScreen;

class ReadingView : public QWidget
{
    Q_OBJECT
public:
    // The fitted size is never smaller than the text's own (the view is for large type), nor
    // larger than the pane's largest zoom.
    static constexpr int kMinFit = 100;
    static constexpr int kMaxFit = std::end(TRichEdit::kZoomSteps)[-1];
    // A line of prose needs no more characters than this to read comfortably: where a text's
    // lines are longer (an album's note), it wraps at this measure rather than in small type.
    static constexpr int kProseMeasure = 66;

    // owner: the main window, whose screen the view leaves free where there is another, and
    // which has the focus back when the view closes.
    explicit ReadingView(QWidget *owner);

    // Opens the view full screen, showing a copy of what pane shows, under title.
    void open(const TRichEdit &pane, const QString &title);
    // Shows what pane shows now, if the view is open.
    void follow(const TRichEdit &pane, const QString &title);
    // Closes the view and gives the owner the focus back where it had it.
    void leave();

    TRichEdit *pane() const { return m_pane; }
    // Its own auto-scroll (Space, "-" and "+"), paused when the view closes.
    AutoScroll &autoScroll() const { return *m_scroll; }

    // The view's own zoom, in percent of the fitted size: what the zoom keys change here.
    int zoom() const { return m_zoom; }
    void setZoom(int percent); // kept within the pane's own zoom bounds
    // The size that fits the lines of the text shown, in percent of its own size.
    int fittedZoom() const { return m_fit; }

    // Where the view opens for a window: on the first screen that is not the window's (the one
    // that holds its centre), where there are two or more; else on the window's own.
    static QScreen *screenFor(const QWidget *window);

Q_SIGNALS:
    // Ctrl+PageDown and Ctrl+PageUp: the owner is to show the next or the previous text.
    void nextWanted();
    void previousWanted();
    void zoomChanged(int percent);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void fit();
    void turnPage(int direction);
    void paneZoomed(int percent);

    QWidget *m_owner;
    TRichEdit *m_pane;
    AutoScroll *m_scroll;
    int m_zoom = 100;
    int m_fit = kMinFit;
    bool m_fitting = false;
};
