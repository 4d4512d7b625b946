/*
 * Loads a file or an open stream into the pane through streamIn(); for a file, the size check
 * comes before any loading.
 */
#include "viewer/textpane.h"

#include "platform/trichedit.h"
#include "viewer/textfile.h"

#include <QFile>

void loadFromFile(TRichEdit &pane, const QString &path)
{
    QFile file;
    openTextFile(file, path);
    checkFits(file, path);
    loadFromStream(pane, file);
}

void loadFromStream(TRichEdit &pane, QIODevice &stream)
{
    takeInRichElsePlain(stream, [&pane](QIODevice &device, StreamFormat format) {
        return pane.streamIn(device, format);
    });
}
