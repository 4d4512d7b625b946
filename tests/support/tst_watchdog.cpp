// The watchdogs of the suites' main() at work: each test here fails on purpose, and CTest checks
// that it failed in time and said why (see CMakeLists.txt).
#include "support/testsupport.h"

#include <QThread>

class TestWatchdog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void boxNobodyAnswers();
    void functionThatHangs();
};

void TestWatchdog::init()
{
    if (!qEnvironmentVariableIsSet("BRUMVEL_WATCHDOG_SELFTEST"))
        QSKIP("fails on purpose; run through ctest -R watchdog");
}

void TestWatchdog::boxNobodyAnswers()
{
    QElapsedTimer clock;
    clock.start();
    QMessageBox::critical(nullptr, QStringLiteral("Songbook"), QStringLiteral("Nobody answers."));
    // Closed by the watchdog, which has failed the test by now.
    QVERIFY(clock.elapsed() >= ModalWatchdog::kUnansweredMs);
}

void TestWatchdog::functionThatHangs()
{
    // Blocked outside any event loop, as on a socket that never answers.
    QThread::sleep(600);
}

BRUMVEL_TEST_MAIN(TestWatchdog)
#include "tst_watchdog.moc"
