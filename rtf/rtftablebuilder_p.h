#pragma once
// Tables as they are read: the row definitions (\cellx, merges) of each nesting level, and the
// tables open at once, innermost last, each with its row and cell under construction. Cells
// and rows past the limits join the last cell, so no text is lost.

#include "rtf/rtfsink.h"

#include <array>
#include <memory>
#include <vector>

namespace Rtf {

class Report;

class TableBuilder
{
public:
    explicit TableBuilder(Report &report)
        : m_report(report)
    {
    }

    // Nested tables deeper than this are flattened into the deepest level: Qt's table layout
    // takes about twice as long for each level (22 levels took minutes).
    static constexpr int kMaxNesting = 6;

    // \trowd, \clmgf and the like, \cellxN, for the row definition of a nesting level.
    void rowDefaults(int nest);
    void cellMerge(unsigned char flags);
    void cellX(int nest, int twips);

    // Tables open, 0 outside tables.
    int depth() const { return int(m_tables.size()); }
    // The cell being built of the innermost table, or nullptr outside tables.
    Cell *cell() { return m_tables.empty() ? nullptr : &m_tables.back().cell; }
    // Opens tables inside the innermost until `level` are open.
    void open(int level);
    // Closes the innermost table, keeping what its open row and cell hold. An outer table
    // gets it as a nested table in its cell; an outermost one is returned, for the sink.
    std::shared_ptr<Table> closeInnermost();

    // True when the innermost table has all the cells it may: the rest goes into its last cell.
    bool full() const { return m_tables.back().cells >= kMaxTableCells; }
    // Says that the rest of the innermost table goes into its last cell.
    void reportFull();
    // \cell: the cell ends with a paragraph of this format.
    void endCell(std::shared_ptr<const ParaStyle> end);
    // \row; false (and nothing done) when the table is full and no row is open, so the row's
    // text is to end a paragraph instead.
    bool endRow();

private:
    // Cells of one table; Qt spends about 500 bytes on each, so past this the rest of the table
    // goes into its last cell, cells apart by tabs and rows by paragraphs.
    static constexpr int kMaxTableCells = 65536;

    // A table under construction at one nesting level.
    struct Build
    {
        std::shared_ptr<Table> table = std::make_shared<Table>();
        Row row;
        Cell cell;
        int cells = 0; // cells made so far, in all rows
    };
    void defineRow(Row &row) const;
    void reportRowCells();

    Report &m_report;
    std::array<QList<int>, kMaxNesting + 1> m_rowDefs;
    std::array<QList<unsigned char>, kMaxNesting + 1> m_rowMerges;
    unsigned char m_nextCellMerge = 0; // \clmgf and the like, for the next \cellx
    std::vector<Build> m_tables;
};

} // namespace Rtf
