#include "search/searchresults_p.h"

#include "platform/contrast.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>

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
    // Both lists change inside the reset, since rowCount() is their sum. A reset also drops the
    // view's current row, so the caller has to set one again.
    beginResetModel();
    m_hits = std::move(hits);
    collectProblems();
    endResetModel();
}

const SearchHit *SearchResults::hit(int row) const
{
    // The pointer goes into m_hits, so it holds until the next setHits().
    return row >= 0 && row < m_hits.size() ? &m_hits[row] : nullptr;
}

const IndexedText &SearchResults::text(int row) const
{
    if (const SearchHit *h = hit(row))
        return m_index.texts().at(h->text);
    // With 3 hits and 2 unread texts, row 4 gives m_problems[1]. The row must be below rowCount().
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
        // The whole row, where the list has cut it, and the file.
        return h ? QString(data(index, Qt::DisplayRole).toString() + QLatin1Char('\n') + t.path)
                 : data(index, Qt::DisplayRole);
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

namespace {

// The place (album → song →) takes at most this share of a row, so the line stays in sight.
constexpr int kPlacePercent = 50;
// The place and the rows of texts not read are drawn this far from the text towards the
// background, then brought back as far as they must be to read.
constexpr float kQuietShare = 0.35f;
// The mark behind a match, in a row not selected: this much of the highlight over the row, which
// shows on light and dark rows alike.
constexpr float kMarkShare = 0.5f;
// What each colour aims at against what is behind it: above the least a text needs (4.5:1), so
// that the antialiased strokes of small letters reach that too.
constexpr qreal kAimedRatio = Contrast::kMinRatio + 0.5;
// Palettes whose colours are kept; a row is drawn with a few (selected or not, window active or
// not), and a change of style or palette brings new ones.
constexpr qsizetype kKeptColours = 16;

QColor mixed(const QColor &from, const QColor &towards, float share)
{
    const QColor a = from.toRgb();
    const QColor b = towards.toRgb();
    auto channel = [share](float x, float y) { return x + (y - x) * share; };
    return QColor::fromRgbF(channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
                            channel(a.blueF(), b.blueF()));
}

QPalette::ColorGroup colourGroup(const QStyleOptionViewItem &option)
{
    // As the styles choose it for an item.
    if (!(option.state & QStyle::State_Enabled))
        return QPalette::Disabled;
    return (option.state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
}

bool isSelected(const QStyleOptionViewItem &option)
{
    return option.state & QStyle::State_Selected;
}

} // namespace

const SearchResultDelegate::Colours &
SearchResultDelegate::colours(const QStyleOptionViewItem &option) const
{
    const QPalette::ColorGroup group = colourGroup(option);
    const bool selected = isSelected(option);
    const ColoursKey key{option.palette.cacheKey(), int(group), selected,
                         option.backgroundBrush.color().rgba()};
    if (auto found = m_colours.constFind(key); found != m_colours.constEnd())
        return *found;
    if (m_colours.size() >= kKeptColours)
        m_colours.clear();

    const QPalette &palette = option.palette;
    Colours c;
    QColor behind;
    if (selected) {
        c.text = palette.color(group, QPalette::HighlightedText);
        // The selection's own shade, as near the style's as lets its text read.
        c.highlight =
            Contrast::readable(palette.color(group, QPalette::Highlight), c.text, kAimedRatio);
        behind = c.highlight;
        c.match = c.text;
    } else {
        behind = option.backgroundBrush.style() != Qt::NoBrush
                     ? option.backgroundBrush.color()
                     : palette.color(group, QPalette::Base);
        c.text = Contrast::readable(palette.color(group, QPalette::Text), behind, kAimedRatio);
        c.mark = mixed(behind, palette.color(group, QPalette::Highlight), kMarkShare);
        c.match = Contrast::readable(c.text, c.mark, kAimedRatio);
    }
    c.quiet = Contrast::readable(mixed(c.text, behind, kQuietShare), behind, kAimedRatio);
    return *m_colours.insert(key, c);
}

QList<SearchResultDelegate::Piece> SearchResultDelegate::layOut(const QStyleOptionViewItem &option,
                                                                const QModelIndex &index) const
{
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    // The text's margin in a row, as the styles keep it. Not the style's text rectangle: some
    // styles fit that to the row's text, which is not what is drawn here.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect area = option.rect.adjusted(margin, 0, -margin, 0);
    const Colours &c = colours(option);

    QList<Piece> pieces;
    int x = area.left();
    // Each text is measured once: laying out a text to know its width is most of the cost of a
    // row, and a key press draws every row in sight anew.
    auto add = [&](const QString &text, int width, const QFont &font, const QColor &ink,
                   const QColor &background = QColor()) {
        pieces.append({QRect(x, area.top(), width, area.height()), text, font, ink, background});
        x += width;
    };
    // The text, cut to room unless its width says it fits. Qt's eliding, in fractions of a pixel,
    // would cut a text that its whole-pixel width says fits.
    auto addFitted = [&](const QString &text, int width, int room, const QFont &font,
                         const QColor &ink, const QColor &background = QColor(),
                         Qt::TextElideMode mode = Qt::ElideRight) {
        if (width <= room) {
            add(text, width, font, ink, background);
            return;
        }
        const QFontMetrics metrics(font);
        const QString cut = metrics.elidedText(text, mode, std::max(room, 0));
        add(cut, metrics.horizontalAdvance(cut), font, ink, background);
    };

    const QFont &plain = option.font;
    const QFontMetrics metrics(plain);
    if (index.data(SearchResults::ProblemRole).toBool()) {
        QFont italic = plain;
        italic.setItalic(true);
        const QString text = index.data(Qt::DisplayRole).toString();
        addFitted(text, QFontMetrics(italic).horizontalAdvance(text), area.width(), italic,
                  c.quiet);
        return pieces;
    }

    // The place, in one run when it fits; else each name cut at its end, the shorter one whole
    // if it can.
    const QString album = index.data(SearchResults::AlbumRole).toString();
    const QString song = index.data(SearchResults::SongRole).toString();
    const QString place = album + kArrow + song + kArrow;
    const int placeRoom = area.width() * kPlacePercent / 100;
    if (const int placeWidth = metrics.horizontalAdvance(place); placeWidth <= placeRoom) {
        add(place, placeWidth, plain, c.quiet);
    } else {
        const int arrow = metrics.horizontalAdvance(kArrow);
        const int names = placeRoom - 2 * arrow;
        const int albumWidth = metrics.horizontalAdvance(album);
        const int songWidth = metrics.horizontalAdvance(song);
        int albumRoom = albumWidth;
        int songRoom = songWidth;
        if (albumRoom + songRoom > names) {
            const int half = names / 2;
            if (albumRoom <= half)
                songRoom = names - albumRoom;
            else if (songRoom <= half)
                albumRoom = names - songRoom;
            else
                albumRoom = songRoom = half;
        }
        addFitted(album, albumWidth, albumRoom, plain, c.quiet);
        add(kArrow, arrow, plain, c.quiet);
        addFitted(song, songWidth, songRoom, plain, c.quiet);
        add(kArrow, arrow, plain, c.quiet);
    }

    // The line: whole if it fits; else cut at its end; else cut before the match too, so that
    // the match stays in sight.
    const QString line = index.data(SearchResults::LineRole).toString();
    const int start = index.data(SearchResults::MatchStartRole).toInt();
    const int length = index.data(SearchResults::MatchLengthRole).toInt();
    qsizetype lead = 0; // trimmed as the list says it; the match keeps its place
    while (lead < start && line[lead].isSpace())
        ++lead;
    const QString before = line.mid(lead, start - lead);
    const QString match = line.mid(start, length);
    const QString after = line.mid(start + length);
    QFont bold = plain;
    bold.setBold(true);
    if (isSelected(option))
        bold.setUnderline(true);
    const QFontMetrics boldMetrics(bold);
    const int room = area.right() + 1 - x;
    const int beforeWidth = metrics.horizontalAdvance(before);
    const int matchWidth = boldMetrics.horizontalAdvance(match);
    if (beforeWidth + matchWidth <= room) {
        add(before, beforeWidth, plain, c.text);
        add(match, matchWidth, bold, c.match, c.mark);
        addFitted(after, metrics.horizontalAdvance(after), room - beforeWidth - matchWidth, plain,
                  c.text);
    } else {
        const int ellipsis = metrics.horizontalAdvance(QChar(0x2026));
        QString shownMatch = match;
        int shownMatchWidth = matchWidth;
        if (matchWidth > room - 2 * ellipsis) {
            shownMatch =
                boldMetrics.elidedText(match, Qt::ElideRight, std::max(room - 2 * ellipsis, 0));
            shownMatchWidth = boldMetrics.horizontalAdvance(shownMatch);
        }
        const int beforeRoom = room - shownMatchWidth - (after.isEmpty() ? 0 : ellipsis);
        addFitted(before, beforeWidth, beforeRoom, plain, c.text, QColor(), Qt::ElideLeft);
        add(shownMatch, shownMatchWidth, bold, c.match, c.mark);
        if (!after.isEmpty()) {
            const int afterRoom = x + ellipsis <= area.right() + 1 ? ellipsis : 0;
            addFitted(after, metrics.horizontalAdvance(after), afterRoom, plain, c.text);
        }
    }
    return pieces;
}

void SearchResultDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QList<Piece> pieces = layOut(opt, index);
    if (isSelected(opt))
        opt.palette.setColor(colourGroup(opt), QPalette::Highlight, colours(opt).highlight);
    // The style draws the row without its text: the text is drawn here, in pieces.
    opt.text.clear();
    const QWidget *widget = opt.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

    painter->save();
    painter->setClipRect(opt.rect);
    const QFontMetrics metrics(opt.font);
    const int baseline =
        opt.rect.top() + (opt.rect.height() + metrics.ascent() - metrics.descent()) / 2;
    for (const Piece &piece : pieces) {
        if (piece.background.isValid())
            painter->fillRect(piece.box.adjusted(0, 1, 0, -1), piece.background);
        painter->setFont(piece.font);
        painter->setPen(piece.ink);
        painter->drawText(QPoint(piece.box.left(), baseline), piece.text);
    }
    painter->restore();
}
