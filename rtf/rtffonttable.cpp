/*
 * Collects the fonts an RTF header defines and works out which code page text in a given font is
 * written in. apply() opens an entry at a font word inside the table, text() gathers the raw bytes
 * of its name, and endFont() decodes them after the entry's charset and code page words have been
 * seen. Until an entry names a usable page of its own, its text falls back to the document's page.
 * lookUp() keeps its last answer, so code that changes a font or the header's values has to call
 * forget() as well.
 */
#include "rtf/rtffonttable_p.h"

#include "rtf/rtfcontrolword_p.h"
#include "rtf/rtfreport_p.h"

namespace {
// Tables indexed by number are kept sparse but capped, so a huge table cannot eat memory.
constexpr int kMaxFonts = 8192;
// Font names are at most 31 characters in Windows; longer ones are cut (double-byte allowed).
constexpr qsizetype kMaxFontNameBytes = 256;
} // namespace

namespace Rtf {

void FontTable::apply(const ControlWord &w, int param, bool hasParam, bool inTable)
{
    forget(); // the answer may change
    switch (w.op) {
    case Op::CharsetAnsi:
        m_documentCodepage = 1252;
        break;
    case Op::CharsetMac:
        m_documentCodepage = 10000;
        break;
    case Op::CharsetPc:
        m_documentCodepage = 437;
        break;
    case Op::CharsetPca:
        m_documentCodepage = 850;
        break;
    case Op::AnsiCpg:
        if (hasParam && m_codepages.isUsable(param))
            m_documentCodepage = param;
        else
            m_report.say(Report::UnknownCodepage,
                         u"\\ansicpg%1 is no code page this reader knows; it is ignored", param);
        break;
    case Op::DefFont:
        if (hasParam)
            m_defaultFont = param;
        break;
    // With no entry open, text and font words met before the first \f are dropped, as current()
    // gives null.
    case Op::FontTable:
        m_current = -1;
        break;
    case Op::Font:
        if (!inTable)
            break;
        // The previous font may have had no ';', so it is closed here while m_current still points
        // at it. If it was closed already, this changes nothing in it.
        endFont();
        m_current = hasParam ? param : 0;
        // The cap refuses only new numbers. A number defined twice starts again from an empty
        // entry, even in a full table, so the last definition wins.
        if (!m_fonts.contains(m_current) && m_fonts.size() < kMaxFonts)
            m_fonts.insert(m_current, Font());
        else if (m_fonts.contains(m_current))
            m_fonts[m_current] = Font();
        else
            m_current = -1;
        if (m_current < 0)
            m_report.say(Report::Fonts,
                         u"the font table has more than %1 fonts; the rest are not kept",
                         kMaxFonts);
        break;
    case Op::FontCharset:
        if (inTable)
            if (Font *f = current())
                f->charset = param;
        break;
    case Op::FontCodepage:
        if (inTable)
            if (Font *f = current())
                f->codepage = param;
        break;
    default:
        break;
    }
}

void FontTable::text(QByteArrayView bytes)
{
    Font *f = current();
    // What follows the ';' is ignored until the next \f opens an entry.
    if (!f || f->done)
        return;
    const qsizetype semi = bytes.indexOf(';');
    if (f->nameBytes.size() < kMaxFontNameBytes)
        f->nameBytes.append(semi < 0 ? bytes : bytes.first(semi));
    else
        m_report.say(Report::FontName, u"a font name is longer than %1 bytes; it is cut",
                     kMaxFontNameBytes);
    if (semi >= 0)
        endFont();
}

// The pointer leads into the hash and is good only until the next insert, so fetch it anew rather
// than keep it.
FontTable::Font *FontTable::current()
{
    if (m_current < 0)
        return nullptr;
    auto it = m_fonts.find(m_current);
    return it == m_fonts.end() ? nullptr : &it.value();
}

// Reached from the ';' in text(), from the next \f and from the closing group, so one font may be
// ended several times; `done` lets only the first call decode the name.
void FontTable::endFont()
{
    forget();
    Font *f = current();
    if (!f || f->done)
        return;
    f->done = true;
    QByteArray name = f->nameBytes.trimmed();
    while (name.endsWith(';'))
        name.chop(1);
    name = name.trimmed();
    f->nameBytes.clear();
    // The name is written in the font's own code page.
    const int cp = codepageOf(*f);
    checkCodepage(*f, cp);
    // f->name is still unset while this page is chosen, so a symbol font's page by name is settled
    // only in later lookups. A negative page is replaced by 1252 for the name itself.
    f->name = m_codepages.decode(cp < 0 ? 1252 : cp, name);
    // Only a font with neither charset nor code page gets one from its name. This has to follow
    // the decoding, as it reads the decoded name.
    if (f->charset < 0 && f->codepage == 0)
        f->codepage = Codepages::fromFontName(f->name);
}

// The font's own code page is tried first, then its charset, then the document's page; an unusable
// value falls through to the next.
int FontTable::codepageOf(const Font &f) const
{
    if (f.codepage > 0 && m_codepages.isUsable(f.codepage))
        return f.codepage;
    if (f.charset >= 0) {
        const int cp = Codepages::fromCharset(f.charset);
        if (cp == Codepages::kSymbol) {
            // A result of 0 means the name matches no known symbol font.
            const int pi = Codepages::fromPiFontName(f.name);
            return pi ? pi : Codepages::kPrivateUse;
        }
        if (cp > 0 && m_codepages.isUsable(cp))
            return cp;
    }
    return m_documentCodepage;
}

void FontTable::checkCodepage(const Font &f, int codepage)
{
    // A font that names its code page (or charset) but gets the document's: the name was
    // nothing this reader can decode with.
    if (codepage != m_documentCodepage || (f.codepage <= 0 && (f.charset < 0 || f.charset == 1)))
        return;
    // With a document page of 1252, an unusable \cpg ends up as 1252 and is reported, while
    // \cpg1252 gives the same page and stays silent.
    if (f.codepage > 0 && f.codepage != codepage)
        m_report.say(Report::UnknownCodepage,
                     u"\\cpg%1 is no code page this reader knows; the document's is used",
                     f.codepage);
    else if (f.codepage <= 0 && Codepages::fromCharset(f.charset) != codepage)
        m_report.say(Report::UnknownCodepage,
                     u"\\fcharset%1 is no character set this reader knows; the document's code "
                     u"page is used",
                     f.charset);
}

// A negative number asks for the default font, and a font not in the table gets the document's
// page. The number is cached as asked, so -1 is remembered too; that holds because a new \deff
// goes through apply(), which calls forget().
int FontTable::lookUp(int font) const
{
    int cp = m_documentCodepage;
    auto it = m_fonts.constFind(font < 0 ? m_defaultFont : font);
    if (it != m_fonts.constEnd())
        cp = codepageOf(it.value());
    m_askedFont = font;
    m_answer = cp;
    return cp;
}

} // namespace Rtf
