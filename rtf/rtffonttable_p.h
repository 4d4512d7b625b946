#pragma once
// The font table: each font's name and the code page its text is written in, and the document's
// own code page and default font, which text that names no font falls back to.

#include "rtf/rtfcodepage_p.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <limits>

namespace Rtf {

struct ControlWord;
class Report;

class FontTable
{
public:
    explicit FontTable(Report &report)
        : m_report(report)
    {
    }

    // The header's words (\ansicpgN, \deffN...) and, inside the table, \fN, \fcharsetN, \cpgN.
    void apply(const ControlWord &w, int param, bool hasParam, bool inTable);
    // Text inside the table: the name of the font being defined, up to its ';'.
    void text(QByteArrayView bytes);
    // The group of the font being defined (or the whole table) closes.
    void endFont();

    // The code page of text in this font (-1: the default font), or one of Codepages. symbol
    // pages for symbol fonts. Asked for every run of text, so the last answer is kept until
    // the table or the header changes.
    int codepageOf(int font) const
    {
        if (font == m_askedFont)
            return m_answer;
        return lookUp(font);
    }
    // The font's name, or nullptr when it is not in the table (the document's default font).
    const QString *family(int font) const
    {
        auto it = m_fonts.constFind(font >= 0 ? font : m_defaultFont);
        return it == m_fonts.constEnd() ? nullptr : &it.value().name;
    }
    QString decode(int codepage, QByteArrayView bytes, bool *undecodable = nullptr) const
    {
        return m_codepages.decode(codepage, bytes, undecodable);
    }
    bool isSingleByte(int codepage) const { return m_codepages.isSingleByte(codepage); }

private:
    struct Font
    {
        QByteArray nameBytes;
        QString name;
        int charset = -1;
        int codepage = 0;
        bool done = false;
    };
    Font *current();
    int codepageOf(const Font &f) const;
    int lookUp(int font) const;
    void forget() { m_askedFont = std::numeric_limits<int>::min(); }

    void checkCodepage(const Font &f, int codepage);

    Report &m_report;
    QHash<int, Font> m_fonts;
    int m_current = -1; // the font being defined
    int m_documentCodepage = 1252;
    int m_defaultFont = -1;
    mutable int m_askedFont = std::numeric_limits<int>::min();
    mutable int m_answer = 0;
    mutable Codepages m_codepages;
};

} // namespace Rtf
