/*
 * Drives the about dialog and the main window together, checking the dialog's look and texts, its
 * keyboard handling and its hold on the rest of the program. Showing the dialog blocks the caller
 * in a nested event loop, so tests hand runDialog() or whileModal() a command to queue and a
 * callback that a timer runs inside that loop. The callback mostly notes what it sees in locals of
 * the test, closes the dialog where the helper does not, and the locals are compared once the
 * helper has returned. New windows are built before each test function or data row and deleted
 * after it, so no position, focus or text carries over.
 */
#include "about/about.h"
#include "app/Unit1.h"
#include "platform/timage.h"
#include "platform/tpanel.h"
#include "platform/trichedit.h"
#include "platform/tstatusbar.h"
#include "support/testsupport.h"
#include "viewer/findwindow.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSignalSpy>
#include <QUrl>
#include <QWindow>

namespace {

const QString kCaption =
    QStringLiteral("Сборник песен и аккордов группы - \"Брумвель\" Версия 1.0 Beta");

// Starts a command from the event loop and keeps the loop running until the about dialog has been
// shown modally and closed again. whileOpen runs once, on the shown dialog, from inside its modal
// loop, and is expected to close it. Returns whether the dialog was shown and is closed.
bool runDialog(const std::function<void()> &start, const std::function<void()> &whileOpen)
{
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // The timer also fires inside the dialog's own loop, which is how whileOpen gets to run
        // while the command is blocked. Asking for both the active modal widget and visibility
        // keeps it from running on a dialog that is only half shown.
        if (seen || QApplication::activeModalWidget() != AboutBox || !AboutBox->isVisible())
            return;
        // Set before whileOpen runs, because the callback may spin the event loop itself, with
        // qWait() for example, and must not be entered a second time.
        seen = true;
        poll.stop();
        whileOpen();
    });
    poll.start();
    // Queued, so the command starts from processEvents() below, as a real menu command would, and
    // not on the test function's own call.
    QMetaObject::invokeMethod(Form1, start, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    // While the dialog's loop runs, processEvents() does not return, so this limit covers a dialog
    // that never appears. One that appears and stays open is rejected by ModalWatchdog.
    while (!(seen && !AboutBox->isVisible()) && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    poll.stop();
    // Taken before the forced reject() below, so a dialog that had to be closed by force still
    // counts as a failure.
    const bool closed = seen && !AboutBox->isVisible();
    if (AboutBox->isVisible())
        AboutBox->reject(); // never leave a modal loop behind for the next test
    return closed;
}

// Starts a command from the event loop, and once a modal window is up runs whileOpen from inside
// its loop, then closes it. Returns whether a modal window was seen and is gone.
bool whileModal(const std::function<void()> &start, const std::function<void()> &whileOpen)
{
    QPointer<QWidget> modal; // the error box goes when it closes
    bool seen = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        // Unlike runDialog(), this accepts any visible modal window, so the same helper serves the
        // about dialog and the error box.
        if (seen || !QApplication::activeModalWidget()
            || !QApplication::activeModalWidget()->isVisible())
            return;
        seen = true;
        modal = QApplication::activeModalWidget();
        poll.stop();
        whileOpen();
        // A message box is answered through its OK button, so the box has to offer one; another
        // window just gets close(). The window is closed here and not by whileOpen, which
        // therefore must leave it open.
        if (auto *box = qobject_cast<QMessageBox *>(modal.data()))
            box->button(QMessageBox::Ok)->click();
        else
            modal->close();
    });
    poll.start();
    QMetaObject::invokeMethod(Form1, start, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    // A box deleted on closing turns the QPointer null, and that counts as closed too. seen tells
    // this case from a window that never came up, where modal is null as well.
    auto closed = [&] { return seen && (!modal || !modal->isVisible()); };
    while (!closed() && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    poll.stop();
    return closed();
}

void openFromMenu()
{
    // Triggers the action directly without opening the menu. Tests pass this function to
    // runDialog() as its start command.
    Form1->N9->trigger();
}

// The "?" menu's title in the main window, in the window's coordinates.
QPoint helpMenuTitle()
{
    // actionGeometry() answers in the menu bar's coordinates, while the click is sent to the main
    // window's handle, hence the mapping on the next line.
    const QRect item = Form1->MainMenu1->actionGeometry(Form1->N5->menuAction());
    return Form1->MainMenu1->mapTo(Form1, item.center());
}

} // namespace

// QtTest calls init() and cleanup() around each row of a data-driven test as well, so each button,
// key or menu item is tried on new windows. A function ending in _data fills the table that the
// test of the same name reads with QFETCH.
class TestAbout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void window();
    void components_data();
    void components();
    void labelsFitTheirText();
    void credits();
    void panelBevels();
    void noDefaultOrCancelButton();

    void menuShowsTheDialogModally();
    void handlerReturnsWhenClosed();
    void reopensWhereItWasLeft();
    void closeBoxCloses();
    void idleButtonsDoNothing_data();
    void idleButtonsDoNothing();
    void focusedButtonTakesEnter_data();
    void focusedButtonTakesEnter();
    void pictureIsADescribedImage();
    void tabOrder();
    void mainWindowTakesNoInput();
    void noScreenReaderActionWhileBlocked_data();
    void noScreenReaderActionWhileBlocked();
    void noButtonActsWhileBlocked_data();
    void noButtonActsWhileBlocked();
    void theModalWindowsOwnButtonActs();

private:
    // Both windows are created by init() and deleted by cleanup(), and the pointers are null
    // between tests.
    TForm1 *m_form = nullptr;
    TAboutBox *m_box = nullptr;
};

void TestAbout::init()
{
    m_form = new TForm1;
    m_box = new TAboutBox;
    // Nothing here assigns the global AboutBox: constructing the dialog is expected to set it.
    // runDialog() works through that global, so a mismatch would make later checks look at the
    // wrong window.
    QCOMPARE(AboutBox, m_box);
    m_form->showNormal();
    // Later steps send clicks and keys and ask for the focus, which needs the main window really
    // on the screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_form));
}

void TestAbout::cleanup()
{
    delete m_box;
    m_box = nullptr;
    delete m_form;
    m_form = nullptr;
    // Deleting the dialog is expected to clear the global too, so that no dangling pointer is left
    // for the next test.
    QVERIFY(!AboutBox);
}

void TestAbout::window()
{
    QVERIFY(!m_box->isVisible());
    QCOMPARE(m_box->windowTitle(), QStringLiteral("Лиротека"));
    // Equal size, minimum and maximum mean that the user cannot resize the dialog.
    QCOMPARE(m_box->size(), QSize(545, 225));
    QCOMPARE(m_box->minimumSize(), QSize(545, 225));
    QCOMPARE(m_box->maximumSize(), QSize(545, 225));
    const Qt::WindowFlags flags = m_box->windowFlags();
    // The mask leaves only the bits for the window's type, so the hint bits tested below do not
    // disturb the comparison.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(!(flags & Qt::WindowContextHelpButtonHint));
    QVERIFY(!m_box->isSizeGripEnabled());
    QCOMPARE(m_box->font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(m_box->font().pointSize(), 8);
    QCOMPARE(m_box->font(), m_form->font());
    QCOMPARE(m_box->palette().color(QPalette::Window), m_form->palette().color(QPalette::Window));
}

void TestAbout::components_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("maroon");

    const QString box = QStringLiteral("AboutBox");
    const QString panel = QStringLiteral("Panel1");
    // A null text means that components() does not compare it. Panel1 and Image1 have no label
    // text to compare, and the texts of Label5 and Label6 are matched by pattern in credits().
    QTest::newRow("Panel1") << panel << box << QRect(8, 8, 529, 177) << QString() << false;
    QTest::newRow("Image1") << "Image1" << panel << QRect(8, 8, 113, 153) << QString() << false;
    QTest::newRow("Label2") << "Label2" << panel << QRect(128, 8, 339, 13) << kCaption << false;
    QTest::newRow("Label1") << "Label1" << panel << QRect(128, 32, 147, 13)
                            << "Эта версия включает в себя:" << false;
    QTest::newRow("Label3") << "Label3" << panel << QRect(128, 48, 360, 13)
                            << "Текстов песен: 204 из них 12 из альбома Ulbrek (Ремиксовый альбом)"
                            << true;
    QTest::newRow("Label4") << "Label4" << panel << QRect(128, 64, 158, 13)
                            << "Текстов с аккордами: Ещё нет" << true;
    QTest::newRow("Label5") << "Label5" << panel << QRect(128, 88, 369, 13) << QString() << false;
    QTest::newRow("Label6") << "Label6" << panel << QRect(128, 120, 390, 39) << QString() << false;
    QTest::newRow("Button1") << "Button1" << box << QRect(368, 192, 169, 25) << "Закрыть" << false;
    QTest::newRow("Button2") << "Button2" << box << QRect(8, 192, 169, 25) << "Сайт программы"
                             << false;
    QTest::newRow("Button3") << "Button3" << box << QRect(184, 192, 177, 25)
                             << "Офицальный сайт \"Брумвель\"" << false;
}

void TestAbout::components()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, maroon);

    // findChild() searches all levels, so it also finds the controls inside Panel1. The parent is
    // then compared by name, since the geometry is relative to it.
    auto *widget = m_box->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget()->objectName(), parent);
    QCOMPARE(widget->geometry(), geometry);
    // A layout on the parent would move and resize its children, overriding the fixed rectangles
    // listed in the table.
    QVERIFY(!widget->parentWidget()->layout());

    const QColor black(0, 0, 0);
    if (auto *label = qobject_cast<QLabel *>(widget)) {
        // Tests for null and not for empty: a row with an empty but non-null string would still be
        // compared.
        if (!text.isNull())
            QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
        // Only Label6 is meant to wrap; its 39 pixels of height hold three lines of 13, the height
        // of the other labels.
        QCOMPARE(label->wordWrap(), name == QLatin1String("Label6"));
        QCOMPARE(label->font(), m_box->font());
        const QColor color = label->palette().color(QPalette::WindowText);
        QCOMPARE(color, maroon ? QColor(128, 0, 0) : black);
    } else if (auto *button = qobject_cast<QPushButton *>(widget)) {
        QCOMPARE(button->text(), text);
        QCOMPARE(button->focusPolicy(), Qt::StrongFocus);
    }
    // The rows look controls up by name and would miss an extra one. The totals catch it: six
    // labels and three buttons, the same as in the table.
    QCOMPARE(m_box->findChildren<QLabel *>().size(), 6);
    QCOMPARE(m_box->findChildren<QPushButton *>().size(), 3);
    QVERIFY(qobject_cast<TPanel *>(m_box->Panel1));
    QVERIFY(qobject_cast<TImage *>(m_box->Image1));
}

void TestAbout::labelsFitTheirText()
{
    // Widths were laid out for the texts: nothing is cut off, and the thanks take three lines.
    for (QLabel *label : m_box->findChildren<QLabel *>()) {
        // The size hint of a wrapping label says nothing about the width of a single line, so
        // Label6 is checked by its height below.
        if (label->wordWrap())
            continue;
        QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
        // The lower bound catches a text or font much narrower than the space laid out for it. For
        // Label1, 147 wide, the hint has to lie between 108 and 147.
        QVERIFY2(label->sizeHint().width() > label->width() - 40, qPrintable(label->objectName()));
    }
    QLabel *thanks = m_box->Label6;
    const int line = thanks->fontMetrics().lineSpacing();
    // The division drops the remainder: with a line spacing of 13, heights from 39 to 51 all give
    // 3. The next check then holds the text to the label's real height.
    QCOMPARE(thanks->heightForWidth(thanks->width()) / line, 3);
    QVERIFY(thanks->heightForWidth(thanks->width()) <= thanks->height());
}

void TestAbout::credits()
{
    // Captures the name, the nickname and the domain of the mail address. The Unicode option is
    // needed for \w to match Cyrillic letters; without it the name would not match.
    static const QRegularExpression author(
        QStringLiteral("^Автор программы: (\\w+ \\w+) \"([^\"]+)\"\\. mailto:[\\w.-]+@([\\w.-]+)$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch a = author.match(m_box->Label5->text());
    QVERIFY2(a.hasMatch(), qPrintable(m_box->Label5->text()));
    // The leading dot admits subdomains of example.com but not a longer name that merely ends in
    // the same letters.
    QVERIFY(a.captured(3).endsWith(QLatin1String(".example.com"))
            || a.captured(3) == QLatin1String("example.com"));

    // Captures 1 to 3 are the name and two nicknames, capture 4 the contributor's address and
    // capture 5 the site's. The fixed words between them must match exactly.
    static const QRegularExpression thanks(
        QStringLiteral(
            "^Хочу выразить большую благодарность (\\w+ \\w+) \"([^\"]+)\" он же \"([^\"]+)\" "
            "\\((\\S+)\\)\\. за его полезные советы по созданию программы и так же сайта "
            "\\((\\S+)\\)$"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QRegularExpressionMatch t = thanks.match(m_box->Label6->text());
    QVERIFY2(t.hasMatch(), qPrintable(m_box->Label6->text()));
    QVERIFY(t.captured(1) != a.captured(1));
    const QUrl contributor(t.captured(4));
    const QUrl site(t.captured(5));
    QVERIFY(contributor.isValid() && site.isValid());
    // The start-or-dot group accepts a reserved domain itself or a subdomain of it, and refuses a
    // host that only ends in the same letters.
    const QRegularExpression reserved(QStringLiteral("(^|\\.)example\\.(org|com|net)$"));
    QVERIFY2(reserved.match(contributor.host()).hasMatch(), qPrintable(contributor.host()));
    QVERIFY2(reserved.match(site.host()).hasMatch(), qPrintable(site.host()));

    // The program's site is the one the main window's status bar points to.
    const QString status = m_form->StatusBar1->simpleText();
    // The status bar writes the address with backslashes. The prefix is seven characters long
    // after unescaping, which is the 7 added below; whatever follows it must be the host name and
    // nothing more.
    const qsizetype at = status.indexOf(QLatin1String("http:\\\\"));
    QVERIFY(at >= 0);
    QCOMPARE(site.host(), status.mid(at + 7));
}

void TestAbout::panelBevels()
{
    // Lowered outside, raised inside: shadow, light, ..., dark, light at the far corner.
    const QImage panel = m_box->Panel1->grab().toImage();
    // The fixed coordinates below rely on this size: the last column is x = 528 and the last row y
    // = 176.
    QCOMPARE(panel.size(), QSize(529, 177));
    const QRgb light = m_box->palette().color(QPalette::Light).rgb();
    const QRgb shadow = m_box->palette().color(QPalette::Dark).rgb();
    // With equal colours the edge checks below would pass without showing which side is lit.
    QVERIFY(light != shadow);
    auto at = [&panel](int x, int y) { return panel.pixelColor(x, y).rgb(); };
    QCOMPARE(at(0, 0), shadow);
    QCOMPARE(at(100, 0), shadow);
    QCOMPARE(at(0, 100), shadow);
    QCOMPARE(at(528, 100), light);
    QCOMPARE(at(100, 176), light);
    QCOMPARE(at(528, 176), light);
    QCOMPARE(at(1, 1), light);
    QCOMPARE(at(100, 1), light);
    QCOMPARE(at(1, 100), light);
    // The inner ring lies one pixel in, so its right and bottom edges are at 527 and 175, with the
    // colours swapped against the outer ring.
    QCOMPARE(at(527, 100), shadow);
    QCOMPARE(at(100, 175), shadow);
    QCOMPARE(at(527, 175), shadow);
    // Inside the bevels, the dialog's own colour.
    QCOMPARE(at(4, 100), m_box->palette().color(QPalette::Window).rgb());
}

void TestAbout::noDefaultOrCancelButton()
{
    for (QPushButton *button : m_box->findChildren<QPushButton *>()) {
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        // Qt makes a push button in a dialog autoDefault unless told otherwise, and such a button
        // becomes the default when it gets the focus. Checking isDefault() alone before the dialog
        // is shown would miss that.
        QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
    }
    bool stillOpen = false;
    QVERIFY(runDialog(openFromMenu, [&] {
        // Return would press a default button, Escape a cancel one: the dialog has neither.
        QTest::keyClick(m_box, Qt::Key_Return);
        QTest::keyClick(m_box, Qt::Key_Enter);
        QTest::keyClick(m_box, Qt::Key_Escape);
        // Gives a delayed click or a queued close time to take effect before visibility is read.
        QTest::qWait(50);
        stillOpen = m_box->isVisible();
        for (QPushButton *button : m_box->findChildren<QPushButton *>())
            QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        m_box->Button1->click();
    }));
    QVERIFY(stillOpen);
}

void TestAbout::menuShowsTheDialogModally()
{
    // Starts as the opposite of what is expected, so a callback that never set it could not let
    // the test pass.
    Qt::WindowModality modality = Qt::NonModal;
    QWidget *focus = nullptr;
    QVERIFY(runDialog(openFromMenu, [&] {
        // Stored and compared after the dialog has closed: a failed QCOMPARE here would return
        // from the lambda only, before the click that closes the dialog.
        modality = m_box->windowModality();
        focus = QApplication::focusWidget();
        QTest::mouseClick(m_box->Button1, Qt::LeftButton);
    }));
    QCOMPARE(modality, Qt::ApplicationModal);
    QCOMPARE(focus, m_box->Button1); // the first control in the tab order that takes the focus
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(m_form->isVisible());
    QCOMPARE(AboutBox, m_box); // hidden, not destroyed
}

void TestAbout::handlerReturnsWhenClosed()
{
    bool returned = false;
    bool returnedWhileOpen = true;
    QVERIFY(runDialog(
        [&] {
            m_form->N9Click();
            returned = true;
        },
        [&] {
            // Runs the event loop under the open dialog, so a handler that did not block would
            // have returned and set the flag by now.
            QTest::qWait(50);
            returnedWhileOpen = returned;
            m_box->Button1->click();
        }));
    QVERIFY(!returnedWhileOpen);
    // runDialog() goes by the dialog's visibility, not by the handler's return, so the flag is
    // waited for separately.
    QTRY_VERIFY(returned);
}

void TestAbout::reopensWhereItWasLeft()
{
    const QRect screen = m_box->screen()->geometry();
    QRect first;
    // A spot near the corner, well away from the centre, so a dialog that is centred again on
    // reopening cannot pass for one that kept its place.
    const QPoint dragged = screen.topLeft() + QPoint(37, 41);
    QVERIFY(runDialog(openFromMenu, [&] {
        first = m_box->frameGeometry();
        // Moved by the user, through the window system rather than by the program.
        m_box->windowHandle()->setFramePosition(dragged);
        QTRY_COMPARE(m_box->frameGeometry().topLeft(), dragged);
        m_box->Button1->click();
    }));
    // The first time in the middle of the screen.
    const QPoint offCentre = first.center() - screen.center();
    // QRect::center() rounds to whole pixels, so a difference of one pixel in either direction is
    // accepted.
    QVERIFY2(qAbs(offCentre.x()) <= 1 && qAbs(offCentre.y()) <= 1,
             qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                            .arg(first.x())
                            .arg(first.y())
                            .arg(first.width())
                            .arg(first.height())
                            .arg(screen.width())
                            .arg(screen.height())));

    QPoint second;
    // The dialog is only hidden between openings, so the same object has to come up at the place
    // it was dragged to.
    QVERIFY(runDialog(openFromMenu, [&] {
        second = m_box->frameGeometry().topLeft();
        m_box->Button1->click();
    }));
    QCOMPARE(second, dragged);

    // Also after the main window moved: the dialog does not follow it.
    m_form->move(screen.topLeft() + QPoint(5, 5));
    QPoint third;
    QVERIFY(runDialog(openFromMenu, [&] {
        third = m_box->frameGeometry().topLeft();
        m_box->Button1->click();
    }));
    QCOMPARE(third, dragged);
}

void TestAbout::closeBoxCloses()
{
    bool returned = false;
    QVERIFY(runDialog(
        [&] {
            m_form->N9Click();
            returned = true;
        },
        [&] {
            // What the title bar's close box asks for.
            m_box->windowHandle()->close();
        }));
    // Closing through the window must end the blocked handler just as Button1 does, and the dialog
    // object must survive it.
    QTRY_VERIFY(returned);
    QCOMPARE(AboutBox, m_box);
    // And it opens again afterwards.
    QVERIFY(runDialog(openFromMenu, [&] { m_box->Button1->click(); }));
}

void TestAbout::idleButtonsDoNothing_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Сайт программы") << "Button2";
    QTest::newRow("Офицальный сайт") << "Button3";
}

void TestAbout::idleButtonsDoNothing()
{
    QFETCH(QString, button);
    auto *idle = m_box->findChild<QPushButton *>(button);
    QVERIFY(idle);
    bool stillOpen = false;
    QWidget *focus = nullptr;
    bool boxShown = true;
    QVERIFY(runDialog(openFromMenu, [&] {
        // No box is expected, but if one came up it would be read and answered here, so the test
        // fails on boxShown without waiting for ModalWatchdog. Both ways of pressing are tried,
        // mouse and space bar.
        const SeenBox box = answerMessageBox([&] {
            QTest::mouseClick(idle, Qt::LeftButton);
            QTest::keyClick(idle, Qt::Key_Space);
            QTest::qWait(100);
        });
        boxShown = box.shown;
        // Visible alone is not enough: the dialog must also still be the active modal window, with
        // nothing opened on top of it.
        stillOpen = m_box->isVisible() && QApplication::activeModalWidget() == m_box;
        focus = QApplication::focusWidget();
        m_box->Button1->click();
    }));
    QVERIFY(stillOpen);
    QVERIFY(!boxShown);
    // The focus has moved from Button1 to the clicked button, which shows that the mouse click did
    // arrive and that nothing happening is not just a lost click.
    QCOMPARE(focus, idle);
    QVERIFY(m_form->isVisible());
}

void TestAbout::focusedButtonTakesEnter_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Return on Закрыть") << "Button1" << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter on Закрыть") << "Button1" << int(Qt::Key_Enter) << true;
    QTest::newRow("Return on Сайт программы") << "Button2" << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter on Офицальный сайт") << "Button3" << int(Qt::Key_Enter) << false;
}

void TestAbout::focusedButtonTakesEnter()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(bool, closes);
    auto *target = m_box->findChild<QPushButton *>(button);
    QVERIFY(target);
    // The keypad's Enter key arrives with the keypad modifier on a real keyboard, so the simulated
    // key carries it too.
    const Qt::KeyboardModifiers modifiers =
        key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    int clicks = 0;
    connect(target, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    bool stillOpen = true;
    bool defaultSeen = false;
    QVERIFY(runDialog(openFromMenu, [&] {
        target->setFocus(Qt::TabFocusReason);
        // The key goes where the keyboard goes: to the focused button first.
        QTest::keyClick(target, Qt::Key(key), modifiers);
        QTest::qWait(300); // a pressed button shows itself down for a moment before it clicks
        stillOpen = m_box->isVisible();
        for (QPushButton *b : m_box->findChildren<QPushButton *>())
            defaultSeen = defaultSeen || b->isDefault();
        // When the key has already closed the dialog there is nothing left to close, and another
        // click on Button1 would raise the count in the rows where it is the target.
        if (stillOpen)
            m_box->Button1->click();
    }));
    // Exactly one click is expected in each row, also for the two buttons that leave the dialog
    // open: the key has to press them even though they do nothing.
    QCOMPARE(clicks, 1);
    QCOMPARE(stillOpen, !closes);
    QVERIFY(!defaultSeen);
}

void TestAbout::pictureIsADescribedImage()
{
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(m_box->Image1);
    QVERIFY(picture);
    QCOMPARE(picture->role(), QAccessible::Graphic);
    QVERIFY(!picture->text(QAccessible::Name).isEmpty());
    const QString description = picture->text(QAccessible::Description);
    // Compares lengths only: the description has to say more than the name does.
    QVERIFY(description.size() > picture->text(QAccessible::Name).size());
    QAccessibleImageInterface *image = picture->imageInterface();
    QVERIFY(image);
    // A screen reader can get the description by two routes, the general text and the image
    // interface, and both have to agree.
    QCOMPARE(image->imageDescription(), description);
    // The part of the picture that shows: the control cuts off its lowest rows.
    QCOMPARE(image->imageSize(), QSize(112, 153));
}

void TestAbout::tabOrder()
{
    // Panel1 leads the chain but takes no focus itself; the buttons follow in order.
    QList<QWidget *> chain;
    // The focus chain is circular and also holds widgets that are skipped here. Panel1 matches on
    // each round, so if a button were missing the list would still fill up to four entries and
    // fail the comparison instead of looping for ever.
    for (QWidget *w = m_box->Panel1; chain.size() < 4; w = w->nextInFocusChain()) {
        if (w == m_box->Panel1 || qobject_cast<QPushButton *>(w))
            chain.append(w);
    }
    const QList<QWidget *> order{m_box->Panel1, m_box->Button1, m_box->Button2, m_box->Button3};
    QCOMPARE(chain, order);
    QCOMPARE(m_box->Panel1->focusPolicy(), Qt::NoFocus);

    QList<QWidget *> visited;
    QVERIFY(runDialog(openFromMenu, [&] {
        visited.append(QApplication::focusWidget());
        // Three Tabs give four entries with the starting one, so the last shows the focus wrapping
        // from Button3 back to Button1. Each key goes to the widget that has the focus at that
        // moment.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited.append(QApplication::focusWidget());
        }
        m_box->Button1->click();
    }));
    const QList<QWidget *> expected{m_box->Button1, m_box->Button2, m_box->Button3, m_box->Button1};
    QCOMPARE(visited, expected);
}

void TestAbout::mainWindowTakesNoInput()
{
    // A click on the main window's "?" menu goes through the window system, where a modal dialog
    // blocks it. Shown that the same click works once the dialog is closed.
    bool menuOpened = true;
    QVERIFY(runDialog(openFromMenu, [&] {
        QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, helpMenuTitle());
        QTest::qWait(50);
        menuOpened = QApplication::activePopupWidget() != nullptr;
        m_box->Button1->click();
    }));
    QVERIFY(!menuOpened);

    QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, helpMenuTitle());
    QTRY_COMPARE(QApplication::activePopupWidget(), m_form->N5);
    // Closes the popup so that it is not left open when cleanup() deletes the windows.
    m_form->N5->close();
}

void TestAbout::noScreenReaderActionWhileBlocked_data()
{
    QTest::addColumn<QString>("item");  // song, exit, about or texts
    QTest::addColumn<bool>("errorBox"); // the error box is up rather than the about dialog
    // Each of the four items is tried under both kinds of modal window, which makes eight rows.
    for (const char *item : {"song", "exit", "about", "texts"}) {
        QTest::addRow("%s, about dialog", item) << QString::fromLatin1(item) << false;
        QTest::addRow("%s, error box", item) << QString::fromLatin1(item) << true;
    }
}

// A screen reader's action on a menu item (Qt's bridge calls the item's action interface, past
// the window system's blocking) does nothing while a modal window blocks the main window, as a
// click does nothing; once it is closed, the same action acts.
void TestAbout::noScreenReaderActionWhileBlocked()
{
    QFETCH(QString, item);
    QFETCH(bool, errorBox);
    // Gives the song item a file to load by its relative path; its text is what the song row
    // expects in RE at the end.
    ScratchCwd cwd;
    cwd.write(QStringLiteral("data/text/1989brumvel/1.rtf"), "{\\rtf1 first song}");
    // For the song this is the first entry of the first submenu of N4; the texts row takes the
    // title of N4 itself, whose action opens the menu.
    QAction *action = item == u"song"    ? m_form->N4->actions().at(0)->menu()->actions().at(0)
                      : item == u"exit"  ? m_form->N2
                      : item == u"about" ? m_form->N9
                                         : m_form->N4->menuAction();
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(action);
    QVERIFY(iface && iface->actionInterface());
    // The name is read from the interface, not assumed. value(0) gives an empty string when no
    // action is offered, and the next check catches that.
    const QString name = iface->actionInterface()->actionNames().value(0);
    QVERIFY(!name.isEmpty());

    bool acted = true;
    QVERIFY(whileModal(
        [errorBox] {
            if (errorBox)
                Application()->showException(Exception(QStringLiteral("Failed to Load Stream")));
            else
                AboutBox->exec();
        },
        [&] {
            // Remembered before the action, so that another modal window opening on top counts as
            // the item having acted.
            const QWidget *modal = QApplication::activeModalWidget();
            iface->actionInterface()->doAction(name);
            QTest::qWait(100); // a queued command would have run by now
            // One sign for each way an item can act: a song fills RE, exit hides the main window,
            // about brings up another modal window, and the menu title opens a popup.
            acted = !m_form->RE->toPlainText().isEmpty() || !m_form->isVisible()
                    || QApplication::activeModalWidget() != modal
                    || QApplication::activePopupWidget() != nullptr;
        }));
    QVERIFY(!acted);
    QVERIFY(m_form->isVisible());

    // Unblocked, the same action acts.
    if (item == u"song") {
        iface->actionInterface()->doAction(name);
        QTRY_COMPARE(m_form->RE->toPlainText(), QStringLiteral("first song"));
    } else if (item == u"exit") {
        iface->actionInterface()->doAction(name);
        QTRY_VERIFY(!m_form->isVisible());
    } else if (item == u"about") {
        // This action opens the dialog, so it goes through runDialog(), which closes it from
        // inside its loop.
        QVERIFY(runDialog([iface, name] { iface->actionInterface()->doAction(name); },
                          [this] { m_box->Button1->click(); }));
    } else {
        m_form->activateWindow();
        iface->actionInterface()->doAction(name);
        QTRY_COMPARE(QApplication::activePopupWidget(), m_form->N4);
        m_form->N4->close();
    }
}

void TestAbout::noButtonActsWhileBlocked_data()
{
    QTest::addColumn<QString>("button"); // object name of a button of the find window
    QTest::addColumn<bool>("errorBox");
    // Stored as a plain int, and the role read from the interface is cast the same way for the
    // comparison.
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    const struct
    {
        const char *button;
        QAccessible::Role role;
        const char *name;
    } buttons[] = {{"findNext", QAccessible::Button, "Найти далее"},
                   {"cancel", QAccessible::Button, "Отмена"},
                   {"wholeWords", QAccessible::CheckBox, "Только слово целиком"},
                   {"up", QAccessible::RadioButton, "Вверх"}};
    // Four buttons under two kinds of modal window give eight rows, covering a press, a check box
    // and a radio button.
    for (const auto &b : buttons) {
        for (bool errorBox : {false, true})
            QTest::addRow("%s, %s", b.button, errorBox ? "error box" : "about dialog")
                << QString::fromLatin1(b.button) << errorBox << int(b.role)
                << QString::fromUtf8(b.name);
    }
}

// A screen reader's press or toggle of a button of another window (Qt's bridge calls the button's
// action interface, past the window system's blocking) does nothing while a modal window is up,
// as a click does nothing; closed, the same action acts. The button reads as Qt's own does.
void TestAbout::noButtonActsWhileBlocked()
{
    QFETCH(QString, button);
    QFETCH(bool, errorBox);
    QFETCH(int, role);
    QFETCH(QString, name);
    FindWindow &find = m_form->findWindow();
    find.setText(QStringLiteral("слово"));
    find.show();
    // Looked up as QAbstractButton, the common base of push buttons, check boxes and radio
    // buttons, so one test body serves all the rows.
    auto *target = find.findChild<QAbstractButton *>(button);
    QVERIFY(target);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(target);
    QVERIFY(iface && iface->actionInterface());
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(bool(iface->state().checkable), target->isCheckable());
    // The first action offered depends on the kind of button: toggle for a checkable one, press
    // for the others. The same name is used for both the blocked and the unblocked attempt.
    const QString action = iface->actionInterface()->actionNames().value(0);
    QCOMPARE(action, target->isCheckable() ? QAccessibleActionInterface::toggleAction()
                                           : QAccessibleActionInterface::pressAction());
    QSignalSpy clicked(target, &QAbstractButton::clicked);
    // The state is kept besides the click count, because a toggle could change the button without
    // a click being emitted.
    const bool checked = target->isChecked();

    QVERIFY(whileModal(
        [errorBox] {
            if (errorBox)
                Application()->showException(Exception(QStringLiteral("Failed to Load Stream")));
            else
                AboutBox->exec();
        },
        [&] {
            iface->actionInterface()->doAction(action);
            QTest::qWait(300); // past a press's flash
        }));
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(target->isChecked(), checked);
    QVERIFY(find.isVisible());

    // Unblocked, the same action acts.
    iface->actionInterface()->doAction(action);
    QTRY_COMPARE(clicked.count(), 1);
    // A radio button in an exclusive group stays checked when it is chosen again, so a changed
    // state is required only of buttons that are not exclusive.
    if (target->isCheckable())
        QVERIFY(target->isChecked() != checked || target->autoExclusive());
    // Asks for the interface's state after the action, which has to follow the button and not keep
    // its earlier value.
    QVERIFY(QAccessible::queryAccessibleInterface(target)->state().checked == target->isChecked());
    find.close();
}

// The modal window itself is not blocked: its own button acts for a screen reader.
void TestAbout::theModalWindowsOwnButtonActs()
{
    // Nothing else in this callback closes the dialog, so the true result from runDialog() is
    // itself the proof that the press acted. It may take effect after the callback has ended, as
    // the dialog's loop goes on running.
    QVERIFY(runDialog(openFromMenu, [this] {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(m_box->Button1);
        QVERIFY(iface && iface->actionInterface());
        QCOMPARE(iface->role(), QAccessible::Button);
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }));
}

// The macro supplies the application object and the ModalWatchdog that the comments above count
// on. The moc output is included below because the Q_OBJECT class is declared in a source file and
// not in a header.
BRUMVEL_TEST_MAIN(TestAbout)
#include "tst_about.moc"
