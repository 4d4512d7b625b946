#pragma once
// The marks find leaves in the pane: the current hit, drawn as a selection while the pane lacks
// the focus (its own selection shows only while it has it), and, while the find window is open,
// every other hit of the same text in a softer tint. Only the hits in and near the view are handed
// to the pane, again at each scroll, so that a text of a hundred thousand hits draws as fast as
// one of a few.

#include <QObject>
#include <QPointer>
#include <QTextCursor>

#include <vector>

class QPalette;
class QTextCharFormat;
class QTextDocument;
class TRichEdit;

class FindMarks : public QObject
{
    Q_OBJECT
public:
    // The pane's marks, made on first use.
    static FindMarks &of(TRichEdit &pane);

    // The pane is about to move to a hit (select it, scroll to it): the marks stay as they are
    // until markCurrent() draws them once, rather than at each step of the move.
    void holdForHit() { m_held = true; }
    // Marks hit as the current one, until the pane gets the focus or its selection moves away.
    void markCurrent(const QTextCursor &hit);
    void clearCurrent();
    // Marks the hits that start at the text offsets hits (in order), each length characters long,
    // until hideHits() or until the text changes; the one the pane has selected is left to its
    // selection.
    void showHits(const std::vector<int> &hits, int length);
    void hideHits();
    bool showsHits() const { return !m_hits.empty(); }

    // How the current hit and the other hits look under a palette: each readable on its
    // background, the current one in the palette's own selection colours.
    static QTextCharFormat currentLook(const QPalette &palette);
    static QTextCharFormat hitLook(const QPalette &palette);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit FindMarks(TRichEdit &pane);
    void refresh();

    TRichEdit &m_pane;
    // Kept apart: while the pane is destroyed, its viewport's events still come, and the pane
    // can no longer be asked for it.
    QWidget *m_viewport;
    QTextCursor m_current;
    std::vector<int> m_hits;
    int m_length = 0;
    bool m_held = false;
    QPointer<QTextDocument> m_document; // the hits are of its text
    QMetaObject::Connection m_watch;
};
