#pragma once
// What the text pane does with a file: open it safely, take it in as RTF or else as plain text.

#include <QString>

class QIODevice;
class TRichEdit;

// Replaces the pane's whole document with the file's. Throws Exception("Cannot open file %s")
// when the file cannot be opened for reading (missing, no access, not a regular file, or
// write-locked by another process), Exception("Cannot load file %s: ...") when it is more than
// the pane can hold or changed size while it was read, and Exception("Failed to Load Stream")
// when it cannot be read; in every case the pane keeps what it showed.
void loadFromFile(TRichEdit &pane, const QString &path);

// The same from an open stream, from its current position to its end: RTF first, and if the
// stream is not RTF, as plain text. Throws Exception("Failed to Load Stream") when
// neither read succeeds.
void loadFromStream(TRichEdit &pane, QIODevice &stream);
