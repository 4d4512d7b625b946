/*
 * Checks the song catalogue against values written out by hand: album folders and captions, song
 * counts, text file paths, full captions, and the steps from one text to the next. The tests read
 * the one shared catalogue through instance() and change nothing in it, so none depends on another
 * having run. Tables and the album() helper count albums and entries from 1, while TextPosition
 * and the lists count from 0, so each crossing subtracts one. Several expected totals come from
 * the same table of albums, so a change to the catalogue's contents usually means changing more
 * than one test.
 */
#include "catalogue/textposition.h"
#include "catalogue/tsongcatalogue.h"
#include "support/testmain.h"

#include <QSet>
#include <QTest>

// QtTest runs the private slots as tests and calls a slot named with _data first to fill the table
// for its namesake, which then runs once per row. A slot renamed without its _data partner loses
// its rows.
class TestCatalogue : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void albums_data();
    void albums();
    void paths_data();
    void paths();
    void counts();
    void entriesAreNumberedInOrder();
    void noTwoEntriesShareAPath();
    void captionsHaveTheirForm();
    void compilationRepeatsEarlierTitles();
    void fullCaptions_data();
    void fullCaptions();
    void chordAlbums();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void readingOnVisitsEveryTextOnce();
    void positionOfAnEntry();
};

// A position as a failed comparison shows it: album/entry, counted from 0.
char *toString(const TextPosition &at)
{
    // QCOMPARE picks this overload up by the argument's type and frees the result with delete[],
    // which is why the text is copied with qstrdup. Album 4, entry 6 of the menu prints as 3/5.
    const QByteArray text = QByteArray::number(at.album) + '/' + QByteArray::number(at.entry);
    return qstrdup(text.constData());
}

// Takes the menu's number, from 1 to 16; at() asserts in a debug build on anything outside that
// range, 0 included. The result refers to the catalogue's own entry, not a copy.
const TAlbumEntry &album(int number)
{
    return TSongCatalogue::instance().albums().at(number - 1);
}

void TestCatalogue::albums_data()
{
    // The values streamed into a row must follow the order and types of these columns, hence the
    // conversions to QString below.
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("songs");
    QTest::addColumn<QString>("captionEnd");
    QTest::addColumn<QString>("note"); // the note's caption; none without a folder

    // Six albums write the note's caption with a trailing blank; the menu shows both the same.
    const QString note = QStringLiteral("Об альбоме");
    const QString noteBlank = note + QLatin1Char(' ');

    // An empty folder marks an album without any texts. Folder and caption are checked separately
    // because their years may differ: album 15 has folder 1999Ulbrek, but its caption ends in
    // 1998. Albums 8 to 10 have no dash before the year.
    const struct
    {
        int number;
        const char *folder;
        int songs;
        const char *end;
        bool blank;
    } rows[] = {
        {1, "1989brumvel", 14, "\" - 1989 ", false},
        {2, "1989tolvik", 10, "\" - 1989 ", true},
        {3, "1990kremza", 12, "\" - 1990 ", false},
        {4, "1990dunar", 14, "\" - 1990 ", true},
        {5, "1991zelvo", 14, "\" - 1991 ", false},
        {6, "1992parsen", 12, "\" - 1992 ", true},
        {7, "1993vomik", 13, "\" - 1993 ", false},
        {8, "1994lurda", 13, "\" 1994 ", true},
        {9, "1994sintor", 10, "\" 1994 ", false},
        {10, "1996grabel", 13, "\" 1996 ", true},
        {11, "1996ravix1", 19, "\" - 1996 ", false},
        {12, "", 0, "\" - 1996 ", false},
        {13, "", 0, "\" - 1997 ", false},
        {14, "", 0, "\" - 1998 ", false},
        {15, "1999Ulbrek", 0, "\" - 1998 ", true},
        {16, "", 0, "\" - 2000 ", false},
    };
    for (const auto &r : rows) {
        QTest::addRow("album %d", r.number)
            << r.number << QString::fromLatin1(r.folder) << r.songs << QString::fromLatin1(r.end)
            << (*r.folder ? (r.blank ? noteBlank : note) : QString());
    }
}

void TestCatalogue::albums()
{
    QFETCH(int, number);
    QFETCH(QString, folder);
    QFETCH(int, songs);
    QFETCH(QString, captionEnd);
    QFETCH(QString, note);

    const TAlbumEntry &a = album(number);
    QCOMPARE(a.folder, folder);
    QVERIFY2(a.caption.startsWith(QLatin1Char('"')), qPrintable(a.caption));
    // The expected end starts at the closing quote, so it also settles whether a dash stands
    // between title and year: a caption ending in " - 1994 does not match the dashless form.
    QVERIFY2(a.caption.endsWith(captionEnd), qPrintable(a.caption));
    // One trailing blank only, and only one dash at most.
    QVERIFY(!a.caption.endsWith(QLatin1String("  ")));

    int songCount = 0;
    // The comparison adds 1 for a song and 0 for a note.
    for (const TTextEntry &e : a.entries)
        songCount += e.kind == TEntryKind::Song;
    QCOMPARE(songCount, songs);
    if (folder.isEmpty()) {
        QVERIFY(a.entries.isEmpty());
    } else {
        // The note comes last, numbered one past the last song.
        QCOMPARE(a.entries.size(), songs + 1);
        QCOMPARE(a.entries.last().kind, TEntryKind::Note);
        // With no songs the note is number 1, as in album 15; after the 14 songs of album 1 it is
        // number 15.
        QCOMPARE(a.entries.last().number, songs + 1);
        QCOMPARE(a.entries.last().caption, note);
    }
}

void TestCatalogue::paths_data()
{
    QTest::addColumn<int>("albumNumber");
    // The number in the file name is the entry's number, so a note's path follows from the song
    // count: album 9 has 10 songs and its note is 11.rtf.
    QTest::addColumn<int>("entryIndex"); // 1-based; -1 = the album's note
    QTest::addColumn<QString>("path");

    QTest::newRow("album 1, song 3") << 1 << 3 << QStringLiteral("data/text/1989brumvel/3.rtf");
    QTest::newRow("album 1, its note") << 1 << -1 << QStringLiteral("data/text/1989brumvel/15.rtf");
    QTest::newRow("album 15, its note") << 15 << -1 << QStringLiteral("data/text/1999Ulbrek/1.rtf");
    QTest::newRow("album 11, last song")
        << 11 << 19 << QStringLiteral("data/text/1996ravix1/19.rtf");
    QTest::newRow("album 9, its note") << 9 << -1 << QStringLiteral("data/text/1994sintor/11.rtf");
    QTest::newRow("album 10, song 10") << 10 << 10 << QStringLiteral("data/text/1996grabel/10.rtf");
}

void TestCatalogue::paths()
{
    QFETCH(int, albumNumber);
    QFETCH(int, entryIndex);
    QFETCH(QString, path);
    const TAlbumEntry &a = album(albumNumber);
    // Taking the last entry for -1 relies on the note closing the album, which albums() checks.
    const TTextEntry &e = entryIndex < 0 ? a.entries.last() : a.entries.at(entryIndex - 1);
    QCOMPARE(TextPath(a, e), path);
}

void TestCatalogue::counts()
{
    const TSongCatalogue &c = TSongCatalogue::instance();
    QCOMPARE(c.albums().size(), 16);
    QCOMPARE(c.chordAlbums().size(), 12);
    int songs = 0, notes = 0, blankNotes = 0, remarks = 0;
    for (const TAlbumEntry &a : c.albums()) {
        for (const TTextEntry &e : a.entries) {
            if (e.kind == TEntryKind::Song) {
                ++songs;
                // A song caption that ends in a bracket carries a remark after its quoted title.
                remarks += e.caption.endsWith(QLatin1Char(')'));
            } else {
                ++notes;
                blankNotes += e.caption.endsWith(QLatin1Char(' '));
            }
        }
    }
    // The sum of the songs column in albums_data(): 14+10+12+14+14+12+13+13+10+13+19.
    QCOMPARE(songs, 144);
    // One for each album with a folder: 1 to 11, and 15.
    QCOMPARE(notes, 12);
    // The rows flagged blank in albums_data(): albums 2, 4, 6, 8, 10 and 15.
    QCOMPARE(blankNotes, 6);
    QCOMPARE(remarks, 3);
    // Album 15 holds only its note.
    QCOMPARE(album(15).entries.size(), 1);
    QCOMPARE(album(15).entries.first().kind, TEntryKind::Note);
}

// Numbers run from 1 without gaps within each album, the note included; an album without entries
// passes untouched.
void TestCatalogue::entriesAreNumberedInOrder()
{
    for (const TAlbumEntry &a : TSongCatalogue::instance().albums()) {
        for (qsizetype i = 0; i < a.entries.size(); ++i)
            QCOMPARE(a.entries[i].number, int(i + 1));
    }
}

void TestCatalogue::noTwoEntriesShareAPath()
{
    QSet<QString> seen;
    for (const TAlbumEntry &a : TSongCatalogue::instance().albums()) {
        for (const TTextEntry &e : a.entries) {
            const QString path = TextPath(a, e);
            // The look-up has to come before the insert, or every path would count as its own
            // duplicate.
            QVERIFY2(!seen.contains(path), qPrintable(path));
            seen.insert(path);
        }
    }
    // 144 songs and 12 notes, as in counts(). This also catches entries that vanish, which the
    // duplicate check alone would let through.
    QCOMPARE(seen.size(), 156);
}

void TestCatalogue::captionsHaveTheirForm()
{
    for (const TAlbumEntry &a : TSongCatalogue::instance().albums()) {
        for (const TTextEntry &e : a.entries) {
            if (e.kind != TEntryKind::Song)
                continue;
            // "Title" or "Title" (remark); a menu caption must carry no accelerator mark.
            QVERIFY2(e.caption.startsWith(QLatin1Char('"')), qPrintable(e.caption));
            QVERIFY2(e.caption.endsWith(QLatin1Char('"')) || e.caption.endsWith(QLatin1Char(')')),
                     qPrintable(e.caption));
            QVERIFY(!e.caption.contains(QLatin1Char('&')));
            QVERIFY(!TSongCatalogue::songTitle(e).isEmpty());
            QVERIFY(!TSongCatalogue::songTitle(e).contains(QLatin1Char('"')));
        }
    }
    // The twelfth song of album 3 has a remark after its title, as fullCaptions_data() shows, so
    // this proves that songTitle() drops both the quotes and the remark.
    QCOMPARE(TSongCatalogue::songTitle(album(3).entries.at(11)), QStringLiteral("Колокол"));
}

void TestCatalogue::compilationRepeatsEarlierTitles()
{
    QSet<QString> earlier;
    // Whole captions are collected, so a song of album 11 must match an earlier one in its quotes
    // and any remark too. The notes that get in do no harm, since only songs are looked up.
    for (int n = 1; n <= 10; ++n) {
        for (const TTextEntry &e : album(n).entries)
            earlier.insert(e.caption);
    }
    for (const TTextEntry &e : album(11).entries) {
        if (e.kind == TEntryKind::Song)
            QVERIFY2(earlier.contains(e.caption), qPrintable(e.caption));
    }
}

// Albums and entries counted from 1, as the menu shows them.
void TestCatalogue::fullCaptions_data()
{
    // A song's full caption joins its own and the album's with a comma and the word "альбом"; a
    // note's is followed directly by the album's caption. In both, the blank that ends the album's
    // caption is left off.
    QTest::addColumn<int>("album");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("caption");
    QTest::newRow("a song") << 1 << 3
                            << QStringLiteral("\"Серый кот\", альбом \"Брумвель\" - 1989");
    QTest::newRow("a song with a remark")
        << 3 << 12 << QStringLiteral("\"Колокол\" (акустическая версия), альбом \"Кремза\" - 1990");
    QTest::newRow("a note") << 1 << 15 << QStringLiteral("Об альбоме \"Брумвель\" - 1989");
    // Its menu caption ends in a blank: it is not said.
    QTest::newRow("a note written with a blank")
        << 2 << 11 << QStringLiteral("Об альбоме \"Тёплый вокзал\" - 1989");
    QTest::newRow("an album without a dash")
        << 8 << 1 << QStringLiteral("\"Лунная руда\", альбом \"Лунная руда\" 1994");
    QTest::newRow("the remix album's note")
        << 15 << 1 << QStringLiteral("Об альбоме \"Ulbrek\" - 1998");
}

void TestCatalogue::fullCaptions()
{
    QFETCH(int, album);
    QFETCH(int, entry);
    QFETCH(QString, caption);
    // The fetched variable album hides the helper of the same name, so the helper needs the
    // leading colons.
    const TAlbumEntry &a = ::album(album);
    QCOMPARE(fullCaption(a, a.entries.at(entry - 1)), caption);
}

void TestCatalogue::chordAlbums()
{
    const auto &chords = TSongCatalogue::instance().chordAlbums();
    // Menu numbers of the albums that have chords, in the order of chordAlbums(); 11, 12, 14 and
    // 15 are absent. The loop bound of 12 must match the length of this list.
    const int sources[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 16};
    for (int i = 0; i < 12; ++i) {
        QCOMPARE(chords[i].caption, album(sources[i]).caption);
        // Only the last one, album 16, has children, seven of them; the others are plain entries.
        QCOMPARE(chords[i].children.size(), i == 11 ? 7 : 0);
    }
    for (const QString &child : chords.last().children)
        QVERIFY(child.startsWith(QLatin1Char('"')) && child.endsWith(QLatin1Char('"')));
}

// Albums and entries counted from 1, as the menu shows them; 0 for no position.
void TestCatalogue::nextAndPrevious_data()
{
    QTest::addColumn<int>("album");
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("nextAlbum");
    QTest::addColumn<int>("nextEntry");
    QTest::addColumn<int>("previousAlbum");
    QTest::addColumn<int>("previousEntry");
    QTest::newRow("the first song") << 1 << 1 << 1 << 2 << 0 << 0;
    QTest::newRow("the last song, then the note") << 1 << 14 << 1 << 15 << 1 << 13;
    QTest::newRow("a note, then the next album") << 1 << 15 << 2 << 1 << 1 << 14;
    QTest::newRow("an album's first, after the last one's note") << 2 << 1 << 2 << 2 << 1 << 15;
    // Albums 12, 13 and 14 open nothing; 15 has its note alone; 16 opens nothing and is last.
    QTest::newRow("past albums that open nothing") << 11 << 20 << 15 << 1 << 11 << 19;
    QTest::newRow("the last text") << 15 << 1 << 0 << 0 << 11 << 20;
    // Album 11 has 19 songs and a note, so 20 is its last entry. A start outside the album leads
    // nowhere in either direction; it is not pulled back to the nearest entry.
    QTest::newRow("no such entry") << 11 << 21 << 0 << 0 << 0 << 0;
    QTest::newRow("an album that opens nothing") << 12 << 1 << 0 << 0 << 0 << 0;
    QTest::newRow("no position") << 0 << 0 << 0 << 0 << 0 << 0;
}

void TestCatalogue::nextAndPrevious()
{
    QFETCH(int, album);
    QFETCH(int, entry);
    QFETCH(int, nextAlbum);
    QFETCH(int, nextEntry);
    QFETCH(int, previousAlbum);
    QFETCH(int, previousEntry);
    const QList<TAlbumEntry> &albums = TSongCatalogue::instance().albums();
    const TextPosition at{album - 1, entry - 1};
    // The table's 0 and 0 become -1 and -1, the expected value for no position. The extra
    // parentheses keep the macro from splitting its arguments at the comma inside the braces.
    QCOMPARE(nextText(albums, at), (TextPosition{nextAlbum - 1, nextEntry - 1}));
    QCOMPARE(previousText(albums, at), (TextPosition{previousAlbum - 1, previousEntry - 1}));
}

// From the first text on, next and previous walk the "Тексты" menu's entries in its order.
void TestCatalogue::readingOnVisitsEveryTextOnce()
{
    const QList<TAlbumEntry> &albums = TSongCatalogue::instance().albums();
    QList<TextPosition> menu;
    for (int a = 0; a < albums.size(); ++a)
        for (int e = 0; e < albums[a].entries.size(); ++e)
            menu.append({a, e});
    QList<TextPosition> walked;
    // The size limit ends the walk if nextText() ever runs in a circle: it stops one entry past
    // the menu's length, and the comparison below then fails instead of the test hanging.
    for (TextPosition at{0, 0}; at.isValid() && walked.size() <= menu.size();
         at = nextText(albums, at))
        walked.append(at);
    QCOMPARE(walked, menu);
    QList<TextPosition> back;
    for (TextPosition at = menu.last(); at.isValid() && back.size() <= menu.size();
         at = previousText(albums, at))
        back.prepend(at);
    QCOMPARE(back, menu);
}

void TestCatalogue::positionOfAnEntry()
{
    const QList<TAlbumEntry> &albums = TSongCatalogue::instance().albums();
    // The list is const, so indexing it yields references to its own elements without detaching,
    // and those are what positionOf() has to recognise.
    QCOMPARE(positionOf(albums, albums[3], albums[3].entries[5]), (TextPosition{3, 5}));
    // Only the catalogue's own entries have a place in it; an equal copy has none.
    const TAlbumEntry copy = albums[3];
    QCOMPARE(positionOf(albums, copy, copy.entries[5]), TextPosition());
    // Both arguments belong to the catalogue, but the entry is from the fifth album and not the
    // fourth, so the pair has no position.
    QCOMPARE(positionOf(albums, albums[3], albums[4].entries[0]), TextPosition());
}

BRUMVEL_TEST_APPLESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
