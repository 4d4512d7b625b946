#pragma once
// Pages of a document on a paint device: a copy of the document laid out at a width for the
// device's resolution, then cut into runs of whole lines that fit a page's height, a page break
// in the document ending a run. Printing uses it through the rich-edit control's formatRange; a
// bare document (a song of a printed book) uses it without any widget, and may ask for breaks
// between stanzas only. It draws on the device's white in colours that read there, whatever
// colours a screen gave the text (papercolours.h).

#include "platform/panetext.h"

#include <QPointF>

#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;
class QTextDocument;

class PageLayout
{
public:
    // Lays out a copy of text's document (which it no longer needs afterwards) on device, width
    // device pixels wide. Font sizes given in pixels are taken as pixels of a screen of
    // screenDpi; a document laid out for the pane's zoom gets its own lengths back.
    PageLayout(const PaneText &text, QPaintDevice &device, qreal width, int screenDpi);
    ~PageLayout();
    PageLayout(const PageLayout &) = delete;
    PageLayout &operator=(const PageLayout &) = delete;

    QPaintDevice *device() const { return m_device; }
    int dpiX() const { return m_dpiX; }
    int dpiY() const { return m_dpiY; }
    qreal width() const { return m_width; }
    // The text's length, in the text offsets every range is given in.
    int length() const { return m_text.length(); }

    // Whole lines from the one that holds text offset from, as many as fit into height and
    // start before offset to; the first always goes, or a line taller than a page would never
    // be laid out. next is where the rest starts (to, when all of it fit).
    struct Range
    {
        int from = 0;
        int next = 0;
        size_t firstLine = 0, nextLine = 0;
        qreal top = 0, bottom = 0; // of its lines, in the laid out document
    };
    Range fit(int from, int to, qreal height) const;
    // Draws a range with its top left corner at topLeft, in the painter's coordinates (one unit
    // a device pixel), clipped to the lines that fit.
    void draw(QPainter &painter, const Range &range, const QPointF &topLeft) const;

    // Where a page may end. A stanza is a run of non-empty paragraphs between empty ones;
    // BetweenStanzas moves a stanza that would cross the page's end whole to the next page, and
    // leaves the empty paragraphs at such a break behind. A stanza taller than a page starts on
    // a page of its own (unless it starts one already) and runs on over the next, each filled
    // to its last whole line: it is cut as few times as it can be.
    enum class Breaks
    {
        AtAnyLine, // as printing breaks
        BetweenStanzas,
    };

    // The whole text cut into pages of one height: how many, where each starts, and any drawn.
    // An empty text is one empty page.
    void paginate(qreal height, Breaks breaks = Breaks::AtAnyLine);
    int pageCount() const { return int(m_pages.size()); }
    int pageStart(int page) const { return m_pages.at(size_t(page)).from; }
    const Range &page(int page) const { return m_pages.at(size_t(page)); }
    void drawPage(QPainter &painter, int page, const QPointF &topLeft) const;

private:
    struct Line
    {
        int position;      // of its first character
        qreal top, bottom; // in the document, device pixels
        int block, line;   // block number, and line number in its block
        bool breakBefore;  // a page break in the document comes before it
        int stanza;        // from 0; -1 on an empty paragraph
    };

    // A page that would end inside a stanza begun lower on it, ended before that stanza.
    Range keepStanza(const Range &range) const;

    PaneText m_text; // its map only: positions in the copy are the original's
    std::unique_ptr<QTextDocument> m_doc;
    QPaintDevice *m_device;
    int m_dpiX, m_dpiY;
    qreal m_width;
    std::vector<Line> m_lines;         // in document order
    std::vector<size_t> m_stanzaStart; // the first line of each stanza
    std::vector<Range> m_pages;
};
