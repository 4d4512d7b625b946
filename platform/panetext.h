#pragma once
// The text a document gives out: what copy, a screen reader, find, the search of every song and
// the data tool all read, so that they agree character for character. Paragraph ends, line
// breaks and the edges of tables and their cells are newlines; the breaks between the pieces of
// a long paragraph and the places of pictures are no characters at all. Indexes into it (text
// offsets) map to and from positions in the document. Works on a bare document, off the GUI
// thread too; it reads the document it was made from, which must outlive it and stay as it was.

#include <QFont>
#include <QString>
#include <Qt>

#include <memory>
#include <utility>
#include <vector>

class QTextBlock;
class QTextCharFormat;
class QTextDocument;

class PaneText
{
public:
    PaneText() = default; // no text at all
    explicit PaneText(const QTextDocument &doc);

    const QTextDocument *document() const { return m_doc; }
    int length() const { return m_length; }

    // The text offset of a document position, and the document position of a text offset; an
    // offset at a character left out means the character after it.
    int toText(int position) const;
    int toDocument(int offset) const;

    // The text from offset from to offset to, and all of it.
    QString text(int from, int to) const;
    QString text() const { return text(0, m_length); }
    // The same between two document positions.
    QString textBetween(int fromPosition, int toPosition) const;

    // A paragraph with its pieces together, in text offsets: [from, to), to at its end.
    struct Span
    {
        int from = 0;
        int to = 0;
    };
    // The paragraph that holds offset (the last one for an offset past the end).
    Span paragraphAt(int offset) const;
    // The same in document positions, for the block that holds position.
    std::pair<int, int> paragraphPositions(int position) const;

    // The document positions from and to as a document of its own, rich, with the pieces of a
    // long paragraph one paragraph again (for the clipboard).
    std::unique_ptr<QTextDocument> fragment(int fromPosition, int toPosition) const;
    // Whether document positions from and to enclose a break between pieces.
    bool spansPieces(int fromPosition, int toPosition) const;

    // For those who walk a document's blocks: whether a block goes on with the paragraph of the
    // block before it.
    static bool continuesParagraph(const QTextBlock &block);

private:
    const QTextDocument *m_doc = nullptr;
    std::vector<int> m_breaks;  // document positions of the breaks between pieces
    std::vector<int> m_skipped; // every document position left out: breaks and pictures
    int m_length = 0;
};

// What a format's paragraph and characters are, named as those who read them out name them.
QString alignmentName(Qt::Alignment alignment); // "left", "center", "right", "justify"
// The font a run is drawn in: its own format over the document's default font.
QFont runFont(const QTextCharFormat &format, const QTextDocument &doc);
