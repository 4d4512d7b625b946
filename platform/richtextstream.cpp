#include "platform/richtextstream.h"

#include "rtf/rtfreader.h"

#include <QIODevice>
#include <QStringDecoder>
#include <QTextDocument>

bool readDocument(QByteArrayView bytes, StreamFormat format, QTextDocument &doc)
{
    if (format == StreamFormat::PlainText) {
        Rtf::readPlainText(decodePlainText(bytes), doc);
        return true;
    }
    return Rtf::read(bytes, doc);
}

bool readDocument(QIODevice &device, StreamFormat format, QTextDocument &doc)
{
    QByteArray bytes;
    return readToEnd(device, bytes) && readDocument(QByteArrayView(bytes), format, doc);
}

bool readToEnd(QIODevice &device, QByteArray &bytes)
{
    // Read, not mapped: a file cut short by another process while mapped would kill us.
    bytes = device.readAll();
    // A read that stopped before the end of the stream failed.
    return device.atEnd();
}

QString decodePlainText(QByteArrayView bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8); // drops a leading BOM
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        QStringDecoder cp1251("windows-1251");
        text = cp1251.isValid() ? cp1251(bytes) : QString::fromLatin1(bytes);
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
