#pragma once
// A message in the desktop's notification bubble, through the notification service of the
// session bus (org.freedesktop.Notifications). Sent without waiting for an answer: where no
// service runs the bus drops it, and nothing is shown, reported or waited for.

#include <QDBusConnection>
#include <QString>

struct DesktopNotification
{
    QString appName;      // the program, as the bubble names it
    QString icon;         // an icon name of the desktop's theme
    QString desktopEntry; // the program's desktop file, without ".desktop"
    QString summary;
    QString body; // plain text
};

void showDesktopNotification(const DesktopNotification &notification,
                             const QDBusConnection &bus = QDBusConnection::sessionBus());
