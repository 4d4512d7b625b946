#pragma once
// A text file as the pane reads it, apart from the pane: opened safely, taken in as RTF or else as
// plain text. Needs no widget, so tools read a file exactly as the pane does without a GUI.

#include "platform/richtextstream.h"

#include <QString>

#include <functional>

class QFile;
class QIODevice;
class QTextDocument;

// Opens path for reading, holding a shared lock on it until the file is closed. Throws
// Exception("Cannot open file %s") when the file cannot be opened for reading (missing, no access,
// not a regular file, or write-locked by another process).
void openTextFile(QFile &file, const QString &path);

// Throws Exception("Cannot load file %s: ...") when the file is more than the pane can hold:
// more bytes than it has room for characters, or a document larger than the memory the
// process may still take. Reads the file (not keeping it) only when it is large enough for
// its paragraphs and cells to matter; leaves it where it was.
void checkFits(QFile &file, const QString &path);

// Takes the stream in from its current position, RTF first, and if it is not RTF, again from the
// same position as plain text; takeIn(stream, format) says whether the stream read in that format.
// Throws Exception("Failed to Load Stream") when neither read succeeds.
void takeInRichElsePlain(QIODevice &stream,
                         const std::function<bool(QIODevice &, StreamFormat)> &takeIn);

// The pane's load into a bare document: the same checks, the same text, the same errors.
void loadFromFile(QTextDocument &doc, const QString &path);
