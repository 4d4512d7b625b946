// The announcer: each message reaches a screen reader as a notification that appears, the focus
// stays where it was, and nothing shows on the screen.
#include "platform/announcer.h"
#include "support/heard.h"
#include "support/testsupport.h"

#include <QAccessible>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Counts the times a widget is to be laid out again.
class LayoutCounter : public QObject
{
public:
    int requests = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++requests;
        return false;
    }
};

} // namespace

class TestAnnouncer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void eachMessageAppears_data();
    void eachMessageAppears();
    void focusAndScreenStay();
    void tellingLaysNothingOut();

private:
    QWidget *m_window = nullptr;
    QLineEdit *m_edit = nullptr;
};

void TestAnnouncer::init()
{
    m_window = new QWidget;
    m_edit = new QLineEdit(m_window);
    (new QVBoxLayout(m_window))->addWidget(m_edit);
    m_window->resize(200, 80);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_edit->setFocus();
}

void TestAnnouncer::cleanup()
{
    delete m_window;
}

void TestAnnouncer::eachMessageAppears_data()
{
    QTest::addColumn<QStringList>("messages");
    QTest::newRow("one") << QStringList{QStringLiteral("3 из 7")};
    QTest::newRow("two in a row") << QStringList{QStringLiteral("1 из 2"),
                                                 QStringLiteral("2 из 2")};
    QTest::newRow("the same twice")
        << QStringList{QStringLiteral("Текст не найден."), QStringLiteral("Текст не найден.")};
}

void TestAnnouncer::eachMessageAppears()
{
    QFETCH(QStringList, messages);
    Announcer *announcer = Announcer::of(m_edit);
    QCOMPARE(Announcer::of(m_window), announcer); // one a window
    Heard heard(m_window);
    QAccessibleInterface *notification = QAccessible::queryAccessibleInterface(announcer);
    QVERIFY(notification);
    QCOMPARE(notification->role(), QAccessible::Notification);
    for (int i = 0; i < messages.size(); ++i) {
        announcer->announce(messages.at(i));
        QCOMPARE(heard.messages, messages.mid(0, i + 1));
        QCOMPARE(notification->text(QAccessible::Name), messages.at(i));
        QVERIFY(!notification->state().invisible);
    }
}

void TestAnnouncer::focusAndScreenStay()
{
    const QImage before = m_window->grab().toImage();
    Announcer::of(m_edit)->announce(QStringLiteral("Песня «Серый кот», альбом 1989"));
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), m_edit);
    QCOMPARE(m_window->grab().toImage(), before);
    QVERIFY(Announcer::of(m_edit)->testAttribute(Qt::WA_TransparentForMouseEvents));
}

// A message told in a window with a layout lays nothing out again: told at each song switch, it
// would lay out the whole main window each time.
void TestAnnouncer::tellingLaysNothingOut()
{
    Announcer *announcer = Announcer::of(m_edit);
    announcer->announce(QStringLiteral("first"));
    QCoreApplication::processEvents();
    LayoutCounter counter;
    m_window->installEventFilter(&counter);
    for (const char *message : {"one", "two", "two"})
        announcer->announce(QString::fromLatin1(message));
    QCoreApplication::processEvents();
    QCOMPARE(counter.requests, 0);
    QCOMPARE(announcer->message(), QStringLiteral("two"));
}

BRUMVEL_TEST_MAIN(TestAnnouncer)
#include "tst_announcer.moc"
