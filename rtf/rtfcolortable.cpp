/*
 * Builds the colour list entry by entry: apply() holds the latest components, and text() turns
 * them into a colour at each semicolon, then clears them. Position in the list is the index
 * color() takes.
 */
#include "rtf/rtfcolortable_p.h"

#include "rtf/rtfcontrolword_p.h"
#include "rtf/rtfreport_p.h"

#include <algorithm>

namespace {
// Tables indexed by number are capped, so a huge table cannot eat memory.
constexpr int kMaxColors = 8192;
} // namespace

namespace Rtf {

void ColorTable::begin()
{
    m_colors.clear();
    m_red = m_green = m_blue = -1;
}

void ColorTable::apply(const ControlWord &w, int param)
{
    // Clamping turns 300 into 255 and -5 into 0, so a stored component is not negative and -1
    // stays free for "not given".
    const int value = std::clamp(param, 0, 255);
    switch (w.op) {
    case Op::Red:
        m_red = value;
        break;
    case Op::Green:
        m_green = value;
        break;
    case Op::Blue:
        m_blue = value;
        break;
    default:
        break;
    }
}

void ColorTable::text(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (c != ';')
            continue;
        if (m_colors.size() < kMaxColors) {
            // One given component is enough for a real colour: \green128; gives 0, 128, 0.
            if (m_red < 0 && m_green < 0 && m_blue < 0)
                m_colors.append(QColor());
            else
                m_colors.append(
                    QColor(std::max(m_red, 0), std::max(m_green, 0), std::max(m_blue, 0)));
        } else {
            m_report.say(Report::Colors,
                         u"the colour table has more than %1 colours; the rest are not kept",
                         kMaxColors);
        }
        m_red = m_green = m_blue = -1;
    }
}

} // namespace Rtf
