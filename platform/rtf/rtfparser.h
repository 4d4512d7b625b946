#pragma once
// The RTF reader proper: tokens in, resolved runs, paragraphs, pictures and tables out.

#include <QByteArrayView>

#include <memory>

namespace Rtf {

class Sink;

// Reads the RTF document in data and feeds sink. Returns false (and feeds nothing) when data is
// not RTF. Anything that can be read is read; malformed input is never an error.
bool parse(QByteArrayView data, Sink &sink);

// The same a piece at a time, for documents too long to read before showing any of them. The
// caller has checked that data is RTF, and keeps it alive.
class StepParser
{
public:
    StepParser(QByteArrayView data, Sink &sink);
    ~StepParser();
    // Reads on until the input has been read up to `until`; true once the document has ended.
    bool runUntil(qsizetype until);
    qsizetype position() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Rtf
