#pragma once
// The pane's document drawn in colours that read on the pane's own background: a text colour a
// document sets (or the default text colour over a background the document sets) that does not
// contrast with what it is drawn on is replaced, at layout time, by the nearest one that does.
// The document's own formats are never changed, so copying keeps its colours; paper follows the
// same rule on its own white (papercolours.h).

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>

class QTextBlock;
class QTextDocument;

class PaneColours : public QObject
{
public:
    explicit PaneColours(QObject *parent = nullptr);

    // Follows doc from now on; every block is brought to the current colours at once.
    void setDocument(QTextDocument *doc);
    // The pane's background and default text colour; the whole document follows a change.
    void setColours(const QColor &background, const QColor &text);

    // The colour a run of foreground (invalid: the default text colour) over background (invalid:
    // the pane's) is drawn in; invalid when it is drawn as it is.
    QColor shownColour(const QColor &foreground, const QColor &background);

private:
    void contentsChange(int from, int removed, int added);
    void apply(int from, int to);
    bool applyBlock(const QTextBlock &block, bool framed);

    QPointer<QTextDocument> m_doc;
    QMetaObject::Connection m_connection;
    QColor m_background;
    QColor m_text;
    QHash<quint64, QColor> m_cache; // by the pair of ARGB values
};
