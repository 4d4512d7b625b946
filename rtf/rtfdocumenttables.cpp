// The document sink's tables: a table's rows and cells as a QTextTable, its merged cells joined,
// and what each cell holds replayed into it.
#include "rtf/rtfdocumentsink.h"

#include "rtf/rtfparagraphpieces.h"
#include "rtf/rtfwork_p.h"

#include <QTextDocument>
#include <QTextTable>

#include <algorithm>

namespace {
constexpr double kTwipsPerPixel = Rtf::DocumentSink::kTwipsPerPixel;
// Columns of one QTextTable; wider rows are cut (their cells' text joins the last column).
constexpr int kMaxColumns = 1024;
} // namespace

namespace Rtf {

void DocumentSink::replay(const std::vector<CellItem> &items)
{
    for (const CellItem &item : items) {
        switch (item.kind) {
        case CellItem::Text:
            text(item.text, *item.charStyle);
            break;
        case CellItem::ParagraphEnd:
            paragraphEnd(*item.paraStyle);
            break;
        case CellItem::Picture:
            picture(item.picture->image, item.picture->sizeTwips, *item.charStyle);
            break;
        case CellItem::NestedTable:
            table(*item.table);
            break;
        }
    }
}

namespace {

QTextTableFormat tableFormat(const Table &t, int columns)
{
    QTextTableFormat tf;
    tf.setBorder(1);
    tf.setBorderCollapse(true);
    tf.setCellPadding(2);
    tf.setCellSpacing(0);
    tf.setAlignment(Qt::AlignLeft);
    // Column widths from the row that defines the most cells; columns it does not define
    // take what is left.
    const QList<int> *defs = nullptr;
    for (const Row &r : t.rows)
        if (!defs || r.cellRightTwips.size() > defs->size())
            defs = &r.cellRightTwips;
    if (defs && !defs->isEmpty()) {
        QList<QTextLength> widths;
        int left = 0;
        for (int c = 0; c < columns; ++c) {
            if (c >= defs->size()) {
                widths.append(QTextLength(QTextLength::VariableLength, 0));
                continue;
            }
            const int right = (*defs)[c];
            widths.append(
                QTextLength(QTextLength::FixedLength, std::max(right - left, 15) / kTwipsPerPixel));
            left = std::max(left, right);
        }
        tf.setColumnWidthConstraints(widths);
    }
    return tf;
}

// Merged cells: a run of "next" cells joins the cell before it, a run of "below" cells the
// cell above.
void mergeCells(QTextTable &table, const Table &t, int columns)
{
    for (int r = 0; r < int(t.rows.size()); ++r) {
        const Row &row = t.rows[size_t(r)];
        const int n = std::min(int(row.cellMerge.size()), columns);
        for (int c = 0; c < n; ++c) {
            if ((row.cellMerge[c] & Row::MergeNext) && c > 0) {
                int start = c - 1;
                while (start > 0 && (row.cellMerge[start] & Row::MergeNext))
                    --start;
                table.mergeCells(r, start, 1, c - start + 1);
            }
            if ((row.cellMerge[c] & Row::MergeBelow) && r > 0) {
                int top = r - 1;
                while (top > 0 && c < t.rows[size_t(top)].cellMerge.size()
                       && (t.rows[size_t(top)].cellMerge[c] & Row::MergeBelow))
                    --top;
                table.mergeCells(top, c, r - top + 1, 1);
            }
        }
    }
}

} // namespace

void DocumentSink::table(const Table &t)
{
    int columns = 0;
    for (const Row &r : t.rows)
        columns = std::max(columns, int(r.cells.size()));
    columns = std::min(columns, kMaxColumns);
    if (columns == 0)
        return;
    flushRun();
    // The table goes after the current paragraph, never into the middle of it.
    // Qt puts a table inserted at the end of a block after that block.
    m_place.pendingBreak = false;
    m_place.paragraphStart = -1; // its pieces keep the formats they have
    QTextTable *table =
        m_place.cursor.insertTable(int(t.rows.size()), columns, tableFormat(t, columns));
    ++m_depth;
    *m_work += Work::nested(Work::cell(m_cells), m_depth) * qint64(t.rows.size()) * columns;
    m_cells += qint64(t.rows.size()) * columns;
    const Place outer = m_place;
    for (int r = 0; r < int(t.rows.size()); ++r) {
        const Row &row = t.rows[size_t(r)];
        for (int c = 0; c < int(row.cells.size()); ++c) {
            m_place = Place();
            m_place.cursor = table->cellAt(r, std::min(c, columns - 1)).lastCursorPosition();
            m_place.blockChars = m_place.unbroken = m_place.cursor.block().length() - 1;
            m_place.blockEmpty = m_place.blockChars == 0;
            if (!m_place.blockEmpty)
                m_place.pendingBreak = true; // a merged surplus cell starts a new paragraph
            replay(row.cells[size_t(c)].items);
            flushRun();
        }
    }
    mergeCells(*table, t, columns);
    --m_depth;
    m_place = outer;
    m_place.cursor = table->lastCursorPosition();
    m_place.blockStyleKnown = false;
    m_place.cursor.movePosition(QTextCursor::NextBlock);
    m_place.pendingBreak = false;
    m_place.blockEmpty = true;
    m_place.blockChars = m_place.unbroken = 0;
    m_place.afterWord = m_place.afterSpace = false;
    if (outer.inPiece) {
        // Qt gave the block after the table the format of the piece before it.
        QTextBlockFormat f = m_place.cursor.blockFormat();
        f.clearProperty(ParagraphPieces::kContinues);
        m_place.cursor.setBlockFormat(f);
        m_place.inPiece = false;
    }
}

} // namespace Rtf
