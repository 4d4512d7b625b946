#pragma once
// What the reader's suites share: reading a document into a dump, into plain text, and the
// little pictures they embed.

#include "rtfdump.h"

#include "rtf/rtfparagraphpieces.h"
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

// The document's text as QTextDocument::toPlainText() gives it, but for the breaks between the
// pieces of a long paragraph, which are not part of the text.
inline QString documentText(const QTextDocument &doc)
{
    const Rtf::ParagraphPieces pieces(doc);
    if (pieces.isEmpty())
        return doc.toPlainText();
    QString text = pieces.text(doc, 0, doc.characterCount() - 1);
    for (QChar &c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator || c == u'\xfdd0'
            || c == u'\xfdd1')
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    return text;
}

// The document's plain text.
inline QString plainText(const QByteArray &rtf)
{
    QTextDocument doc;
    if (!Rtf::read(rtf, doc))
        return QStringLiteral("<not rtf>");
    return documentText(doc);
}

// The plain text with runs of paragraph ends as one: how many empty paragraphs table cells leave
// does not matter.
inline QString squeezedText(const QByteArray &rtf)
{
    QString text = plainText(rtf);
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
