#include "viewer/textprint.h"

#include "platform/tprinter.h"
#include "platform/trichedit.h"

#include <QPainter>

namespace {

constexpr int kTwipsPerInch = TRichEdit::kTwipsPerInch;

// Undoes what printing set up, however it ends: the painter gets its old state back, the pane's
// page layout goes, and a job that did not reach its end is dropped.
class PrintCleanup
{
public:
    PrintCleanup(TRichEdit &pane, TPrinter &printer)
        : m_pane(pane)
        , m_printer(printer)
    {
        // One unit per device pixel, whatever the painter was left with.
        m_printer.canvas()->save();
        m_printer.canvas()->resetTransform();
        m_pane.releaseFormatCache();
    }
    ~PrintCleanup()
    {
        restoreCanvas();
        m_pane.releaseFormatCache();
        if (m_printer.printing())
            m_printer.abort();
    }
    PrintCleanup(const PrintCleanup &) = delete;
    PrintCleanup &operator=(const PrintCleanup &) = delete;

    // A painter must have its state back before the document ends.
    void restoreCanvas()
    {
        if (m_saved && m_printer.printing())
            m_printer.canvas()->restore();
        m_saved = false;
    }

private:
    TRichEdit &m_pane;
    TPrinter &m_printer;
    bool m_saved = true;
};

} // namespace

void print(TRichEdit &pane, const QString &title)
{
    print(pane, title, Printer());
}

void print(TRichEdit &pane, const QString &title, TPrinter &printer)
{
    printer.setTitle(title);
    printer.beginDoc();
    PrintCleanup cleanup(pane, printer);

    TRichEdit::FormatRange range;
    range.painter = printer.canvas();
    range.target = printer.device();
    const int dpiX = printer.dpiX();
    const int dpiY = printer.dpiY();
    const QRect page(0, 0, printer.pageWidth() * kTwipsPerInch / dpiX,
                     printer.pageHeight() * kTwipsPerInch / dpiY);
    const int length = pane.textLength();
    range.cpMax = -1;

    int index = 0;
    for (;;) {
        range.rect = page;
        range.cpMin = index;
        const int next = pane.formatRange(range, true);
        // No progress would mean an endless run of empty pages.
        if (next < 0 || next >= length || next <= index)
            break;
        index = next;
        printer.newPage();
    }
    cleanup.restoreCanvas();
    printer.endDoc();
}
