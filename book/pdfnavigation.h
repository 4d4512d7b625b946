#pragma once
// What a reader of a PDF moves through that Qt's PDF writer does not write: links from an area of
// a page to another page, the outline (bookmarks), the document's title and author, and the
// subset tag in the names of the font subsets it embeds. Added to a finished PDF by a library
// made for PDF; nothing else in the program knows that library.

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>

namespace PdfNavigation {

// A click on area (in points, from the top left corner of the page) of page goes to target.
// Pages count from 0.
struct Link
{
    int page = 0;
    QRectF area;
    int target = 0;
};

// An outline entry: its title, the page it opens, and the entries under it.
struct Bookmark
{
    QString title;
    int page = 0;
    QList<Bookmark> children;
};

struct Additions
{
    QString title;
    QString author;
    QList<Link> links;
    QList<Bookmark> outline; // shown open at the first level when the file is opened
};

// pdf with the additions, and its embedded font subsets named as subsets; what it held already
// (pages, fonts, metadata) stays. Throws Exception when pdf cannot be read or a link or bookmark
// names a page it does not have.
QByteArray add(const QByteArray &pdf, const Additions &additions);

} // namespace PdfNavigation
