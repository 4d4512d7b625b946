#pragma once
// Reads a Rich Text Format document into a QTextDocument.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

class QTextDocument;

namespace Rtf {

class Sink;

// True when the bytes start an RTF document ("{\rtf", perhaps after a UTF-8 byte-order mark).
bool isRtf(QByteArrayView data);

// Reads the RTF document in data and feeds sink. Returns false (and feeds nothing) when data is
// not RTF. Anything that can be read is read; malformed input is never an error.
bool parse(QByteArrayView data, Sink &sink);

// Replaces the content of doc with the RTF document in data. Text that sets no font of its own
// keeps doc's default font. Returns false, leaving doc untouched, when data is not RTF.
bool read(QByteArrayView data, QTextDocument &doc);

// Reads a document a piece at a time, so that a long one can be shown, and the window stay
// responsive, before all of it is read. The document grows with each step.
class SteppedRead
{
public:
    // Takes the bytes over; isRtf(data) must hold. Clears doc.
    SteppedRead(QByteArray data, QTextDocument &doc);
    ~SteppedRead();
    SteppedRead(const SteppedRead &) = delete;
    SteppedRead &operator=(const SteppedRead &) = delete;

    // Reads about `bytes` more of the input; true once the document is complete.
    bool step(qsizetype bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Rtf
