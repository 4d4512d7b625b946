#pragma once
// Every text of the catalogue as lines of plain text, read once in the background with the
// pane's own loader, and searched as the find window searches: letters in either case, ё as е.

#include "catalogue/tsongcatalogue.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// One text of the catalogue as it was read.
struct IndexedText
{
    enum Problem
    {
        None,
        Missing,   // no file at its path
        Unreadable // a file that cannot be opened or read
    };
    // A line of the text the pane gives out (PaneText): paragraphs and line breaks end one.
    struct Line
    {
        int offset = 0; // where it starts in that text
        QString text;
        QString folded; // as matching compares it
    };
    int album = 0; // indexes into the albums the index was made from
    int entry = 0;
    QString path; // as TextPath gives it
    Problem problem = None;
    QList<Line> lines;
};

// A line that holds what was looked for.
struct SearchHit
{
    enum Rank
    {
        WholeWord,
        WordStart,
        InsideWord
    };
    int text = 0;  // into SongIndex::texts()
    int line = 0;  // into its lines
    int start = 0; // of the match, in the line
    int length = 0;
    Rank rank = InsideWord;
};

class SongIndex : public QObject
{
    Q_OBJECT
public:
    explicit SongIndex(QList<TAlbumEntry> albums, QObject *parent = nullptr);
    ~SongIndex() override; // stops reading and waits for the reader

    // Starts reading, once; the paths are taken relative to the working directory now.
    void start();
    bool isReady() const { return m_ready; }

    const QList<TAlbumEntry> &albums() const { return m_albums; }
    // Every text in catalogue order, once ready.
    const QList<IndexedText> &texts() const { return m_texts; }
    // The lines that hold query, whole words first, then the start of a word, then the rest,
    // each group in catalogue order. Empty until ready.
    QList<SearchHit> search(const QString &query) const;

Q_SIGNALS:
    void ready();

private:
    QList<TAlbumEntry> m_albums;
    QList<IndexedText> m_texts;
    std::unique_ptr<QThread> m_reader;
    std::atomic<bool> m_stop = false;
    bool m_ready = false;
};
