/*
 * Builds tables on a stack, one Build per nesting level with the innermost at the back. Cells
 * gather items, endCell() moves them into the open row, and endRow() moves the row into its table.
 * closeInnermost() pops a level and puts its table into the enclosing cell, or returns it when it
 * was the outermost. Row definitions are kept per level outside the stack, and a running estimate
 * of layout work covers the tables still open.
 */
#include "rtf/rtftablebuilder_p.h"

#include "rtf/rtfgroupstate_p.h"
#include "rtf/rtfreport_p.h"
#include "rtf/rtfwork_p.h"

#include <algorithm>

namespace {
// Word allows 63 cells per row; more than this is not a table but an attack.
constexpr int kMaxCellsPerRow = 1024;
} // namespace

namespace Rtf {

void TableBuilder::rowDefaults(int nest)
{
    // Levels count from 1: a nest of 0 means level 1, and anything deeper than kMaxNesting shares
    // the last slot.
    const auto level = size_t(std::clamp(nest, 1, kMaxNesting));
    m_rowDefs[level].clear();
    m_rowMerges[level].clear();
    m_nextCellMerge = 0;
}

void TableBuilder::cellMerge(unsigned char flags)
{
    // Flags add up until cellX() takes them for one cell: MergeFirst and MergeTop together give 1
    // | 4 = 5.
    m_nextCellMerge |= flags;
}

void TableBuilder::cellX(int nest, int twips)
{
    const auto level = size_t(std::clamp(nest, 1, kMaxNesting));
    if (m_rowDefs[level].size() < kMaxCellsPerRow) {
        m_rowDefs[level].append(clampTwips(twips, 0, m_report));
        m_rowMerges[level].append(m_nextCellMerge);
    } else {
        reportRowCells();
    }
    m_nextCellMerge = 0;
}

void TableBuilder::open(int level)
{
    while (depth() < level)
        m_tables.emplace_back();
}

void TableBuilder::defineRow(Row &row) const
{
    // The stack size is the innermost table's level. The definition is copied, not taken, so later
    // rows use it too until rowDefaults() clears it.
    row.cellRightTwips = m_rowDefs[m_tables.size()];
    row.cellMerge = m_rowMerges[m_tables.size()];
}

std::shared_ptr<Table> TableBuilder::closeInnermost()
{
    Build &b = m_tables.back();
    // Cell content not closed by \cell or \row is kept rather than lost.
    if (!b.cell.items.empty()) {
        // split() cuts cells open on purpose, so that is not reported.
        if (!m_splitting)
            m_report.say(Report::UnclosedCell, u"a table cell not ended by \\cell is kept");
        b.row.cells.push_back(std::move(b.cell));
    }
    if (!b.row.cells.empty()) {
        if (b.row.cellRightTwips.isEmpty())
            defineRow(b.row);
        ++b.rows;
        b.columns = std::max(b.columns, qint64(b.row.cells.size()));
        b.table->rows.push_back(std::move(b.row));
    }
    // Must come before the pop, while depth() is still this table's level, and before its own
    // cells join m_cellsBefore. Those are counted as a full grid: 3 rows, the widest of 4 cells,
    // add 12.
    m_work += gridWork(b, depth());
    m_cellsBefore += b.rows * b.columns;
    std::shared_ptr<Table> table = std::move(b.table);
    m_tables.pop_back();
    if (m_tables.empty())
        m_work = 0;
    // Null means either an empty table, which is dropped, or one stored in the enclosing cell;
    // only an outermost table with rows is returned.
    if (table->rows.empty())
        return nullptr;
    if (Cell *outer = cell()) {
        CellItem item;
        item.kind = CellItem::NestedTable;
        item.table = std::move(table);
        outer->items.push_back(std::move(item));
        return nullptr;
    }
    return table;
}

void TableBuilder::endCell(std::shared_ptr<const ParaStyle> end)
{
    Build &b = m_tables.back();
    CellItem item;
    item.kind = CellItem::ParagraphEnd;
    item.paraStyle = std::move(end);
    b.cell.items.push_back(std::move(item));
    if (int(b.row.cells.size()) < kMaxCellsPerRow) {
        b.row.cells.push_back(std::move(b.cell));
    } else {
        // Past the cap, further cells are merged into the last one.
        reportRowCells();
        auto &last = b.row.cells.back().items;
        for (auto &i : b.cell.items)
            last.push_back(std::move(i));
    }
    b.cell = Cell();
}

void TableBuilder::reportRowCells()
{
    m_report.say(Report::RowCells,
                 u"a table row has more than %1 cells; the rest join its last cell",
                 kMaxCellsPerRow);
}

void TableBuilder::endRow()
{
    Build &b = m_tables.back();
    if (!b.cell.items.empty())
        b.row.cells.push_back(std::move(b.cell));
    b.cell = Cell();
    // Taken when the row ends, so cell edges given after the cells' text still count.
    defineRow(b.row);
    if (!b.row.cells.empty()) {
        ++b.rows;
        b.columns = std::max(b.columns, qint64(b.row.cells.size()));
        b.table->rows.push_back(std::move(b.row));
    }
    b.row = Row();
}

qint64 TableBuilder::gridWork(const Build &b, int level) const
{
    // The open row is as wide as it has cells so far.
    const qint64 columns = std::max(b.columns, qint64(b.row.cells.size()) + !b.cell.items.empty());
    return (b.rows + !b.row.cells.empty()) * columns
           * Work::nested(Work::cell(m_cellsBefore), level);
}

qint64 TableBuilder::work() const
{
    // m_work holds what closed inner tables and addWork() contributed; the open tables change with
    // each cell, so they are worked out afresh.
    qint64 work = m_work;
    for (size_t i = 0; i < m_tables.size(); ++i)
        work += gridWork(m_tables[i], int(i) + 1);
    return work;
}

void TableBuilder::addWork(qint64 work)
{
    m_work += Work::nested(work, depth());
}

std::shared_ptr<Table> TableBuilder::split()
{
    m_report.say(Report::TableCells,
                 u"a table too big to lay out at once goes on as a table of its own");
    const int levels = depth();
    std::shared_ptr<Table> outermost;
    m_splitting = true;
    while (depth() > 0) {
        // Inner tables move into their outer cells and return null, so what is kept is the
        // outermost one with all its content.
        if (std::shared_ptr<Table> t = closeInnermost())
            outermost = std::move(t);
    }
    m_splitting = false;
    // Reopens as many levels as were closed, so reading goes on at the same nesting; a level that
    // stays empty is dropped when it closes.
    open(levels);
    return outermost;
}

} // namespace Rtf
