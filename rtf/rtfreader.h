#pragma once
// Reads a Rich Text Format document into a QTextDocument.

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

class QTextDocument;

namespace Rtf {

class Sink;

// True when the bytes start an RTF document ("{\rtf", perhaps after a UTF-8 byte-order mark).
bool isRtf(QByteArrayView data);

// Reads the RTF document in data and feeds sink. Returns false (and feeds nothing) when data is
// not RTF. Anything that can be read is read; malformed input is never an error.
bool parse(QByteArrayView data, Sink &sink);

// Replaces the content of doc with the RTF document in data. Text that sets no font of its own
// keeps the family of doc's default font; text that sets no size is 12 pt, RTF's own default.
// Returns false, leaving doc untouched, when data is not RTF.
bool read(QByteArrayView data, QTextDocument &doc);

// Replaces the content of doc with plain text, a paragraph for each line ('\n' ends a line), all
// of it in doc's default formats.
void readPlainText(QStringView text, QTextDocument &doc);

// Counts, over bytes handed in a piece at a time, the words of an RTF document that end
// paragraphs or make table cells: upper bounds on the blocks and cells reading it gives, for
// telling before reading whether the document fits in memory.
class ShapeCount
{
public:
    // The first two bytes tell whether the document is in UTF-16 (by its byte-order mark).
    void feed(QByteArrayView bytes);
    qint64 paragraphs() const { return m_paragraphs; }
    qint64 cells() const { return m_cells; }

private:
    enum class Width : unsigned char
    {
        Unknown,
        Bytes,
        Utf16LE,
        Utf16BE
    };
    void character(char c);
    void word();
    Width m_width = Width::Unknown;
    int m_halfUnit = -1; // the first byte of a code unit split between pieces
    char m_word[8] = {};
    int m_length = -1; // letters of the control word being read, -1 outside one
    qint64 m_paragraphs = 0;
    qint64 m_cells = 0;
};

// Reads a document a piece at a time, so that a long one can be shown, and the window stay
// responsive, before all of it is read. The document grows with each step. Steps are measured
// in work: the tokens read, and what the document is given counted as the tokens read in the
// time Qt takes to lay it out (a character 16, a paragraph 400, a table cell 2000).
class SteppedRead
{
public:
    // About 30 ms of reading and laying out on the development machine.
    static constexpr qint64 kStepWork = 1'000'000;

    // Takes the bytes over; isRtf(data) must hold. Clears doc.
    SteppedRead(QByteArray data, QTextDocument &doc);
    // Plain text, as readPlainText() reads it.
    SteppedRead(QString plainText, QTextDocument &doc);
    ~SteppedRead();
    SteppedRead(const SteppedRead &) = delete;
    SteppedRead &operator=(const SteppedRead &) = delete;

    // Reads on until about `work` more is done (at least a token, or a piece of a line);
    // true once the document is complete.
    bool step(qint64 work = kStepWork);
    // The work done so far.
    qint64 work() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace Rtf
