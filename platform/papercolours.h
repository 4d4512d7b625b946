#pragma once
// Paper is white, whatever the desktop: text colours are made to read on it by the rule the pane
// follows on a light screen, so a document prints and books in colours that can be read.

class QTextDocument;

// From now on doc is drawn with every text colour that does not reach the pane's contrast on
// white paper (or on the shading the document sets behind it) replaced by the nearest colour of
// the same hue that does; the default colour is black. The document's own formats are not
// changed. Needs to be called once per document, before it is drawn.
void drawOnPaper(QTextDocument &doc);
