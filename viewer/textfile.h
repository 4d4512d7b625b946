#pragma once
// A text file as the pane reads it, apart from the pane: opened safely, read whole against the
// size it had when opened, taken in as RTF or else as plain text. Needs no widget, so tools read
// a file exactly as the pane does without a GUI.

#include "platform/richtextstream.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

class QTextDocument;

// One file opened for reading, under a shared lock that no process honouring locks can write
// through until it is closed, and its size as it was then.
class TextFile
{
public:
    // Throws Exception("Cannot open file %s") when the file cannot be opened for reading, with
    // why in the exception's reason: missing, no access, a directory, a FIFO, a device, a link
    // that points nowhere, or write-locked by another process. Never waits on a FIFO or device.
    explicit TextFile(const QString &path);

    const QString &path() const { return m_path; }
    qint64 sizeAtOpen() const { return m_size; }

    // Throws Exception("Cannot load file %s: ...") when the file is more than the pane can hold:
    // more bytes than it has room for characters, or a document larger than the memory the
    // process may still take. Reads the file (not keeping it) only when it is large enough for
    // its paragraphs and cells to matter.
    void checkFits();

    // The whole file. Throws Exception("Cannot load file %s: ...") when the read gives fewer or
    // more bytes than the file had when it was opened: it was cut short or grew meanwhile, and
    // what was read is not the text.
    QByteArray readAll();

    // For tests: called after each piece readAll() reads, with the bytes read so far, so a test
    // can change the file between two pieces.
    static inline std::function<void(qint64)> afterPieceHook;
    // readAll() reads in pieces this large.
    static constexpr qint64 kReadPiece = 1 << 20;

private:
    QString m_path;
    QFile m_file;
    qint64 m_size = 0;
};

// Takes the bytes in, RTF first, and if they are not RTF, as plain text; takeIn(bytes, format)
// says whether the bytes read in that format, and may take them over when they did.
// Throws Exception("Failed to Load Stream") when neither read succeeds.
void takeInRichElsePlain(QByteArray &bytes,
                         const std::function<bool(QByteArray &, StreamFormat)> &takeIn);

// The pane's load into a bare document: the same checks, the same text, the same errors.
void loadFromFile(QTextDocument &doc, const QString &path);
