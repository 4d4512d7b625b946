#pragma once
// Tables as they are read: the row definitions (\cellx, merges) of each nesting level, and the
// tables open at once, innermost last, each with its row and cell under construction. Cells
// past a row's limit join its last cell, so no text is lost; a table too big to lay out in one
// go goes on as a table of its own.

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

    // \cell: the cell ends with a paragraph of this format.
    void endCell(std::shared_ptr<const ParaStyle> end);
    // \row
    void endRow();

    // What laying out the open tables will cost (Work units), counted as their content comes
    // in the innermost table: the cells of each table's grid here (Qt makes every row as wide
    // as the widest), and what the caller adds.
    void addWork(qint64 work);
    qint64 work() const;
    // Qt lays a table out in one go, with everything in it: past this much work (about 20 ms)
    // the outermost table ends after its row, and goes on as a table of its own.
    static constexpr qint64 kMaxWork = 1'000'000;
    // Past this much, the tables end where they are, in the middle of a row (a row as wide as
    // rows may be, 1024 cells, is less).
    static constexpr qint64 kMaxRowWork = 4'000'000;
    // True when the outermost table is to end after its row, or where it is (see split()).
    bool overRow() const { return work() >= kMaxWork; }
    bool overCell() const { return work() >= kMaxRowWork; }
    // Ends the open tables where they are, keeping what their open rows and cells hold, and
    // opens as many again to go on in: the outermost one so far is returned, for the sink.
    std::shared_ptr<Table> split();

private:
    // A table under construction at one nesting level.
    struct Build
    {
        std::shared_ptr<Table> table = std::make_shared<Table>();
        Row row;
        Cell cell;
        qint64 rows = 0;
        qint64 columns = 0; // of the widest row
    };
    qint64 gridWork(const Build &b, int level) const;
    void defineRow(Row &row) const;
    void reportRowCells();

    Report &m_report;
    std::array<QList<int>, kMaxNesting + 1> m_rowDefs;
    std::array<QList<unsigned char>, kMaxNesting + 1> m_rowMerges;
    unsigned char m_nextCellMerge = 0; // \clmgf and the like, for the next \cellx
    std::vector<Build> m_tables;
    qint64 m_work = 0;        // of the outermost table: its content, and its nested tables' grids
    qint64 m_cellsBefore = 0; // in the tables handed on
    bool m_splitting = false;
};

} // namespace Rtf
