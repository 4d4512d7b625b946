// A Qt plugin the install tests load into an installed, unchanged songbook
// (QT_QPA_GENERIC_PLUGINS=songbookprobe:album=A&song=S&out=FILE). Once the main window is up it
// chooses "Тексты" -> album A -> song S as a person would, writes the pane's text to FILE, the
// window's caption to FILE.title, the process's command line (one argument a line) to FILE.args
// and the application's desktop file name to FILE.appid, then chooses "Файл" -> "Выход". An
// error box on the way is written to FILE.error and answered.

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTextEdit>
#include <QTimer>

#include <cstdio>

namespace {

// Generous: the whole run is a start-up and one short text.
constexpr int kTimeoutMs = 20000;
// Five equal polls at this pace mean the text stood still for about 100 ms.
constexpr int kPollMs = 20;
// The pane counts as shown when its text stayed the same for this many polls.
constexpr int kStablePolls = 5;

// Compares the whole caption, so a mnemonic's ampersand in it would prevent a match. Gives nullptr
// when no entry with a submenu fits.
QMenu *subMenu(const QList<QAction *> &actions, const QString &title)
{
    for (QAction *a : actions) {
        if (a->menu() && a->text() == title)
            return a->menu();
    }
    return nullptr;
}

// Leaves separators out so that album and song numbers count the entries a person could choose.
QList<QAction *> entries(const QMenu *menu)
{
    QList<QAction *> out;
    for (QAction *a : menu->actions()) {
        if (!a->isSeparator())
            out.append(a);
    }
    return out;
}

// The arguments the process was started with, as the kernel holds them: the program itself
// hands Qt only its name.
QString commandLine()
{
    QFile file(QStringLiteral("/proc/self/cmdline"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QString lines;
    for (const QByteArray &argument : file.readAll().split('\0'))
        lines += QString::fromLocal8Bit(argument) + u'\n';
    lines.chop(1); // after the last argument's NUL
    return lines;
}

// QFile buffers what it is given, so a full disk may show up only at the flush; that is why its
// result counts too. An earlier file at the path is replaced.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0
           && file.flush();
}

class Probe : public QObject
{
public:
    explicit Probe(const QString &parameters)
    {
        for (const QString &part : parameters.split(QLatin1Char('&'))) {
            // The value is everything after the first equals sign, so "out=/tmp/a=b" gives
            // "/tmp/a=b". A number that cannot be read becomes 0, which the range checks in poll
            // turn down.
            const QString key = part.section(QLatin1Char('='), 0, 0);
            const QString value = part.section(QLatin1Char('='), 1);
            if (key == QLatin1String("album"))
                m_album = value.toInt();
            else if (key == QLatin1String("song"))
                m_song = value.toInt();
            else if (key == QLatin1String("out"))
                m_out = value;
        }
        // Started with the plugin, so the time limit covers the program's start-up as well.
        m_clock.start();
        m_timer.setInterval(kPollMs);
        connect(&m_timer, &QTimer::timeout, this, &Probe::poll);
        m_timer.start();
    }

private:
    void fail(const QString &why)
    {
        std::fprintf(stderr, "songbookprobe: %s\n", qPrintable(why));
        m_timer.stop();
        QCoreApplication::exit(3);
    }

    void poll()
    {
        if (m_clock.elapsed() > kTimeoutMs)
            return fail(QStringLiteral("timed out (step %1)").arg(m_step));
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            writeFile(m_out + QStringLiteral(".error"), box->windowTitle() + u'\n' + box->text());
            box->button(QMessageBox::Ok)->click();
            return;
        }
        QMainWindow *window = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *main = qobject_cast<QMainWindow *>(w); main && main->isVisible())
                window = main;
        }
        if (!window)
            return;
        const QList<QAction *> bar = window->menuBar()->actions();
        if (m_step == 0) {
            QMenu *texts = subMenu(bar, QStringLiteral("Тексты"));
            if (!texts)
                return fail(QStringLiteral("no menu \"Тексты\""));
            const QList<QAction *> albums = entries(texts);
            if (m_album < 1 || m_album > albums.size() || !albums[m_album - 1]->menu())
                return fail(QStringLiteral("no album %1").arg(m_album));
            const QList<QAction *> songs = entries(albums[m_album - 1]->menu());
            if (m_song < 1 || m_song > songs.size())
                return fail(QStringLiteral("no song %1").arg(m_song));
            songs[m_song - 1]->trigger();
            m_step = 1;
            return;
        }
        auto *pane = window->findChild<QTextEdit *>(QStringLiteral("RE"));
        if (!pane)
            return fail(QStringLiteral("no pane \"RE\""));
        const QString text = pane->toPlainText();
        m_stable = text == m_last && !text.isEmpty() ? m_stable + 1 : 0;
        m_last = text;
        if (m_stable < kStablePolls)
            return;
        m_timer.stop();
        if (!writeFile(m_out, text + u'\n')
            || !writeFile(m_out + QStringLiteral(".title"), window->windowTitle() + u'\n')
            || !writeFile(m_out + QStringLiteral(".args"), commandLine())
            || !writeFile(m_out + QStringLiteral(".appid"),
                          QGuiApplication::desktopFileName() + u'\n'))
            return fail(QStringLiteral("cannot write %1").arg(m_out));
        QMenu *file = subMenu(bar, QStringLiteral("Файл"));
        for (QAction *a : file ? entries(file) : QList<QAction *>()) {
            if (a->text() == QStringLiteral("Выход"))
                return a->trigger();
        }
        fail(QStringLiteral("no \"Файл\" -> \"Выход\""));
    }

    int m_album = 1;
    int m_song = 1;
    QString m_out;
    int m_step = 0;
    int m_stable = 0;
    QString m_last;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace

class SongbookProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "songbookprobe.json")
public:
    QObject *create(const QString &key, const QString &parameters) override
    {
        // Any other key gets nullptr. The probe has no parent, so its lifetime is left to the
        // caller.
        return key == QLatin1String("songbookprobe") ? new Probe(parameters) : nullptr;
    }
};

#include "songbookprobe.moc"
