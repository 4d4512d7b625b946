#pragma once
// The reader proper, read a piece at a time; parse() in rtfreader.h reads it whole.

#include <QByteArrayView>

#include <memory>

namespace Rtf {

class Sink;

// parse() a piece at a time, for documents too long to read before showing any of them. The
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
