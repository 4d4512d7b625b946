/*
 * Feeds RTF or plain text into a QTextDocument through a DocumentSink, in one go or in steps. For
 * stepped reading, Impl holds the source, the sink and a work counter that outlives each step;
 * step() turns the requested amount into a limit on that running total. ShapeCount stands apart:
 * it scans raw bytes for control words without parsing or building anything.
 */
#include "rtf/rtfreader.h"

#include "rtf/rtfdocumentsink.h"
#include "rtf/rtfparser_p.h"
#include "rtf/rtftablebuilder_p.h"

#include <algorithm>
#include <limits>

namespace Rtf {

bool isRtf(QByteArrayView data)
{
    return withoutByteOrderMark(data).startsWith("{\\rtf");
}

bool read(QByteArrayView data, QTextDocument &doc)
{
    if (!isRtf(data))
        return false;
    DocumentSink sink(doc);
    parse(data, sink);
    sink.finish(ParaStyle());
    return true;
}

// A backslash sets m_length to 0, letters raise it, and the first non-letter ends the word and has
// it counted. The state is in members, so a word may be split between pieces. An escaped backslash
// followed by "par" is counted too, which errs on the high side.
void ShapeCount::feed(QByteArrayView bytes)
{
    for (const char c : bytes) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (m_length >= 0 && letter) {
            if (m_length < int(sizeof m_word))
                m_word[m_length] = c;
            ++m_length;
            continue;
        }
        if (m_length >= 0)
            word();
        m_length = c == '\\' ? 0 : -1;
    }
}

void ShapeCount::word()
{
    const QByteArrayView w(m_word, std::min<qsizetype>(m_length, sizeof m_word));
    // feed() counts letters it has no room to store, so a nine-letter word beginning with
    // "nestcell" is told apart from "nestcell" itself.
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
        // The sink keeps counting in this member, so an Impl must stay at one address; SteppedRead
        // holds it by pointer.
        sink.countWorkIn(&work);
    }
    bool readPlainText(qint64 limit);

    QByteArray data;
    QString plainText;
    qsizetype plainAt = 0;  // what is read of plainText
    qsizetype lineEnd = -1; // where the line being read ends
    DocumentSink sink;
    std::unique_ptr<StepParser> parser;
    qint64 work = 0;
    bool complete = false;
};

SteppedRead::SteppedRead(QByteArray data, QTextDocument &doc)
    : m_impl(std::make_unique<Impl>(doc))
{
    m_impl->data = std::move(data);
    Q_ASSERT(isRtf(m_impl->data));
    // The parser only views the bytes, so they are moved into their final place first and must not
    // change while it exists.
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
        // lineEnd is behind plainAt only when a new line starts, so a long line is searched for
        // its end once. A line of 10000 characters goes out as 4096, 4096 and 1808.
        if (lineEnd < plainAt) {
            lineEnd = text.indexOf(u'\n', plainAt);
            if (lineEnd < 0)
                lineEnd = text.size();
        }
        const qsizetype partEnd = std::min(lineEnd, plainAt + kPart);
        sink.text(text.sliced(plainAt, partEnd - plainAt), CharStyle());
        plainAt = partEnd;
        // Only a real '\n' ends a paragraph here; text after the last one is left to the sink's
        // finish().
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
    // The limit is on the total, not on this step. It is capped where the sum would overflow, and
    // a request of zero or less counts as 1 so that reading still advances.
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
