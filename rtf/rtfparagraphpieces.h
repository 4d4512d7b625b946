#pragma once
// A paragraph too long for Qt to lay out in one go is held in several blocks, its pieces. The
// break between two pieces is only there for the layout: it is not part of the text, so
// whatever hands the text on (copy, a screen reader, the data tool, the printed length) leaves it
// out. This maps between the text and positions in the document.

#include <QString>
#include <QTextFormat>

#include <vector>

class QTextBlock;
class QTextBlockFormat;
class QTextDocument;

namespace Rtf {

class ParagraphPieces
{
public:
    // Set on the block format of every piece but the first.
    static constexpr int kContinues = QTextFormat::UserProperty + 0x7b00;

    static bool continues(const QTextBlockFormat &format);
    static bool continues(const QTextBlock &block);
    // Marks doc as holding pieces, so that documents without any need no search.
    static void markDocument(QTextDocument &doc);

    ParagraphPieces() = default;
    explicit ParagraphPieces(const QTextDocument &doc);

    bool isEmpty() const { return m_breaks.empty(); }
    // The document's positions of the breaks before each continuing piece, in order.
    const std::vector<int> &breaks() const { return m_breaks; }

    // Characters of text before document position pos, and the other way round.
    int toText(int pos) const;
    int toDocument(int offset) const;

    // The document's characters from `from` to `to`, as QTextCursor::selectedText() gives them,
    // without the breaks between pieces.
    QString text(const QTextDocument &doc, int from, int to) const;

private:
    std::vector<int> m_breaks;
};

} // namespace Rtf
