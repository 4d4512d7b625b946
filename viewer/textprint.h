#pragma once
// Printing what the text pane shows: all of it, page after page, on the default printer.

#include <QString>

class TPrinter;
class TRichEdit;

// Prints the pane's whole document as one job named title, each page filled edge to edge of the
// printable area; an empty pane gives one blank page. Throws Exception when the printer or the
// spooler fails; the job is then withdrawn. The pane itself is not changed.
void print(TRichEdit &pane, const QString &title);
void print(TRichEdit &pane, const QString &title, TPrinter &printer);
