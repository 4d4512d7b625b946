#pragma once
// The search window's list: the hits of the last search, then the texts that could not be read.

#include "search/songindex.h"

#include <QAbstractListModel>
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

// Draws a row as album → song → line, the match in the line marked.
class SearchResultDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
};
