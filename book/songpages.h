#pragma once
// One text of the book cut into pages: laid out as printing lays it out, on the book's device,
// for the book's body, with page breaks only between stanzas where a stanza fits on a page.
// A stanza is a run of non-empty paragraphs between empty ones. One taller than a page starts
// on a page of its own and goes on over the next ones, each filled to its last whole line, so
// it is cut as few times as it can be.

#include <QPointF>
#include <QSizeF>

#include <memory>
#include <vector>

class QPaintDevice;
class QPainter;
class QTextDocument;

class SongPages
{
public:
    // Lays out a copy of doc (which it no longer needs afterwards) on device, for a body of
    // size device pixels. Font sizes given in pixels are taken as a screen's of screenDpi.
    SongPages(const QTextDocument &doc, QPaintDevice &device, QSizeF body, int screenDpi);
    ~SongPages();
    SongPages(const SongPages &) = delete;
    SongPages &operator=(const SongPages &) = delete;

    int pageCount() const;
    // The document position the page starts at.
    int pageStart(int page) const;
    // Draws a page with its top left corner at topLeft (painter units are device pixels).
    void drawPage(QPainter &painter, int page, const QPointF &topLeft) const;

private:
    struct Layout;
    std::unique_ptr<Layout> m_layout;
};
