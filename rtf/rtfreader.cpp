/*
 * Drives reading into a QTextDocument, either in one go or in steps. RTF bytes go through a parser
 * into a DocumentSink, while plain text is cut into lines and handed to the same kind of sink
 * directly. In stepped reading the sink and the parser add to one work counter, which decides when
 * a step ends; finish() is called once, after the last of the input. ShapeCount stands apart: it
 * scans raw bytes for a few control words without parsing or building anything.
 */
#include "rtf/rtfreader.h"

#include "rtf/rtfdocumentsink.h"
#include "rtf/rtfparser_p.h"
#include "rtf/rtftablebuilder_p.h"
#include "rtf/rtfutf16_p.h"

#include <algorithm>
#include <limits>

namespace Rtf {

bool isRtf(QByteArrayView data)
{
    return withoutByteOrderMark(data).startsWith("{\\rtf") || isUtf16Rtf(data);
}

bool read(QByteArrayView data, QTextDocument &doc)
{
    // Checked before the sink is built on doc, so data that is not RTF leaves doc as it was.
    if (!isRtf(data))
        return false;
    DocumentSink sink(doc);
    parse(data, sink);
    sink.finish(ParaStyle());
    return true;
}

void ShapeCount::feed(QByteArrayView bytes)
{
    if (m_width == Width::Unknown) {
        // The first two bytes may be a UTF-16 byte-order mark, perhaps in two pieces.
        if (bytes.isEmpty())
            return;
        // A lone first byte cannot settle the width, so it waits in m_halfUnit for the next piece.
        if (m_halfUnit < 0 && bytes.size() == 1) {
            m_halfUnit = static_cast<unsigned char>(bytes[0]);
            return;
        }
        const char first = m_halfUnit < 0 ? bytes[0] : char(m_halfUnit);
        const char second = m_halfUnit < 0 ? bytes[1] : bytes[0];
        m_width = first == '\xFF' && second == '\xFE'   ? Width::Utf16LE
                  : first == '\xFE' && second == '\xFF' ? Width::Utf16BE
                                                        : Width::Bytes;
        if (m_width != Width::Bytes) {
            bytes = bytes.sliced(m_halfUnit < 0 ? 2 : 1);
        } else if (m_halfUnit >= 0) {
            // The byte held back turned out to be ordinary text, so it is counted before the rest
            // of this piece.
            character(char(m_halfUnit));
        }
        // From here on m_halfUnit means half a code unit; a byte left in it would shift every
        // later UTF-16 pair.
        m_halfUnit = -1;
    }
    if (m_width == Width::Bytes) {
        for (const char c : bytes)
            character(c);
        return;
    }
    // Code units, perhaps split between two pieces; one above ASCII is no letter.
    for (const char c : bytes) {
        if (m_halfUnit < 0) {
            m_halfUnit = static_cast<unsigned char>(c);
            continue;
        }
        const unsigned char first = static_cast<unsigned char>(m_halfUnit),
                            second = static_cast<unsigned char>(c);
        m_halfUnit = -1;
        const unsigned unit = m_width == Width::Utf16LE ? first | second << 8 : first << 8 | second;
        // Narrowing alone would turn U+0161 into 'a' (0x61) and let it extend a word.
        character(unit < 0x80 ? char(unit) : '\x80');
    }
}

inline void ShapeCount::character(char c)
{
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (m_length >= 0 && letter) {
        // Letters past the eighth are counted but not stored, so word() can tell an overlong word
        // from one that merely starts alike.
        if (m_length < int(sizeof m_word))
            m_word[m_length] = c;
        ++m_length;
        return;
    }
    // A word is judged only when the first non-letter after it arrives, which may be in a later
    // piece.
    if (m_length >= 0)
        word();
    m_length = c == '\\' ? 0 : -1;
}

void ShapeCount::word()
{
    const QByteArrayView w(m_word, std::min<qsizetype>(m_length, sizeof m_word));
    if (m_length > qsizetype(sizeof m_word))
        return;
    if (w == "par" || w == "row" || w == "nestrow" || w == "sect" || w == "page")
        ++m_paragraphs;
    else if (w == "cell" || w == "nestcell" || w == "intbl")
        ++m_cells;
    else if (w == "itap") // text at a nesting level opens as many tables around it
        m_cells += TableBuilder::kMaxNesting;
}

void readPlainText(QStringView text, QTextDocument &doc)
{
    SteppedRead read(text.toString(), doc);
    read.step(std::numeric_limits<qint64>::max());
}

struct SteppedRead::Impl
{
    Impl(QTextDocument &doc)
        : sink(doc)
    {
        sink.countWorkIn(&work);
    }
    bool readPlainText(qint64 limit);

    QByteArray data;
    QString plainText;
    qsizetype plainAt = 0;  // what is read of plainText
    qsizetype lineEnd = -1; // where the line being read ends
    DocumentSink sink;
    // Null for plain text, which is how step() chooses its reader. Declared after data and sink,
    // which it works on, so it is destroyed before them.
    std::unique_ptr<StepParser> parser;
    qint64 work = 0;
    bool complete = false;
};

SteppedRead::SteppedRead(QByteArray data, QTextDocument &doc)
    : m_impl(std::make_unique<Impl>(doc))
{
    Q_ASSERT(isRtf(data));
    m_impl->data = isUtf16Rtf(data) ? utf16RtfBytes(data) : std::move(data);
    // The parser gets a view of the bytes, so they must already be in their final place in m_impl.
    m_impl->parser = std::make_unique<StepParser>(QByteArrayView(m_impl->data), m_impl->sink);
    m_impl->parser->countWorkIn(&m_impl->work);
}

SteppedRead::SteppedRead(QString plainText, QTextDocument &doc)
    : m_impl(std::make_unique<Impl>(doc))
{
    m_impl->plainText = std::move(plainText);
    m_impl->sink.setPlainText(true);
}

SteppedRead::~SteppedRead() = default;

bool SteppedRead::Impl::readPlainText(qint64 limit)
{
    // A line at a time, and a long line in parts, so that a step can end within it.
    constexpr qsizetype kPart = 4096;
    const QStringView text(plainText);
    do {
        if (plainAt >= text.size())
            return true;
        // True at the start and after each newline. A line of 10000 characters keeps its lineEnd
        // over three parts, ending at 4096, 8192 and 10000.
        if (lineEnd < plainAt) {
            lineEnd = text.indexOf(u'\n', plainAt);
            if (lineEnd < 0)
                lineEnd = text.size();
        }
        const qsizetype partEnd = std::min(lineEnd, plainAt + kPart);
        sink.text(text.sliced(plainAt, partEnd - plainAt), CharStyle());
        plainAt = partEnd;
        // Text that stops without a newline gets no paragraphEnd() here; step() calls finish() for
        // it.
        if (partEnd == lineEnd && lineEnd < text.size()) {
            sink.paragraphEnd(ParaStyle());
            ++plainAt;
        }
    } while (work < limit);
    return plainAt >= text.size();
}

bool SteppedRead::step(qint64 work)
{
    Impl &d = *m_impl;
    if (d.complete)
        return true;
    d.sink.resume();
    // The limit is a total, not an increment: 1500000 done and 1000000 asked for gives 2500000. It
    // saturates, since readPlainText() asks for the largest qint64.
    const qint64 limit = work > std::numeric_limits<qint64>::max() - d.work
                             ? std::numeric_limits<qint64>::max()
                             : d.work + std::max<qint64>(work, 1);
    if (d.parser ? d.parser->runUntil(limit) : d.readPlainText(limit)) {
        d.sink.finish(ParaStyle());
        d.complete = true;
    } else {
        d.sink.pause();
    }
    return d.complete;
}

qint64 SteppedRead::work() const
{
    return m_impl->work;
}

} // namespace Rtf
