#pragma once
// The RTF reader proper: tokens in, resolved runs, paragraphs, pictures and tables out.

#include <QByteArrayView>

namespace Rtf {

class Sink;

// Reads the RTF document in data and feeds sink. Returns false (and feeds nothing) when data is
// not RTF. Anything that can be read is read; malformed input is never an error.
bool parse(QByteArrayView data, Sink &sink);

} // namespace Rtf
