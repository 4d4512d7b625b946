#pragma once
// Finding text as a reader expects: letters in either case and ё as е unless the case must
// match, whole words if asked; in the text the pane gives out (PaneText), so a hit may run across
// the join between two pieces of a long paragraph, as the reader sees none; tables and notes
// included.

#include <QString>
#include <QStringView>

#include <vector>

class PaneText;
class QTextCursor;
class TRichEdit;

struct FindOptions
{
    bool matchCase = false;
    bool wholeWords = false;
};

// A letter, digit or mark: what a whole word may not have at either side.
bool isWordCharacter(QChar c);

// How the length characters of text at at stand against the words around them: whether they
// start a word (no word character before them) and end one (none after them). Find's whole
// words and the ranking of the search of every song both go by it.
struct WordEdges
{
    bool starts = false;
    bool ends = false;
};
WordEdges wordEdges(QStringView text, qsizetype at, qsizetype length);

// text as matching compares it: without matchCase every letter in one case, and ё as е. Each
// character stays one character, so positions in the result are positions in text.
QString foldedForFind(QStringView text, bool matchCase);

// Where needle occurs in text at or after from, or (backward) the last place before from where
// it starts; -1 if nowhere. Both already folded alike; text is the whole paragraph, so that a
// word's edges can be seen.
qsizetype findInText(QStringView text, QStringView needle, qsizetype from, bool backward,
                     bool wholeWords);

// The next hit of needle in text's document after document position from (backward: the last
// one that starts before it), selected in the returned cursor; a null cursor if there is none
// that way. A hit never spans paragraphs or lines.
QTextCursor findInDocument(const PaneText &text, const QString &needle, int from,
                           const FindOptions &options, bool backward);

// Where every hit of needle starts in text, in order, as text offsets; each is as long as needle.
// The same hits findInDocument steps through, so that the place of one among them is its count.
std::vector<int> findAllInDocument(const PaneText &text, const QString &needle,
                                   const FindOptions &options);

// The line of text (between line ends) that holds the length characters at at, as a screen
// reader is to hear it: a line longer than longest is cut to about longest characters around
// them, at blanks where it can be, with "…" where it was cut.
QString lineAround(QStringView text, qsizetype at, qsizetype length, qsizetype longest);

// A cursor on text's document that selects length characters of the text from offset.
QTextCursor selectInText(const PaneText &text, int offset, int length);

// Selects hit in the pane and scrolls it into view. While the pane does not have the focus (the
// find window has it), the hit is marked all the same, until the pane gets the focus back.
void showFound(TRichEdit &pane, const QTextCursor &hit);
