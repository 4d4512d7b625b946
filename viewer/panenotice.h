#pragma once
// A short message over the top of the pane for a few seconds: what find says when its window is
// closed ("not found", "went on from the start"). Never in the status bar, whose text stays as
// the form has it. A screen reader hears the message through the announcer, not from here.

#include <QLabel>

class QTimer;
class TRichEdit;

class PaneNotice : public QLabel
{
    Q_OBJECT
public:
    // Shows message over the pane, the pane's one notice, replacing what it said before.
    static void say(TRichEdit &pane, const QString &message);
    // The pane's notice, or none before the first.
    static PaneNotice *of(const TRichEdit &pane);

private:
    explicit PaneNotice(TRichEdit &pane);
    void place();

    TRichEdit &m_pane;
    QTimer *m_timer;
};
