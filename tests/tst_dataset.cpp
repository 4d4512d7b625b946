// The shipped data set against the catalogue: every text is where the menu looks for it, starts
// with its own title, and no two different songs share a text.

#include "catalogue/tsongcatalogue.h"
#include "platform/trichedit.h"
#include "support/testsupport.h"
#include "viewer/textpane.h"

#include <QHash>
#include <QTextBlock>
#include <QTextDocument>

namespace {

struct Loaded
{
    QString firstParagraph;
    QString body; // everything after the title
};

Loaded load(const TAlbumEntry &album, const TTextEntry &entry)
{
    TRichEdit pane;
    loadFromFile(pane, QStringLiteral(BRUMVEL_SOURCE_DIR "/") + TextPath(album, entry));
    const QTextDocument *doc = pane.document();
    Loaded out;
    out.firstParagraph = doc->begin().text();
    for (QTextBlock b = doc->begin().next(); b.isValid(); b = b.next())
        out.body += b.text() + QLatin1Char('\n');
    // A line break inside a paragraph and a paragraph end read alike: files differ in which
    // they use.
    out.body.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return out;
}

QString albumTitle(const TAlbumEntry &album)
{
    return album.caption.section(QLatin1Char('"'), 1, 1);
}

} // namespace

class TestDataSet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entries_data();
    void entries();
    void differentSongsHaveDifferentTexts();
};

void TestDataSet::entries_data()
{
    QTest::addColumn<int>("album");
    QTest::addColumn<int>("entry");
    const auto &albums = TSongCatalogue::instance().albums();
    for (int a = 0; a < albums.size(); ++a) {
        for (int e = 0; e < albums[a].entries.size(); ++e)
            QTest::addRow("%s", qPrintable(TextPath(albums[a], albums[a].entries[e]))) << a << e;
    }
}

void TestDataSet::entries()
{
    QFETCH(int, album);
    QFETCH(int, entry);
    const TAlbumEntry &a = TSongCatalogue::instance().albums().at(album);
    const TTextEntry &e = a.entries.at(entry);
    const Loaded text = load(a, e);
    QVERIFY(!text.body.trimmed().isEmpty());
    QVERIFY(!text.body.contains(QChar::ReplacementCharacter));
    if (e.kind == TEntryKind::Song)
        QCOMPARE(text.firstParagraph, TSongCatalogue::songTitle(e));
    else
        QVERIFY2(text.firstParagraph.contains(albumTitle(a)), qPrintable(text.firstParagraph));
}

void TestDataSet::differentSongsHaveDifferentTexts()
{
    QHash<QString, QString> titleOfText;
    QHash<QString, QString> textOfTitle;
    for (const TAlbumEntry &a : TSongCatalogue::instance().albums()) {
        for (const TTextEntry &e : a.entries) {
            if (e.kind != TEntryKind::Song)
                continue;
            const QString title = TSongCatalogue::songTitle(e);
            const QString body = load(a, e).body;
            const QString path = TextPath(a, e);
            if (titleOfText.contains(body))
                QVERIFY2(titleOfText[body] == title,
                         qPrintable(path + QLatin1String(" repeats ") + titleOfText[body]));
            titleOfText.insert(body, title);
            // The compilation repeats a song: the same title carries the same text.
            if (textOfTitle.contains(title))
                QVERIFY2(textOfTitle[title] == body, qPrintable(path));
            textOfTitle.insert(title, body);
        }
    }
}

BRUMVEL_TEST_MAIN(TestDataSet)
#include "tst_dataset.moc"
