#pragma once
// What the rich-edit control makes of a byte stream, apart from the control: the document read as
// RTF or as plain text. Needs no widget and no running GUI, so tools read files as the pane does.

#include <QByteArrayView>
#include <QString>

class QIODevice;
class QTextDocument;

// The most characters the control holds: its text limit, raised to this at every load.
inline constexpr qint64 kMaxTextLength = 2147483632;

// Bytes of memory the process may still take: what the system has available, within the
// process's and its control group's limits.
qint64 availableMemory();

enum class StreamFormat
{
    RichText,
    PlainText
};

// Replaces doc's content with the bytes read in the given format. Plain text is all in doc's
// default font; RTF text that sets no font keeps that font's family, and text that sets no size
// is 12 pt, RTF's own default. Returns false, leaving doc untouched, when the bytes are not in
// that format.
bool readDocument(QByteArrayView bytes, StreamFormat format, QTextDocument &doc);

// The same from the device's current position to its end; false also when the read stops short.
bool readDocument(QIODevice &device, StreamFormat format, QTextDocument &doc);

// Reads the device from its current position to its end. False when the read stopped short.
bool readToEnd(QIODevice &device, QByteArray &bytes);

// A NUL of plain text is shown, and given out everywhere, as this visible symbol, one for one:
// left as it is, it would end the text for every reader that takes it as a C string (a screen
// reader's bridge among them), and dropping it would hide that the file holds it.
inline constexpr char16_t kNulShownAs = u'\u2400';

// Plain text as the control reads it: UTF-16 after a UTF-16 byte-order mark (either order, the
// mark dropped); else UTF-8 when it is valid UTF-8 (a BOM dropped), else Windows-1251. CR, LF
// and CRLF all end a line; a NUL is kNulShownAs.
QString decodePlainText(QByteArrayView bytes);
