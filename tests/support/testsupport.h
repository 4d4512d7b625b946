#pragma once
// Shared by the widget suites: a main() that runs the suite under our application object, with
// watchdogs, and a helper that answers the next modal box while a command runs.

#include "platform/exception.h"
#include "platform/tapplication.h"
#include "support/testmain.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

// Fails the running test when a modal window stays open with nobody to answer it, and closes it,
// so the suite goes on at once. Tests that expect a box answer it within milliseconds.
class ModalWatchdog : public QObject
{
public:
    // Long enough for a test that looks at an open dialog on a loaded machine.
    static constexpr int kUnansweredMs = 10000;
    static constexpr int kPollMs = 250;

    ModalWatchdog()
    {
        m_poll.setInterval(kPollMs);
        QObject::connect(&m_poll, &QTimer::timeout, this, &ModalWatchdog::check);
        m_poll.start();
    }

private:
    void check()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != m_seen) {
            m_seen = modal;
            m_since.start();
            return;
        }
        if (!modal || m_since.elapsed() < kUnansweredMs)
            return;
        QString what = QStringLiteral("\"%1\"").arg(modal->windowTitle());
        if (auto *box = qobject_cast<QMessageBox *>(modal))
            what += QStringLiteral(": ") + box->text();
        QTest::qFail(
            qPrintable(QStringLiteral("A modal window nobody answered was open for %1 s: %2")
                           .arg(kUnansweredMs / 1000)
                           .arg(what)),
            __FILE__, __LINE__);
        m_seen = nullptr;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer m_poll;
    QPointer<QWidget> m_seen;
    QElapsedTimer m_since;
};

#define BRUMVEL_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestMain::armWatchdog();                                                                   \
        TApplication app(argv[0]);                                                                 \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        ModalWatchdog modalWatchdog;                                                               \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

// The message of the error object action throws, or an empty string when it throws none.
inline QString errorMessage(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.message();
    }
    return QString();
}

// What a modal message box showed.
struct SeenBox
{
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    Qt::WindowModality modality = Qt::NonModal;
};

// Runs action; the first message box that becomes modal meanwhile is read and closed with OK.
inline SeenBox answerMessageBox(const std::function<void()> &action)
{
    SeenBox seen;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&seen, &poll] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        seen.shown = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.buttons = int(box->buttons().size());
        seen.modality = box->windowModality();
        poll.stop();
        box->button(QMessageBox::Ok)->click();
    });
    poll.start();
    action();
    poll.stop();
    return seen;
}

// Delivers a call through the event loop, as a menu command arrives, and waits until it is done.
template <typename Fn> void runAsCommand(QObject *context, Fn fn)
{
    bool done = false;
    QMetaObject::invokeMethod(
        context,
        [&done, fn] {
            struct Done
            {
                bool &flag;
                ~Done() { flag = true; }
            } mark{done};
            fn();
        },
        Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Chooses a menu item as the user does, and returns once its queued handler has run (a
// marker queued after it runs only then, or inside a modal loop the handler opened).
inline void chooseMenuItem(QAction *item)
{
    item->trigger();
    runAsCommand(item, [] {});
}

// A scratch working directory for tests that load data/text/... relative paths.
class ScratchCwd
{
public:
    ScratchCwd()
        : m_old(QDir::currentPath())
    {
        QDir::setCurrent(m_dir.path());
    }
    ~ScratchCwd() { QDir::setCurrent(m_old); }
    QString path() const { return m_dir.path(); }

    // Writes a file under the scratch directory, creating its folders.
    void write(const QString &relative, const QByteArray &bytes) const
    {
        const QString full = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(full).path());
        QFile f(full);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

private:
    QTemporaryDir m_dir;
    QString m_old;
};
