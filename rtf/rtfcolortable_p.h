#pragma once
// The colour table: \redN\greenN\blueN; entries, each ended by ';', an empty one standing for
// the default colour.

#include <QColor>
#include <QList>

namespace Rtf {

struct ControlWord;
class Report;

class ColorTable
{
public:
    explicit ColorTable(Report &report)
        : m_report(report)
    {
    }

    // \colortbl starts the table afresh.
    void begin();
    // \red, \green and \blue, wherever they come.
    void apply(const ControlWord &w, int param);
    // Text inside the table: each ';' ends an entry.
    void text(QByteArrayView bytes);
    // The colour of an index, or nullptr when there is no such entry (the default colour).
    const QColor *color(int index) const
    {
        return index >= 0 && index < m_colors.size() ? &m_colors[index] : nullptr;
    }

private:
    Report &m_report;
    QList<QColor> m_colors;
    int m_red = -1, m_green = -1, m_blue = -1;
};

} // namespace Rtf
