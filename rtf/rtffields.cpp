/*
 * Collects field instructions as they arrive in parts, then splits them into arguments on demand
 * to work out a symbol character or a link target. A caller gets a number from open(), passes it
 * to instruction() for each part of the text, and asks symbol() or makeLink() once the instruction
 * is complete. Numbers are plain indexes that the later calls do not check, so the -1 of a refused
 * field must not be passed on.
 */
#include "rtf/rtffields_p.h"

#include "rtf/rtffonttable_p.h"
#include "rtf/rtfreport_p.h"

namespace {
// A field instruction holds a name and a few switches; longer is not worth keeping.
constexpr int kMaxFieldInstruction = 4096;
// Fields kept at once; more nesting than this is an attack, not a document.
constexpr int kMaxFields = 1024;

// Quotes group words and are dropped, so "" still yields an empty argument. Backslashes outside
// quotes stay, which lets callers recognise switches such as \f.
QStringList fieldArguments(const QString &instruction)
{
    QStringList args;
    const QString in = instruction.trimmed();
    qsizetype i = 0;
    while (i < in.size()) {
        while (i < in.size() && in[i].isSpace())
            ++i;
        if (i >= in.size())
            break;
        QString arg;
        if (in[i] == u'"') {
            ++i;
            while (i < in.size() && in[i] != u'"') {
                // Inside quotes a doubled backslash stands for one; a single one is kept as it is.
                if (in[i] == u'\\' && i + 1 < in.size() && in[i + 1] == u'\\')
                    ++i;
                arg.append(in[i++]);
            }
            ++i;
        } else {
            while (i < in.size() && !in[i].isSpace())
                arg.append(in[i++]);
        }
        args.append(arg);
    }
    return args;
}
} // namespace

namespace Rtf {

int Fields::open()
{
    // Entries are not removed, so numbers stay valid and the limit counts every field opened so
    // far.
    if (int(m_fields.size()) >= kMaxFields) {
        m_report.say(Report::Fields,
                     u"more than %1 fields; the rest are read as their results' text", kMaxFields);
        return -1;
    }
    m_fields.emplace_back();
    return int(m_fields.size()) - 1;
}

void Fields::instruction(int field, QByteArrayView bytes)
{
    QString &inst = m_fields[size_t(field)].instruction;
    if (inst.size() + bytes.size() > kMaxFieldInstruction)
        m_report.say(Report::FieldInstruction,
                     u"a field's instruction is longer than %1 characters; it is cut",
                     kMaxFieldInstruction);
    // Latin-1 makes one character of each byte, so both lengths compare directly: with 4090
    // characters held and 10 bytes arriving, 6 are kept.
    if (inst.size() < kMaxFieldInstruction)
        inst.append(QString::fromLatin1(
            bytes.first(std::min<qsizetype>(bytes.size(), kMaxFieldInstruction - inst.size()))));
}

// SYMBOL N [\f "Font"] [\u]
Fields::Symbol Fields::symbol(int field, const FontTable &fonts, int font)
{
    Field &f = m_fields[size_t(field)];
    const QStringList args = fieldArguments(f.instruction);
    Symbol symbol;
    if (args.size() < 2 || args[0].compare(u"SYMBOL", Qt::CaseInsensitive) != 0)
        return symbol;
    symbol.isSymbol = true;
    if (f.shown)
        return symbol;
    // Set before the code is parsed, so a field with an unusable code is not tried again either.
    f.shown = true;
    bool ok = false;
    const int code = args[1].startsWith(u"0x", Qt::CaseInsensitive) ? args[1].mid(2).toInt(&ok, 16)
                                                                    : args[1].toInt(&ok);
    if (!ok || code <= 0 || code > 0xFFFF)
        return symbol;
    QString fontName;
    bool unicode = false;
    for (qsizetype k = 2; k < args.size(); ++k) {
        if (args[k].compare(u"\\f", Qt::CaseInsensitive) == 0 && k + 1 < args.size())
            fontName = args[++k];
        else if (args[k].compare(u"\\u", Qt::CaseInsensitive) == 0)
            unicode = true;
    }
    char32_t c = char32_t(code);
    if (const int pi = Codepages::fromPiFontName(fontName); pi && code < 256) {
        c = symbolChar(pi, static_cast<unsigned char>(code));
    } else if (!unicode && code < 256) {
        const char byte = char(code);
        const int cp = fonts.codepageOf(font);
        const QString decoded = fonts.decode(cp > 0 ? cp : 1252, QByteArrayView(&byte, 1));
        if (!decoded.isEmpty())
            c = char32_t(decoded[0].unicode());
    }
    symbol.put = true;
    symbol.c = c;
    return symbol;
}

// HYPERLINK "target" [\l "fragment"] [\o "tip"]: only the target is kept, to show.
int Fields::makeLink(int field)
{
    const QStringList args = fieldArguments(m_fields[size_t(field)].instruction);
    if (args.isEmpty() || args[0].compare(u"HYPERLINK", Qt::CaseInsensitive) != 0)
        return -1;
    QString target;
    QString fragment;
    for (qsizetype k = 1; k < args.size(); ++k) {
        const QString &a = args[k];
        if (a.startsWith(u'\\')) {
            // Without a following argument, \l is ignored.
            if (a.compare(u"\\l", Qt::CaseInsensitive) == 0 && k + 1 < args.size())
                fragment = args[++k];
            else if (k + 1 < args.size() && !args[k + 1].startsWith(u'\\'))
                ++k; // a switch's argument
            continue;
        }
        if (target.isEmpty())
            target = a;
    }
    // A fragment alone is enough: \l "s2" gives #s2, and with the target a.htm it gives a.htm#s2.
    if (!fragment.isEmpty())
        target += u'#' + fragment;
    if (target.isEmpty())
        return -1;
    // Appending may move the list's storage, so a pointer from link() should not be held across
    // this call.
    m_links.append(target);
    return int(m_links.size()) - 1;
}

} // namespace Rtf
