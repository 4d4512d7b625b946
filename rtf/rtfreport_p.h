#pragma once
// What the reader drops, cuts or repairs, said on the "brumvel.rtf" logging category, which is
// off by default (its messages are informational). Each kind of event is said once per
// document, with the byte the reader had reached; how often it happened is said at the end.

#include <QLoggingCategory>
#include <QString>

#include <array>

Q_DECLARE_LOGGING_CATEGORY(lcRtf)

namespace Rtf {

class Tokenizer;

class Report
{
public:
    enum Kind : unsigned char
    {
        // limits
        GroupDepth,
        UnicodeSkip,
        FontSize,
        Twips,
        TabStops,
        Fonts,
        FontName,
        Colors,
        Styles,
        StyleWords,
        Fields,
        FieldInstruction,
        TableNesting,
        RowCells,
        TableCells,
        // pictures dropped
        PictureFormat,
        PictureBytes,
        PicturePixels,
        PictureUnreadable,
        PictureDamaged,
        // repairs
        LongWord,
        LostStar,
        UnknownCodepage,
        StyleChain,
        CellOutsideTable,
        RowOutsideTable,
        UnclosedCell,
        PictureHexEscape,
        PictureOddDigits,
        BadUnicode,
        Undecodable,
        LoneSurrogate,
        ControlCharacter,
        UnclosedGroups,
        AfterEnd,
        KindCount
    };

    explicit Report(const Tokenizer &tokens)
        : m_tokens(tokens)
    {
    }

    static bool enabled() { return lcRtf().isInfoEnabled(); }
    // Says what happened the first time, counts it after that.
    void say(Kind kind, QStringView what)
    {
        if (enabled())
            note(kind, what);
    }
    // The same, with %1 in `what` standing for the number.
    void say(Kind kind, QStringView what, qint64 number)
    {
        if (enabled())
            sayWith(kind, [what, number] { return what.toString().arg(number); });
    }
    // For messages that take work to make: make(), returning a QString, is called only when
    // the message is said.
    template <typename Make> void sayWith(Kind kind, Make &&make)
    {
        if (enabled()) {
            if (m_counts[kind] == 0)
                note(kind, make());
            else
                ++m_counts[kind];
        }
    }
    // The document has ended: how often each event that happened more than once did.
    void finish();

private:
    void note(Kind kind, QStringView what);

    const Tokenizer &m_tokens;
    std::array<int, KindCount> m_counts{};
    std::array<QString, KindCount> m_first;
};

} // namespace Rtf
