#include "platform/trichedit.h"

#include "platform/panecolours_p.h"
#include "platform/panezoom_p.h"
#include "rtf/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QIODevice>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr int kTwipsPerInch = 1440;
// Lines are drawn when they touch the clip at all; keeping it this far (device pixels) inside
// the lines that fit leaves out the neighbours that merely share an edge with them.
constexpr qreal kClipInset = 0.25;

// A font given in pixels is sized for the screen; on paper it keeps its size in points.
QFont printedFont(QFont font, int screenDpi)
{
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / screenDpi);
    return font;
}

void convertPixelFonts(QTextDocument &doc, int screenDpi)
{
    doc.setDefaultFont(printedFont(doc.defaultFont(), screenDpi));
    struct Span
    {
        int from, to;
        QTextCharFormat format;
    };
    std::vector<Span> spans;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(QTextFormat::FontPixelSize))
                continue;
            const int pixels = format.intProperty(QTextFormat::FontPixelSize);
            format.clearProperty(QTextFormat::FontPixelSize);
            if (pixels > 0)
                format.setFontPointSize(pixels * 72.0 / screenDpi);
            spans.push_back({fragment.position(), fragment.position() + fragment.length(), format});
        }
    }
    QTextCursor cursor(&doc);
    for (const Span &span : spans) {
        cursor.setPosition(span.from);
        cursor.setPosition(span.to, QTextCursor::KeepAnchor);
        cursor.setCharFormat(span.format);
    }
}

} // namespace

struct TRichEdit::PrintLayout
{
    struct Line
    {
        int position;      // of its first character
        qreal top, bottom; // in the document, device pixels
        int block, line;   // block number, and line number in its block
        bool breakBefore;  // a page break in the document comes before it
    };

    std::unique_ptr<QTextDocument> doc;
    quint64 serial = 0;
    int revision = 0;
    QPaintDevice *target = nullptr;
    int dpiX = 0, dpiY = 0;
    qreal width = 0;
    std::vector<Line> lines; // in document order
};

TRichEdit::TRichEdit(QWidget *parent)
    : QTextEdit(parent)
    , m_zoomDevice(std::make_unique<PaneZoom::Device>())
    , m_colours(new PaneColours(this))
{
    setReadOnly(true);
    // Read-only, but the reader may still select with mouse or keys and copy.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAcceptRichText(true);
    setUndoRedoEnabled(false);
    // Lines break at word boundaries, and a word longer than the line wherever it must.
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    m_readTimer.setInterval(0);
    connect(&m_readTimer, &QTimer::timeout, this, &TRichEdit::readOn);

    // A bar with nothing to scroll is shown disabled rather than hidden.
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QScrollBar::rangeChanged, this, [this, bar] { syncScrollBar(bar); });
        syncScrollBar(bar);
    }

    // The selection is hidden while the pane does not have the focus.
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Inactive, QPalette::Disabled}) {
        pal.setBrush(group, QPalette::Highlight, Qt::NoBrush);
        pal.setBrush(group, QPalette::HighlightedText, Qt::NoBrush);
    }
    setPalette(pal);
    followPalette();
    m_colours->setDocument(document());
}

TRichEdit::~TRichEdit() = default;

void TRichEdit::syncScrollBar(QScrollBar *bar)
{
    bar->setEnabled(bar->maximum() > bar->minimum());
}

int TRichEdit::fontHeight() const
{
    return font().pixelSize();
}

void TRichEdit::setFontHeight(int pixels)
{
    QFont f = font();
    f.setPixelSize(pixels);
    // The pane's face is a fixed one; where it is missing, another fixed face stands in.
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
}

void TRichEdit::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        zoomDocument(*document(), true);
    else if (event->type() == QEvent::PaletteChange)
        followPalette();
}

int TRichEdit::textLength() const
{
    finishReading();
    return paneText().length();
}

const PaneText &TRichEdit::paneText() const
{
    if (m_textSerial != m_documentSerial || m_textRevision != document()->revision()
        || m_text.document() != document()) {
        m_text = PaneText(*document());
        m_textSerial = m_documentSerial;
        m_textRevision = document()->revision();
    }
    return m_text;
}

bool TRichEdit::streamIn(QIODevice &device, StreamFormat format)
{
    QByteArray bytes;
    return readToEnd(device, bytes) && take(QByteArrayView(bytes), &bytes, format);
}

bool TRichEdit::streamIn(QByteArrayView bytes, StreamFormat format)
{
    return take(bytes, nullptr, format);
}

bool TRichEdit::streamIn(QByteArray &&bytes, StreamFormat format)
{
    return take(QByteArrayView(bytes), &bytes, format);
}

bool TRichEdit::take(QByteArrayView bytes, QByteArray *owned, StreamFormat format)
{
    if (format == StreamFormat::RichText && !Rtf::isRtf(bytes))
        return false;
    auto *doc = new QTextDocument(this);
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(font());
    // Nothing is laid out before the pane gives the document its width.
    doc->setPageSize(QSizeF(0, 0));
    std::unique_ptr<Rtf::SteppedRead> read;
    if (format == StreamFormat::RichText)
        read = std::make_unique<Rtf::SteppedRead>(owned ? std::move(*owned) : bytes.toByteArray(),
                                                  *doc);
    else
        read = std::make_unique<Rtf::SteppedRead>(decodePlainText(bytes), *doc);
    // A text is shown from its first step on; the rest follows from the event loop, a step at a
    // time, each about as much work as the first.
    if (read->step())
        read.reset();
    replaceDocument(doc);
    m_reading = std::move(read);
    if (m_reading)
        m_readTimer.start();
    return true;
}

void TRichEdit::readOn()
{
    if (!m_reading || m_reading->step()) {
        m_reading.reset();
        m_readTimer.stop();
    }
}

void TRichEdit::finishReading() const
{
    if (!m_reading)
        return;
    m_reading->step(std::numeric_limits<qint64>::max());
    m_reading.reset();
    m_readTimer.stop();
}

bool TRichEdit::isReading() const
{
    return m_reading != nullptr;
}

void TRichEdit::replaceDocument(QTextDocument *doc)
{
    // The first document belongs to Qt's text control, which deletes it; later ones are ours.
    QPointer<QTextDocument> old = document();
    m_reading.reset(); // it fills the old document
    m_readTimer.stop();
    releaseFormatCache();
    ++m_documentSerial;
    zoomDocument(*doc, false);
    setDocument(doc);
    m_colours->setDocument(doc);
    if (old && old->parent() == this)
        delete old.data();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void TRichEdit::releaseFormatCache()
{
    m_printLayout.reset();
}

const TRichEdit::PrintLayout &TRichEdit::printLayout(QPaintDevice *target, qreal width)
{
    const PrintLayout *cached = m_printLayout.get();
    if (cached && cached->serial == m_documentSerial && cached->revision == document()->revision()
        && cached->target == target && cached->dpiX == target->logicalDpiX()
        && cached->dpiY == target->logicalDpiY() && cached->width == width)
        return *cached;

    auto layout = std::make_unique<PrintLayout>();
    layout->serial = m_documentSerial;
    layout->revision = document()->revision();
    layout->target = target;
    layout->dpiX = target->logicalDpiX();
    layout->dpiY = target->logicalDpiY();
    layout->width = width;

    // A copy, so the pane's own layout for the screen stays as it is.
    layout->doc.reset(document()->clone());
    QTextDocument &doc = *layout->doc;
    doc.setUndoRedoEnabled(false);
    doc.setDefaultTextOption(document()->defaultTextOption());
    convertPixelFonts(doc, logicalDpiY());
    // Paper has the document's own lengths; Qt scales all but the side margins to the printer.
    PaneZoom::scaleBlocks(doc, qreal(target->logicalDpiY()) / PaneZoom::layoutDpi());
    doc.documentLayout()->setPaintDevice(target);
    doc.setDocumentMargin(0); // the page rectangle is the text's edge
    doc.setTextWidth(width);

    QAbstractTextDocumentLayout *docLayout = doc.documentLayout();
    bool breakAfter = false;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        const auto policy = block.blockFormat().pageBreakPolicy();
        const bool breakBefore = breakAfter || (policy & QTextFormat::PageBreak_AlwaysBefore);
        breakAfter = policy & QTextFormat::PageBreak_AlwaysAfter;
        if (!block.isVisible())
            continue;
        const QRectF box = docLayout->blockBoundingRect(block);
        const QTextLayout *textLayout = block.layout();
        const qreal originY = box.top() - textLayout->boundingRect().top();
        for (int i = 0; i < textLayout->lineCount(); ++i) {
            const QTextLine line = textLayout->lineAt(i);
            const qreal top = originY + line.y();
            layout->lines.push_back({block.position() + line.textStart(), top, top + line.height(),
                                     block.blockNumber(), i, breakBefore && i == 0});
        }
    }
    m_printLayout = std::move(layout);
    return *m_printLayout;
}

void TRichEdit::drawPage(QPainter &painter, const PrintLayout &layout, const QRectF &rect,
                         size_t firstLine, size_t nextLine, qreal bottom)
{
    const QTextDocument &doc = *layout.doc;
    const auto first = layout.lines.begin() + qsizetype(firstLine);
    const auto next = layout.lines.begin() + qsizetype(nextLine);
    const qreal top = first->top;
    painter.save();
    painter.translate(rect.left(), rect.top() - top);
    painter.setClipRect(QRectF(0, top, rect.width(), bottom - top), Qt::IntersectClip);
    painter.setPen(Qt::black);

    // Qt draws a paragraph's line just above the clip too; on paper it is cut away, but its text
    // would still be in the page. So the lines of a paragraph begun on an earlier page are drawn
    // one by one, and the layout draws only from the next paragraph on.
    qreal layoutTop = top;
    if (first->line > 0) {
        const QTextBlock block = doc.findBlockByNumber(first->block);
        const QTextLayout *textLayout = block.layout();
        const QRectF box = doc.documentLayout()->blockBoundingRect(block);
        const QPointF origin = box.topLeft() - textLayout->boundingRect().topLeft();
        for (auto it = first; it != next && it->block == first->block; ++it)
            textLayout->lineAt(it->line).draw(&painter, origin);
        layoutTop = box.bottom();
    }
    if (layoutTop < bottom) {
        QAbstractTextDocumentLayout::PaintContext context;
        // Inside by a hair: a neighbour that only shares an edge with the page stays out.
        context.clip = QRectF(0, layoutTop + kClipInset, rect.width(),
                              std::max<qreal>(bottom - layoutTop - 2 * kClipInset, 0));
        context.palette.setColor(QPalette::Text, Qt::black);
        doc.documentLayout()->draw(&painter, context);
    }
    painter.restore();
}

int TRichEdit::formatRange(const FormatRange &range, bool render)
{
    finishReading();
    if (!range.target)
        return -1;
    const int length = textLength();
    // Indexes in the text, laid out as positions in the document.
    const PaneText &map = paneText();
    const int end = map.toDocument(range.cpMax < 0 ? length : std::min(range.cpMax, length));
    const int from = map.toDocument(std::clamp(range.cpMin, 0, length));
    if (from >= end)
        return map.toText(end);

    const int dpiX = range.target->logicalDpiX();
    const int dpiY = range.target->logicalDpiY();
    const QRectF rect(qreal(range.rect.left()) * dpiX / kTwipsPerInch,
                      qreal(range.rect.top()) * dpiY / kTwipsPerInch,
                      qreal(range.rect.width()) * dpiX / kTwipsPerInch,
                      qreal(range.rect.height()) * dpiY / kTwipsPerInch);
    const PrintLayout &layout = printLayout(range.target, rect.width());
    const auto &lines = layout.lines;
    if (lines.empty())
        return map.toText(end);

    // The line that holds the first character, then as many after it as fit; the first line
    // always goes, or a line taller than the page would never be printed.
    auto first =
        std::upper_bound(lines.begin(), lines.end(), from,
                         [](int pos, const PrintLayout::Line &l) { return pos < l.position; });
    if (first != lines.begin())
        --first;
    const qreal top = first->top;
    qreal bottom = first->bottom;
    auto next = first + 1;
    for (; next != lines.end() && next->position < end; ++next) {
        if (next->breakBefore || next->bottom - top > rect.height())
            break;
        bottom = std::max(bottom, next->bottom);
    }
    const int result = (next != lines.end() && next->position < end) ? next->position : end;

    if (render && range.painter)
        drawPage(*range.painter, layout, rect, size_t(first - lines.begin()),
                 size_t(next - lines.begin()), bottom);
    return map.toText(result);
}
