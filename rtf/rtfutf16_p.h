#pragma once
// RTF saved as UTF-16 with a byte-order mark, as editors that save every text that way do. RTF's
// code is ASCII, so the file is read as the bytes of its code units. A code unit above ASCII can
// only be text the editor decoded, or a user typed: it is read as that very character, as if the
// file said \uN, with as many '?' after it as the \uc in force skips. One right after a lone
// backslash, where the byte would have made a control symbol, is a '?' (an unknown symbol, as any
// such byte gives). The reader's notes count their bytes in what the code units became.

#include <QByteArray>
#include <QByteArrayView>

namespace Rtf {

// True when the data starts with a UTF-16 byte-order mark (either order) and then "{\rtf".
bool isUtf16Rtf(QByteArrayView data);

// The RTF in such data as the reader reads it: the mark dropped, the code units as bytes. A last
// odd byte, half a code unit, is dropped.
QByteArray utf16RtfBytes(QByteArrayView data);

} // namespace Rtf
