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
// \ucN beyond this is nonsense; the skip would eat the document.
inline constexpr int kMaxUnicodeSkip = 16;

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

// The kinds of character RTF gives fonts of their own (\loch, \hich, \dbch), and the run's
// direction (\rtlch), whose fonts this reader does not choose.
enum class CharClass : unsigned char
{
    None,
    Loch, // ASCII
    Hich, // other single-byte letters: Latin, Cyrillic, Greek...
    Dbch, // East Asian
    Rtl,
};

// The kind a character is drawn as in a run marked `run`: ASCII is low, East Asian characters
// are double-byte, and the rest is high but in a run marked double-byte.
inline CharClass charClassOf(char16_t c, CharClass run)
{
    if (c < 0x80)
        return CharClass::Loch;
    const bool eastAsian = (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x4DBF)
                           || (c >= 0x4E00 && c <= 0xA4CF) || (c >= 0xA960 && c <= 0xA97F)
                           || (c >= 0xAC00 && c <= 0xD7FF) || (c >= 0xD840 && c <= 0xD8BF)
                           || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F)
                           || (c >= 0xFF00 && c <= 0xFFEF);
    return eastAsian || run == CharClass::Dbch ? CharClass::Dbch : CharClass::Hich;
}

struct CharProps
{
    int font = -1; // \f: the font of text of no kind of its own
    // The fonts of ASCII, other single-byte and East Asian text, where \loch, \hich or \dbch
    // and \af or \f gave them one (-1: `font`).
    int classFonts[3] = {-1, -1, -1};
    CharClass charClass = CharClass::None; // the kind the last \loch, \hich... named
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
    // The words of apply() that choose a font or its size.
    void applyFontWord(const ControlWord &w, int param, bool hasParam, Report &report);

    // The font of characters of a kind.
    int fontOf(CharClass c) const
    {
        return c >= CharClass::Loch && c <= CharClass::Dbch && classFonts[int(c) - 1] >= 0
                   ? classFonts[int(c) - 1]
                   : font;
    }
    // The font the text's bytes are written in: that of the kind its run is marked as.
    int bytesFont() const { return fontOf(charClass); }
    // True when kinds of character have fonts other than `font`: the text is drawn in pieces.
    bool fontsByClass() const
    {
        for (int f : classFonts) {
            if (f >= 0 && f != font)
                return true;
        }
        return false;
    }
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
