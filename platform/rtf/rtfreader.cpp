/*
 * Refuses data without the RTF signature before touching the document, then has the parser feed a
 * sink and finishes that sink.
 */
#include "platform/rtf/rtfreader.h"

#include "platform/rtf/rtfdocumentsink.h"
#include "platform/rtf/rtfparser.h"

namespace Rtf {

bool isRtf(QByteArrayView data)
{
    return data.startsWith("{\\rtf");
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

} // namespace Rtf
