#pragma once
// A session bus of the test's own (dbus-daemon), and a stand-in for the desktop's notification
// service on it that keeps every Notify call it gets. The tests never reach the machine's bus.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <memory>

// A stand-in notification service, answering Notify with a new id each time.
class NotificationService : public QDBusVirtualObject
{
public:
    static inline const QString kName = QStringLiteral("org.freedesktop.Notifications");
    static inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

    // One Notify call: app name, replaces id, icon, summary, body, actions, hints, timeout.
    QList<QVariantList> calls;
    // For each call, whether its sender waits for an answer.
    QList<bool> answerAwaited;

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.interface() != kName || message.member() != QLatin1String("Notify"))
            return false;
        calls.append(message.arguments());
        answerAwaited.append(message.isReplyRequired());
        if (!message.isReplyRequired())
            return true;
        return connection.send(message.createReply(QVariantList{uint(calls.size())}));
    }
    QString introspect(const QString &) const override { return QString(); }
};

class PrivateSessionBus
{
public:
    // How long dbus-daemon may take to say where it listens, on a loaded machine.
    static constexpr int kStartMs = 10000;

    PrivateSessionBus()
    {
        m_daemon.setProgram(QStringLiteral("dbus-daemon"));
        m_daemon.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                               QStringLiteral("--nopidfile"), QStringLiteral("--print-address=1")});
        m_daemon.start();
        if (!m_daemon.waitForStarted(kStartMs))
            return;
        QElapsedTimer clock;
        clock.start();
        while (!m_daemon.canReadLine() && clock.elapsed() < kStartMs)
            m_daemon.waitForReadyRead(100);
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateSessionBus()
    {
        if (m_service)
            QDBusConnection::disconnectFromBus(serviceConnectionName());
        m_daemon.terminate();
        m_daemon.waitForFinished(kStartMs);
    }
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    // Empty when dbus-daemon did not start (scripts/deps.sh test installs it).
    const QString &address() const { return m_address; }

    // A connection of a client of the bus, under the given name.
    QDBusConnection connect(const QString &name) const
    {
        return QDBusConnection::connectToBus(m_address, name);
    }

    // Starts the stand-in service on its own connection; false when it could not.
    bool startService()
    {
        QDBusConnection connection = connect(serviceConnectionName());
        m_service = std::make_unique<NotificationService>();
        return connection.isConnected()
               && connection.registerVirtualObject(NotificationService::kPath, m_service.get())
               && connection.registerService(NotificationService::kName);
    }
    NotificationService *service() const { return m_service.get(); }

private:
    QString serviceConnectionName() const
    {
        return QStringLiteral("notification-service-") + m_address;
    }

    QProcess m_daemon;
    QString m_address;
    std::unique_ptr<NotificationService> m_service;
};
