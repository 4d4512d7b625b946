#include "book/pdfnavigation.h"

#include "platform/exception.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <stdexcept>
#include <vector>

namespace {

using Handle = QPDFObjectHandle;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

class Builder
{
public:
    explicit Builder(QPDF &pdf)
        : m_pdf(pdf)
    {
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages())
            m_pages.push_back(page.getObjectHandle());
    }

    Handle page(int index, const char *what) const
    {
        if (index < 0 || size_t(index) >= m_pages.size())
            throw Exception(QStringLiteral("The %1 names page %2 of a document of %3")
                                .arg(QLatin1String(what))
                                .arg(index + 1)
                                .arg(m_pages.size()));
        return m_pages[size_t(index)];
    }

    // The page's height in points, for turning distances from the top into PDF's from the bottom.
    static double height(Handle &page)
    {
        Handle box = page.getKey("/MediaBox");
        if (!box.isRectangle())
            return 0;
        const Handle::Rectangle r = box.getArrayAsRectangle();
        return r.ury - r.lly;
    }

    // Opens a page at its top left corner, keeping the reader's zoom.
    Handle destination(int index, const char *what) const
    {
        Handle target = page(index, what);
        Handle dest = Handle::newArray();
        dest.appendItem(target);
        dest.appendItem(Handle::newName("/XYZ"));
        dest.appendItem(Handle::newInteger(0));
        dest.appendItem(Handle::newReal(height(target), 2));
        dest.appendItem(Handle::newNull());
        return dest;
    }

    void addLink(const PdfNavigation::Link &link)
    {
        Handle onPage = page(link.page, "link");
        const double top = height(onPage);
        Handle annot = Handle::newDictionary();
        annot.replaceKey("/Type", Handle::newName("/Annot"));
        annot.replaceKey("/Subtype", Handle::newName("/Link"));
        annot.replaceKey(
            "/Rect", Handle::newArray(Handle::Rectangle(link.area.left(), top - link.area.bottom(),
                                                        link.area.right(), top - link.area.top())));
        // No frame drawn around the area: the contents look as they print.
        Handle border = Handle::newArray();
        for (int i = 0; i < 3; ++i)
            border.appendItem(Handle::newInteger(0));
        annot.replaceKey("/Border", border);
        annot.replaceKey("/Dest", destination(link.target, "link"));
        Handle annots = onPage.getKey("/Annots");
        if (!annots.isArray()) {
            annots = Handle::newArray();
            onPage.replaceKey("/Annots", annots);
        }
        annots.appendItem(m_pdf.makeIndirectObject(annot));
    }

    // The entries under parent, linked as the outline's tree wants: each knows its parent and
    // neighbours, a parent its first and last child and how many of them show. Returns how
    // many entries show when parent is open.
    int addChildren(Handle parent, const QList<PdfNavigation::Bookmark> &entries, bool open)
    {
        if (entries.isEmpty())
            return 0;
        std::vector<Handle> items;
        for (qsizetype i = 0; i < entries.size(); ++i)
            items.push_back(m_pdf.makeIndirectObject(Handle::newDictionary()));
        int shown = 0;
        for (size_t i = 0; i < items.size(); ++i) {
            const PdfNavigation::Bookmark &entry = entries[qsizetype(i)];
            Handle item = items[i];
            item.replaceKey("/Title", Handle::newUnicodeString(utf8(entry.title)));
            item.replaceKey("/Parent", parent);
            item.replaceKey("/Dest", destination(entry.page, "bookmark"));
            if (i > 0)
                item.replaceKey("/Prev", items[i - 1]);
            if (i + 1 < items.size())
                item.replaceKey("/Next", items[i + 1]);
            // The level below starts closed: a negative count is how many it would show.
            const int below = addChildren(item, entry.children, false);
            if (below > 0)
                item.replaceKey("/Count", Handle::newInteger(-below));
            shown += 1;
        }
        parent.replaceKey("/First", items.front());
        parent.replaceKey("/Last", items.back());
        if (open)
            parent.replaceKey("/Count", Handle::newInteger(shown));
        return shown;
    }

private:
    QPDF &m_pdf;
    std::vector<Handle> m_pages;
};

// Qt's writer embeds only the glyphs a font draws, but names the subset as the whole font. A
// subset's name starts with six capital letters and a plus sign; the letters come from the
// font's own object, so they differ from font to font and stay the same from run to run.
void nameSubsets(QPDF &pdf)
{
    constexpr int kTagLetters = 6;
    for (Handle object : pdf.getAllObjects()) {
        if (!object.isDictionary() || !object.getKey("/Type").isNameAndEquals("/Font")
            || !object.getKey("/Subtype").isNameAndEquals("/Type0"))
            continue;
        Handle descendants = object.getKey("/DescendantFonts");
        if (!descendants.isArray() || descendants.getArrayNItems() != 1)
            continue;
        Handle cidFont = descendants.getArrayItem(0);
        Handle descriptor = cidFont.getKey("/FontDescriptor");
        if (!descriptor.isDictionary() || !descriptor.getKey("/FontFile2").isStream())
            continue;
        Handle name = object.getKey("/BaseFont");
        if (!name.isName() || name.getName().find('+') != std::string::npos)
            continue;
        quint32 seed = quint32(object.getObjectID()) * 2654435761u;
        std::string tagged = "/";
        for (int i = 0; i < kTagLetters; ++i, seed /= 26)
            tagged += char('A' + seed % 26);
        tagged += '+' + name.getName().substr(1);
        const Handle newName = Handle::newName(tagged);
        object.replaceKey("/BaseFont", newName);
        cidFont.replaceKey("/BaseFont", newName);
        descriptor.replaceKey("/FontName", newName);
    }
}

} // namespace

namespace PdfNavigation {

QByteArray add(const QByteArray &bytes, const Additions &additions)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("book", bytes.constData(), size_t(bytes.size()));
        nameSubsets(pdf);
        Builder builder(pdf);
        for (const Link &link : additions.links)
            builder.addLink(link);

        Handle root = pdf.getRoot();
        if (!additions.outline.isEmpty()) {
            Handle outlines = pdf.makeIndirectObject(Handle::newDictionary());
            outlines.replaceKey("/Type", Handle::newName("/Outlines"));
            builder.addChildren(outlines, additions.outline, true);
            root.replaceKey("/Outlines", outlines);
            root.replaceKey("/PageMode", Handle::newName("/UseOutlines"));
        }

        Handle trailer = pdf.getTrailer();
        Handle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            info = pdf.makeIndirectObject(Handle::newDictionary());
            trailer.replaceKey("/Info", info);
        }
        info.replaceKey("/Title", Handle::newUnicodeString(utf8(additions.title)));
        info.replaceKey("/Author", Handle::newUnicodeString(utf8(additions.author)));

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // The same book gives the same bytes.
        writer.setDeterministicID(true);
        writer.write();
        const std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(out->getBuffer()),
                          qsizetype(out->getSize()));
    } catch (const Exception &) {
        throw;
    } catch (const std::exception &error) {
        throw Exception(
            QStringLiteral("Cannot finish the PDF: %1").arg(QString::fromLocal8Bit(error.what())));
    }
}

} // namespace PdfNavigation
