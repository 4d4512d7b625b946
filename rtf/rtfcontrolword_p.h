#pragma once
// The control words the reader knows: what each one does (its operation, grouped by the part of
// the reader that applies it) and the lookup from a word's name.

#include <QByteArrayView>

#include <string_view>

namespace Rtf {

enum class Op : unsigned char
{
    Ignore,
    // the document's code page and the font table
    CharsetAnsi,
    CharsetMac,
    CharsetPc,
    CharsetPca,
    AnsiCpg,
    DefFont,
    FontTable,
    FontCharset,
    FontCodepage,
    // character formats (\f outside the font table is one)
    Bold,
    Italic,
    Strike,
    Hidden,
    Caps,
    SmallCaps,
    UnderlineKind,
    UnderlineNone,
    Super,
    Sub,
    NoSuperSub,
    Up,
    Down,
    FontSize,
    Font,
    ForeColor,
    BackColor,
    Plain,
    // paragraph formats
    Pard,
    Align,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    LineSpacing,
    LineMultiple,
    TabKind,
    TabPos,
    Keep,
    KeepNext,
    PageBreakBefore,
    // breaks, characters and Unicode
    Par,
    Line,
    Tab,
    Page,
    Char,
    Unicode,
    UnicodeSkip,
    Upr,
    Ud,
    // destinations of no room of their own
    Destination,
    SkipDest,
    // the colour table
    ColorTable,
    Red,
    Green,
    Blue,
    // the stylesheet
    StyleSheet,
    Style,
    BasedOn,
    // fields
    Field,
    FieldInst,
    FieldResult,
    // pictures
    Picture,
    PictFormat,
    PicW,
    PicH,
    PicWGoal,
    PicHGoal,
    PicScaleX,
    PicScaleY,
    // tables
    RowDefaults,
    CellX,
    CellMerge,
    InTable,
    Itap,
    Cell,
    NestCell,
    Row,
    NestRow,
    // notes
    Footnote,
    FootnoteMark,
};

// The part of the reader that applies a word.
enum class Room : unsigned char
{
    None,
    Fonts,
    Character,
    Paragraph,
    Text,
    Destination,
    Colors,
    Styles,
    Fields,
    Pictures,
    Tables,
    Notes,
};

constexpr Room roomOf(Op op)
{
    if (op == Op::Ignore)
        return Room::None;
    if (op <= Op::FontCodepage)
        return Room::Fonts;
    if (op <= Op::Plain)
        return Room::Character;
    if (op <= Op::PageBreakBefore)
        return Room::Paragraph;
    if (op <= Op::Ud)
        return Room::Text;
    if (op <= Op::SkipDest)
        return Room::Destination;
    if (op <= Op::Blue)
        return Room::Colors;
    if (op <= Op::BasedOn)
        return Room::Styles;
    if (op <= Op::FieldResult)
        return Room::Fields;
    if (op <= Op::PicScaleY)
        return Room::Pictures;
    if (op <= Op::NestRow)
        return Room::Tables;
    return Room::Notes;
}

// Picture formats of \pngblip and the like.
enum PictFormat : unsigned char
{
    PictNone,
    PictPng,
    PictJpeg,
    PictOther
};

struct ControlWord
{
    std::string_view name;
    Op op;
    int arg = 0;        // what the operation needs beyond the parameter: a character, a kind
    bool style = false; // recorded by a style definition and replayed by \s
};

// The word of this name, or nullptr for a word the reader does not know.
const ControlWord *findControlWord(QByteArrayView name);

} // namespace Rtf
