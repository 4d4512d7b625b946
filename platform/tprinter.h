#pragma once
// The printer object: the system's default printer, one document at a time, drawn page by page
// on its device and handed to the spooler as one job when the document ends.

#include <QPageLayout>
#include <QString>

#include <memory>

class QPainter;
class QPaintDevice;
class QPdfWriter;

class TPrinter
{
public:
    TPrinter();
    ~TPrinter(); // a document still open is aborted
    TPrinter(const TPrinter &) = delete;
    TPrinter &operator=(const TPrinter &) = delete;

    // The document name the spooler shows for the next job.
    const QString &title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // Sends jobs to a PDF file instead of the spooler (an empty name goes back to the spooler).
    // Pages are A4 with the printable area inset as a real printer's would be.
    void setOutputFileName(const QString &fileName) { m_outputFileName = fileName; }
    const QString &outputFileName() const { return m_outputFileName; }

    // Starts a document and its first page. Throws when printing already, when there is no
    // default printer, when its queue cannot take a job now, or when the spooler cannot be
    // reached; no talk with the spooler waits longer than a few seconds.
    void beginDoc();
    // Ends the current page and starts the next.
    void newPage();
    // Ends the last page and hands the job to the spooler; on failure the job is withdrawn.
    void endDoc();
    // Drops the document: nothing of it stays queued.
    void abort();
    bool printing() const { return m_painter != nullptr; }

    // Valid while printing. The painter's unit is one device pixel, its origin the top left
    // corner of the printable area.
    QPainter *canvas() const;
    QPaintDevice *device() const;
    // The printable area in device pixels, and the device's resolution; valid while printing.
    int pageWidth() const;
    int pageHeight() const;
    int dpiX() const;
    int dpiY() const;

    // The queue jobs go to, once the default printer was looked up.
    const QString &printerName() const { return m_printerName; }

private:
    void prepareQueue();
    void submit();
    void finish();
    void requirePrinting() const;

    QString m_title;
    QString m_outputFileName;
    QString m_printerName; // kept for the run once found
    QPageLayout m_layout;
    int m_resolution = 0;

    QString m_spoolFile;                  // the document while it is drawn
    std::unique_ptr<QPdfWriter> m_device; // the document is a PDF, whoever prints it
    std::unique_ptr<QPainter> m_painter;
};

// The program's one printer.
TPrinter &Printer();
