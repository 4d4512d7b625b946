// The pane as it is shown: its zoom and the colours it draws in.
#include "platform/trichedit.h"

#include "platform/panecolours_p.h"
#include "platform/paneindicator.h"
#include "platform/panezoom_p.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QKeyEvent>
#include <QMimeData>
#include <QScrollBar>
#include <QShortcut>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Where the layout puts a block's text layout: its lines' positions are relative to it.
QPointF layoutOrigin(const QTextBlock &block)
{
    const QRectF box = block.document()->documentLayout()->blockBoundingRect(block);
    return box.topLeft() - block.layout()->boundingRect().topLeft();
}

// What a copy offers, as Qt's own text edit offers it: the pane's text, and HTML and ODF of the
// rich copy, made only when a paste asks for them.
class PaneMimeData : public QMimeData
{
public:
    PaneMimeData(const QString &text, std::unique_ptr<QTextDocument> rich)
        : m_rich(std::move(rich))
    {
        setText(text);
    }

    QStringList formats() const override
    {
        return {QStringLiteral("text/plain"), QStringLiteral("text/html"), QLatin1String(kOdf)};
    }

protected:
    QVariant retrieveData(const QString &mimeType, QMetaType type) const override
    {
        if (m_rich) {
            auto *self = const_cast<PaneMimeData *>(this);
            const QTextDocumentFragment fragment(m_rich.get());
            self->setHtml(fragment.toHtml());
            QBuffer odf;
            QTextDocumentWriter(&odf, "ODF").write(fragment);
            self->setData(QLatin1String(kOdf), odf.data());
            m_rich.reset();
        }
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    static constexpr char kOdf[] = "application/vnd.oasis.opendocument.text";
    mutable std::unique_ptr<QTextDocument> m_rich;
};

// Lays doc out at percent of its own size, for device (a resolution only), font its default
// font; returns the scale its block lengths then have.
qreal applyZoom(QTextDocument &doc, int percent, PaneZoom::Device &device, const QFont &font)
{
    const int base = PaneZoom::layoutDpi();
    qreal scale = 1;
    if (percent == 100) {
        doc.documentLayout()->setPaintDevice(nullptr);
        doc.setDefaultFont(font);
    } else {
        device.setDpi(std::max(1, int(std::lround(base * percent / 100.0))));
        doc.documentLayout()->setPaintDevice(&device);
        // A font in pixels keeps its size whatever the resolution.
        doc.setDefaultFont(PaneZoom::pointSized(font, base));
        scale = qreal(device.dpi()) / base;
    }
    PaneZoom::scaleBlocks(doc, scale);
    return scale;
}

// A copy of a document laid out with no line wrapped, at any zoom, to measure its lines.
class LineProbe
{
public:
    LineProbe(const QTextDocument &doc, const QFont &font)
        : m_doc(doc.clone())
        , m_font(font)
    {
        m_doc->setUndoRedoEnabled(false);
        m_doc->setTextWidth(-1);
    }

    // The width the widest line needs at percent, margins and indents included.
    qreal width(int percent)
    {
        applyZoom(*m_doc, percent, m_device, m_font);
        m_doc->markContentsDirty(0, m_doc->characterCount());
        return m_doc->idealWidth();
    }

    // The mean width of a character at the document's own size.
    qreal characterWidth()
    {
        width(100);
        qreal total = 0;
        int characters = 0;
        for (QTextBlock block = m_doc->begin(); block.isValid(); block = block.next()) {
            const QTextLayout *layout = block.layout();
            for (int i = 0; layout && i < layout->lineCount(); ++i) {
                total += layout->lineAt(i).naturalTextWidth();
                characters += layout->lineAt(i).textLength();
            }
        }
        return characters > 0 ? total / characters : 0;
    }

private:
    std::unique_ptr<QTextDocument> m_doc;
    QFont m_font;
    PaneZoom::Device m_device;
};

} // namespace

// The text at the top of the view: the character there and how far down its line the view
// starts, as a part of the line's height.
struct TRichEdit::ViewAnchor
{
    int position = -1;
    qreal intoLine = 0;
    qreal across = 0; // the horizontal bar's value, as a part of its range
};

qreal TRichEdit::zoomScale() const
{
    return m_zoom == 100 ? 1.0 : qreal(m_zoomDevice->dpi()) / PaneZoom::layoutDpi();
}

void TRichEdit::setZoom(int percent)
{
    percent = std::clamp(percent, kZoomSteps[0], std::end(kZoomSteps)[-1]);
    if (percent == m_zoom)
        return;
    const ViewAnchor anchor = viewAnchor();
    m_zoom = percent;
    zoomDocument(*document(), true);
    restoreView(anchor);
    Q_EMIT zoomChanged(m_zoom);
}

namespace {

int stepAbove(int percent)
{
    const int *next = std::upper_bound(std::begin(TRichEdit::kZoomSteps),
                                       std::end(TRichEdit::kZoomSteps), percent);
    return next != std::end(TRichEdit::kZoomSteps) ? *next : percent;
}

int stepBelow(int percent)
{
    const int *at = std::lower_bound(std::begin(TRichEdit::kZoomSteps),
                                     std::end(TRichEdit::kZoomSteps), percent);
    return at != std::begin(TRichEdit::kZoomSteps) ? at[-1] : percent;
}

} // namespace

void TRichEdit::zoomTo(int percent)
{
    setZoom(percent);
    PaneIndicator::of(*this)->flash(QStringLiteral("%1 %").arg(m_zoom));
}

void TRichEdit::zoomIn()
{
    zoomTo(stepAbove(m_zoom));
}

void TRichEdit::zoomOut()
{
    zoomTo(stepBelow(m_zoom));
}

void TRichEdit::zoomReset()
{
    zoomTo(100);
}

void TRichEdit::addZoomKeys(QWidget &window)
{
    // Shift and the keypad do not matter, as in the pane: "+" needs Shift on most layouts.
    const auto withCtrl = [](std::initializer_list<Qt::Key> keys) {
        QList<QKeySequence> sequences;
        for (const Qt::Key key : keys) {
            for (const Qt::KeyboardModifiers more :
                 {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier),
                  Qt::KeyboardModifiers(Qt::KeypadModifier)})
                sequences.append(QKeySequence(QKeyCombination(Qt::ControlModifier | more, key)));
        }
        return sequences;
    };
    const auto add = [&](const QList<QKeySequence> &sequences, void (TRichEdit::*command)()) {
        auto *shortcut = new QShortcut(&window);
        shortcut->setKeys(sequences);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, command);
    };
    add(withCtrl({Qt::Key_Plus, Qt::Key_Equal}), &TRichEdit::zoomIn);
    add(withCtrl({Qt::Key_Minus}), &TRichEdit::zoomOut);
    add(withCtrl({Qt::Key_0}), &TRichEdit::zoomReset);
}

int TRichEdit::zoomToFit(qreal width, int from, int to) const
{
    finishReading();
    LineProbe probe(*document(), font());
    const qreal atFrom = probe.width(from);
    if (atFrom > width || from >= to)
        return from;
    // The widest line fits at `fits` and needs more than width at `wraps` (past `to`: nowhere
    // yet); wider type, wider lines.
    int fits = from, wraps = to + 1;
    const auto tryZoom = [&](int zoom) { (probe.width(zoom) <= width ? fits : wraps) = zoom; };
    // Lines grow about as the zoom does, so the guess that proportion gives is mostly right or a
    // percent off: from there out in growing steps until the answer is hemmed in, then halving.
    const int guess = std::clamp(int(from * width / atFrom), from, to);
    if (guess > from)
        tryZoom(guess);
    int step = 1;
    if (fits == guess) {
        while (wraps > to && fits < to) {
            tryZoom(std::min(fits + step, to));
            step *= 2;
        }
    } else {
        while (fits == from && wraps - from > 1) {
            tryZoom(std::max(wraps - step, from + 1));
            step *= 2;
        }
    }
    while (wraps - fits > 1)
        tryZoom(fits + (wraps - fits) / 2);
    return fits;
}

qreal TRichEdit::characterWidth() const
{
    finishReading();
    return LineProbe(*document(), font()).characterWidth();
}

void TRichEdit::zoomDocument(QTextDocument &doc, bool relayout)
{
    m_zooming = true;
    applyZoom(doc, m_zoom, *m_zoomDevice, font());
    m_zooming = false;
    m_zoomFrom = m_zoomTo = -1;
    disconnect(&doc, &QTextDocument::contentsChange, this, &TRichEdit::zoomNewText);
    connect(&doc, &QTextDocument::contentsChange, this, &TRichEdit::zoomNewText);
    if (relayout)
        doc.markContentsDirty(0, doc.characterCount());
}

void TRichEdit::zoomNewText(int from, int, int added)
{
    // Text read in later steps comes with its own lengths; it is scaled once the step is done,
    // not from inside the document's notification.
    if (m_zooming || m_zoom == 100 || sender() != document())
        return;
    const bool queued = m_zoomFrom >= 0;
    m_zoomFrom = queued ? std::min(m_zoomFrom, from) : from;
    m_zoomTo = std::max(m_zoomTo, from + added);
    if (!queued)
        QMetaObject::invokeMethod(this, &TRichEdit::zoomPendingText, Qt::QueuedConnection);
}

void TRichEdit::zoomPendingText()
{
    if (m_zoomFrom < 0)
        return;
    const int from = m_zoomFrom, to = m_zoomTo;
    m_zoomFrom = m_zoomTo = -1;
    m_zooming = true;
    PaneZoom::scaleBlocks(*document(), zoomScale(), from, to);
    m_zooming = false;
}

TRichEdit::ViewAnchor TRichEdit::viewAnchor() const
{
    ViewAnchor anchor;
    const QScrollBar *h = horizontalScrollBar();
    anchor.across = h->maximum() > 0 ? qreal(h->value()) / h->maximum() : 0;
    const int top = verticalScrollBar()->value();
    if (top <= 0)
        return anchor; // the start stays in view
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    anchor.position = layout->hitTest(QPointF(h->value(), top), Qt::FuzzyHit);
    const QTextBlock block = document()->findBlock(anchor.position);
    if (!block.isValid() || !block.layout() || block.layout()->lineCount() == 0)
        return anchor;
    const QTextLine line = block.layout()->lineForTextPosition(anchor.position - block.position());
    if (!line.isValid() || line.height() <= 0)
        return anchor;
    const qreal lineTop = layoutOrigin(block).y() + line.y();
    anchor.intoLine = std::clamp((top - lineTop) / line.height(), 0.0, 1.0);
    return anchor;
}

void TRichEdit::restoreView(const ViewAnchor &anchor)
{
    QScrollBar *v = verticalScrollBar();
    QScrollBar *h = horizontalScrollBar();
    int top = 0;
    if (anchor.position >= 0) {
        const QTextBlock block = document()->findBlock(anchor.position);
        // Asking for the block's place lays the document out that far.
        const QPointF origin = block.isValid() ? layoutOrigin(block) : QPointF();
        if (block.isValid() && block.layout()->lineCount() > 0) {
            const QTextLine line =
                block.layout()->lineForTextPosition(anchor.position - block.position());
            if (line.isValid())
                top = int(std::lround(origin.y() + line.y() + anchor.intoLine * line.height()));
        }
    }
    v->setValue(top);
    h->setValue(int(std::lround(anchor.across * h->maximum())));
}

void TRichEdit::followPalette()
{
    m_colours->setColours(palette().color(QPalette::Active, QPalette::Base),
                          palette().color(QPalette::Active, QPalette::Text));
}

void TRichEdit::keyPressEvent(QKeyEvent *event)
{
    // Shift and the keypad do not matter: "+" needs Shift on most layouts.
    const auto modifiers = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    if (modifiers == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            zoomIn();
            event->accept();
            return;
        case Qt::Key_Minus:
            zoomOut();
            event->accept();
            return;
        case Qt::Key_0:
            zoomReset();
            event->accept();
            return;
        default:
            break;
        }
    }
    QTextEdit::keyPressEvent(event);
}

void TRichEdit::wheelEvent(QWheelEvent *event)
{
    if (!(event->modifiers() & Qt::ControlModifier)) {
        m_wheelDelta = 0;
        QTextEdit::wheelEvent(event);
        return;
    }
    // Fine-grained wheels (touchpads) send parts of a notch: a step for each whole one.
    m_wheelDelta += event->angleDelta().y();
    int percent = m_zoom, notches = 0;
    for (; m_wheelDelta >= kWheelNotch; m_wheelDelta -= kWheelNotch, ++notches)
        percent = stepAbove(percent);
    for (; m_wheelDelta <= -kWheelNotch; m_wheelDelta += kWheelNotch, ++notches)
        percent = stepBelow(percent);
    if (notches > 0)
        zoomTo(percent); // shown once for the whole turn
    event->accept();
}

QMimeData *TRichEdit::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    const PaneText &text = paneText();
    const int from = selection.selectionStart(), to = selection.selectionEnd();
    // The pieces of a long paragraph are one paragraph again.
    std::unique_ptr<QTextDocument> own = text.fragment(from, to);
    // A copy carries the document's own lengths, not the zoom's.
    if (m_zoom != 100)
        PaneZoom::scaleBlocks(*own, 1);
    return new PaneMimeData(text.textBetween(from, to), std::move(own));
}
