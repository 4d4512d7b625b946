#pragma once
// The stylesheet: each paragraph style's paragraph formats, recorded as its definition is read
// and replayed by \sN, from the root of its \sbasedon chain down. A style's character formats
// are not kept: in RTF the text states its own (\b, \fs, \f...), and the style only names
// them, so text whose words leave one out does not have it.

#include <QHash>

#include <vector>

namespace Rtf {

struct ControlWord;
class Report;

class StyleSheet
{
public:
    explicit StyleSheet(Report &report)
        : m_report(report)
    {
    }

    // \sbasedon chains longer than this are cycles or nonsense.
    static constexpr int kMaxChain = 32;

    // A group inside the stylesheet opens: a style's definition.
    void beginEntry();
    // A word of the definition; true when it belongs to the definition (the style's number,
    // what it is based on, or a format it sets), false when it is to be applied as usual.
    bool record(const ControlWord &w, int param, bool hasParam);
    // The definition's group closes.
    void endEntry();

    // Calls apply(word, param, hasParam) for every paragraph format of the style of this kind
    // (\s 0) and number, those of the styles it is based on first.
    template <typename Apply> void replay(int kind, int number, Apply &&apply)
    {
        const Style *chain[kMaxChain];
        for (int i = basedOnChain(kind, number, chain); i-- > 0;)
            for (const Recorded &r : chain[i]->words)
                apply(*r.word, r.param, r.hasParam);
    }

private:
    struct Recorded
    {
        const ControlWord *word;
        int param;
        bool hasParam;
    };
    struct Style
    {
        std::vector<Recorded> words;
        int basedOn = -1;
    };
    // The style and those it is based on, nearest first; returns how many.
    int basedOnChain(int kind, int number, const Style *chain[kMaxChain]);

    Report &m_report;
    QHash<int, Style> m_styles;
    Style m_entry; // the definition being read
    int m_entryKey = 0;
    int m_entryKind = 0;
};

} // namespace Rtf
