// The songbook started where it cannot open a window: one line on standard error that says why,
// and status 1, where Qt by itself aborts with 134 and a page of advice.

#include "support/testmain.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Start-up on a loaded machine, and the wait for a start that goes on.
constexpr int kEndMs = 15000;

QString songbook()
{
    return QStringLiteral(BRUMVEL_SONGBOOK);
}

// The first X display number above a high start that no server on this machine holds.
QString unservedDisplay()
{
    for (int number = 4093;; ++number) {
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)))
            return QStringLiteral(":%1").arg(number);
    }
}

// The environment a terminal without any display gives, plus settings.
QProcessEnvironment environment(const QStringList &settings, const QString &runtimeDir)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM",
                             "XDG_SESSION_TYPE", "QT_FATAL_WARNINGS"})
        env.remove(QLatin1String(name));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    for (const QString &setting : settings)
        env.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
    return env;
}

} // namespace

class TestWindowSystem : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noWindow_data();
    void noWindow();
    void heldMessagesFollowAStart();
};

void TestWindowSystem::noWindow_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no display at all")
        << QStringList() << "no display: DISPLAY and WAYLAND_DISPLAY are not set";
    const QString display = unservedDisplay();
    QTest::newRow("an X display nobody serves")
        << QStringList{QStringLiteral("DISPLAY=") + display}
        << QStringLiteral("no display answers at DISPLAY=") + display;
    QTest::newRow("a Wayland socket nobody serves")
        << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=songbook-nobody"}
        << "the window system \"wayland\" (QT_QPA_PLATFORM) did not start with "
           "WAYLAND_DISPLAY=songbook-nobody";
    QTest::newRow("a window system Qt does not have")
        << QStringList{"QT_QPA_PLATFORM=songbook-none"}
        << "the window system \"songbook-none\" (QT_QPA_PLATFORM) did not start";
}

void TestWindowSystem::noWindow()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, reason);
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcess program;
    program.setProcessEnvironment(environment(settings, runtime.path()));
    program.setWorkingDirectory(QStringLiteral(BRUMVEL_SOURCE_DIR));
    program.start(songbook(), QStringList());
    QVERIFY2(program.waitForFinished(kEndMs), "the songbook did not end");
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
    QCOMPARE(program.exitStatus(), QProcess::NormalExit); // not an abort
    QCOMPARE(program.exitCode(), 1);
    QCOMPARE(err, QStringLiteral("Songbook: cannot open a window: ") + reason + u'\n');
    QCOMPARE(program.readAllStandardOutput(), QByteArray());
}

// Messages held back while no window system had started yet come out once one has: here Qt's
// own word that the first of two it was given does not exist, before it took the second.
void TestWindowSystem::heldMessagesFollowAStart()
{
    QTemporaryDir runtime;
    QVERIFY(runtime.isValid());
    QProcess program;
    program.setProcessEnvironment(
        environment({QStringLiteral("QT_QPA_PLATFORM=songbook-none;offscreen")}, runtime.path()));
    program.setWorkingDirectory(QStringLiteral(BRUMVEL_SOURCE_DIR));
    program.start(songbook(), QStringList());
    QVERIFY(program.waitForStarted(kEndMs));
    QByteArray err;
    QElapsedTimer clock;
    clock.start();
    while (!err.contains("songbook-none") && program.state() == QProcess::Running
           && clock.elapsed() < kEndMs) {
        program.waitForReadyRead(100);
        err += program.readAllStandardError();
    }
    const bool running = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(kEndMs);
    err += program.readAllStandardError();
    QVERIFY2(running, err.constData());
    QVERIFY2(err.contains("\"songbook-none\""), err.constData());
    QVERIFY2(!err.contains("cannot open a window"), err.constData());
}

BRUMVEL_TEST_APPLESS_MAIN(TestWindowSystem)
#include "tst_windowsystem.moc"
