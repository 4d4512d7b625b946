/*
 * Counts events by kind and logs the first of each with the tokenizer's position, then the totals
 * of repeated ones.
 */
#include "rtf/rtfreport_p.h"

#include "rtf/rtftokenizer.h"

Q_LOGGING_CATEGORY(lcRtf, "brumvel.rtf", QtWarningMsg)

namespace Rtf {

void Report::note(Kind kind, QStringView what)
{
    // say() comes here for every event, so repeats are counted and dropped here.
    if (m_counts[kind]++ > 0)
        return;
    m_first[kind] = what.toString();
    qCInfo(lcRtf, "at byte %lld: %ls", static_cast<long long>(m_tokens.position()),
           qUtf16Printable(m_first[kind]));
}

void Report::finish()
{
    for (int k = 0; k < KindCount; ++k) {
        if (m_counts[k] > 1)
            qCInfo(lcRtf, "%d times in all, the first: %ls", m_counts[k],
                   qUtf16Printable(m_first[k]));
    }
}

} // namespace Rtf
