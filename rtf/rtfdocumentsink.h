#pragma once
// Builds a QTextDocument from what the reader hands on, through one cursor inside one edit
// block, inserting runs of one format together. A paragraph too long to lay out in one go is
// held in pieces (rtfparagraphpieces.h). What it inserts is counted as work, so that a read in
// steps can end each step after about the same time.

#include "rtf/rtfsink.h"

#include <QTextCharFormat>
#include <QTextCursor>

class QTextDocument;

namespace Rtf {

class DocumentSink final : public Sink
{
public:
    // Document units are pixels at 96 dpi; RTF measures in twips, 1440 to the inch.
    static constexpr double kTwipsPerPixel = 15.0;

    // Clears doc and starts an edit block; finish() ends it.
    explicit DocumentSink(QTextDocument &doc);
    ~DocumentSink() override;

    void text(QStringView text, const CharStyle &style) override;
    void paragraphSoFar(const ParaStyle &style) override { m_paragraphSoFar = style; }
    void paragraphEnd(const ParaStyle &style) override;
    void picture(const QImage &image, QSizeF sizeTwips, const CharStyle &style) override;
    void table(const Table &table) override;
    void finish(const ParaStyle &style) override;

    // Between two pieces of a document read in steps: what is in so far becomes visible (the
    // edit block ends), and the next piece starts a new one.
    void pause();
    void resume();

    // What the document was given so far, in Work units (rtfwork_p.h), counted here or into
    // the counter given.
    qint64 work() const { return *m_work; }
    void countWorkIn(qint64 *work) { m_work = work; }
    // Plain text keeps the document's default formats: no format is set on its blocks.
    void setPlainText(bool plain) { m_plain = plain; }

    static QTextCharFormat charFormat(const CharStyle &style);
    static QTextBlockFormat blockFormat(const ParaStyle &style);

private:
    // Where text goes: the body or one table cell.
    struct Place
    {
        QTextCursor cursor;
        bool pendingBreak = false; // a paragraph ended; its successor is not made yet
        bool blockEmpty = true;
        // The paragraph format the current block already has, copied by insertBlock from its
        // predecessor; setting the same again is the costliest step of filling a document.
        ParaStyle blockStyle;
        bool blockStyleKnown = false;
        // The current block's characters, and those since the last place a line surely may
        // break (a word, spaces, a word).
        int blockChars = 0;
        int unbroken = 0;
        bool afterWord = false; // the last characters were a letter or digit, and maybe spaces
        bool afterSpace = false;
        int paragraphStart = -1; // position of the paragraph's first piece, if it has several
        bool inPiece = false;    // the current block continues a paragraph
        ParaStyle pieceStyle;    // the format its pieces were given
    };
    void newBlock();
    void addText(QStringView text);
    void splitBlock();
    void formatPieces(const ParaStyle &style);
    QTextBlockFormat pieceFormat(const ParaStyle &style, bool first, bool last);
    void applyBlockStyle(const ParaStyle &style);
    void flushRun();
    void startContent();
    void replay(const std::vector<CellItem> &items);

    QTextDocument &m_doc;
    Place m_place;
    QString m_run;
    CharStyle m_runStyle;
    CharStyle m_formatStyle;
    QTextCharFormat m_format;
    ParaStyle m_blockFormatStyle;
    ParaStyle m_paragraphSoFar;
    QTextBlockFormat m_blockFormat;
    bool m_haveBlockFormat = false;
    bool m_haveFormat = false;
    bool m_finished = false;
    bool m_saidPieces = false;
    bool m_paused = false;
    bool m_plain = false;
    int m_images = 0;
    int m_depth = 0;    // tables around the place text goes
    qint64 m_cells = 0; // in the document
    qint64 m_ownWork = 0;
    qint64 *m_work = &m_ownWork;
};

} // namespace Rtf
