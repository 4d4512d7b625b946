#pragma once
// The control words the reader knows: what each one does (its operation, grouped by the part of
// the reader that applies it) and the lookup from a word's name.

#include <QByteArrayView>

#include <array>
#include <cstddef>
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
    CharClass,
    AssocFont,
    ForeColor,
    UnderlineColor,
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
    Endnote,
    NoteFormat,
    NoteStart,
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
    constexpr ControlWord(std::string_view n, Op o, int a = 0, bool s = false)
        : name(n)
        , op(o)
        , room(roomOf(o))
        , style(s)
        , arg(a)
    {
    }
    std::string_view name;
    Op op;
    Room room;
    bool style; // recorded by a style definition and replayed by \s
    int arg;    // what the operation needs beyond the parameter: a character, a kind
};

// An open-addressed hash of the words, sorted by name in rtfcontrolword.cpp (index + 1, 0 =
// empty): a control word is looked up for nearly every token that is not text, and hashing
// beats a binary search over strings. The lookup is inline, for the parser's loop.
inline constexpr std::size_t kControlWordSlots = 1024;
extern const std::array<unsigned short, kControlWordSlots> kControlWordHash;
extern const ControlWord *const kControlWords;

constexpr unsigned controlWordHash(const char *d, std::size_t n)
{
    unsigned h = 2166136261u; // FNV-1a
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ static_cast<unsigned char>(d[i])) * 16777619u;
    return h;
}

// The word of this name, or nullptr for a word the reader does not know.
inline const ControlWord *findControlWord(QByteArrayView name)
{
    if (name.isEmpty())
        return nullptr;
    const auto n = std::size_t(name.size());
    const char *d = name.data();
    std::size_t slot = controlWordHash(d, n) & (kControlWordSlots - 1);
    // Names are short: comparing them inline beats a call to memcmp for each probe.
    for (;;) {
        const unsigned short e = kControlWordHash[slot];
        if (e == 0)
            return nullptr;
        const ControlWord &w = kControlWords[e - 1u];
        if (w.name.size() == n) {
            std::size_t i = 0;
            while (i < n && w.name[i] == d[i])
                ++i;
            if (i == n)
                return &w;
        }
        slot = (slot + 1) & (kControlWordSlots - 1);
    }
}

} // namespace Rtf
