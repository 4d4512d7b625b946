#pragma once
// Finding text as a reader expects: letters in either case and ё as е unless the case must
// match, whole words if asked; in the pane's document, tables and notes included.

#include <QString>
#include <QStringView>

class QTextCursor;
class QTextDocument;
class TRichEdit;

struct FindOptions
{
    bool matchCase = false;
    bool wholeWords = false;
};

// A letter, digit or mark: what a whole word may not have at either side.
bool isWordCharacter(QChar c);

// text as matching compares it: without matchCase every letter in one case, and ё as е. Each
// character stays one character, so positions in the result are positions in text.
QString foldedForFind(QStringView text, bool matchCase);

// Where needle occurs in text at or after from, or (backward) the last place before from where
// it starts; -1 if nowhere. Both already folded alike; text is the whole paragraph, so that a
// word's edges can be seen.
qsizetype findInText(QStringView text, QStringView needle, qsizetype from, bool backward,
                     bool wholeWords);

// The next hit of needle in doc after position from (backward: the last one that starts before
// it), selected in the returned cursor; a null cursor if there is none that way.
QTextCursor findInDocument(const QTextDocument &doc, const QString &needle, int from,
                           const FindOptions &options, bool backward);

// Selects hit in the pane and scrolls it into view. While the pane does not have the focus (the
// find window has it), the hit is marked all the same, until the pane gets the focus back.
void showFound(TRichEdit &pane, const QTextCursor &hit);
