#include "platform/trichedit.h"

#include "platform/rtf/rtfreader.h"

#include <QEvent>
#include <QIODevice>
#include <QPointer>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextDocument>

TRichEdit::TRichEdit(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    // Read-only, but the reader may still select with mouse or keys and copy.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setAcceptRichText(true);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // A bar with nothing to scroll is shown disabled rather than hidden.
    for (QScrollBar *bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QScrollBar::rangeChanged, this, [this, bar] { syncScrollBar(bar); });
        syncScrollBar(bar);
    }

    // The selection is hidden while the pane does not have the focus.
    QPalette pal = palette();
    for (QPalette::ColorGroup group : {QPalette::Inactive, QPalette::Disabled}) {
        pal.setBrush(group, QPalette::Highlight, Qt::NoBrush);
        pal.setBrush(group, QPalette::HighlightedText, Qt::NoBrush);
    }
    setPalette(pal);
}

void TRichEdit::syncScrollBar(QScrollBar *bar)
{
    bar->setEnabled(bar->maximum() > bar->minimum());
}

int TRichEdit::fontHeight() const
{
    return font().pixelSize();
}

void TRichEdit::setFontHeight(int pixels)
{
    QFont f = font();
    f.setPixelSize(pixels);
    // The pane's face is a fixed one; where it is missing, another fixed face stands in.
    f.setStyleHint(QFont::TypeWriter);
    setFont(f);
}

void TRichEdit::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        document()->setDefaultFont(font());
}

int TRichEdit::textLength() const
{
    return document()->characterCount() - 1;
}

bool TRichEdit::streamIn(QIODevice &device, StreamFormat format)
{
    // Read, not mapped: a file cut short by another process while mapped would kill us.
    const QByteArray bytes = device.readAll();
    // A read that stopped before the end of the stream failed.
    if (!device.atEnd())
        return false;
    return streamIn(QByteArrayView(bytes), format);
}

bool TRichEdit::streamIn(QByteArrayView bytes, StreamFormat format)
{
    auto *doc = new QTextDocument(this);
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(font());
    if (format == StreamFormat::RichText) {
        if (!Rtf::read(bytes, *doc)) {
            delete doc;
            return false;
        }
    } else {
        doc->setPlainText(decodePlainText(bytes));
    }
    replaceDocument(doc);
    return true;
}

void TRichEdit::replaceDocument(QTextDocument *doc)
{
    // The first document belongs to Qt's text control, which deletes it; later ones are ours.
    QPointer<QTextDocument> old = document();
    setDocument(doc);
    if (old && old->parent() == this)
        delete old.data();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

QString TRichEdit::decodePlainText(QByteArrayView bytes)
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
