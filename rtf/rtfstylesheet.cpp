#include "rtf/rtfstylesheet_p.h"

#include "rtf/rtfcontrolword_p.h"
#include "rtf/rtfreport_p.h"

namespace {
// Tables indexed by number are kept sparse but capped, so a huge table cannot eat memory.
constexpr int kMaxStyles = 4096;
// Words recorded per style definition; real ones hold a few dozen.
constexpr int kMaxStyleWords = 256;

// \sN, \csN, \dsN and \tsN number styles apart: one key per kind and number.
int styleKey(int kind, int number)
{
    return (kind << 24) | (number & 0xFFFFFF);
}
} // namespace

namespace Rtf {

void StyleSheet::beginEntry()
{
    m_entry = Style();
    m_entryKey = 0;
    m_entryKind = 0;
}

bool StyleSheet::record(const ControlWord &w, int param, bool hasParam)
{
    switch (w.op) {
    case Op::Style:
        m_entryKind = w.arg;
        m_entryKey = styleKey(w.arg, hasParam ? param : 0);
        return true;
    case Op::BasedOn:
        m_entry.basedOn = hasParam ? styleKey(m_entryKind, param) : -1;
        return true;
    default:
        if (!w.style)
            return false;
        // The text states its own character formats; those of its style only name them.
        if (w.room != Room::Paragraph)
            return true;
        if (m_entry.words.size() < size_t(kMaxStyleWords))
            m_entry.words.push_back({&w, param, hasParam});
        else
            m_report.say(Report::StyleWords,
                         u"a style sets more than %1 formats; the rest are not kept",
                         kMaxStyleWords);
        return true;
    }
}

void StyleSheet::endEntry()
{
    if (m_styles.size() < kMaxStyles || m_styles.contains(m_entryKey))
        m_styles.insert(m_entryKey, std::move(m_entry));
    else
        m_report.say(Report::Styles,
                     u"the stylesheet has more than %1 styles; the rest are not kept", kMaxStyles);
    m_entry = Style();
}

int StyleSheet::basedOnChain(int kind, int number, const Style *chain[kMaxChain])
{
    // Follow \sbasedon to the root, guarding against cycles.
    int keys[kMaxChain];
    int n = 0;
    int cur = styleKey(kind, number);
    for (; cur >= 0 && n < kMaxChain;) {
        auto it = m_styles.constFind(cur);
        if (it == m_styles.constEnd())
            break;
        bool seen = false;
        for (int i = 0; i < n; ++i)
            seen = seen || keys[i] == cur;
        if (seen) {
            m_report.say(Report::StyleChain,
                         u"style %1 is based on itself through \\sbasedon; the loop is cut",
                         number);
            break;
        }
        keys[n] = cur;
        chain[n++] = &it.value();
        cur = it.value().basedOn;
    }
    if (n == kMaxChain && m_styles.contains(cur))
        m_report.sayWith(Report::StyleChain, [number] {
            return QStringLiteral("style %1 is based on a chain of more than %2 styles; the rest "
                                  "is cut")
                .arg(number)
                .arg(kMaxChain);
        });
    return n;
}

} // namespace Rtf
