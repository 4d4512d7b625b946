// The pane's whole load path on arbitrary bytes: RTF, else plain text, into the real control.

#include "platform/exception.h"
#include "platform/trichedit.h"
#include "viewer/textpane.h"

#include <QApplication>
#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {
TRichEdit *pane = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(*argc, *argv);
    static TRichEdit edit;
    edit.resize(800, 600);
    pane = &edit;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        loadFromStream(*pane, buffer);
    } catch (const Exception &) {
        // "Failed to Load Stream" is an answer, not a fault.
    }
    pane->toPlainText();
    return 0;
}
