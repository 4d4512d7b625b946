#pragma once
// The reader proper: the tokens' loop, the stack of group states and the text path, handing
// each control word to the room that applies it. parse() in rtfreader.h reads a document whole;
// StepParser reads it a piece at a time.

#include "rtf/rtfcolortable_p.h"
#include "rtf/rtffields_p.h"
#include "rtf/rtffonttable_p.h"
#include "rtf/rtfgroupstate_p.h"
#include "rtf/rtfoutput_p.h"
#include "rtf/rtfpicturebuilder_p.h"
#include "rtf/rtfreport_p.h"
#include "rtf/rtfstylesheet_p.h"
#include "rtf/rtftokenizer.h"

#include <QByteArrayView>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Rtf {

class Sink;
struct ControlWord;

// The document without the UTF-8 byte-order mark some editors put before "{\\rtf"; word
// processors read such a file as RTF.
inline QByteArrayView withoutByteOrderMark(QByteArrayView data)
{
    return data.startsWith("\xEF\xBB\xBF") ? data.sliced(3) : data;
}

class Parser
{
public:
    // Text of one format longer than this goes to the sink in pieces, so a read in steps can
    // stop in it and no step lays out much more than its share.
    static constexpr size_t kMaxPendingBytes = 64 * 1024;

    Parser(QByteArrayView data, Sink &sink);
    // Reads on until the document has ended, or the work counted reaches `limit`; true once it
    // has ended. Each token read counts one (Work::kToken); a sink may count what it does into
    // the same counter.
    bool run(qint64 limit = std::numeric_limits<qint64>::max());
    void countWorkIn(qint64 *work) { m_work = work; }
    qsizetype position() const { return m_tokens.position(); }

private:
    GroupState &st() { return m_stack.back(); }
    const GroupState &parent() const { return m_stack[m_stack.size() - 2]; }
    // Nothing that text depends on changed since the last text: bytes may be taken as they come.
    bool prepared() const { return m_preparedGeneration == m_generation && m_skip == 0; }

    // True when the token is one that a \u's fallback skips.
    bool skipped()
    {
        if (m_skip == 0)
            return false;
        --m_skip;
        return true;
    }

    // The loop's tokens
    void handleGroupOpen();
    void handleGroupClose();
    void handleWord(const Token &t);
    void handleSymbol(char symbol);
    void handleHexByte(char c);
    void handleText(QByteArrayView bytes);
    void handleHexRun(QByteArrayView run);
    void handleTextToken(QByteArrayView text);
    bool lostStar(QByteArrayView bytes) const;

    // Control words, each room's applied by it or by the glue here
    void apply(const ControlWord &w, int param, bool hasParam);
    void applyText(const ControlWord &w, int param, bool hasParam);
    void applyField(const ControlWord &w);
    void applyTable(const ControlWord &w, int param);
    void applyNote(const ControlWord &w, int param);
    Notes::Kind nextNoteKind() const;
    void setDestination(Dest d)
    {
        // Pending text keeps its own format, so it need not be flushed here.
        flushBytes();
        st().dest = d;
    }
    bool symbolField(int field);
    void finishPicture();

    // The text path
    void prepareText();
    void addBytes(QByteArrayView bytes);
    void addChar(char32_t c);
    // Decodes the pending bytes into the pending text; called at every boundary, most often
    // with nothing pending.
    void flushBytes()
    {
        if (!m_bytes.empty())
            decodeBytes();
    }
    void decodeBytes();
    void flushText();
    void dropHighSurrogate();
    void reportLoneSurrogate();
    void flushLongText();
    bool shown() { return st().dest == Dest::Text && !st().chr.hidden; }
    CharStyle resolve(const CharProps &p) const;
    CharStyle resolve(const CharProps &p, int font) const;
    void putText();

    // Paragraphs, tables and the document's end
    void paragraphEnd();
    void pageBreak();
    ParaStyle paragraphStyle(); // the current paragraph's format, as it ends
    void cellEnd(int level);
    void rowEnd(int level);
    // True once the document is complete; else the notes are still to go out (m_finishing).
    bool finishDocument(qint64 limit);
    void reportAfterEnd();

    QByteArrayView m_data;
    Tokenizer m_tokens;
    Report m_report;
    const char *m_groupBody = nullptr; // where the innermost group's content starts
    std::vector<GroupState> m_stack;
    int m_overflow = 0; // groups opened beyond the deepest kept, not yet closed
    bool m_ignorable = false;
    int m_skip = 0;

    FontTable m_fonts{m_report};
    ColorTable m_colors{m_report};
    StyleSheet m_styles{m_report};
    Fields m_fields{m_report};
    PictureBuilder m_picture{m_report};
    Output m_out;

    qint64 m_ownWork = 0;
    qint64 *m_work = &m_ownWork;

    std::string m_bytes; // undecoded text bytes, all in m_bytesCodepage
    int m_bytesCodepage = 0;
    QString m_text;
    CharProps m_textProps;
    char16_t m_highSurrogate = 0;

    bool m_pageBreakPending = false;
    // Bumped by everything that may change the state text depends on.
    quint64 m_generation = 1;
    quint64 m_preparedGeneration = 0;
    bool m_started = false; // the root group is open
    bool m_ended = false;
    bool m_finishing = false;
};

// parse() a piece at a time, for documents too long to read before showing any of them. The
// caller has checked that data is RTF, and keeps it alive; positions count from after a
// byte-order mark.
class StepParser
{
public:
    StepParser(QByteArrayView data, Sink &sink);
    ~StepParser();
    // Reads on until the work counted reaches `limit`; true once the document has ended.
    bool runUntil(qint64 limit) { return m_parser->run(limit); }
    void countWorkIn(qint64 *work) { m_parser->countWorkIn(work); }
    qsizetype position() const { return m_parser->position(); }

private:
    std::unique_ptr<Parser> m_parser;
};

} // namespace Rtf
