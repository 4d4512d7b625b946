#include "book/printedbook.h"

#include "book/pdfnavigation.h"
#include "platform/exception.h"
#include "platform/pagelayout.h"
#include "platform/panetext.h"
#include "viewer/textfile.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr qreal kPointsPerMm = 72 / 25.4;
// Inside what a home printer prints: inkjets leave up to about 13 mm at one edge unprinted.
constexpr qreal kMarginMm = 15;
// The print command's PDF resolution, so a text is laid out as it prints.
constexpr int kResolution = 600;
// Font sizes given in pixels are a desktop screen's at 100 %.
constexpr int kScreenDpi = 96;
// The running header and footer: their type, and the band each takes from the body (points).
constexpr qreal kRunningSize = 9;
constexpr qreal kRunningBand = 26;
constexpr qreal kRuleWidth = 0.5;
// The contents: type sizes, a text's indent under its album, the space above an album (points).
constexpr qreal kContentsHeadingSize = 16;
constexpr qreal kContentsHeadingGap = 14;
constexpr qreal kAlbumSize = 11.5;
constexpr qreal kEntrySize = 10.5;
constexpr qreal kEntryIndent = 14;
constexpr qreal kAlbumGap = 7;
// The number column is as wide as this many digits: no book has ten thousand pages.
constexpr int kNumberDigits = 4;
// The title page: type sizes, and where the band's name stands (from the top, of the height).
constexpr qreal kTitleSize = 32;
constexpr qreal kSubtitleSize = 16;
constexpr qreal kTitleAt = 0.3;
// Grey that keeps well over 4.5:1 on white, for the running lines.
const QColor kRunningColour(0x50, 0x50, 0x50);

QFont bookFont(qreal points, bool bold = false)
{
    // The package depends on fonts-liberation2; fontconfig finds a stand-in elsewhere.
    QFont font(QStringLiteral("Liberation Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QString clean(const QString &caption)
{
    return caption.simplified();
}

struct Text
{
    int album;         // index in the request
    int firstPage = 0; // 1-based
    std::unique_ptr<PageLayout> pages;
};

// The contents: where each entry stands, in pages of the body.
struct ContentsLine
{
    int entry;    // in the plan's contents
    int page;     // of the contents, from 0
    qreal top;    // in the body, device pixels
    qreal height; // the same
};

class Book
{
public:
    Book(const BookRequest &request, QPdfWriter &writer)
        : m_request(request)
        , m_writer(writer)
        , m_dpi(writer.resolution())
    {
        const QRect paint = writer.pageLayout().paintRectPixels(m_dpi);
        m_width = paint.width();
        m_band = px(kRunningBand);
        m_body = QRectF(0, m_band, paint.width(), paint.height() - 2 * m_band);
        m_margins = writer.pageLayout().margins(QPageLayout::Point);
    }

    BookPlan write();
    const PdfNavigation::Additions &additions() const { return m_additions; }

private:
    qreal px(qreal points) const { return points * m_dpi / 72; }
    // A point of the painter (device pixels from the printable corner) in points of the sheet.
    QRectF sheetArea(const QRectF &r) const
    {
        const qreal k = 72.0 / m_dpi;
        return QRectF(m_margins.left() + r.left() * k, m_margins.top() + r.top() * k, r.width() * k,
                      r.height() * k);
    }

    void readTexts();
    void placeContents();
    void drawTitle(QPainter &p);
    void drawContentsPage(QPainter &p, int page, int pageNumber);
    void drawRunning(QPainter &p, const QString &header, int pageNumber);

    const BookRequest &m_request;
    QPdfWriter &m_writer;
    int m_dpi;
    qreal m_width = 0, m_band = 0;
    QRectF m_body;
    QMarginsF m_margins;
    std::vector<Text> m_texts;
    BookPlan m_plan;
    std::vector<ContentsLine> m_lines;
    PdfNavigation::Additions m_additions;
};

void Book::readTexts()
{
    const QSizeF body = m_body.size();
    for (qsizetype a = 0; a < m_request.albums.size(); ++a) {
        const TAlbumEntry &album = m_request.albums[a];
        m_plan.contents.append({clean(album.caption), true, 0});
        for (qsizetype e = 0; e < album.entries.size(); ++e) {
            m_plan.contents.append({clean(album.entries[e].caption), false, 0});
            QTextDocument doc;
            doc.setUndoRedoEnabled(false);
            doc.setDefaultFont(m_request.textFont);
            loadFromFile(doc, TextPath(album, album.entries[e]));
            // The layout keeps a copy of its own: the text's document goes at once.
            auto pages =
                std::make_unique<PageLayout>(PaneText(doc), m_writer, body.width(), kScreenDpi);
            pages->paginate(body.height(), PageLayout::Breaks::BetweenStanzas);
            m_texts.push_back({int(a), 0, std::move(pages)});
        }
    }
}

void Book::placeContents()
{
    const QFontMetricsF heading(bookFont(kContentsHeadingSize, true), &m_writer);
    const QFontMetricsF albumMetrics(bookFont(kAlbumSize, true), &m_writer);
    const QFontMetricsF entryMetrics(bookFont(kEntrySize), &m_writer);
    int page = 0;
    qreal y = heading.lineSpacing() + px(kContentsHeadingGap);
    for (qsizetype i = 0; i < m_plan.contents.size(); ++i) {
        const bool album = m_plan.contents[i].album;
        const qreal gap = album && i > 0 ? px(kAlbumGap) : 0;
        const qreal height = gap + (album ? albumMetrics : entryMetrics).lineSpacing();
        if (y + height > m_body.height() && y > 0) {
            ++page;
            y = 0;
        }
        m_lines.push_back({int(i), page, y, height});
        y += height;
    }
    m_plan.contentsPages = page + 1;
}

void Book::drawRunning(QPainter &p, const QString &header, int pageNumber)
{
    p.save();
    p.setPen(kRunningColour);
    p.setFont(bookFont(kRunningSize));
    const QFontMetricsF fm(p.font(), &m_writer);
    if (!header.isEmpty()) {
        const QString shown = fm.elidedText(header, Qt::ElideRight, m_width);
        p.drawText(QRectF(0, 0, m_width, fm.height()), Qt::AlignHCenter | Qt::AlignTop, shown);
        QPen rule(kRunningColour, px(kRuleWidth));
        p.setPen(rule);
        const qreal y = fm.height() + (m_band - fm.height()) / 3;
        p.drawLine(QPointF(0, y), QPointF(m_width, y));
        p.setPen(kRunningColour);
    }
    const qreal bottom = m_body.bottom() + m_band;
    p.drawText(QRectF(0, bottom - fm.height(), m_width, fm.height()),
               Qt::AlignHCenter | Qt::AlignBottom, QString::number(pageNumber));
    p.restore();
}

void Book::drawTitle(QPainter &p)
{
    const qreal height = m_body.bottom() + m_band;
    p.save();
    p.setPen(Qt::black);
    p.setFont(bookFont(kTitleSize, true));
    const QFontMetricsF title(p.font(), &m_writer);
    const qreal top = height * kTitleAt;
    p.drawText(QRectF(0, top, m_width, title.height() * 2), Qt::AlignHCenter | Qt::AlignTop,
               m_request.band);
    p.setFont(bookFont(kSubtitleSize));
    const QFontMetricsF sub(p.font(), &m_writer);
    p.drawText(QRectF(0, top + title.lineSpacing() * 1.5, m_width, sub.lineSpacing() * 6),
               Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, m_request.subtitle);
    p.restore();
}

void Book::drawContentsPage(QPainter &p, int page, int pageNumber)
{
    p.save();
    p.setPen(Qt::black);
    if (page == 0) {
        p.setFont(bookFont(kContentsHeadingSize, true));
        p.drawText(QRectF(0, m_body.top(), m_width, px(kContentsHeadingSize) * 2),
                   Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Содержание"));
    }
    for (const ContentsLine &line : m_lines) {
        if (line.page != page)
            continue;
        const BookPlan::Entry &entry = m_plan.contents[line.entry];
        const QFont font = entry.album ? bookFont(kAlbumSize, true) : bookFont(kEntrySize);
        const QFontMetricsF fm(font, &m_writer);
        p.setFont(font);
        const qreal top = m_body.top() + line.top;
        const qreal baseline = top + line.height - fm.descent() - fm.leading();
        const qreal left = entry.album ? 0 : px(kEntryIndent);
        const QString number = QString::number(entry.page);
        const qreal numberRoom = fm.horizontalAdvance(QString(kNumberDigits, QLatin1Char('0')));
        const qreal dotStep = fm.horizontalAdvance(QStringLiteral(" ."));
        const QString caption =
            fm.elidedText(entry.caption, Qt::ElideRight, m_width - left - numberRoom - 3 * dotStep);
        p.drawText(QPointF(left, baseline), caption);
        const qreal numberLeft = m_width - fm.horizontalAdvance(number);
        p.drawText(QPointF(numberLeft, baseline), number);
        // Dot leaders on a grid of their own, so they line up from entry to entry.
        const qreal from = left + fm.horizontalAdvance(caption) + dotStep;
        const qreal to = numberLeft - dotStep;
        const qreal dot = fm.horizontalAdvance(QLatin1Char('.'));
        for (qreal x = std::ceil(from / dotStep) * dotStep; x + dot <= to; x += dotStep)
            p.drawText(QPointF(x, baseline), QStringLiteral("."));
        m_additions.links.append(
            {pageNumber - 1, sheetArea(QRectF(0, top, m_width, line.height)), entry.page - 1});
    }
    p.restore();
}

BookPlan Book::write()
{
    readTexts();
    placeContents();

    // Page numbers: the title page is 1, the contents follow, then the texts.
    int next = 1 + m_plan.contentsPages + 1;
    qsizetype at = 0;
    for (Text &text : m_texts) {
        text.firstPage = next;
        next += text.pages->pageCount();
    }
    m_plan.pageCount = next - 1;
    // Each album starts where its first text does.
    for (const Text &text : m_texts) {
        while (at < m_plan.contents.size() && m_plan.contents[at].album) {
            m_plan.contents[at].page = text.firstPage;
            ++at;
        }
        m_plan.contents[at].page = text.firstPage;
        ++at;
    }

    QPainter p;
    if (!p.begin(&m_writer))
        throw Exception(QStringLiteral("Cannot start the PDF"));
    drawTitle(p);
    for (int c = 0; c < m_plan.contentsPages; ++c) {
        m_writer.newPage();
        drawContentsPage(p, c, 2 + c);
        drawRunning(p, QString(), 2 + c);
    }
    for (const Text &text : m_texts) {
        const QString header = clean(m_request.albums[text.album].caption);
        for (int i = 0; i < text.pages->pageCount(); ++i) {
            m_writer.newPage();
            text.pages->drawPage(p, i, m_body.topLeft());
            drawRunning(p, header, text.firstPage + i);
        }
    }
    if (!p.end())
        throw Exception(QStringLiteral("Cannot finish the PDF"));

    // The outline: each album, and under it its texts.
    qsizetype entry = 0;
    for (const TAlbumEntry &album : m_request.albums) {
        PdfNavigation::Bookmark mark{clean(album.caption), m_plan.contents[entry].page - 1, {}};
        ++entry;
        for (qsizetype e = 0; e < album.entries.size(); ++e, ++entry)
            mark.children.append(
                {m_plan.contents[entry].caption, m_plan.contents[entry].page - 1, {}});
        m_additions.outline.append(mark);
    }
    return m_plan;
}

} // namespace

BookRequest BookRequest::fromCatalogue(const QStringList &folders)
{
    BookRequest request;
    request.band = QStringLiteral("Брумвель");
    const QList<TAlbumEntry> &albums = TSongCatalogue::instance().albums();
    for (const QString &folder : folders) {
        const bool known = std::any_of(albums.begin(), albums.end(), [&](const TAlbumEntry &a) {
            return !a.folder.isEmpty() && a.folder == folder && !a.entries.isEmpty();
        });
        if (!known)
            throw Exception(QStringLiteral("Unknown album folder: %1").arg(folder));
    }
    QStringList captions;
    for (const TAlbumEntry &album : albums) {
        if (album.entries.isEmpty() || (!folders.isEmpty() && !folders.contains(album.folder)))
            continue;
        request.albums.append(album);
        captions.append(clean(album.caption));
    }
    request.subtitle =
        folders.isEmpty() ? QStringLiteral("все альбомы") : captions.join(QStringLiteral("; "));
    return request;
}

QString BookRequest::title() const
{
    return band + QStringLiteral(" — ") + subtitle;
}

BookPlan writeBook(const BookRequest &request, const QString &path)
{
    // Opened first: an output that cannot be written fails before any work is done.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot write file %1: %2").arg(path, out.errorString()));

    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    BookPlan plan;
    PdfNavigation::Additions additions;
    {
        QPdfWriter writer(&pdf);
        writer.setResolution(kResolution);
        const qreal margin = kMarginMm * kPointsPerMm;
        writer.setPageLayout(QPageLayout(request.paper, QPageLayout::Portrait,
                                         QMarginsF(margin, margin, margin, margin),
                                         QPageLayout::Point));
        writer.setTitle(request.title());
        writer.setCreator(QStringLiteral("brumvel-data"));
        Book book(request, writer);
        plan = book.write();
        additions = book.additions();
    }
    additions.title = request.title();
    additions.author = request.band;
    const QByteArray finished = PdfNavigation::add(pdf.data(), additions);
    if (out.write(finished) != finished.size() || !out.commit())
        throw Exception(QStringLiteral("Cannot write file %1: %2").arg(path, out.errorString()));
    return plan;
}
