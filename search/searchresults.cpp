#include "search/searchresults_p.h"

#include <QApplication>
#include <QPainter>

namespace {

// The path that leads to a line: album → song.
const QString kArrow = QStringLiteral(" \u2192 ");

// A line as the list draws it: a tab is a blank, one for one.
QString shown(QString line)
{
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return line;
}

QString albumCaption(const SongIndex &index, const IndexedText &text)
{
    return index.albums().at(text.album).caption.trimmed();
}

QString songCaption(const SongIndex &index, const IndexedText &text)
{
    return index.albums().at(text.album).entries.at(text.entry).caption.trimmed();
}

} // namespace

SearchResults::SearchResults(const SongIndex &index, QObject *parent)
    : QAbstractListModel(parent)
    , m_index(index)
{
}

void SearchResults::collectProblems()
{
    m_problems.clear();
    const QList<IndexedText> &texts = m_index.texts();
    for (int t = 0; t < texts.size(); ++t)
        if (texts[t].problem != IndexedText::None)
            m_problems.append(t);
}

void SearchResults::setHits(QList<SearchHit> hits)
{
    beginResetModel();
    m_hits = std::move(hits);
    collectProblems();
    endResetModel();
}

const SearchHit *SearchResults::hit(int row) const
{
    return row >= 0 && row < m_hits.size() ? &m_hits[row] : nullptr;
}

const IndexedText &SearchResults::text(int row) const
{
    if (const SearchHit *h = hit(row))
        return m_index.texts().at(h->text);
    return m_index.texts().at(m_problems.at(row - m_hits.size()));
}

int SearchResults::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size() + m_problems.size());
}

QVariant SearchResults::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    const IndexedText &t = text(row);
    const SearchHit *h = hit(row);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        const QString place = albumCaption(m_index, t) + kArrow + songCaption(m_index, t);
        if (h)
            return QString(place + kArrow + shown(t.lines.at(h->line).text).trimmed());
        const QString why = t.problem == IndexedText::Missing
                                ? QStringLiteral(" — нет файла ")
                                : QStringLiteral(" — файл не читается: ");
        return QString(place + why + t.path);
    }
    case Qt::ToolTipRole:
        return t.path;
    case AlbumRole:
        return albumCaption(m_index, t);
    case SongRole:
        return songCaption(m_index, t);
    case LineRole:
        return h ? shown(t.lines.at(h->line).text) : data(index, Qt::DisplayRole).toString();
    case MatchStartRole:
        return h ? h->start : -1;
    case MatchLengthRole:
        return h ? h->length : 0;
    case ProblemRole:
        return h == nullptr;
    default:
        return QVariant();
    }
}

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    const bool selected = opt.state & QStyle::State_Selected;
    const QPalette::ColorGroup group =
        (opt.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    const QColor text =
        opt.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
    QColor quiet = text;
    quiet.setAlphaF(0.65f);

    QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
    painter->save();
    painter->setClipRect(r);
    const QFontMetrics metrics(opt.font);
    const int baseline = r.top() + (r.height() + metrics.ascent() - metrics.descent()) / 2;
    int x = r.left();
    auto draw = [&](const QString &s, const QColor &colour, const QFont &font) {
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(QPoint(x, baseline), s);
        x += QFontMetrics(font).horizontalAdvance(s);
    };

    if (index.data(SearchResults::ProblemRole).toBool()) {
        QFont italic = opt.font;
        italic.setItalic(true);
        draw(metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, r.width()),
             quiet, italic);
        painter->restore();
        return;
    }
    // The place takes at most half the row, so the line stays in sight.
    const QString place = index.data(SearchResults::AlbumRole).toString() + kArrow
                          + index.data(SearchResults::SongRole).toString() + kArrow;
    draw(metrics.elidedText(place, Qt::ElideMiddle, r.width() / 2), quiet, opt.font);

    const QString line = index.data(SearchResults::LineRole).toString();
    const int start = index.data(SearchResults::MatchStartRole).toInt();
    const int length = index.data(SearchResults::MatchLengthRole).toInt();
    // Trimmed as the list says it; the match keeps its place.
    qsizetype lead = 0;
    while (lead < start && line[lead].isSpace())
        ++lead;
    draw(line.mid(lead, start - lead), text, opt.font);
    QFont bold = opt.font;
    bold.setBold(true);
    const QString match = line.mid(start, length);
    const QRect box(x, r.top() + 1, QFontMetrics(bold).horizontalAdvance(match), r.height() - 2);
    if (selected) {
        bold.setUnderline(true);
    } else {
        QColor mark = opt.palette.color(group, QPalette::Highlight);
        mark.setAlphaF(0.35f);
        painter->fillRect(box, mark);
    }
    draw(match, text, bold);
    draw(line.mid(start + length), text, opt.font);
    painter->restore();
}
