#pragma once
// What the reader's suites share: reading a document into a dump, into plain text, and the
// little pictures they embed.

#include "rtfdump.h"

#include "rtf/rtfreader.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTextDocument>

namespace RtfTest {

inline QByteArray repeated(const char *piece, int times)
{
    return QByteArray(piece).repeated(times);
}

// What the reader hands its sink, as RtfDump::RecordingSink writes it.
inline QString recorded(const QByteArray &rtf)
{
    RtfDump::RecordingSink sink;
    if (!Rtf::parse(rtf, sink))
        return QStringLiteral("<not rtf>");
    return sink.out;
}

// The document's plain text.
inline QString plainText(const QByteArray &rtf)
{
    QTextDocument doc;
    if (!Rtf::read(rtf, doc))
        return QStringLiteral("<not rtf>");
    return doc.toPlainText();
}

// The plain text with the break opportunities the document adds to endless words left out, and
// runs of paragraph ends as one: how many empty paragraphs table cells leave does not matter.
inline QString squeezedText(const QByteArray &rtf)
{
    QString text = plainText(rtf);
    text.remove(QChar(0x200B));
    text.replace(QRegularExpression(QStringLiteral("\\n+")), QStringLiteral("\n"));
    if (text.startsWith(u'\n'))
        text.remove(0, 1);
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

// The pane's default font.
inline QFont paneFont()
{
    QFont f(QStringLiteral("Lucida Console"));
    f.setPixelSize(13);
    f.setStyleHint(QFont::Monospace);
    return f;
}

// A picture in a format Qt writes ("PNG", "JPEG"), as the bytes of a picture group.
inline QByteArray encoded(const QImage &image, const char *format = "PNG")
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, format) ? bytes : QByteArray();
}

// A 4 x 4 red PNG.
inline QByteArray redSquarePng()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    return encoded(image);
}

} // namespace RtfTest
