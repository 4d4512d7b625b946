#include "platform/tform.h"

#include <QAbstractButton>
#include <QAbstractNativeEventFilter>
#include <QAction>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

// How long a placed form waits for the window manager to tell the borders of its new state; it
// answers within milliseconds, and a later change is someone else's doing.
constexpr int kFrameWaitMs = 2000;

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

bool isNormal(const QWidget *form)
{
    return !(form->windowState()
             & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

void applyFrame(QWidget *form, const QRect &frame)
{
    QMargins borders;
    if (QWindow *window = form->windowHandle())
        borders = window->frameMargins();
    form->move(frame.topLeft()); // a window's position is that of its frame
    form->resize(frame.size().shrunkBy(borders));
}

// Places its form again whenever the window manager sets the form's _NET_FRAME_EXTENTS, until
// it expires.
class FrameWatcher : public QObject, public QAbstractNativeEventFilter
{
public:
    FrameWatcher(QWidget *form, const QRect &frame, xcb_connection_t *connection)
        : QObject(form)
        , m_form(form)
        , m_frame(frame)
        , m_window(xcb_window_t(form->winId()))
    {
        setObjectName(kWatcherName);
        static constexpr char kName[] = "_NET_FRAME_EXTENTS";
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 0, std::strlen(kName), kName);
        if (xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr)) {
            m_atom = reply->atom;
            std::free(reply);
        }
        QCoreApplication::instance()->installNativeEventFilter(this);
        QTimer::singleShot(kFrameWaitMs, this, &QObject::deleteLater);
    }

    ~FrameWatcher() override { QCoreApplication::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, qintptr *) override
    {
        if (m_atom == XCB_ATOM_NONE || type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
            return false;
        const auto *notify = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        if (notify->window == m_window && notify->atom == m_atom) {
            // Queued: Qt reads the new extents itself when it handles this event, after us.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    if (m_form && isNormal(m_form))
                        applyFrame(m_form, m_frame);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> m_form;
    QRect m_frame;
    xcb_window_t m_window;
    xcb_atom_t m_atom = XCB_ATOM_NONE;
};

} // namespace

void placeFrame(QWidget *form, const QRect &frame)
{
    delete form->findChild<QObject *>(kWatcherName, Qt::FindDirectChildrenOnly);
    applyFrame(form, frame);
    // A window that does not exist yet has no frame to wait for.
    if (!form->windowHandle() || !form->windowHandle()->handle())
        return;
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection())
        new FrameWatcher(form, frame, x11->connection());
}
