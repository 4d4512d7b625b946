#include "rtf/rtfnotes_p.h"

namespace Rtf {

void Notes::end(std::shared_ptr<const ParaStyle> style)
{
    if (!m_cell.items.empty() && m_cell.items.back().kind == CellItem::ParagraphEnd)
        return;
    CellItem item;
    item.kind = CellItem::ParagraphEnd;
    item.paraStyle = std::move(style);
    m_cell.items.push_back(std::move(item));
}

void Notes::replay(Sink &sink) const
{
    for (const CellItem &item : m_cell.items) {
        switch (item.kind) {
        case CellItem::Text:
            sink.text(item.text, *item.charStyle);
            break;
        case CellItem::ParagraphEnd:
            sink.paragraphEnd(*item.paraStyle);
            break;
        case CellItem::Picture:
            sink.picture(item.picture->image, item.picture->sizeTwips, *item.charStyle);
            break;
        case CellItem::NestedTable:
            break; // tables are not read inside notes
        }
    }
}

} // namespace Rtf
