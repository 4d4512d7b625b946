#include "platform/trichedit.h"

#include "platform/freedmemory.h"
#include "platform/pagelayout.h"
#include "platform/panecolours_p.h"
#include "platform/panezoom_p.h"
#include "platform/papercolours.h"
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

void TRichEdit::showCopyOf(const TRichEdit &source)
{
    source.finishReading();
    if (font() != source.font())
        setFont(source.font());
    // A copy keeps the block lengths of the source's own size beside the source's zoomed ones
    // (see panezoom_p.h): this pane's zoom scales from those.
    QTextDocument *doc = source.document()->clone(this);
    doc->setUndoRedoEnabled(false);
    doc->setPageSize(QSizeF(0, 0));
    replaceDocument(doc);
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
    if (!m_reading || m_reading->step())
        endReading();
}

void TRichEdit::finishReading() const
{
    if (!m_reading)
        return;
    m_reading->step(std::numeric_limits<qint64>::max());
    endReading();
}

void TRichEdit::endReading() const
{
    const bool held = m_reading != nullptr;
    m_reading.reset(); // the file's bytes and the reader's state
    m_readTimer.stop();
    if (held)
        FreedMemory::release();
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
    m_pageLayout.reset();
    m_text = PaneText(); // the old document's
    ++m_documentSerial;
    zoomDocument(*doc, false);
    setDocument(doc);
    m_colours->setDocument(doc);
    if (old && old->parent() == this)
        delete old.data();
    FreedMemory::release();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

void TRichEdit::releaseFormatCache()
{
    if (!m_pageLayout)
        return;
    m_pageLayout.reset();
    FreedMemory::release();
}

const PageLayout &TRichEdit::pageLayout(QPaintDevice *target, qreal width)
{
    const PageLayout *cached = m_pageLayout.get();
    if (cached && m_pageSerial == m_documentSerial && m_pageRevision == document()->revision()
        && cached->device() == target && cached->dpiX() == target->logicalDpiX()
        && cached->dpiY() == target->logicalDpiY() && cached->width() == width)
        return *cached;
    m_pageLayout = std::make_unique<PageLayout>(paneText(), *target, width, logicalDpiY());
    m_pageSerial = m_documentSerial;
    m_pageRevision = document()->revision();
    return *m_pageLayout;
}

int TRichEdit::formatRange(const FormatRange &range, bool render)
{
    finishReading();
    if (!range.target)
        return -1;
    const int dpiX = range.target->logicalDpiX();
    const int dpiY = range.target->logicalDpiY();
    const QRectF rect(qreal(range.rect.left()) * dpiX / kTwipsPerInch,
                      qreal(range.rect.top()) * dpiY / kTwipsPerInch,
                      qreal(range.rect.width()) * dpiX / kTwipsPerInch,
                      qreal(range.rect.height()) * dpiY / kTwipsPerInch);
    const PageLayout &layout = pageLayout(range.target, rect.width());
    const PageLayout::Range fitted = layout.fit(range.cpMin, range.cpMax, rect.height());
    if (render && range.painter)
        layout.draw(*range.painter, fitted, rect.topLeft());
    return fitted.next;
}
