#pragma once
// Shared by the widget suites: a main() that runs the suite under our application object, and a
// helper that answers the next modal box while a command runs.

#include "platform/tapplication.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#define BRUMVEL_TEST_MAIN(TestObject)                                                              \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TApplication app(argv[0]);                                                                 \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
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
