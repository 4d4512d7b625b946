#pragma once
// The rich-edit control: a read-only rich-text view that takes a whole document in from a byte
// stream, as RTF or as plain text, and replaces its content only when the stream was read.

#include <QTextEdit>

class QIODevice;

class TRichEdit : public QTextEdit
{
    Q_OBJECT
    // The default font's character height in pixels (a form can only give point sizes).
    Q_PROPERTY(int fontHeight READ fontHeight WRITE setFontHeight)
public:
    enum class StreamFormat { RichText, PlainText };

    explicit TRichEdit(QWidget *parent = nullptr);

    // Reads the device from its current position to the end. Returns false, keeping the old
    // document, when the read fails or the bytes are not in the given format.
    bool streamIn(QIODevice &device, StreamFormat format);
    bool streamIn(QByteArrayView bytes, StreamFormat format);

    // Characters in the document, paragraph ends counting one each, the last one not counted.
    int textLength() const;

    int fontHeight() const;
    void setFontHeight(int pixels);

    // Plain text as the control reads it: UTF-8 when it is valid UTF-8 (a BOM dropped), else
    // Windows-1251; CR, LF and CRLF all end a line.
    static QString decodePlainText(QByteArrayView bytes);

protected:
    void changeEvent(QEvent *event) override;

private:
    void replaceDocument(QTextDocument *document);
    void syncScrollBar(class QScrollBar *bar);
};
