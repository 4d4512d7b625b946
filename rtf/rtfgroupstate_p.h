#pragma once
// What each group of an RTF document carries: where its text goes, its character and paragraph
// formats as the words set them (still table indexes, not names), and its Unicode skip count.
// The parser keeps a stack of these; a group starts as a copy of the one around it.

#include "rtf/rtfsink.h"

#include <algorithm>

namespace Rtf {

struct ControlWord;
class Report;

// Twips of indent, spacing or size beyond this are nonsense (that is 35 metres).
inline constexpr int kMaxTwips = 2000000;

// A length in twips within the limit; what was cut is reported.
int clampTwips(int v, Report &report);
int clampTwips(int v, int low, Report &report);

// Where a group's text goes.
enum class Dest : unsigned char
{
    Text,
    Skip,
    FontTable,
    ColorTable,
    StyleSheet,
    StyleEntry,
    FieldInst,
    Picture,
};

struct CharProps
{
    int font = -1;
    int halfPoints = kDefaultHalfPoints;
    int foreground = -1;
    int underlineColor = -1;
    int background = -1;
    int link = -1;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    Underline underline = Underline::None;
    VerticalAlign vertical = VerticalAlign::Normal;
    Caps caps = Caps::None;
    bool operator==(const CharProps &) const = default;

    // A character format word (\b, \fs, \plain...).
    void apply(const ControlWord &w, int param, bool hasParam, Report &report);
};

struct ParaProps
{
    ParaStyle style;
    int nest = 0; // table nesting level of the paragraph, 0 outside tables
    TabStop::Kind nextTabKind = TabStop::Left;

    // A paragraph format word (\pard, \qc, \li...).
    void apply(const ControlWord &w, int param, bool hasParam, Report &report);
};

struct GroupState
{
    CharProps chr;
    ParaProps para;
    Dest dest = Dest::Text;
    Dest uprDest = Dest::Text; // the destination \ud returns to inside \upr
    bool inUpr = false;
    bool footnote = false; // text goes to the notes shown after the body
    int uc = 1;
    int field = -1;
};

} // namespace Rtf
