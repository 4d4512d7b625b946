#include "platform/desktopnotification.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// The service chooses how long the bubble stays.
constexpr int kServersTimeout = -1;

// A service may read the body as markup: the text's own <, > and & stay text.
QString markupEscaped(QString text)
{
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return text;
}

} // namespace

void showDesktopNotification(const DesktopNotification &notification, const QDBusConnection &bus)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    if (!notification.desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), notification.desktopEntry);
    call << notification.appName << 0u // replaces no earlier bubble
         << notification.icon << notification.summary << markupEscaped(notification.body)
         << QStringList() // no actions
         << hints << kServersTimeout;
    // Sent, not called: no answer is asked for, so none is awaited, and an error (no service)
    // has nowhere to go. Without a bus nothing is sent.
    bus.send(call);
}
