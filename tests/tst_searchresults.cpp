// The rows of the search window as they are drawn: whole, readable on every style in every state
// of a row, long names cut at their end and given whole to the tooltip and to a screen reader.
#include "platform/contrast.h"
#include "search/searchresults_p.h"
#include "search/songindex.h"
#include "support/testsupport.h"

#include <QAccessible>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStyleFactory>

#include <map>
#include <memory>

namespace {

// Antialiasing leaves a glyph's strongest pixel a little short of its colour.
constexpr qreal kContrastSlack = 0.2;
// A pixel this far from the background is ink.
constexpr qreal kInkContrast = 1.5;
// A run drawn whole has ink over at least this share of its width: its last glyph is there.
constexpr qreal kInkShare = 0.6;
constexpr int kRowWidth = 900;
constexpr int kNarrowWidth = 420;

const QString kLongAlbum =
    QStringLiteral("\"Альбом с таким длинным названием, что его не вместит и полстроки\" - 2005");
const QString kLongSong =
    QStringLiteral("\"Песня, чьё название тоже длиннее любой разумной строки списка\"");

QByteArray rtf(const QStringList &paragraphs)
{
    QByteArray out = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\uc1 ";
    for (const QString &p : paragraphs) {
        for (QChar c : p)
            out += c.unicode() < 0x80 ? QByteArray(1, char(c.unicode()))
                                      : "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
        out += "\\par\n";
    }
    return out + "}";
}

QList<TAlbumEntry> albums()
{
    auto song = [](const QString &title, int number) {
        return TTextEntry{title, TEntryKind::Song, number};
    };
    return {{QStringLiteral("\"Первый\" - 2001 "),
             QStringLiteral("2001first"),
             {song(QStringLiteral("\"Дорога\""), 1), song(QStringLiteral("\"Нет файла\""), 2)}},
            {kLongAlbum + QLatin1Char(' '), QStringLiteral("2005long"), {song(kLongSong, 1)}}};
}

// Hits for "дорог": a short line, then the long album's line whose match sits far to the right.
const QString kShortLine = QStringLiteral("Вот и дорога домой");
const QString kLongLine =
    QStringLiteral("Долго-долго шли мы полем, лесом, мимо сёл и речек, мимо старых мельниц, "
                   "и только к ночи вышла нам навстречу дорога, и пошла она за нами дальше");

void writeTexts(const ScratchCwd &cwd)
{
    cwd.write(QStringLiteral("data/text/2001first/1.rtf"), rtf({kShortLine}));
    cwd.write(QStringLiteral("data/text/2005long/1.rtf"), rtf({kLongLine}));
}

// A list that tells how it would draw an item.
class ListView : public QListView
{
public:
    QStyleOptionViewItem itemOption() const
    {
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        return option;
    }
};

// What is drawn in a row, and where the text of each run is.
struct Drawn
{
    QImage image;
    QList<SearchResultDelegate::Piece> pieces;
    int top = 0, bottom = 0; // the text's band, inside the row's border
};

// The colour most of the region has, and the one that stands out most from it.
std::pair<QColor, QColor> backgroundAndInk(const QImage &image, const QRect &region)
{
    std::map<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = -1;
    for (const auto &[colour, count] : counts)
        if (count > most)
            most = count, background = colour;
    QColor ink = QColor::fromRgb(background);
    for (const auto &[colour, count] : counts)
        if (Contrast::ratio(QColor::fromRgb(colour), QColor::fromRgb(background))
            > Contrast::ratio(ink, QColor::fromRgb(background)))
            ink = QColor::fromRgb(colour);
    return {QColor::fromRgb(background), ink};
}

// How far to the right the region has ink on the given background.
int inkRight(const QImage &image, const QRect &region, const QColor &background)
{
    int right = region.left() - 1;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (Contrast::ratio(QColor::fromRgb(image.pixel(x, y)), background) >= kInkContrast)
                right = std::max(right, x);
    return right;
}

QString withoutTrailingBlanks(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

} // namespace

class TestSearchResults : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rowsReadOnEveryStyle_data();
    void rowsReadOnEveryStyle();
    void longNamesAreCutAtTheirEnd();

private:
    Drawn draw(const QString &styleName, int row, QStyle::State state, int width);

    std::unique_ptr<ScratchCwd> m_cwd;
    std::unique_ptr<SongIndex> m_index;
    std::unique_ptr<SearchResults> m_model;
};

void TestSearchResults::initTestCase()
{
    m_cwd = std::make_unique<ScratchCwd>();
    writeTexts(*m_cwd);
    m_index = std::make_unique<SongIndex>(albums());
    m_index->start();
    QTRY_VERIFY_WITH_TIMEOUT(m_index->isReady(), 20000);
    m_model = std::make_unique<SearchResults>(*m_index);
    m_model->setHits(m_index->search(QStringLiteral("дорог")));
    // Two hits, then the text that is missing.
    QCOMPARE(m_model->rowCount(), 3);
    QCOMPARE(m_model->index(0, 0).data(SearchResults::LineRole).toString(), kShortLine);
    QCOMPARE(m_model->index(1, 0).data(SearchResults::LineRole).toString(), kLongLine);
    QVERIFY(m_model->index(2, 0).data(SearchResults::ProblemRole).toBool());
}

// Draws one row as the list would, over the list's own background, with the style's own palette.
Drawn TestSearchResults::draw(const QString &styleName, int row, QStyle::State state, int width)
{
    // A widget does not own the style it is given: it goes after the list.
    const std::unique_ptr<QStyle> style(QStyleFactory::create(styleName));
    if (!style)
        return {};
    ListView list;
    list.setStyle(style.get());
    list.setPalette(style->standardPalette());
    list.setModel(m_model.get());
    auto *delegate = new SearchResultDelegate(&list);
    list.setItemDelegate(delegate);
    list.resize(width, 200);

    const QModelIndex index = m_model->index(row, 0);
    QStyleOptionViewItem option = list.itemOption();
    option.state = QStyle::State_Enabled | state;
    const int height = delegate->sizeHint(option, index).height();
    option.rect = QRect(0, 0, width, height);

    Drawn drawn;
    drawn.image = QImage(width, height, QImage::Format_RGB32);
    const QPalette::ColorGroup group =
        (state & QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    drawn.image.fill(option.palette.color(group, QPalette::Base));
    QPainter painter(&drawn.image);
    delegate->paint(&painter, option, index);
    painter.end();
    drawn.pieces = delegate->layOut(option, index);
    const QFontMetrics metrics(option.font);
    const int baseline = (height + metrics.ascent() - metrics.descent()) / 2;
    drawn.top = std::max(2, baseline - metrics.ascent());
    drawn.bottom = std::min(height - 3, baseline + metrics.descent());
    return drawn;
}

void TestSearchResults::rowsReadOnEveryStyle_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("state");
    const std::pair<const char *, QStyle::State> states[] = {
        {"unselected", QStyle::State_Active},
        {"selected", QStyle::State_Active | QStyle::State_Selected},
        {"selected with the focus",
         QStyle::State_Active | QStyle::State_Selected | QStyle::State_HasFocus},
        {"under the mouse", QStyle::State_Active | QStyle::State_MouseOver},
        {"selected under the mouse",
         QStyle::State_Active | QStyle::State_Selected | QStyle::State_MouseOver},
        {"unselected, window inactive", QStyle::State_None},
        {"selected, window inactive", QStyle::State_Selected},
    };
    const std::pair<const char *, int> rows[] = {{"a hit", 0}, {"a text not read", 2}};
    for (const char *style : {"Fusion", "Adwaita", "Adwaita-Dark", "Windows"})
        for (const auto &[stateName, state] : states)
            for (const auto &[rowName, row] : rows)
                QTest::addRow("%s, %s, %s", style, rowName, stateName)
                    << QString::fromLatin1(style) << row << int(state);
}

void TestSearchResults::rowsReadOnEveryStyle()
{
    QFETCH(QString, style);
    QFETCH(int, row);
    QFETCH(int, state);
    const Drawn drawn = draw(style, row, QStyle::State(state), kRowWidth);
    QVERIFY2(!drawn.image.isNull(),
             qPrintable(style + QStringLiteral(" is not installed (scripts/deps.sh test)")));
    if (style == QLatin1String("Adwaita-Dark"))
        QVERIFY2(Contrast::luminance(drawn.image.pixel(drawn.image.width() - 2, 1)) < 0.1
                     || (state & QStyle::State_Selected),
                 "the dark style's rows are dark");

    // A wide row cuts nothing.
    QString whole;
    for (const SearchResultDelegate::Piece &piece : drawn.pieces)
        whole += piece.text;
    QCOMPARE(whole, m_model->index(row, 0).data(Qt::DisplayRole).toString());
    for (const SearchResultDelegate::Piece &piece : drawn.pieces) {
        const QString shown = withoutTrailingBlanks(piece.text);
        if (shown.trimmed().isEmpty())
            continue;
        const QRect band(piece.box.left(), drawn.top, piece.box.width(),
                         drawn.bottom - drawn.top + 1);
        const auto [background, ink] = backgroundAndInk(drawn.image, band);
        const qreal ratio = Contrast::ratio(ink, background);
        QVERIFY2(ratio >= Contrast::kMinRatio - kContrastSlack,
                 qPrintable(QStringLiteral("\"%1\": %2 on %3 is %4:1")
                                .arg(piece.text, ink.name(), background.name())
                                .arg(ratio, 0, 'f', 2)));
        // Drawn to its end, not cut at its first letters.
        const int width = QFontMetrics(piece.font).horizontalAdvance(shown);
        QVERIFY2(inkRight(drawn.image, band, background) >= piece.box.left() + kInkShare * width,
                 qPrintable(QStringLiteral("\"%1\" is not drawn whole").arg(piece.text)));
    }
}

void TestSearchResults::longNamesAreCutAtTheirEnd()
{
    const QString ellipsis(QChar(0x2026));
    const Drawn drawn = draw(QStringLiteral("Fusion"), 1, QStyle::State_Active, kNarrowWidth);
    QVERIFY(!drawn.image.isNull());
    QStringList texts;
    for (const SearchResultDelegate::Piece &piece : drawn.pieces)
        texts.append(piece.text);
    QCOMPARE(texts.size(), 7); // album → song → before, match, after
    // Each name keeps its start and loses its end.
    for (const auto &[shown, whole] :
         {std::pair{texts[0], kLongAlbum}, std::pair{texts[2], kLongSong}}) {
        QVERIFY2(shown.endsWith(ellipsis), qPrintable(shown));
        QVERIFY2(shown.size() > 3 && whole.startsWith(shown.chopped(1)), qPrintable(shown));
    }
    // The line is cut before the match and after it; the match is whole, inside the row.
    QVERIFY2(texts[4].startsWith(ellipsis), qPrintable(texts[4]));
    QVERIFY(kLongLine.contains(texts[4].mid(1)));
    QCOMPARE(texts[5], QStringLiteral("дорог"));
    QCOMPARE(texts[6], ellipsis);
    QVERIFY(drawn.pieces.last().box.right() < kNarrowWidth);
    // The place takes no more than half the row.
    QVERIFY(drawn.pieces[3].box.right() <= kNarrowWidth / 2);

    // The whole names are in the tooltip and in what a screen reader reads.
    const QModelIndex index = m_model->index(1, 0);
    const QString whole =
        kLongAlbum + QStringLiteral(" → ") + kLongSong + QStringLiteral(" → ") + kLongLine;
    QCOMPARE(index.data(Qt::AccessibleTextRole).toString(), whole);
    QCOMPARE(index.data(Qt::ToolTipRole).toString(),
             whole + QStringLiteral("\ndata/text/2005long/1.rtf"));
    QListView list;
    list.setModel(m_model.get());
    list.show();
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(&list);
    QCOMPARE(access->child(1)->text(QAccessible::Name), whole);

    // A short row is not cut at all.
    const Drawn shortRow = draw(QStringLiteral("Fusion"), 0, QStyle::State_Active, kNarrowWidth);
    QStringList shortTexts;
    for (const SearchResultDelegate::Piece &piece : shortRow.pieces)
        shortTexts.append(piece.text);
    QCOMPARE(shortTexts.join(QString()),
             QStringLiteral("\"Первый\" - 2001 → \"Дорога\" → Вот и дорога домой"));
}

BRUMVEL_TEST_MAIN(TestSearchResults)
#include "tst_searchresults.moc"
