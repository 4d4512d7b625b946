#include "about/about.h"
#include "app/Unit1.h"
#include "app/songbook.h"
#include "support/testsupport.h"

// Start-up creates the about dialog after the main window and keeps it, hidden, to the end.
class TestAboutStartUp : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void createdHiddenAfterTheMainWindow();
};

void TestAboutStartUp::createdHiddenAfterTheMainWindow()
{
    bool checked = false;
    bool hiddenWhileRunning = false;
    bool mainWindowShown = false;
    TAboutBox *box = nullptr;
    const int code = Application()->run([&] {
        createSongbookWindows(*Application());
        box = AboutBox;
        QTimer::singleShot(100, [&] {
            checked = true;
            hiddenWhileRunning = AboutBox == box && !box->isVisible();
            mainWindowShown = Form1->isVisible();
            Form1->N2Click();
        });
    });
    QCOMPARE(code, 0);
    QVERIFY(checked);
    QVERIFY(box);
    QVERIFY(Form1);
    // The main window is the first form created; the dialog is not it.
    QCOMPARE(Application()->mainForm(), static_cast<QWidget *>(Form1));
    QVERIFY(hiddenWhileRunning);
    QVERIFY(mainWindowShown);
    // Still there after the loop: it goes only with the application.
    QCOMPARE(AboutBox, box);
    QVERIFY(!box->isVisible());
    QCOMPARE(box->windowTitle(), QStringLiteral("Лиротека"));
}

BRUMVEL_TEST_MAIN(TestAboutStartUp)
#include "tst_aboutstartup.moc"
