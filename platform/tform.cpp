#include "platform/tform.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// How long a placed form waits at most for the window manager to tell the borders of its new
// state and to carry out the placement. The wait ends as soon as the form stands where it
// belongs with the borders told, so a later move is the user's own; this bound only matters for
// a manager that never answers, and is long enough for one on a heavily loaded machine.
constexpr int kFrameWaitMs = 10000;
// How often a form is placed again within that time: enough for a manager that answers a
// request with the borders of the state before, never a tug of war with one that refuses.
constexpr int kMaxPlacements = 4;

QMetaMethod clickSignal(const QObject *component)
{
    const QMetaObject *meta = component->metaObject();
    if (qobject_cast<const QAction *>(component))
        return meta->method(meta->indexOfSignal("triggered(bool)"));
    if (qobject_cast<const QAbstractButton *>(component))
        return meta->method(meta->indexOfSignal("clicked(bool)"));
    return QMetaMethod();
}

void bind(QObject *component, QWidget *form)
{
    const QByteArray handler = component->property("onClick").toString().toLatin1();
    if (handler.isEmpty())
        return;
    const QMetaObject *meta = form->metaObject();
    const QByteArray signature = handler + "()";
    const QMetaMethod slot = meta->method(meta->indexOfSlot(signature.constData()));
    const QMetaMethod signal = clickSignal(component);
    // A form that names a handler it lacks is a programming error, not a user's.
    Q_ASSERT_X(slot.isValid() && signal.isValid(), "bindEventHandlers", handler.constData());
    if (slot.isValid() && signal.isValid())
        QObject::connect(component, signal, form, slot, Qt::QueuedConnection);
}

} // namespace

void bindEventHandlers(QWidget *form)
{
    for (QObject *component : form->findChildren<QObject *>()) {
        if (qobject_cast<QAction *>(component) || qobject_cast<QAbstractButton *>(component))
            bind(component, form);
    }
}

namespace {

const QString kWatcherName = QStringLiteral("frameWatcher");
const QString kTaskbarTextName = QStringLiteral("taskbarText");

xcb_connection_t *x11Connection()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    xcb_atom_t atom = XCB_ATOM_NONE;
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, std::strlen(name), name);
    if (xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
        atom = reply->atom;
        std::free(reply);
    }
    return atom;
}

void changeProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t property,
                    xcb_atom_t type, const QByteArray &value)
{
    if (property != XCB_ATOM_NONE && type != XCB_ATOM_NONE)
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, type, 8,
                            value.size(), value.constData());
}

// Writes the form's icon text into its X window whenever that window is (re)created.
class TaskbarText : public QObject
{
public:
    TaskbarText(QWidget *form, const QString &text)
        : QObject(form)
        , m_text(text)
    {
        setObjectName(kTaskbarTextName);
        form->installEventFilter(this);
        if (form->testAttribute(Qt::WA_WState_Created))
            write(form);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WinIdChange && watched == parent())
            write(static_cast<QWidget *>(watched));
        return false;
    }

private:
    void write(QWidget *form) const
    {
        xcb_connection_t *connection = x11Connection();
        if (!connection || !form->internalWinId())
            return;
        const auto window = xcb_window_t(form->internalWinId());
        // The old property is Latin-1 text; a text beyond it goes as UTF-8, which managers read.
        const bool latin1 = std::all_of(m_text.cbegin(), m_text.cend(),
                                        [](QChar c) { return c.unicode() < 0x100; });
        const xcb_atom_t utf8 = internAtom(connection, "UTF8_STRING");
        changeProperty(connection, window, XCB_ATOM_WM_ICON_NAME,
                       latin1 ? xcb_atom_t(XCB_ATOM_STRING) : utf8,
                       latin1 ? m_text.toLatin1() : m_text.toUtf8());
        changeProperty(connection, window, internAtom(connection, "_NET_WM_ICON_NAME"), utf8,
                       m_text.toUtf8());
        xcb_flush(connection);
    }

    QString m_text;
};

bool isNormal(const QWidget *form)
{
    return !(form->windowState()
             & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// The borders the window manager draws around a form, as far as they are known yet.
QMargins borders(const QWidget *form)
{
    QWindow *window = form->windowHandle();
    return window ? window->frameMargins() : QMargins();
}

// Runs its placement again whenever the window manager sets the form's _NET_FRAME_EXTENTS or
// moves or sizes it (it may answer an early request late, with the borders it had then). Once
// the borders were told and the form stands where it belongs, it is done.
class FrameWatcher : public QObject, public QAbstractNativeEventFilter
{
public:
    FrameWatcher(QWidget *form, std::function<bool()> place, xcb_connection_t *connection)
        : QObject(form)
        , m_form(form)
        , m_place(std::move(place))
        , m_window(xcb_window_t(form->winId()))
    {
        setObjectName(kWatcherName);
        m_atom = internAtom(connection, "_NET_FRAME_EXTENTS");
        QCoreApplication::instance()->installNativeEventFilter(this);
        QTimer::singleShot(kFrameWaitMs, this, &QObject::deleteLater);
    }

    ~FrameWatcher() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (m_atom == XCB_ATOM_NONE || type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        const auto kind = event->response_type & 0x7f;
        bool placeAgain = false;
        if (kind == XCB_PROPERTY_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            placeAgain = notify->window == m_window && notify->atom == m_atom;
            m_bordersTold = m_bordersTold || placeAgain;
        } else if (kind == XCB_CONFIGURE_NOTIFY) {
            const auto *notify = reinterpret_cast<const xcb_configure_notify_event_t *>(event);
            placeAgain = notify->window == m_window;
        }
        if (placeAgain) {
            // Queued: Qt takes the event in itself (new extents, new geometry) after us.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (!m_form || !isNormal(m_form) || m_placements >= kMaxPlacements)
                        return;
                    if (m_place())
                        ++m_placements;
                    else if (m_bordersTold)
                        deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> m_form;
    std::function<bool()> m_place;
    int m_placements = 0;
    bool m_bordersTold = false;
    xcb_window_t m_window;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
};

// Places the form now, with the borders known so far, and again each time the window manager
// tells new ones, for a short while. place() returns whether it asked for a change.
void placeByFrame(QWidget *form, std::function<bool()> place)
{
    delete form->findChild<QObject *>(kWatcherName, Qt::FindDirectChildrenOnly);
    place();
    // A window that does not exist yet has no frame to wait for.
    if (!form->windowHandle() || !form->windowHandle()->handle())
        return;
    if (xcb_connection_t *connection = x11Connection())
        new FrameWatcher(form, std::move(place), connection);
}

} // namespace

void placeFrame(QWidget *form, const QRect &frame)
{
    placeByFrame(form, [form, frame] {
        const QSize client = frame.size().shrunkBy(borders(form));
        if (form->pos() == frame.topLeft() && form->size() == client)
            return false;
        form->move(frame.topLeft()); // a window's position is that of its frame
        form->resize(client);
        return true;
    });
}

void centreFrame(QWidget *form)
{
    placeByFrame(form, [form] {
        const QSize outer = form->size().grownBy(borders(form));
        const QRect screen = form->screen()->geometry();
        const QPoint centred(screen.left() + (screen.width() - outer.width()) / 2,
                             screen.top() + (screen.height() - outer.height()) / 2);
        if (form->pos() == centred)
            return false;
        form->move(centred);
        return true;
    });
}

void setTaskbarText(QWidget *form, const QString &text)
{
    form->setWindowIconText(text);
    delete form->findChild<QObject *>(kTaskbarTextName, Qt::FindDirectChildrenOnly);
    new TaskbarText(form, text);
}
