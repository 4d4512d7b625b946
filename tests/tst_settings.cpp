// What is kept across runs: read once, written at each change, and defaults whatever the file.
#include "settings/settings.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// Each test its own configuration folder; Qt's own is the run's (see testmain.h).
class ConfigFolder
{
public:
    ConfigFolder() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path()); }
    ~ConfigFolder()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           qEnvironmentVariable("XDG_CONFIG_HOME"));
    }
    QString file() const
    {
        return m_dir.filePath(QLatin1String(Settings::kOrganization) + u'/'
                              + QLatin1String(Settings::kApplication) + QLatin1String(".ini"));
    }
    QString path() const { return m_dir.path(); }
    void write(const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(file()).path());
        QFile f(file());
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
    }
    QByteArray read() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir m_dir;
};

} // namespace

class TestSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void defaultsWithoutAFile();
    void keptAcrossRuns();
    void badFilesMeanDefaults_data();
    void badFilesMeanDefaults();
    void anUnwritableFolderKeepsTheChangeForTheRun();
    void placesThatCannotBeUsed_data();
    void placesThatCannotBeUsed();
};

void TestSettings::defaultsWithoutAFile()
{
    ConfigFolder folder;
    Settings settings;
    QCOMPARE(settings.zoom(), 100);
    QCOMPARE(settings.readingZoom(), 100);
    QVERIFY(!settings.findMatchCase());
    QVERIFY(!settings.findWholeWords());
    QVERIFY(!settings.findBackward());
    QCOMPARE(settings.autoScrollSpeed(), Settings::kDefaultAutoScrollSpeed);
    QCOMPARE(settings.fileName(), folder.file());
    // Reading writes nothing.
    QVERIFY(!QFile::exists(folder.file()));
}

void TestSettings::keptAcrossRuns()
{
    ConfigFolder folder;
    {
        Settings settings;
        settings.setZoom(175);
        // On disk at once, not only when the program ends.
        QVERIFY2(folder.read().contains("zoom=175"), folder.read().constData());
        settings.setFindWholeWords(true);
        QVERIFY(folder.read().contains("wholeWords=true"));
        // Apart from the pane's.
        settings.setReadingZoom(80);
        settings.setFindMatchCase(true);
        settings.setFindMatchCase(false);
        settings.setAutoScrollSpeed(30);
        QVERIFY(folder.read().contains("speed=30"));
        settings.setFindBackward(true);
        QVERIFY(folder.read().contains("backward=true"));
    }
    const Settings next;
    QCOMPARE(next.zoom(), 175);
    QCOMPARE(next.autoScrollSpeed(), 30);
    QCOMPARE(next.readingZoom(), 80);
    QVERIFY(next.findWholeWords());
    QVERIFY(!next.findMatchCase());
    QVERIFY(next.findBackward());
}

void TestSettings::badFilesMeanDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("wholeWords");
    QTest::addColumn<int>("speed");
    const int speed = Settings::kDefaultAutoScrollSpeed;
    QTest::newRow("good") << QByteArray("[pane]\nzoom=50\n[find]\nwholeWords=true\n"
                                        "[autoScroll]\nspeed=20\n")
                          << 50 << true << 20;
    // The reading view's zoom is its own: a bad one leaves the pane's.
    QTest::newRow("the reading view's, not a number")
        << QByteArray("[pane]\nzoom=50\n[reader]\nzoom=large\n") << 50 << false << speed;
    QTest::newRow("not a number") << QByteArray(
        "[pane]\nzoom=big\n[find]\nwholeWords=true\n[autoScroll]\nspeed=fast\n")
                                  << 100 << true << speed;
    QTest::newRow("not a yes or no")
        << QByteArray("[pane]\nzoom=50\n[find]\nwholeWords=perhaps\n") << 50 << false << speed;
    QTest::newRow("a list for a number")
        << QByteArray("[pane]\nzoom=50, 60\n[autoScroll]\nspeed=1, 2\n") << 100 << false << speed;
    QTest::newRow("empty") << QByteArray() << 100 << false << speed;
    QTest::newRow("bytes of nothing in particular")
        << QByteArray("\x00\xff\xfe[[[=\n\x80zoom\x01=\n", 17) << 100 << false << speed;
}

void TestSettings::badFilesMeanDefaults()
{
    QFETCH(QByteArray, file);
    QFETCH(int, zoom);
    QFETCH(bool, wholeWords);
    QFETCH(int, speed);
    ConfigFolder folder;
    folder.write(file);
    const Settings settings;
    QCOMPARE(settings.zoom(), zoom);
    QCOMPARE(settings.readingZoom(), 100);
    QCOMPARE(settings.findWholeWords(), wholeWords);
    QCOMPARE(settings.autoScrollSpeed(), speed);
    QVERIFY(!settings.findMatchCase());
}

void TestSettings::anUnwritableFolderKeepsTheChangeForTheRun()
{
    ConfigFolder folder;
    // A file where the folder should be: nothing can be read or written there (whoever runs).
    QFile blocker(folder.path() + u'/' + QLatin1String(Settings::kOrganization));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Settings settings;
    QCOMPARE(settings.zoom(), 100);
    settings.setZoom(250);
    QCOMPARE(settings.zoom(), 250);
    QVERIFY(QFileInfo(blocker.fileName()).isFile());
    // Nothing reached a file: what is read next is the defaults.
    const Settings next;
    QCOMPARE(next.zoom(), 100);
}

// Each place is made as the row says, around a file that keeps a zoom of 50: what is read there,
// that a change holds for the run, and that the place is left as it was. (A second Settings in
// this process would read QSettings' cache of the file, unsaved changes and all, not the disk as
// the next run does: the disk is looked at instead.)
void TestSettings::placesThatCannotBeUsed_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<int>("read");
    // Nothing can be read or written there, whoever runs.
    QTest::newRow("a folder where the file should be") << QStringLiteral("folder") << 100;
    // Permissions: root is not bound by them, and then the row is skipped.
    QTest::newRow("a read-only folder") << QStringLiteral("read-only") << 50;
    QTest::newRow("an unreadable file") << QStringLiteral("unreadable") << 100;
}

void TestSettings::placesThatCannotBeUsed()
{
    QFETCH(QString, place);
    QFETCH(int, read);
    ConfigFolder folder;
    const QString dir = QFileInfo(folder.file()).path();
    const QByteArray kept("[pane]\nzoom=50\n");
    auto restore = qScopeGuard([&] {
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(folder.file(), QFile::ReadOwner | QFile::WriteOwner);
    });
    if (place == QLatin1String("folder")) {
        QVERIFY(QDir().mkpath(folder.file()));
    } else {
        folder.write(kept);
        const bool readOnly = place == QLatin1String("read-only");
        if (readOnly)
            QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
        else
            QVERIFY(QFile::setPermissions(folder.file(), QFile::WriteOwner));
        QFile probe(readOnly ? dir + QLatin1String("/probe") : folder.file());
        if (probe.open(readOnly ? QIODevice::WriteOnly : QIODevice::ReadOnly)) {
            probe.close();
            if (readOnly)
                probe.remove();
            QSKIP("this user is not bound by file permissions");
        }
    }
    Settings settings;
    QCOMPARE(settings.zoom(), read);
    QCOMPARE(settings.autoScrollSpeed(), Settings::kDefaultAutoScrollSpeed);
    settings.setZoom(250);
    settings.setAutoScrollSpeed(40);
    QCOMPARE(settings.zoom(), 250);
    QCOMPARE(settings.autoScrollSpeed(), 40);
    if (place == QLatin1String("folder"))
        QVERIFY(QFileInfo(folder.file()).isDir());
    if (place == QLatin1String("read-only")) {
        QCOMPARE(folder.read(), kept);
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QFileInfo(folder.file()).fileName()});
    }
}

BRUMVEL_TEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
