#pragma once
// Builds a QTextDocument from what the reader hands on, through one cursor inside one edit
// block, inserting runs of one format together.

#include "rtf/rtfsink.h"

#include <QTextCharFormat>
#include <QTextCursor>

class QTextDocument;

namespace Rtf {

class DocumentSink final : public Sink
{
public:
    // Clears doc and starts an edit block; finish() ends it.
    explicit DocumentSink(QTextDocument &doc);
    ~DocumentSink() override;

    void text(QStringView text, const CharStyle &style) override;
    void paragraphEnd(const ParaStyle &style) override;
    void picture(const QImage &image, QSizeF sizeTwips, const CharStyle &style) override;
    void table(const Table &table) override;
    void finish(const ParaStyle &style) override;

    // Between two pieces of a document read in steps: what is in so far becomes visible (the
    // edit block ends), and the next piece starts a new one.
    void pause();
    void resume();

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
        int unbroken = 0; // characters since the last place a line may break
    };
    void newBlock();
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
    QTextBlockFormat m_blockFormat;
    bool m_haveBlockFormat = false;
    bool m_haveFormat = false;
    bool m_finished = false;
    bool m_saidUnbroken = false;
    bool m_paused = false;
    int m_images = 0;
};

} // namespace Rtf
