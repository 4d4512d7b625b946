#include "platform/tapplication.h"

#include "platform/accessibility.h"
#include "platform/exception.h"
#include "platform/tform.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QIconEngine>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QThreadPool>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
// Qt's painter hands a fill taller than about 96 lines to the global thread pool in pieces, one
// a thread. For what a window draws (scroll bars, frames, the pane's background) handing the
// pieces out costs more than drawing them, and the more threads the more it costs: with one
// helper the first paint is 1.2 ms sooner and a song switch 0.8-1.3 ms. Nothing else of ours
// uses the pool.
constexpr int kPaintHelperThreads = 1;

// QApplication keeps references to its arguments for its whole life.
int s_argc = 1;
char *s_argv[2] = {nullptr, nullptr};

// Qt ends the process with abort() (status 134 and a page of advice) when no window system
// starts: no display, one that does not answer, an unknown QT_QPA_PLATFORM. Qt has no way to ask
// first without starting one, so while the application object is built its messages are held
// back; a fatal one ends the process with 1 and one line that says what is wrong, and the rest
// are let through once the application stands.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category;
    QString text;
};
std::mutex s_heldLock;
QList<HeldMessage> s_held;
QtMessageHandler s_passOn = nullptr;
QByteArray s_startingTitle;

QByteArray noWindowReason()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    QByteArrayList displays;
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        if (const QByteArray value = qgetenv(name); !value.isEmpty())
            displays.append(name + QByteArray("=") + value);
    }
    if (!platform.isEmpty()) {
        QByteArray reason =
            "the window system \"" + platform + "\" (QT_QPA_PLATFORM) did not start";
        return displays.isEmpty() ? reason : reason + " with " + displays.join(", ");
    }
    if (displays.isEmpty())
        return "no display: DISPLAY and WAYLAND_DISPLAY are not set";
    return "no display answers at " + displays.join(" or ");
}

void holdStartingMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        const std::lock_guard lock(s_heldLock);
        s_held.append({type, QByteArray(context.category), message});
        return;
    }
    // Anything else fatal this early is told in Qt's own first line.
    const QByteArray reason = message.contains(QLatin1String("platform plugin"))
                                  ? noWindowReason()
                                  : message.section(QLatin1Char('\n'), 0, 0).toLocal8Bit();
    std::fprintf(stderr, "%s: cannot open a window: %s\n", s_startingTitle.constData(),
                 reason.constData());
    std::fflush(stderr);
    std::_Exit(1); // inside Qt's constructor: nothing of it may run on
}

int &programArguments(const char *programName)
{
    s_argv[0] = const_cast<char *>(programName);
    s_startingTitle =
        TApplication::titleFromPath(QString::fromLocal8Bit(programName)).toLocal8Bit();
    s_passOn = qInstallMessageHandler(holdStartingMessage);
    return s_argc;
}

void letHeldMessagesThrough()
{
    qInstallMessageHandler(s_passOn);
    QList<HeldMessage> held;
    {
        const std::lock_guard lock(s_heldLock);
        held.swap(s_held);
    }
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        s_passOn(message.type, context, message.text);
    }
}

// A style's standard icon, read from its files the first time it is drawn or measured.
class DeferredStandardIcon : public QIconEngine
{
public:
    DeferredStandardIcon(QStyle *style, QStyle::StandardPixmap which)
        : m_style(style)
        , m_which(which)
    {
    }
    QIconEngine *clone() const override { return new DeferredStandardIcon(m_style, m_which); }
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }

private:
    const QIcon &icon()
    {
        if (!m_loaded && m_style)
            m_icon = m_style->standardIcon(m_which);
        m_loaded = true;
        return m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    QIcon m_icon;
    bool m_loaded = false;
};

// The desktop's own style, except that a menu bar which has the keyboard (after Alt) draws its
// current title highlighted, as when its menu is open; some styles show nothing until then.
class TStyle : public QProxyStyle
{
public:
    // The arrow of the button a menu bar shows when its titles do not fit: made with every menu
    // bar, seldom shown, and reading its pictures took nearly a millisecond of the start.
    QIcon standardIcon(StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton)
            return QIcon(new DeferredStandardIcon(baseStyle(), which));
        return QProxyStyle::standardIcon(which, option, widget);
    }

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        if (element == CE_MenuBarItem && (option->state & State_Selected)
            && !(option->state & State_Sunken) && widget && widget->hasFocus()) {
            if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option)) {
                QStyleOptionMenuItem current = *item;
                current.state |= State_Sunken;
                QProxyStyle::drawControl(element, &current, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};
} // namespace

TApplication::TApplication(const char *programName)
    : QApplication(programArguments(programName), s_argv)
{
    letHeldMessagesThrough();
    // The loop ends when the main window closes, not when the last window does.
    setQuitOnLastWindowClosed(false);
    QThreadPool::globalInstance()->setMaxThreadCount(kPaintHelperThreads);
    // The forms ask for Windows' dialog font, missing here; Liberation Sans has the closest
    // widths, so texts fill their labels as the forms were laid out for.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
    m_title = titleFromPath(applicationFilePath());
    setStyle(new TStyle);
    // The program speaks Russian, and so do the texts Qt itself shows (menus, buttons).
    m_qtTranslator = std::make_unique<QTranslator>();
    if (m_qtTranslator->load(QStringLiteral("qtbase_ru"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(m_qtTranslator.get());
    installAccessibility();
}

TApplication::~TApplication()
{
    while (!m_forms.isEmpty())
        delete m_forms.takeLast();
}

QString TApplication::titleFromPath(const QString &executable)
{
    QString name = QFileInfo(executable).fileName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    if (name.size() > 1)
        name = name.left(1) + name.mid(1).toLower();
    return name;
}

void TApplication::adopt(QWidget *form)
{
    m_forms.append(form);
    // The application's title is what a taskbar shows for its windows, not their long captions.
    setTaskbarText(form, m_title);
    if (!m_mainForm) {
        m_mainForm = form;
        form->installEventFilter(this);
    }
}

bool TApplication::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_mainForm && event->type() == QEvent::Close) {
        const bool handled = QApplication::eventFilter(watched, event);
        // Asked after the window had its say: only a close it accepted ends the loop.
        QMetaObject::invokeMethod(
            this,
            [form = m_mainForm] {
                if (form && !form->isVisible())
                    QCoreApplication::quit();
            },
            Qt::QueuedConnection);
        return handled;
    }
    return QApplication::eventFilter(watched, event);
}

int TApplication::run(const std::function<void()> &createWindows)
{
    try {
        createWindows();
        if (m_mainForm)
            m_mainForm->show();
        exec();
        return 0;
    } catch (const Exception &error) {
        showException(error);
    } catch (...) {
        showException(Exception(QString()));
    }
    // A failed start-up is not a success.
    return 1;
}

QString TApplication::errorBoxText(const QString &message)
{
    return ::errorBoxText(message);
}

void TApplication::showException(const Exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    QMessageBox box(QMessageBox::Critical, m_title, errorBoxText(error.message()), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Exception &error) {
        showException(error);
    } catch (const std::exception &error) {
        showException(Exception(QString::fromLocal8Bit(error.what())));
    } catch (...) {
        showException(Exception(QString()));
    }
    return true;
}
