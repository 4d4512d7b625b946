/*
 * Loads a file or stream by reading it whole into memory first, so a failed read throws before the
 * pane is touched.
 */
#include "viewer/textpane.h"

#include "platform/exception.h"
#include "platform/trichedit.h"
#include "viewer/textfile.h"

#include <QIODevice>

namespace {

void takeIn(TRichEdit &pane, QByteArray &bytes)
{
    // The callback moves the buffer on, so bytes must not be relied on afterwards.
    takeInRichElsePlain(bytes, [&pane](QByteArray &in, StreamFormat format) {
        return pane.streamIn(std::move(in), format);
    });
}

} // namespace

void loadFromFile(TRichEdit &pane, const QString &path)
{
    TextFile file(path);
    // Comes before readAll, so an oversized file is refused unread.
    file.checkFits();
    QByteArray bytes = file.readAll();
    takeIn(pane, bytes);
}

void loadFromStream(TRichEdit &pane, QIODevice &stream)
{
    QByteArray bytes;
    if (!readToEnd(stream, bytes))
        throw Exception(QStringLiteral("Failed to Load Stream"));
    takeIn(pane, bytes);
}
