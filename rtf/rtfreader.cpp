#include "rtf/rtfreader.h"

#include "rtf/rtfdocumentsink.h"
#include "rtf/rtfparser_p.h"

#include <algorithm>
#include <limits>

namespace Rtf {

bool isRtf(QByteArrayView data)
{
    return withoutByteOrderMark(data).startsWith("{\\rtf");
}

bool read(QByteArrayView data, QTextDocument &doc)
{
    if (!isRtf(data))
        return false;
    DocumentSink sink(doc);
    parse(data, sink);
    sink.finish(ParaStyle());
    return true;
}

struct SteppedRead::Impl
{
    Impl(QByteArray bytes, QTextDocument &doc)
        : data(std::move(bytes))
        , sink(doc)
        , parser(QByteArrayView(data), sink)
    {
    }
    QByteArray data;
    DocumentSink sink;
    StepParser parser;
    bool complete = false;
};

SteppedRead::SteppedRead(QByteArray data, QTextDocument &doc)
    : m_impl(std::make_unique<Impl>(std::move(data), doc))
{
    Q_ASSERT(isRtf(m_impl->data));
}

SteppedRead::~SteppedRead() = default;

bool SteppedRead::step(qsizetype bytes)
{
    Impl &d = *m_impl;
    if (d.complete)
        return true;
    d.sink.resume();
    const qsizetype at = d.parser.position();
    const qsizetype until = bytes > std::numeric_limits<qsizetype>::max() - at
                                ? std::numeric_limits<qsizetype>::max()
                                : at + std::max<qsizetype>(bytes, 1);
    if (d.parser.runUntil(until)) {
        d.sink.finish(ParaStyle());
        d.complete = true;
    } else {
        d.sink.pause();
    }
    return d.complete;
}

} // namespace Rtf
