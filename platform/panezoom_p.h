#pragma once
// How the pane zooms: its document is laid out for a device of a higher (or lower) resolution
// than the screen, so text, pictures, tab stops and table geometry all grow alike and the
// layout's coordinates stay screen pixels, for hit-testing and scrolling as for drawing. Qt's
// layout scales every length to the device but a paragraph's left and right margins and its
// first-line indent: those are scaled in the block formats, which keep their own values beside.

#include <QPaintDevice>

#include <limits>

class QFont;
class QTextDocument;

namespace PaneZoom {

// A device that is only a resolution: nothing is ever painted on it.
class Device final : public QPaintDevice
{
public:
    void setDpi(int dpi) { m_dpi = dpi; }
    int dpi() const { return m_dpi; }
    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    int m_dpi = 96;
};

// The resolution Qt lays a document out at when it has no device of its own.
int layoutDpi();

// font with a pixel size given in points instead, the same size at dpi, so that it follows the
// resolution of the device it is laid out for.
QFont pointSized(const QFont &font, int dpi);

// Brings the margins and indents of the blocks in [from, to] to scale times their own.
void scaleBlocks(QTextDocument &doc, qreal scale, int from = 0,
                 int to = std::numeric_limits<int>::max());

} // namespace PaneZoom
