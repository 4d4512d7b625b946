#include "rtf/rtfparser_p.h"

#include "rtf/rtfcontrolword_p.h"

#include <algorithm>

// The parser's control words: each one handed to the room that applies it, with what the room
// needs of the text path around it.

namespace {
// Tokens looked at after a note's mark for the note's own group: writers put it right after.
constexpr int kNoteLookahead = 32;
} // namespace

namespace Rtf {

void Parser::apply(const ControlWord &w, int param, bool hasParam)
{
    GroupState &s = st();
    switch (w.room) {
    case Room::None:
        break;
    case Room::Fonts:
        if (w.op == Op::FontTable)
            setDestination(Dest::FontTable);
        m_fonts.apply(w, param, hasParam, s.dest == Dest::FontTable);
        break;
    case Room::Character:
        if (w.op == Op::Font && s.dest == Dest::FontTable) {
            m_fonts.apply(w, param, hasParam, true);
            break;
        }
        // Other changes flush the pending text at its own format lazily (addBytes and addChar
        // compare), but bytes must be decoded with the font they were written in, and hidden
        // text must not take bytes that came before it.
        if (w.op == Op::Font || w.op == Op::CharClass || w.op == Op::AssocFont || w.op == Op::Hidden
            || w.op == Op::Plain)
            flushBytes();
        s.chr.apply(w, param, hasParam, m_report);
        break;
    case Room::Paragraph:
        s.para.apply(w, param, hasParam, m_report);
        break;
    case Room::Text:
        applyText(w, param, hasParam);
        break;
    case Room::Destination:
        // \*\listtext and the like are read as text of the enclosing destination.
        if (w.op == Op::SkipDest)
            setDestination(Dest::Skip);
        break;
    case Room::Colors:
        if (w.op == Op::ColorTable) {
            setDestination(Dest::ColorTable);
            m_colors.begin();
        } else {
            m_colors.apply(w, param);
        }
        break;
    case Room::Styles:
        if (w.op == Op::StyleSheet) {
            setDestination(Dest::StyleSheet);
        } else if (w.op == Op::Style && s.dest == Dest::Text && hasParam && w.arg == 0) {
            // Paragraph styles; character, section and table styles hold no paragraph formats.
            m_styles.replay(w.arg, param,
                            [this](const ControlWord &sw, int p, bool hp) { apply(sw, p, hp); });
        }
        break;
    case Room::Fields:
        applyField(w);
        break;
    case Room::Pictures:
        if (w.op != Op::Picture) {
            m_picture.apply(w, param, s.dest == Dest::Picture);
        } else if (s.dest != Dest::Text) {
            setDestination(Dest::Skip);
        } else {
            setDestination(Dest::Picture);
            m_picture.begin();
        }
        break;
    case Room::Tables:
        applyTable(w, param);
        break;
    case Room::Notes:
        applyNote(w, param);
        break;
    }
}

void Parser::applyText(const ControlWord &w, int param, bool hasParam)
{
    GroupState &s = st();
    switch (w.op) {
    case Op::Par:
        if (s.dest == Dest::Text)
            paragraphEnd();
        break;
    case Op::Line:
        flushBytes();
        addChar(0x2028);
        break;
    case Op::Tab:
        flushBytes();
        addChar(u'\t');
        break;
    case Op::Page:
        if (s.dest == Dest::Text)
            pageBreak();
        break;
    case Op::Char:
        flushBytes();
        addChar(char32_t(w.arg));
        break;
    case Op::Unicode: {
        flushBytes();
        int v = hasParam ? param : 0;
        if (v < 0)
            v += 65536;
        if (v >= 0 && v <= 0xFFFF) {
            addChar(char32_t(v));
        } else {
            m_report.say(Report::BadUnicode, u"\\u%1 is not a character; U+FFFD is shown",
                         hasParam ? param : 0);
            addChar(0xFFFD);
        }
        m_skip = s.uc;
        break;
    }
    case Op::UnicodeSkip:
        s.uc = hasParam ? std::clamp(param, 0, kMaxUnicodeSkip) : 1;
        if (hasParam && s.uc != param)
            m_report.sayWith(Report::UnicodeSkip, [param, &s] {
                return QStringLiteral("\\uc%1 is out of range; %2 is used").arg(param).arg(s.uc);
            });
        break;
    case Op::Upr:
        // The ANSI half is skipped; the \ud group inside brings the Unicode half back.
        s.uprDest = s.dest;
        s.inUpr = true;
        setDestination(Dest::Skip);
        break;
    case Op::Ud:
        if (s.inUpr) {
            s.dest = s.uprDest;
            s.inUpr = false;
        }
        break;
    default:
        break;
    }
}

void Parser::applyField(const ControlWord &w)
{
    GroupState &s = st();
    switch (w.op) {
    case Op::Field:
        if (s.dest == Dest::Text)
            s.field = m_fields.open();
        break;
    case Op::FieldInst:
        setDestination(Dest::FieldInst);
        break;
    case Op::FieldResult:
        if (s.dest != Dest::Text)
            break; // a field nested in an instruction stays part of it
        setDestination(Dest::Text);
        if (s.field < 0)
            break;
        if (symbolField(s.field)) {
            // The character is drawn from the instruction; the result is a stale copy.
            setDestination(Dest::Skip);
            break;
        }
        if (const int link = m_fields.makeLink(s.field); link >= 0)
            s.chr.link = link;
        break;
    default:
        break;
    }
}

// Puts out a SYMBOL field's character once; true when the field is one.
bool Parser::symbolField(int field)
{
    const Fields::Symbol symbol = m_fields.symbol(field, m_fonts, st().chr.bytesFont());
    if (symbol.put && st().dest == Dest::Text) {
        flushBytes();
        addChar(symbol.c);
    }
    return symbol.isSymbol;
}

void Parser::finishPicture()
{
    const std::optional<CellPicture> picture = m_picture.finish();
    if (!picture || !shown())
        return;
    flushText();
    if (!st().footnote)
        m_out.enterNest(st().para.nest);
    m_out.picture(*picture, resolve(st().chr), st().footnote);
}

void Parser::applyTable(const ControlWord &w, int param)
{
    GroupState &s = st();
    switch (w.op) {
    case Op::RowDefaults:
        m_out.tables().rowDefaults(s.para.nest);
        break;
    case Op::CellMerge:
        m_out.tables().cellMerge(static_cast<unsigned char>(w.arg));
        break;
    case Op::CellX:
        m_out.tables().cellX(s.para.nest, param);
        break;
    case Op::InTable:
        if (s.para.nest == 0)
            s.para.nest = 1;
        break;
    case Op::Itap:
        s.para.nest = std::clamp(param, 0, TableBuilder::kMaxNesting);
        if (param > TableBuilder::kMaxNesting)
            m_report.say(Report::TableNesting,
                         u"tables nested deeper than %1 are read into the deepest",
                         TableBuilder::kMaxNesting);
        break;
    case Op::Cell:
    case Op::NestCell:
        if (s.dest == Dest::Text)
            cellEnd(std::max(s.para.nest, w.op == Op::Cell ? 1 : 2));
        break;
    case Op::Row:
    case Op::NestRow:
        if (s.dest == Dest::Text)
            rowEnd(std::max(s.para.nest, w.op == Op::Row ? 1 : 2));
        break;
    default:
        break;
    }
}

void Parser::applyNote(const ControlWord &w, int param)
{
    GroupState &s = st();
    Notes &notes = m_out.notes();
    switch (w.op) {
    case Op::Footnote:
        if (s.dest != Dest::Text) {
            setDestination(Dest::Skip);
        } else if (!s.footnote) {
            flushText();
            notes.begin();
            s.footnote = true;
        }
        break;
    case Op::Endnote:
        if (s.footnote)
            notes.endnote();
        break;
    case Op::FootnoteMark:
        if (s.dest == Dest::Text) {
            flushBytes();
            const Notes::Kind next = s.footnote ? Notes::Footnote : nextNoteKind();
            for (QChar c : notes.mark(s.footnote, next))
                addChar(c.unicode());
        }
        break;
    case Op::NoteFormat:
        notes.setFormat(Notes::Kind(w.arg >> 4), Notes::Format(w.arg & 0xF));
        break;
    case Op::NoteStart:
        notes.setStart(Notes::Kind(w.arg), param);
        break;
    default:
        break;
    }
}

// The kind of the note a \chftn in the body stands for: the one whose group follows it, an
// endnote when \ftnalt opens that group.
Notes::Kind Parser::nextNoteKind() const
{
    Tokenizer ahead = m_tokens;
    bool inNote = false;
    for (int i = 0; i < kNoteLookahead; ++i) {
        const Token t = ahead.next();
        if (t.type == Token::End || (inNote && t.type != Token::ControlWord))
            break;
        if (t.type != Token::ControlWord)
            continue;
        if (const ControlWord *w = findControlWord(t.word)) {
            if (w->op == Op::Footnote)
                inNote = true;
            else if (inNote && w->op == Op::Endnote)
                return Notes::Endnote;
        }
    }
    return Notes::Footnote;
}

void Parser::cellEnd(int level)
{
    flushText();
    if ((m_out.tables().depth() == 0 && st().para.nest == 0) || st().footnote) {
        // \cell with no table around it: keep the text apart, as a tab would.
        m_report.say(Report::CellOutsideTable,
                     u"\\cell outside a table (or in a note) is read as a tab");
        addChar(u'\t');
        return;
    }
    m_out.enterNest(level);
    m_out.endCell(paragraphStyle());
}

void Parser::rowEnd(int level)
{
    flushText();
    if ((m_out.tables().depth() == 0 && st().para.nest == 0) || st().footnote) {
        m_report.say(Report::RowOutsideTable,
                     u"\\row outside a table (or in a note) ends a paragraph");
        paragraphEnd();
        return;
    }
    m_out.enterNest(level);
    m_out.endRow();
}

} // namespace Rtf
