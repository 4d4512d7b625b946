#pragma once
// What the reader hands on: runs of decoded text with their resolved format, finished
// paragraphs, pictures and whole tables. The document sink builds a QTextDocument from them;
// tests record them.

#include <QColor>
#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace Rtf {

enum class Underline : unsigned char
{
    None,
    Single,
    Double,
    Dotted,
    Dashed,
    DashDot,
    DashDotDot,
    Wave
};
enum class VerticalAlign : unsigned char
{
    Normal,
    Super,
    Sub
};
enum class Caps : unsigned char
{
    None,
    All,
    Small
};
enum class Align : unsigned char
{
    Left,
    Right,
    Center,
    Justify
};

// The size of text that sets none, and after \plain: RTF's own default, 12 pt. The document's
// default font is for the family only (text that names no font of the font table).
inline constexpr int kDefaultHalfPoints = 24;

// A character format with everything resolved: names instead of table indexes.
struct CharStyle
{
    QString family;     // empty: the document's default font's family
    int halfPoints = 0; // 0: the document's default size, as plain text has; RTF sets one
    bool bold = false;
    bool italic = false;
    bool strike = false;
    Underline underline = Underline::None;
    VerticalAlign vertical = VerticalAlign::Normal;
    Caps caps = Caps::None;
    QColor foreground;     // invalid: the default colour
    QColor underlineColor; // invalid: the text's colour
    QColor background;     // invalid: none
    QString link;          // a hyperlink target, shown but never followed
    bool operator==(const CharStyle &) const = default;
};

struct TabStop
{
    enum Kind : unsigned char
    {
        Left,
        Right,
        Center,
        Decimal
    };
    int twips = 0;
    Kind kind = Left;
    bool operator==(const TabStop &) const = default;
};

struct ParaStyle
{
    Align align = Align::Left;
    int leftTwips = 0;
    int rightTwips = 0;
    int firstLineTwips = 0;
    int spaceBeforeTwips = 0;
    int spaceAfterTwips = 0;
    int lineSpacing = 0;       // \sl: > 0 at least, < 0 exactly, in twips; 0 = single
    bool lineMultiple = false; // \slmult1: lineSpacing is in 240ths of a line
    bool keepTogether = false;
    bool keepWithNext = false;
    bool pageBreakBefore = false;
    QList<TabStop> tabs;
    bool operator==(const ParaStyle &) const = default;
};

struct Table;

struct CellPicture
{
    QImage image;
    QSizeF sizeTwips;
};

// One item of a table cell, replayed into the sink in order. Formats are shared between
// items (most items have their neighbour's), so a cell costs little more than its text.
struct CellItem
{
    enum Kind : unsigned char
    {
        Text,
        ParagraphEnd,
        Picture,
        NestedTable
    };
    Kind kind = Text;
    QString text;
    std::shared_ptr<const CharStyle> charStyle; // of Text and Picture
    std::shared_ptr<const ParaStyle> paraStyle; // of ParagraphEnd
    std::shared_ptr<const CellPicture> picture;
    std::shared_ptr<Table> table;
};

struct Cell
{
    std::vector<CellItem> items;
};

struct Row
{
    enum Merge : unsigned char
    {
        MergeFirst = 1,
        MergeNext = 2,
        MergeTop = 4,
        MergeBelow = 8
    };
    QList<int> cellRightTwips;      // \cellx of each cell, from the row's left edge
    QList<unsigned char> cellMerge; // Merge flags of each cell
    std::vector<Cell> cells;
};

struct Table
{
    std::vector<Row> rows;
};

class Sink
{
public:
    virtual ~Sink() = default;
    // Text of one format; never contains a paragraph break.
    virtual void text(QStringView text, const CharStyle &style) = 0;
    // The format of the paragraph the text that follows belongs to, as far as it is known: it
    // may still change before the paragraph ends. Said for the body only, when it changes.
    virtual void paragraphSoFar(const ParaStyle &) {}
    // The current paragraph ends; style is its paragraph format.
    virtual void paragraphEnd(const ParaStyle &style) = 0;
    virtual void picture(const QImage &image, QSizeF sizeTwips, const CharStyle &style) = 0;
    // A whole table, placed where the next paragraph would start.
    virtual void table(const Table &table) = 0;
    // The document is done; the last paragraph gets style if it holds anything.
    virtual void finish(const ParaStyle &style) = 0;
};

} // namespace Rtf
