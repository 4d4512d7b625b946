#pragma once
// Reads a Rich Text Format document into a QTextDocument.

#include <QByteArrayView>

class QTextDocument;

namespace Rtf {

// True when the bytes start an RTF document ("{\rtf").
bool isRtf(QByteArrayView data);

// Replaces the content of doc with the RTF document in data. Text that sets no font of its own
// keeps doc's default font. Returns false, leaving doc untouched, when data is not RTF.
bool read(QByteArrayView data, QTextDocument &doc);

} // namespace Rtf
