#pragma once
// The search window's list: the hits of the last search, then the texts that could not be read.

#include "search/songindex.h"

#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>

class SearchResults : public QAbstractListModel
{
public:
    enum Role
    {
        AlbumRole = Qt::UserRole,
        SongRole,
        LineRole,
        MatchStartRole,
        MatchLengthRole,
        ProblemRole // the row is a text that could not be read
    };

    explicit SearchResults(const SongIndex &index, QObject *parent = nullptr);

    void setHits(QList<SearchHit> hits);
    int hitCount() const { return int(m_hits.size()); }
    // The hit of a row; null for a row of a text that was not read.
    const SearchHit *hit(int row) const;
    const IndexedText &text(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    void collectProblems();

    const SongIndex &m_index;
    QList<SearchHit> m_hits;
    QList<int> m_problems; // texts not read
};

// Draws a row as album → song → line, the match in the line marked: the names cut at their end
// where the row is short, the line around the match, every text readable on what is behind it,
// whatever the style and its palette.
class SearchResultDelegate : public QStyledItemDelegate
{
public:
    // One run of text of a row, as it is drawn.
    struct Piece
    {
        QRect box; // the run's own room in the row, the whole row high
        QString text;
        QFont font;
        QColor ink;
        QColor background; // drawn behind the run when valid (the match's mark)
    };

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // The runs of the row the option draws, left to right; option as paint() gets it.
    QList<Piece> layOut(const QStyleOptionViewItem &option, const QModelIndex &index) const;

private:
    struct Colours
    {
        QColor highlight; // behind a selected row
        QColor text;
        QColor quiet; // the place and the rows of texts not read
        QColor mark;  // behind the match in a row not selected
        QColor match;
    };
    struct ColoursKey
    {
        qint64 palette;
        int group;
        bool selected;
        QRgb background;
        bool operator==(const ColoursKey &) const = default;
        friend size_t qHash(const ColoursKey &k, size_t seed = 0)
        {
            return qHashMulti(seed, k.palette, k.group, k.selected, k.background);
        }
    };
    const Colours &colours(const QStyleOptionViewItem &option) const;

    mutable QHash<ColoursKey, Colours> m_colours;
};
