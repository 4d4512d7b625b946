#pragma once
// The rich-edit control: a read-only rich-text view that takes a whole document in from a byte
// stream, as RTF or as plain text, and replaces its content only when the stream was read. It
// also lays its document out page by page on another device, for printing (through a
// PageLayout, which needs no widget).

#include "platform/panetext.h"
#include "platform/richtextstream.h"

#include <QRect>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace Rtf {
class SteppedRead;
}
namespace PaneZoom {
class Device;
}
class PageLayout;
class PaneColours;
class QIODevice;
class QKeyEvent;
class QMimeData;
class QWheelEvent;
class QPaintDevice;
class QPainter;

class TRichEdit : public QTextEdit
{
    Q_OBJECT
    // The default font's character height in pixels (a form can only give point sizes).
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)
public:
    using StreamFormat = ::StreamFormat;

    explicit TRichEdit(QWidget *parent = nullptr);
    ~TRichEdit() override;

    // Reads the device from its current position to the end. Returns false, keeping the old
    // document, when the read fails or the bytes are not in the given format.
    bool streamIn(QIODevice &device, StreamFormat format);
    bool streamIn(QByteArrayView bytes, StreamFormat format);
    // The same, taking the bytes over when they are read, so a long text is not copied.
    bool streamIn(QByteArray &&bytes, StreamFormat format);

    // Shows a copy of what source shows, in source's font, at this pane's own zoom and in its
    // colours; the source is read to its end first.
    void showCopyOf(const TRichEdit &source);

    // Characters in the pane's text (PaneText): every index the pane gives or takes counts in
    // it, not in the document's positions.
    int textLength() const;
    // The text the pane gives out, of the document as far as it is read.
    const PaneText &paneText() const;

    // A long RTF text is shown as soon as its first part is read; the rest is read from the
    // event loop, a piece at a time. Anything that needs the whole document finishes it first.
    bool isReading() const;
    void finishReading() const;

    // formatRange's unit of length.
    static constexpr int kTwipsPerInch = 1440;

    // One page's request to formatRange: the device the text is laid out for, the painter that
    // draws on it, where the text goes (in twips, 1/1440 inch) and which characters.
    struct FormatRange
    {
        QPainter *painter = nullptr;
        QPaintDevice *target = nullptr;
        QRect rect; // the part of the page the text may fill
        int cpMin = 0;
        int cpMax = -1; // -1: to the end of the text
    };

    // Lays the text out from range.cpMin on range.target, as many whole lines as fit into
    // range.rect, and draws them with range.painter when render is set. A page break in the
    // document ends the range early. Returns the index of the first character that did not fit,
    // or the end of the range when all of it did. The layout is made on a copy of the document
    // at the target's resolution, so the pane's own is left alone, and is kept for the next call
    // until releaseFormatCache().
    int formatRange(const FormatRange &range, bool render);
    void releaseFormatCache();

    int fontHeight() const;
    void setFontHeight(int pixels);

    // Zoom, in percent of the document's own size: text, pictures and tables alike. It stays
    // while documents come and go, and never reaches the printer. Ctrl with the mouse wheel,
    // Ctrl and "+" or "=", Ctrl and "-", and Ctrl and "0" (back to 100) step through kZoomSteps.
    static constexpr int kZoomSteps[] = {25,  33,  50,  67,  75,  80,  90,  100, 110,
                                         125, 150, 175, 200, 250, 300, 400, 500};
    int zoom() const { return m_zoom; }
    void setZoom(int percent); // clamped to the first and last step; nothing shown
    // What the zoom keys do: a step up, a step down, back to 100, each then shown on the pane
    // ("150 %", also at the first or the last step) and told to a screen reader.
    void zoomIn();
    void zoomOut();
    void zoomReset();
    // The zoom keys in another window too, one of the pane's own (find, search), where the
    // keyboard is but the text it zooms is the pane's.
    void addZoomKeys(QWidget &window);

    // The largest zoom from `from` to `to` percent at which no line of the document needs more
    // than width pixels, so that none wraps where the text has no break; `from` when one needs
    // more even there. Measured on a copy laid out with nothing wrapped: the pane's own layout
    // is left alone.
    int zoomToFit(qreal width, int from, int to) const;
    // The mean width of the document's characters at its own size, in pixels: how wide a line of
    // so many characters of this text is.
    qreal characterWidth() const;

Q_SIGNALS:
    void zoomChanged(int percent);

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    QMimeData *createMimeDataFromSelection() const override;

private:
    // One wheel notch, in eighths of a degree: one zoom step.
    static constexpr int kWheelNotch = 120;

    bool take(QByteArrayView bytes, QByteArray *owned, StreamFormat format);
    void readOn();
    void endReading() const;
    void replaceDocument(QTextDocument *document);
    void syncScrollBar(class QScrollBar *bar);
    const PageLayout &pageLayout(QPaintDevice *target, qreal width);

    // The last layout formatRange made, and the document it was made of.
    std::unique_ptr<PageLayout> m_pageLayout;
    quint64 m_pageSerial = 0;
    int m_pageRevision = -1;
    // What is still to read of the document shown; the pane's content as far as callers see.
    mutable std::unique_ptr<Rtf::SteppedRead> m_reading;
    mutable QTimer m_readTimer;
    quint64 m_documentSerial = 0; // counts documents taken in, so a cached layout knows its own
    mutable PaneText m_text;
    mutable quint64 m_textSerial = 0;
    mutable int m_textRevision = -1;

    // Zoom and colours for the screen.
    struct ViewAnchor;
    ViewAnchor viewAnchor() const;
    void restoreView(const ViewAnchor &anchor);
    void zoomDocument(QTextDocument &doc, bool relayout);
    void zoomNewText(int from, int removed, int added);
    void zoomPendingText();
    void followPalette();
    qreal zoomScale() const;
    void zoomTo(int percent); // and shows it

    int m_zoom = 100;
    int m_wheelDelta = 0; // left over from wheel events smaller than a notch
    std::unique_ptr<PaneZoom::Device> m_zoomDevice;
    int m_zoomFrom = -1, m_zoomTo = -1; // text that came in while zoomed, not yet scaled
    bool m_zooming = false;
    PaneColours *m_colours;
};
