// Feeds arbitrary bytes to the RTF reader and lays the document out, as the pane would.

#include "rtf/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv); // fonts need it for layout
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Every input is read as RTF, so the reader's insides are what gets explored.
    QByteArray bytes("{\\rtf1 ");
    if (size >= 5 && Rtf::isRtf(QByteArrayView(data, qsizetype(size))))
        bytes.clear();
    bytes.append(reinterpret_cast<const char *>(data), qsizetype(size));
    QTextDocument doc;
    if (!Rtf::read(bytes, doc))
        std::abort(); // it starts with {\rtf, so it must be read
    doc.setTextWidth(600);
    doc.documentLayout()->documentSize();
    const QString whole = doc.toPlainText();
    // Read in small steps, the document must come out the same as read at once.
    QTextDocument stepped;
    Rtf::SteppedRead reader(bytes, stepped);
    const qsizetype step = 1 + (size > 0 ? data[size - 1] % 61 : 0);
    for (int guard = 0; !reader.step(step); ++guard)
        if (guard > bytes.size() + 16)
            std::abort(); // a step that reads nothing would never end
    if (stepped.toPlainText() != whole)
        std::abort();
    return 0;
}
