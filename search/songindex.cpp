/*
 * Reads the catalogue's texts on a thread of its own and answers searches from the finished
 * result. start() resolves the paths on the calling thread and gives the reader a list of jobs;
 * the reader fills a list of its own and posts it back in one queued call, which sets m_texts and
 * m_ready together. Until that call has run, search() finds nothing. While it reads, the reader
 * shares only m_stop with the rest of the object.
 */
#include "search/songindex.h"

#include "platform/exception.h"
#include "platform/freedmemory.h"
#include "platform/panetext.h"
#include "viewer/textfile.h"
#include "viewer/textfind.h"

#include <QDir>
#include <QFileInfo>
#include <QTextDocument>
#include <QThread>

#include <algorithm>

namespace {

// A match that does not begin at a word's edge is InsideWord even when it ends at one, as "song"
// in "birdsong".
SearchHit::Rank rankAt(QStringView text, qsizetype at, qsizetype length)
{
    const WordEdges edges = wordEdges(text, at, length);
    if (!edges.starts)
        return SearchHit::InsideWord;
    return edges.ends ? SearchHit::WholeWord : SearchHit::WordStart;
}

// Blank lines are left out, so a line's index is not its number in the text; its offset still is
// its place there. "ab\n\ncd" gives lines at 0 and 4.
void addLines(IndexedText &text, const QTextDocument &doc)
{
    const QString all = PaneText(doc).text();
    for (qsizetype from = 0; from <= all.size();) {
        qsizetype end = all.indexOf(QLatin1Char('\n'), from);
        if (end < 0)
            end = all.size();
        const QString line = all.mid(from, end - from);
        if (!line.trimmed().isEmpty())
            text.lines.append({int(from), line, foldedForFind(line, false)});
        from = end + 1;
    }
}

} // namespace

SongIndex::SongIndex(QList<TAlbumEntry> albums, QObject *parent)
    : QObject(parent)
    , m_albums(std::move(albums))
{
}

SongIndex::~SongIndex()
{
    // Set before the wait: the reader looks at it between texts, so the wait lasts no longer than
    // the text in hand.
    m_stop = true;
    if (m_reader)
        m_reader->wait();
}

void SongIndex::start()
{
    if (m_reader)
        return;
    struct Job
    {
        IndexedText text;
        QString file; // absolute: the working directory is the GUI thread's to change
    };
    auto jobs = std::make_shared<QList<Job>>();
    const QDir here = QDir::current();
    for (int a = 0; a < m_albums.size(); ++a) {
        const TAlbumEntry &album = m_albums[a];
        for (int e = 0; e < album.entries.size(); ++e) {
            Job job;
            job.text.album = a;
            job.text.entry = e;
            job.text.path = TextPath(album, album.entries[e]);
            job.file = here.absoluteFilePath(job.text.path);
            jobs->append(job);
        }
    }
    m_reader.reset(QThread::create([this, jobs] {
        auto texts = std::make_shared<QList<IndexedText>>();
        for (Job &job : *jobs) {
            // Nothing is posted on this way out, so a stopped reading never becomes ready.
            if (m_stop)
                return;
            // A document of this thread's own; nothing is laid out.
            QTextDocument doc;
            doc.setUndoRedoEnabled(false);
            try {
                loadFromFile(doc, job.file);
                addLines(job.text, doc);
            } catch (const Exception &) {
                // A text that failed is still appended below, without lines, so the list keeps one
                // item for each catalogue entry.
                job.text.problem =
                    QFileInfo::exists(job.file) ? IndexedText::Unreadable : IndexedText::Missing;
            }
            texts->append(std::move(job.text));
        }
        FreedMemory::release(); // this thread's arena keeps what the documents freed
        QMetaObject::invokeMethod(
            this,
            [this, texts] {
                m_texts = std::move(*texts);
                m_ready = true;
                Q_EMIT ready();
            },
            Qt::QueuedConnection);
    }));
    m_reader->setObjectName(QStringLiteral("SongIndex"));
    m_reader->start(QThread::LowPriority);
}

QList<SearchHit> SongIndex::search(const QString &query) const
{
    QList<SearchHit> hits;
    const QString needle = foldedForFind(query, false);
    if (needle.trimmed().isEmpty() || !m_ready)
        return hits;
    for (int t = 0; t < m_texts.size(); ++t) {
        const QList<IndexedText::Line> &lines = m_texts[t].lines;
        for (int l = 0; l < lines.size(); ++l) {
            const QString &folded = lines[l].folded;
            qsizetype at = folded.indexOf(needle);
            if (at < 0)
                continue;
            // The line's best place: a whole word beats the start of one beats a word's inside.
            SearchHit hit{t, l, int(at), int(needle.size()), rankAt(folded, at, needle.size())};
            // The first pass looks at the match already ranked; a lower rank is better, and of
            // equals the leftmost stays. For "art" in "cart art" the start moves from 1 to 5.
            for (; hit.rank != SearchHit::WholeWord && at >= 0;
                 at = folded.indexOf(needle, at + 1)) {
                const SearchHit::Rank rank = rankAt(folded, at, needle.size());
                if (rank < hit.rank) {
                    hit.rank = rank;
                    hit.start = int(at);
                }
            }
            hits.append(hit);
        }
    }
    // Stable, because the hits were gathered in catalogue order and must keep it within a rank.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const SearchHit &a, const SearchHit &b) { return a.rank < b.rank; });
    return hits;
}
