#pragma once
// The start of every suite's main(): QtTest's watchdog, armed for each test function, so a test
// that hangs fails within a minute, naming itself, instead of sitting out CTest's timeout; and a
// configuration folder of the run's own, so what one run keeps never reaches another, nor the
// user's settings.

#include <QTemporaryDir>
#include <QTest>

#ifndef BRUMVEL_TEST_FUNCTION_TIMEOUT_MS
#error "tests/CMakeLists.txt sets the test functions' time limit"
#endif

namespace TestMain {

// QtTest aborts a test function that runs longer than this, with its name and a stack trace. A
// value already in the environment wins, so one run can give a slow suite more time.
inline void armWatchdog()
{
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(BRUMVEL_TEST_FUNCTION_TIMEOUT_MS));
    // Before anything reads settings: Qt takes the folder once per process.
    static QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
}

} // namespace TestMain

// For suites that need no application object.
#define BRUMVEL_TEST_APPLESS_MAIN(TestObject)                                                      \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestMain::armWatchdog();                                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
