// A desktop notification reaches the notification service as it asks, without the program
// waiting on the bus; where there is no service, or no bus, nothing happens.
#include "platform/desktopnotification.h"
#include "support/notificationservice.h"
#include "support/testsupport.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QRegularExpression>

namespace {

DesktopNotification sample()
{
    return {QStringLiteral("Songbook"), QStringLiteral("org.example.songbook"),
            QStringLiteral("org.example.songbook"), QStringLiteral("Отправлено на печать"),
            QStringLiteral("\"Серый кот\" — \"Брумвель\" - 1989\nПринтер: a<b>&c")};
}

} // namespace

class TestDesktopNotification : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void reachesTheService();
    void nothingWithoutAService();
    void nothingWithoutABus();

private:
    std::unique_ptr<PrivateSessionBus> m_bus;
};

void TestDesktopNotification::initTestCase()
{
    m_bus = std::make_unique<PrivateSessionBus>();
    QVERIFY2(!m_bus->address().isEmpty(), "no dbus-daemon (scripts/deps.sh test installs it)");
}

void TestDesktopNotification::init()
{
    // Nothing here may complain: no service and no bus are ordinary desktops.
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".*")));
}

void TestDesktopNotification::reachesTheService()
{
    QVERIFY(m_bus->startService());
    QDBusConnection client = m_bus->connect(QStringLiteral("client"));
    QVERIFY(client.isConnected());
    showDesktopNotification(sample(), client);
    // Sent, not waited for: the service, served by this thread's event loop, has not had it yet,
    // and no answer is asked for.
    QVERIFY(m_bus->service()->calls.isEmpty());
    QTRY_COMPARE(m_bus->service()->calls.size(), 1);
    QCOMPARE(m_bus->service()->answerAwaited, QList<bool>{false});
    const QVariantList call = m_bus->service()->calls.first();
    QCOMPARE(call.size(), 8);
    QCOMPARE(call[0].toString(), QStringLiteral("Songbook"));
    QCOMPARE(call[1].toUInt(), 0u);
    QCOMPARE(call[2].toString(), QStringLiteral("org.example.songbook"));
    QCOMPARE(call[3].toString(), QStringLiteral("Отправлено на печать"));
    // The body's own markup characters stay text.
    QCOMPARE(call[4].toString(),
             QStringLiteral("\"Серый кот\" — \"Брумвель\" - 1989\nПринтер: a&lt;b&gt;&amp;c"));
    QCOMPARE(call[5].toStringList(), QStringList());
    const QVariantMap hints = qdbus_cast<QVariantMap>(call[6]);
    QCOMPARE(hints.value(QStringLiteral("desktop-entry")).toString(),
             QStringLiteral("org.example.songbook"));
    QCOMPARE(call[7].toInt(), -1);
    QDBusConnection::disconnectFromBus(QStringLiteral("client"));
}

void TestDesktopNotification::nothingWithoutAService()
{
    PrivateSessionBus bare;
    QVERIFY(!bare.address().isEmpty());
    QDBusConnection client = bare.connect(QStringLiteral("bare-client"));
    QVERIFY(client.isConnected());
    showDesktopNotification(sample(), client);
    // No error comes back to be shown, nor is any awaited: the program goes on, the bus too.
    QTest::qWait(200);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QVERIFY(client.isConnected());
    QVERIFY(client.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus")));
    QDBusConnection::disconnectFromBus(QStringLiteral("bare-client"));
}

void TestDesktopNotification::nothingWithoutABus()
{
    QDBusConnection none = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/songbook-bus"), QStringLiteral("none"));
    QVERIFY(!none.isConnected());
    showDesktopNotification(sample(), none);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QDBusConnection::disconnectFromBus(QStringLiteral("none"));
}

BRUMVEL_TEST_MAIN(TestDesktopNotification)
#include "tst_desktopnotification.moc"
