#include "platform/papercolours.h"

#include "platform/panecolours_p.h"

#include <QTextDocument>

void drawOnPaper(QTextDocument &doc)
{
    // The document owns it: it follows the document's changes for as long as the document lives.
    auto *colours = new PaneColours(&doc);
    colours->setColours(Qt::white, Qt::black);
    colours->setDocument(&doc);
}
