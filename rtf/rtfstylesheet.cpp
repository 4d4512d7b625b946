#include "rtf/rtfstylesheet_p.h"

#include "rtf/rtfcontrolword_p.h"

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
        if (m_entry.words.size() < size_t(kMaxStyleWords))
            m_entry.words.push_back({&w, param, hasParam});
        return true;
    }
}

void StyleSheet::endEntry()
{
    if (m_styles.size() < kMaxStyles || m_styles.contains(m_entryKey))
        m_styles.insert(m_entryKey, std::move(m_entry));
    m_entry = Style();
}

int StyleSheet::basedOnChain(int kind, int number, const Style *chain[kMaxChain]) const
{
    // Follow \sbasedon to the root, guarding against cycles.
    int keys[kMaxChain];
    int n = 0;
    for (int cur = styleKey(kind, number); cur >= 0 && n < kMaxChain;) {
        auto it = m_styles.constFind(cur);
        if (it == m_styles.constEnd())
            break;
        bool seen = false;
        for (int i = 0; i < n; ++i)
            seen = seen || keys[i] == cur;
        if (seen)
            break;
        keys[n] = cur;
        chain[n++] = &it.value();
        cur = it.value().basedOn;
    }
    return n;
}

} // namespace Rtf
