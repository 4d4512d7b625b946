// What is kept across runs: read once, written at each change, and defaults whatever the file.
#include "settings/settings.h"
#include "support/testmain.h"

#include <QDir>
#include <QFile>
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
};

void TestSettings::defaultsWithoutAFile()
{
    ConfigFolder folder;
    Settings settings;
    QCOMPARE(settings.zoom(), 100);
    QVERIFY(!settings.findMatchCase());
    QVERIFY(!settings.findWholeWords());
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
        settings.setFindMatchCase(true);
        settings.setFindMatchCase(false);
    }
    const Settings next;
    QCOMPARE(next.zoom(), 175);
    QVERIFY(next.findWholeWords());
    QVERIFY(!next.findMatchCase());
}

void TestSettings::badFilesMeanDefaults_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<bool>("wholeWords");
    QTest::newRow("good") << QByteArray("[pane]\nzoom=50\n[find]\nwholeWords=true\n") << 50 << true;
    QTest::newRow("not a number") << QByteArray("[pane]\nzoom=big\n[find]\nwholeWords=true\n")
                                  << 100 << true;
    QTest::newRow("not a yes or no")
        << QByteArray("[pane]\nzoom=50\n[find]\nwholeWords=perhaps\n") << 50 << false;
    QTest::newRow("a list for a number") << QByteArray("[pane]\nzoom=50, 60\n") << 100 << false;
    QTest::newRow("empty") << QByteArray() << 100 << false;
    QTest::newRow("bytes of nothing in particular")
        << QByteArray("\x00\xff\xfe[[[=\n\x80zoom\x01=\n", 17) << 100 << false;
}

void TestSettings::badFilesMeanDefaults()
{
    QFETCH(QByteArray, file);
    QFETCH(int, zoom);
    QFETCH(bool, wholeWords);
    ConfigFolder folder;
    folder.write(file);
    const Settings settings;
    QCOMPARE(settings.zoom(), zoom);
    QCOMPARE(settings.findWholeWords(), wholeWords);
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

BRUMVEL_TEST_APPLESS_MAIN(TestSettings)
#include "tst_settings.moc"
