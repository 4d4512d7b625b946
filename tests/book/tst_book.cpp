// The printed songbook that brumvel-data writes, read back as a reader's tools see it (poppler:
// pdftotext, pdftohtml, pdffonts, pdfinfo, pdftoppm).
#include "pdftext.h"

#include "platform/contrast.h"
#include "support/testmain.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace {

// The exit code stays -1 for a program that did not start, did not finish in time or crashed, so a
// comparison with 0 covers those too.
struct Run
{
    int exitCode = -1;
    QString out, err;
};

// Waits up to two minutes for the program to end. When that fails, the result is returned as it
// was made, with -1 and no output; otherwise both streams are read whole, as UTF-8, after the end.
Run runIn(const QString &dir, const QString &program, const QStringList &args)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.start(program, args);
    Run run;
    if (!process.waitForFinished(120000))
        return run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The working directory decides which data set the tool reads, since the texts' paths are relative
// to it: the source folder gives the real catalogue, a temporary folder a test's own data.
Run tool(const QString &dir, const QStringList &args)
{
    return runIn(dir, QStringLiteral(BRUMVEL_DATA_TOOL), args);
}

// Wrapping and page breaks move the white space about, so texts are compared by their other
// characters and the order of these.
QString withoutSpace(QString text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    return text.remove(space);
}

// A catalogue entry as `brumvel-data paths` gives it.
struct Entry
{
    QString album, caption, path;
};

// Takes the second, third and fifth of a row's five tab-separated fields; rows with another number
// of fields are passed over. The exit code is not looked at here: a run that failed gives no
// entries, which initTestCase() catches by their count.
QList<Entry> catalogueEntries()
{
    QList<Entry> entries;
    const Run paths = tool(QStringLiteral(BRUMVEL_SOURCE_DIR), {QStringLiteral("paths")});
    for (const QString &line : paths.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() == 5)
            entries.append({f[1].simplified(), f[2].simplified(), f[4]});
    }
    return entries;
}

// One line of the contents: "caption . . . . page".
struct ContentsLine
{
    QString caption;
    int page = 0;
};

// The caption is matched lazily and stops before the first dot that has a space in front, so "A. B
// . . . 12" gives "A. B" and 12. Lines of another shape are skipped, and a page without contents
// lines gives an empty list, which is how initTestCase() finds where the contents end.
QList<ContentsLine> contentsLines(const PdfPage &page)
{
    static const QRegularExpression entry(QStringLiteral("^(.+?)(?: \\.)+ (\\d+)$"));
    QList<ContentsLine> lines;
    for (const QString &text : pdfLineTexts(page)) {
        const auto m = entry.match(text);
        if (m.hasMatch())
            lines.append({m.captured(1), m.captured(2).toInt()});
    }
    return lines;
}

// An outline entry as poppler reads it.
struct OutlineItem
{
    QString title;
    int page = 0;
    QList<OutlineItem> children;
};

// A text that links somewhere, as poppler reads it, on its page (from 1).
struct LinkedText
{
    int page = 0;
    int top = 0;
    QString text;
    int target = 0;
};

struct PdfXml
{
    QList<OutlineItem> outline;
    QList<LinkedText> links;
};

// Reads the outline and the links in one pass over the XML that pdftohtml writes to its standard
// output. Links take their page from the last page element opened before them.
PdfXml readPdfXml(const QString &path)
{
    PdfXml result;
    const Run run = runIn(QDir::tempPath(), QStringLiteral("pdftohtml"),
                          {QStringLiteral("-xml"), QStringLiteral("-i"), QStringLiteral("-stdout"),
                           QStringLiteral("-q"), path});
    // Poppler says where a link goes beside the XML too; only the XML is read.
    QString xml = run.out;
    xml = xml.mid(xml.indexOf(QLatin1String("<?xml")));
    static const QRegularExpression noise(QStringLiteral(" link to page \\d+ "));
    xml.remove(noise);
    QXmlStreamReader reader(xml);
    // The lists of the outlines now open, the innermost last. A nested outline fills the children
    // of the item read just before it. The pointers stay good because a list gets no new items
    // while an outline inside it is open: the inner one is removed at its end tag first.
    QList<QList<OutlineItem> *> levels;
    int page = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            const auto name = reader.name();
            if (name == QLatin1String("page")) {
                page = reader.attributes().value(QLatin1String("number")).toInt();
            } else if (name == QLatin1String("outline")) {
                if (levels.isEmpty())
                    levels.append(&result.outline);
                else
                    levels.append(&levels.last()->last().children);
            } else if (name == QLatin1String("item") && !levels.isEmpty()) {
                OutlineItem item;
                // The page is taken before the title, because readElementText() moves the reader
                // on to the item's end tag, where the attributes are gone.
                item.page = reader.attributes().value(QLatin1String("page")).toInt();
                item.title = reader.readElementText(QXmlStreamReader::IncludeChildElements);
                levels.last()->append(item);
            } else if (name == QLatin1String("text")) {
                const int top = reader.attributes().value(QLatin1String("top")).toInt();
                QString href;
                QString text;
                // Runs to the end tag of this text and joins the characters of the elements inside
                // it, so a caption broken up by formatting comes out in one piece.
                while (!(reader.isEndElement() && reader.name() == QLatin1String("text"))
                       && !reader.atEnd()) {
                    reader.readNext();
                    if (reader.isStartElement() && reader.name() == QLatin1String("a"))
                        href = reader.attributes().value(QLatin1String("href")).toString();
                    else if (reader.isCharacters())
                        text += reader.text();
                }
                // Text without a link is dropped. The target is the number after the last '#':
                // "book.html#12" gives 12. An address that does not end in a number gives 0, which
                // is no page.
                if (!href.isEmpty())
                    result.links.append({page, top, text,
                                         href.mid(href.lastIndexOf(QLatin1Char('#')) + 1).toInt()});
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("outline")) {
            levels.removeLast();
        }
    }
    return result;
}

QString pdfInfo(const QString &path, const QStringList &more = {})
{
    return runIn(QDir::tempPath(), QStringLiteral("pdfinfo"), more + QStringList{path}).out;
}

// The colon is part of what is looked for, so a field whose name only begins the same way does not
// match. "Title:   Songs" gives "Songs"; a field that is not there gives an empty text.
QString infoField(const QString &info, const QString &field)
{
    for (const QString &line : info.split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    return QString();
}

// A data set of its own: the one-text album 1999Ulbrek, its text given.
bool writeUlbrek(const QString &root, const QByteArray &rtf)
{
    if (!QDir(root).mkpath(QStringLiteral("data/text/1999Ulbrek")))
        return false;
    QFile file(root + QStringLiteral("/data/text/1999Ulbrek/1.rtf"));
    // Comparing the count written with the size makes a short write a failure too. The file is
    // closed when it goes out of scope, before the caller runs the tool on it.
    return file.open(QIODevice::WriteOnly) && file.write(rtf) == rtf.size();
}

// Hidden and system files are listed as well, so that a temporary file the tool left behind shows
// up in errors().
QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

// Tests one book of the whole catalogue, made and read once in initTestCase(), and small books of
// their own for single features. The order of the slots matters: Qt runs them as declared, and
// contentsListEveryTextWithThePageItStartsOn() fills m_textStarts, which
// everyPageOfATextIsItsTextUnderItsAlbum() needs.
class TestBook : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();

    void contentsListEveryTextWithThePageItStartsOn();
    void everyPageOfATextIsItsTextUnderItsAlbum();
    void textsReadBackWhole_data();
    void textsReadBackWhole();
    void contentsEntriesLinkToTheirPages();
    void outlineHoldsEveryAlbumAndText();
    void fontsAreEmbeddedSubsets();
    void metadataNamesTheBookAndTheBand();
    void paper_data();
    void paper();
    void coloursReadOnPaper();
    void picturesArePrinted();
    void errors_data();
    void errors();

private:
    QTemporaryDir m_dir;
    QString m_book;
    QList<Entry> m_entries;
    QList<PdfPage> m_pages;
    QList<ContentsLine> m_contents;
    int m_contentsEnd = 0;   // the first page after the contents, from 1
    QList<int> m_textStarts; // each text's first page, as the contents give it
};

// Makes the shared book and finds its contents. When a check here fails, Qt Test runs none of the
// tests, so they can rely on the members set here, m_textStarts excepted.
void TestBook::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_entries = catalogueEntries();
    // A floor on the number of entries, so that the tests that loop over them cannot pass on an
    // empty or cut list.
    QVERIFY(m_entries.size() > 100);
    m_book = m_dir.filePath(QStringLiteral("book.pdf"));
    const Run run = tool(QStringLiteral(BRUMVEL_SOURCE_DIR), {QStringLiteral("book"), m_book});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    m_pages = readPdf(m_book);
    // Each text begins on a page of its own and the title page comes on top, so there must be more
    // pages than entries.
    QVERIFY(m_pages.size() > m_entries.size());
    // The contents run from page 2 to the page before the first text.
    for (int p = 1; p < m_pages.size(); ++p) {
        const QList<ContentsLine> lines = contentsLines(m_pages[p]);
        if (lines.isEmpty())
            break;
        m_contents += lines;
        // p counts from 0, so the contents line is on page p + 1 and the page after it is p + 2.
        // With contents on pages 2 and 3, the last p is 2 and the end is 4.
        m_contentsEnd = p + 2;
    }
    QVERIFY(!m_contents.isEmpty());
}

void TestBook::contentsListEveryTextWithThePageItStartsOn()
{
    // Every album, and every text under it, in the catalogue's order.
    QStringList expected;
    // Runs parallel to expected and tells an album's line from a text's. An album's line is due
    // wherever the caption differs from that of the entry before.
    QList<bool> isAlbum;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (i == 0 || m_entries[i].album != m_entries[i - 1].album) {
            expected.append(m_entries[i].album);
            isAlbum.append(true);
        }
        expected.append(m_entries[i].caption);
        isAlbum.append(false);
    }
    QStringList captions;
    for (const ContentsLine &line : m_contents)
        captions.append(line.caption);
    // Must hold before the loop below: only when both lists agree do the flags in isAlbum fit the
    // lines of m_contents, and only then does a text follow each album's line, so that i + 1 is in
    // range.
    QCOMPARE(captions, expected);

    // The first text follows the contents, each one after starts on a page of its own, and an
    // album starts where its first text does.
    int previous = m_contentsEnd - 1;
    for (qsizetype i = 0; i < m_contents.size(); ++i) {
        if (isAlbum[i]) {
            QCOMPARE(m_contents[i].page, m_contents[i + 1].page);
            continue;
        }
        // Strictly greater, so two texts cannot share a page. previous starts one below the
        // contents' end: with the end at 4 it is 3, and a first text on page 4 passes.
        QVERIFY2(m_contents[i].page > previous, qPrintable(m_contents[i].caption));
        previous = m_contents[i].page;
        m_textStarts.append(previous);
    }
    // The loop only asks for rising numbers; this rules out a gap between the contents and the
    // first text.
    QCOMPARE(m_textStarts.first(), m_contentsEnd);
    QVERIFY(m_textStarts.last() <= m_pages.size());
}

void TestBook::everyPageOfATextIsItsTextUnderItsAlbum()
{
    // The pages of each text: from its contents entry's page to the next one's.
    QCOMPARE(m_textStarts.size(), m_entries.size());
    QList<int> starts = m_textStarts;
    // One past the last page closes the last text's range: in a book of 200 pages it is 201, and
    // the loop below still takes page 200.
    starts.append(int(m_pages.size()) + 1);
    for (qsizetype e = 0; e < m_entries.size(); ++e) {
        QString body;
        for (int page = starts[e]; page < starts[e + 1]; ++page) {
            QStringList lines = pdfLineTexts(m_pages[page - 1]);
            // The header, the footer and at least one line of the text, so a page left blank
            // within a text fails.
            QVERIFY2(lines.size() >= 3, qPrintable(QStringLiteral("page %1").arg(page)));
            // Running header: the album's caption; footer: the page number.
            QCOMPARE(lines.takeFirst(), m_entries[e].album);
            QCOMPARE(lines.takeLast(), QString::number(page));
            body += lines.join(QLatin1Char('\n'));
        }
        // The tool's own plain text of the same file is the measure, so no expected texts have to
        // be kept with the test.
        const Run text =
            tool(QStringLiteral(BRUMVEL_SOURCE_DIR), {QStringLiteral("text"), m_entries[e].path});
        QCOMPARE(text.exitCode, 0);
        QCOMPARE(withoutSpace(body), withoutSpace(text.out));
    }
}

// Each row gives the body of an RTF document and the least number of pages its text must take, so
// that a case meant to cross a page really does.
void TestBook::textsReadBackWhole_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("pages"); // of the text, at least

    // The words are numbered and so all differ: a piece lost, repeated or moved at a page break
    // changes the comparison.
    QByteArray paragraph;
    for (int i = 0; i < 2500; ++i)
        paragraph += "word" + QByteArray::number(i) + ' ';
    QTest::newRow("a paragraph over pages") << paragraph + "\\par" << 2;
    QByteArray stanza;
    for (int i = 0; i < 150; ++i)
        stanza += "line " + QByteArray::number(i) + "\\par\n";
    QTest::newRow("a stanza over pages") << stanza << 2;
    // Three rows of two cells. The cell edges are in twips, 1440 to the inch, and the numbered
    // cells show whether the rows are read back in order.
    QByteArray table = "\\pard Before\\par";
    for (int r = 0; r < 3; ++r)
        table += "\\trowd\\cellx3000\\cellx6000\\pard\\intbl left " + QByteArray::number(r)
                 + "\\cell right " + QByteArray::number(r) + "\\cell\\row";
    QTest::newRow("a table") << table + "\\pard After\\par" << 1;
    // Two short lines would fit on one page; the second page has to come from the break itself.
    QTest::newRow("a page break") << QByteArray("First\\par\\page Second\\par") << 2;
}

// Prints a one-text book from a data set in a temporary folder, takes the header and footer off
// each page, and compares what is left with the tool's plain text of the same file.
void TestBook::textsReadBackWhole()
{
    QFETCH(QByteArray, body);
    QFETCH(int, pages);
    QTemporaryDir root;
    QVERIFY(writeUlbrek(root.path(),
                        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\fs24 " + body + "}"));
    const QString out = root.filePath(QStringLiteral("book.pdf"));
    const Run run = tool(root.path(), {QStringLiteral("book"), out, QStringLiteral("1999Ulbrek")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QList<PdfPage> read = readPdf(out);
    // The title page and one of contents, then the text.
    QVERIFY2(read.size() >= 2 + pages, qPrintable(QString::number(read.size())));
    QString text;
    for (int page = 3; page <= read.size(); ++page) {
        QStringList lines = pdfLineTexts(read[page - 1]);
        QVERIFY(lines.size() >= 3);
        // The header carries the album's caption from the catalogue, which is not the folder's
        // name: 1998 here, against 1999 in the folder.
        QCOMPARE(lines.takeFirst(), QStringLiteral("\"Ulbrek\" - 1998"));
        QCOMPARE(lines.takeLast(), QString::number(page));
        text += lines.join(QLatin1Char('\n'));
    }
    const Run expected =
        tool(root.path(), {QStringLiteral("text"), QStringLiteral("data/text/1999Ulbrek/1.rtf")});
    QCOMPARE(expected.exitCode, 0);
    // Each line once: nothing of a paragraph begun on a page is drawn again on the next.
    QCOMPARE(withoutSpace(text), withoutSpace(expected.out));
}

void TestBook::contentsEntriesLinkToTheirPages()
{
    const PdfXml xml = readPdfXml(m_book);
    // Every piece of a contents line, caption, leader and number, links to the page it names.
    QHash<QPair<int, int>, QStringList> lineText;
    // Pieces of one contents line share a page and a top, so this pair is the key that brings them
    // together again. The targets are a set: pieces that agree leave one number in it.
    QHash<QPair<int, int>, QSet<int>> targets;
    for (const LinkedText &link : xml.links) {
        // Links may stand only on the pages before the first text.
        QVERIFY2(link.page < m_contentsEnd, qPrintable(link.text));
        const QPair<int, int> at{link.page, link.top};
        lineText[at].append(link.text.trimmed());
        targets[at].insert(link.target);
    }
    // One linked line for each line of the contents, so a line without a link, or two that fell on
    // one key, would show here.
    QCOMPARE(qsizetype(targets.size()), m_contents.size());
    for (auto it = targets.cbegin(); it != targets.cend(); ++it) {
        QCOMPARE(it.value().size(), 1);
        const QStringList pieces = lineText.value(it.key());
        // The printed number must be the page the link goes to: the pieces of a line that leads to
        // page 12 have to include "12".
        QVERIFY2(pieces.contains(QString::number(*it.value().begin())),
                 qPrintable(pieces.join(QLatin1Char('|'))));
    }
}

// Flattens the outline to an album followed by its texts, the order the contents have, and
// compares the two line by line. The outline must be exactly two levels deep: each album has
// texts, and a text has nothing under it.
void TestBook::outlineHoldsEveryAlbumAndText()
{
    const PdfXml xml = readPdfXml(m_book);
    QList<ContentsLine> flat;
    for (const OutlineItem &album : xml.outline) {
        flat.append({album.title, album.page});
        QVERIFY2(!album.children.isEmpty(), qPrintable(album.title));
        for (const OutlineItem &text : album.children) {
            QVERIFY(text.children.isEmpty());
            flat.append({text.title, text.page});
        }
    }
    // The sizes are compared first, since the loop indexes both lists by the same number.
    QCOMPARE(flat.size(), m_contents.size());
    for (qsizetype i = 0; i < flat.size(); ++i) {
        QCOMPARE(flat[i].caption, m_contents[i].caption);
        QCOMPARE(flat[i].page, m_contents[i].page);
    }
}

void TestBook::fontsAreEmbeddedSubsets()
{
    const Run fonts = runIn(QDir::tempPath(), QStringLiteral("pdffonts"), {m_book});
    QCOMPARE(fonts.exitCode, 0);
    // The first two lines of pdffonts are the column names and the rule under them.
    const QStringList rows = fonts.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    QVERIFY(rows.size() >= 2);
    // The greedy middle takes in the type and encoding, which may hold spaces. The row is anchored
    // at its end instead: three answers for embedded, subset and Unicode, then the two numbers of
    // the font's object.
    static const QRegularExpression columns(
        QStringLiteral("^(\\S+) .* (yes|no) +(yes|no) +(yes|no) +\\d+ +\\d+$"));
    for (const QString &row : rows) {
        const auto m = columns.match(row);
        QVERIFY2(m.hasMatch(), qPrintable(row));
        // Embedded, a subset (its name tagged so), with a map back to Unicode.
        QCOMPARE(m.captured(2), QStringLiteral("yes"));
        QCOMPARE(m.captured(3), QStringLiteral("yes"));
        QCOMPARE(m.captured(4), QStringLiteral("yes"));
        // A subset's name starts with a tag of six letters and a plus sign, as in "ABCDEF+Arial",
        // which puts the plus at index 6.
        QVERIFY2(m.captured(1).indexOf(QLatin1Char('+')) == 6, qPrintable(row));
    }
}

// The title page is compared as a whole list, so it may hold these two lines and nothing more,
// neither a running header nor a page number.
void TestBook::metadataNamesTheBookAndTheBand()
{
    const QString info = pdfInfo(m_book);
    QCOMPARE(infoField(info, QStringLiteral("Title")), QStringLiteral("Брумвель — все альбомы"));
    QCOMPARE(infoField(info, QStringLiteral("Author")), QStringLiteral("Брумвель"));
    // The title page says the same.
    QCOMPARE(pdfLineTexts(m_pages.first()),
             (QStringList{QStringLiteral("Брумвель"), QStringLiteral("все альбомы")}));
}

// Sizes are in points, 72 to the inch, rounded to whole ones: A4 is 210 by 297 mm, or 595.28 by
// 841.89 points, and becomes 595 by 842. The first row leaves the option out and expects the same
// sheet as a4.
void TestBook::paper_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QSizeF>("sheet"); // points

    QTest::newRow("default") << QString() << QSizeF(595, 842);
    QTest::newRow("a4") << QStringLiteral("a4") << QSizeF(595, 842);
    QTest::newRow("a5") << QStringLiteral("a5") << QSizeF(420, 595);
    QTest::newRow("letter") << QStringLiteral("letter") << QSizeF(612, 792);
}

void TestBook::paper()
{
    QFETCH(QString, option);
    QFETCH(QSizeF, sheet);
    // Two albums, one with long lines that must wrap inside the margins of the smallest sheet.
    QStringList args{QStringLiteral("book")};
    if (!option.isEmpty())
        args << QStringLiteral("--paper") << option;
    const QString out = m_dir.filePath(QStringLiteral("paper.pdf"));
    // Asked for in the opposite order to the catalogue's, which the title check below relies on.
    args << out << QStringLiteral("1999Ulbrek") << QStringLiteral("1990dunar");
    const Run run = tool(QStringLiteral(BRUMVEL_SOURCE_DIR), args);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));

    // With a page range pdfinfo gives a size for each page rather than one for the document; the
    // upper end only has to be above the book's page count.
    const QString info = pdfInfo(out, {QStringLiteral("-f"), QStringLiteral("1"),
                                       QStringLiteral("-l"), QStringLiteral("1000")});
    const QList<PdfPage> pages = readPdf(out);
    QVERIFY(pages.size() > 3);
    static const QRegularExpression size(QStringLiteral("Page +\\d+ size: +([\\d.]+) x ([\\d.]+)"));
    int sized = 0;
    for (auto m = size.globalMatch(info); m.hasNext(); ++sized) {
        const auto match = m.next();
        // Rounded because pdfinfo prints fractions of a point.
        QCOMPARE(qRound(match.captured(1).toDouble()), qRound(sheet.width()));
        QCOMPARE(qRound(match.captured(2).toDouble()), qRound(sheet.height()));
    }
    // Without this count, output in which the pattern matched nothing would pass the loop above.
    QCOMPARE(sized, pages.size());
    // The albums come in the catalogue's order, whatever the order asked in.
    QCOMPARE(infoField(info, QStringLiteral("Title")),
             QStringLiteral("Брумвель — \"Дунайский лёд\" - 1990; \"Ulbrek\" - 1998"));
    // Everything inside margins a home printer prints: 10 mm and more from every edge.
    const qreal margin = 10 * 72 / 25.4;
    // 10 mm is about 28.3 points, so on a5 the words must keep within some 363 by 538 points. The
    // whole box has to be inside, so a word that only reaches over the edge fails.
    const QRectF printable(margin, margin, sheet.width() - 2 * margin, sheet.height() - 2 * margin);
    for (int p = 0; p < pages.size(); ++p)
        for (const PdfWord &word : pages[p])
            QVERIFY2(printable.contains(word.box),
                     qPrintable(QStringLiteral("page %1: %2").arg(p + 1).arg(word.text)));
}

void TestBook::coloursReadOnPaper()
{
    // In the RTF below, the colour table starts with an empty entry, number 0, which stands for
    // the default colour; so \cf1 is the yellow and \highlight2 the navy.
    QTemporaryDir root;
    // Yellow, and yellow on a navy shading, where it reads.
    QVERIFY(writeUlbrek(root.path(),
                        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green255"
                        "\\blue0;\\red0\\green0\\blue128;}\\fs40\\cf1 Yellow text\\par"
                        "\\highlight2 Yellow on navy\\par}"));
    const QString out = root.filePath(QStringLiteral("book.pdf"));
    const Run run = tool(root.path(), {QStringLiteral("book"), out, QStringLiteral("1999Ulbrek")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Title, contents, the text.
    const QHash<QRgb, int> colours = pdfColours(out, 3);
    const QColor darkened = Contrast::readable(Qt::yellow, Qt::white);
    // If the colour came back unchanged, the count below would be met by the yellow on navy and
    // prove nothing about the text on white.
    QVERIFY(darkened != QColor(Qt::yellow));
    QVERIFY2(colours.value(darkened.rgb()) > 50,
             qPrintable(QString::number(colours.value(darkened.rgb()))));
    QVERIFY2(colours.value(QColor(Qt::yellow).rgb()) > 20, "yellow on navy stays yellow");
    // The shading itself must be printed, or the yellow kept above would stand on white.
    QVERIFY(colours.value(QColor(0, 0, 128).rgb()) > 50);
    // Nothing on the page is both unreadable on white and outside the navy shading's box: the
    // pure yellow is all inside it, and everything else reads on white.
    for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
        const QColor c = QColor::fromRgb(it.key());
        if (c == QColor(Qt::white) || c == QColor(Qt::yellow) || c == QColor(0, 0, 128))
            continue;
        // The three colours passed over are the paper, the yellow and the navy. What is left must
        // reach the ratio, even a colour of a single pixel.
        QVERIFY2(Contrast::ratio(c, Qt::white) >= Contrast::kMinRatio, qPrintable(c.name()));
    }
}

void TestBook::picturesArePrinted()
{
    // A 2 cm square of a colour nothing else on the page has.
    QImage square(80, 80, QImage::Format_RGB32);
    const QColor teal(0, 0x80, 0x80);
    square.fill(teal);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(square.save(&buffer, "PNG"));
    // The goal sizes in the RTF are in twips: 1134 / 1440 inch is 2 cm. They set the printed size,
    // whatever the picture's 80 pixels a side. The PNG goes in as hexadecimal digits, the form RTF
    // has for picture data in text.
    QTemporaryDir root;
    QVERIFY(writeUlbrek(root.path(), "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}Above\\par"
                                     "{\\pict\\pngblip\\picwgoal1134\\pichgoal1134 "
                                         + png.toHex() + "}\\par Below\\par}"));
    const QString out = root.filePath(QStringLiteral("book.pdf"));
    const Run run = tool(root.path(), {QStringLiteral("book"), out, QStringLiteral("1999Ulbrek")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // At 72 dpi, 2 cm is some 57 pixels a side; Qt's writer keeps the picture as a JPEG, so
    // its colour is near teal, not exact.
    const QHash<QRgb, int> colours = pdfColours(out, 3);
    int pixels = 0;
    for (auto it = colours.cbegin(); it != colours.cend(); ++it) {
        const QColor c = QColor::fromRgb(it.key());
        // The three channels' differences are added up: (6, 120, 134) is 6 + 8 + 6 = 20 away and
        // counts, (10, 138, 120) is 28 away and does not.
        if (std::abs(c.red() - teal.red()) + std::abs(c.green() - teal.green())
                + std::abs(c.blue() - teal.blue())
            < 24)
            pixels += it.value();
    }
    // 57 by 57 is 3249 pixels, between the bounds of 2500 and 3600. That leaves room for blurred
    // edges, yet a picture that is missing, printed twice or at another size falls outside.
    QVERIFY2(pixels > 50 * 50 && pixels < 60 * 60, qPrintable(QString::number(pixels)));
}

// A row with a setup runs in a temporary data set instead of the real one: "missing" has the
// album's folder without its text, "folder" has a folder where the text should be. The exit code
// is 1 when a well-formed command fails and 2 when the command line itself is wrong.
void TestBook::errors_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("args"); // OUT stands for the output in the scratch folder
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("unknown album folder")
        << QString()
        << QStringList{QStringLiteral("OUT"), QStringLiteral("1990dunar"),
                       QStringLiteral("1991nope")}
        << QStringLiteral("Unknown album folder: 1991nope") << 1;
    QTest::newRow("an album with no texts is not a folder")
        << QString() << QStringList{QStringLiteral("OUT"), QString()}
        << QStringLiteral("Unknown album folder: ") << 1;
    QTest::newRow("missing text") << QStringLiteral(
        "missing") << QStringList{QStringLiteral("OUT"), QStringLiteral("1999Ulbrek")}
                                  << QStringLiteral("Cannot open file data/text/1999Ulbrek/1.rtf")
                                  << 1;
    QTest::newRow("unreadable text: a folder in its place")
        << QStringLiteral("folder")
        << QStringList{QStringLiteral("OUT"), QStringLiteral("1999Ulbrek")}
        << QStringLiteral("Cannot open file data/text/1999Ulbrek/1.rtf") << 1;
    QTest::newRow("output in a folder that does not exist")
        << QString()
        << QStringList{QStringLiteral("OUT/nowhere/book.pdf"), QStringLiteral("1999Ulbrek")}
        << QStringLiteral("Cannot write file ") << 1;
    // Becomes the scratch folder itself, a path that exists but cannot be written as a file.
    QTest::newRow("output is a folder")
        << QString() << QStringList{QStringLiteral("OUT/."), QStringLiteral("1999Ulbrek")}
        << QStringLiteral("Cannot write file ") << 1;
    QTest::newRow("unknown paper")
        << QString()
        << QStringList{QStringLiteral("--paper"), QStringLiteral("b5"), QStringLiteral("OUT")}
        << QStringLiteral("usage:") << 2;
    QTest::newRow("no output") << QString() << QStringList{} << QStringLiteral("usage:") << 2;
}

// Runs the tool into a folder that already holds a book and checks the exit code, the message, and
// that the folder is left just as it was.
void TestBook::errors()
{
    QFETCH(QString, setup);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(int, exitCode);

    QTemporaryDir root, scratch;
    QString dir = QStringLiteral(BRUMVEL_SOURCE_DIR);
    if (!setup.isEmpty()) {
        dir = root.path();
        QVERIFY(QDir(dir).mkpath(QStringLiteral("data/text/1999Ulbrek")));
        // "missing" needs nothing more: the album's folder is there and its text is not.
        if (setup == QLatin1String("folder"))
            QVERIFY(QDir(dir).mkpath(QStringLiteral("data/text/1999Ulbrek/1.rtf")));
    }
    // A book already there stays as it was.
    const QString out = scratch.filePath(QStringLiteral("book.pdf"));
    {
        // In a block of its own, so that the file is written out and closed before the tool runs.
        QFile old(out);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older book");
    }
    QStringList full{QStringLiteral("book")};
    // OUT alone is the book's path; inside a longer argument it is the scratch folder, so
    // "OUT/nowhere/book.pdf" leads to a folder that is not there. Other arguments pass unchanged.
    for (const QString &arg : args)
        full.append(arg == QLatin1String("OUT")
                        ? out
                        : QString(arg).replace(QLatin1String("OUT"), scratch.path()));
    const Run run = tool(dir, full);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // The older book must be the only file: neither a half-written book nor a temporary one may
    // stay after a failure.
    QCOMPARE(filesIn(scratch.path()), QStringList{QStringLiteral("book.pdf")});
    QFile old(out);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("an older book"));
}

// Written out rather than left to Qt Test's macro, so that the watchdog is armed before the
// application object is made. The result of qExec() is the exit code, not 0 when a test failed.
int main(int argc, char **argv)
{
    TestMain::armWatchdog();
    QGuiApplication app(argc, argv);
    TestBook tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_book.moc"
