#pragma once
// Fields: the instruction of each open field, the characters SYMBOL fields stand for, and the
// targets of HYPERLINK fields, which their results show as links (never followed).

#include <QString>
#include <QStringList>

#include <vector>

namespace Rtf {

class FontTable;
class Report;

class Fields
{
public:
    explicit Fields(Report &report)
        : m_report(report)
    {
    }

    // A field starts; returns its number, or -1 past the limit (its words are then ignored).
    int open();
    // Text of the field's instruction.
    void instruction(int field, QByteArrayView bytes);

    struct Symbol
    {
        bool isSymbol = false; // the field is a SYMBOL field: its result is not shown
        bool put = false;      // c is to be put out (the first time only)
        char32_t c = 0;
    };
    // What a SYMBOL field stands for; a character code under 256 is read in the code page of
    // `font` unless the field names a symbol font or asks for Unicode.
    Symbol symbol(int field, const FontTable &fonts, int font);
    // Keeps the target of a HYPERLINK field; returns its number for link(), or -1.
    int makeLink(int field);
    const QString *link(int number) const
    {
        return number >= 0 && number < m_links.size() ? &m_links[number] : nullptr;
    }

private:
    struct Field
    {
        QString instruction;
        bool shown = false; // a SYMBOL field's character was put out
    };
    Report &m_report;
    std::vector<Field> m_fields;
    QStringList m_links;
};

} // namespace Rtf
