/*
 * Supplies what a document needs to be laid out at another resolution: a paint device that reports
 * a chosen dpi, fonts sized in points so that they follow it, and block margins and indents scaled
 * by hand. The scaling keeps each length's unscaled value inside the block format itself, so any
 * later zoom starts from that value and not from the last result.
 */
#include "platform/panezoom_p.h"

#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <optional>

namespace {

// Where a block format keeps its own value of each length the zoom scales, and a mark that it
// does. Far above the user properties anything else here might set.
constexpr int kZoomed = QTextFormat::UserProperty + 0x7a00;
// The unscaled value of kScaledLengths[i] is kept under kOwnLengths + i, so the array's order ties
// each length to its property.
constexpr int kOwnLengths = kZoomed + 1;
constexpr int kScaledLengths[] = {QTextFormat::BlockLeftMargin, QTextFormat::BlockRightMargin,
                                  QTextFormat::TextIndent};

// The format at the new scale, or nullopt when the block needs no edit. A margin of 40 at scale
// 1.5 becomes 60 with 40 kept beside it; at 2 it becomes 80, not 120; at 1 it is 40 again and the
// kept value goes.
std::optional<QTextBlockFormat> scaled(const QTextBlockFormat &format, qreal scale)
{
    QTextBlockFormat f = format;
    const bool zoomed = f.hasProperty(kZoomed);
    bool any = false;
    for (int i = 0; i < int(std::size(kScaledLengths)); ++i) {
        const int property = kScaledLengths[i];
        const int own = kOwnLengths + i;
        const qreal value = f.doubleProperty(zoomed ? own : property);
        if (!f.hasProperty(zoomed ? own : property) || value == 0)
            continue;
        any = true;
        if (scale == 1) {
            f.setProperty(property, value);
            f.clearProperty(own);
        } else {
            f.setProperty(own, value);
            f.setProperty(property, value * scale);
        }
    }
    if (!any)
        return std::nullopt;
    if (scale == 1)
        f.clearProperty(kZoomed);
    else
        f.setProperty(kZoomed, true);
    // Asking for the scale a format already has ends here, so repeating a zoom edits nothing.
    if (f == format)
        return std::nullopt;
    return f;
}

} // namespace

namespace PaneZoom {

int Device::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmWidth:
    case PdmHeight:
        return 1;
    case PdmWidthMM:
    case PdmHeightMM:
        return 1;
    case PdmNumColors:
        return std::numeric_limits<int>::max();
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        // Qt expects the ratio multiplied by its fixed scale here, so this is the same ratio of 1
        // as above.
        return int(devicePixelRatioFScale());
    }
    return 0;
}

int layoutDpi()
{
    // As Qt's own default: a fixed 96 where the application asks for it, else the primary
    // screen's logical resolution.
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return qRound(screen->logicalDotsPerInchY());
    return 96;
}

QFont pointSized(const QFont &font, int dpi)
{
    QFont f = font;
    // A font set in points reports a pixel size of -1 and passes unchanged; 16 pixels at 96 dpi
    // become 12 points.
    if (f.pixelSize() > 0)
        f.setPointSizeF(f.pixelSize() * 72.0 / dpi);
    return f;
}

void scaleBlocks(QTextDocument &doc, qreal scale, int from, int to)
{
    // Blocks share their formats: each is worked out once.
    QHash<int, std::optional<QTextBlockFormat>> done;
    QTextCursor cursor(&doc);
    bool editing = false;
    for (QTextBlock block = doc.findBlock(std::max(from, 0));
         block.isValid() && block.position() <= to; block = block.next()) {
        const int index = block.blockFormatIndex();
        auto it = done.constFind(index);
        if (it == done.constEnd())
            it = done.insert(index, scaled(block.blockFormat(), scale));
        if (!it->has_value())
            continue;
        // The edit block is opened at the first real change: a range that needs none leaves the
        // document alone, and several changes count as a single edit.
        if (!editing) {
            cursor.beginEditBlock();
            editing = true;
        }
        cursor.setPosition(block.position());
        cursor.setBlockFormat(**it);
    }
    if (editing)
        cursor.endEditBlock();
}

} // namespace PaneZoom
