/*
 * Exercises the application object and the error path around it: the title made from a program
 * path, the text and look of the error box, and the exit code of the loop. Most error cases run
 * inside answerMessageBox, which hands back a record of the box seen, so a test can tell an empty
 * box from none. The application object is shared by the tests, so a main form made in one can be
 * seen in a later one. The last two tests look at what Qt itself draws: its menu texts and the
 * menu bar's overflow arrow.
 */
#include "platform/exception.h"
#include "platform/tapplication.h"
#include "platform/trichedit.h"
#include "support/testsupport.h"

#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QToolButton>

#include <memory>
#include <stdexcept>

class TestApplication : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void title_data();
    void title();
    void fullStop_data();
    void fullStop();
    void errorBox();
    void abortIsSilent();
    void whatIsTheMessage();
    void commandErrorsReachTheBox_data();
    void commandErrorsReachTheBox();
    void loopGoesOnAfterAnError();
    void failedStartUp_data();
    void failedStartUp();
    void normalRunEndsWithZero();
    void qtTextsAreRussian();
    void menuBarOverflowHasItsArrow();
};

// Together the rows give one rule: take the file name, cut it at its first dot, keep the first
// letter's case and lower the rest. SONGBOOK.EXE is cut to SONGBOOK and becomes Songbook, while
// songbook keeps its small s. A name that starts with a dot leaves nothing.
void TestApplication::title_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain name") << "/usr/bin/Songbook"
                                << "Songbook";
    QTest::newRow("lower case kept first") << "/usr/bin/songbook"
                                           << "songbook";
    QTest::newRow("extension dropped, rest lowered") << "C:/Prog/SONGBOOK.EXE"
                                                     << "Songbook";
    QTest::newRow("everything from the first dot") << "/opt/My.Prog.bin"
                                                   << "My";
    QTest::newRow("one letter") << "x"
                                << "x";
    QTest::newRow("dot first") << "/tmp/.hidden"
                               << "";
    QTest::newRow("Cyrillic") << "/opt/ПЕСНИ.bin"
                              << "Песни";
    QTest::newRow("mixed") << "bin/BrUmVeL"
                           << "Brumvel";
}

void TestApplication::title()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(TApplication::titleFromPath(path), title);
}

// The rows fit a single cut-off on the last character: a stop is added when its code is above that
// of the full stop itself. A slash, digit, colon, question mark, letter or » lies above it, so
// "Why?" becomes "Why?."; a blank, exclamation mark, quote, parenthesis, comma or hyphen lies
// below and is left alone.
void TestApplication::fullStop_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    const QString path = QStringLiteral("Cannot open file data/text/1989brumvel/1.rtf");
    QTest::newRow("path gets a stop") << path << path + QLatin1Char('.');
    // With no last character to look at, no stop is added.
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("full stop") << "Done."
                               << "Done.";
    QTest::newRow("closing parenthesis") << "Failed (disk)"
                                         << "Failed (disk)";
    QTest::newRow("exclamation mark") << "Stop!"
                                      << "Stop!";
    QTest::newRow("double quote") << "Bad \"x\""
                                  << "Bad \"x\"";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("hyphen") << "a-"
                            << "a-";
    QTest::newRow("blank") << "a "
                           << "a ";
    QTest::newRow("digit") << "Error 5"
                           << "Error 5.";
    QTest::newRow("slash") << "dir/"
                           << "dir/.";
    QTest::newRow("colon") << "Reason:"
                           << "Reason:.";
    QTest::newRow("question mark") << "Why?"
                                   << "Why?.";
    QTest::newRow("Cyrillic") << QStringLiteral("Ошибка") << QStringLiteral("Ошибка.");
    QTest::newRow("non-ASCII sign")
        << QStringLiteral("Готово «да»") << QStringLiteral("Готово «да».");
}

void TestApplication::fullStop()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(TApplication::errorBoxText(message), shown);
}

void TestApplication::errorBox()
{
    // The box is modal and would hold the test until someone answers it, so the call that opens it
    // goes through answerMessageBox.
    const SeenBox box = answerMessageBox(
        [] { Application()->showException(Exception(QStringLiteral("Printing in progress"))); });
    QVERIFY(box.shown);
    QCOMPARE(box.text, QStringLiteral("Printing in progress."));
    QCOMPARE(box.title, Application()->title());
    // The title follows the running program, here the test itself, so renaming the test's
    // executable breaks this line.
    QCOMPARE(box.title, QStringLiteral("tst_application"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, 1);
    QCOMPARE(box.modality, Qt::ApplicationModal);
}

void TestApplication::abortIsSilent()
{
    // Set after the call, so the test shows that showException came back and did not merely fail
    // to open a box.
    bool returned = false;
    const SeenBox box = answerMessageBox([&returned] {
        Application()->showException(EAbort());
        returned = true;
    });
    QVERIFY(returned);
    QVERIFY(!box.shown);
}

// Caught as any exception, an error still says what it is, in UTF-8.
void TestApplication::whatIsTheMessage()
{
    const QString message = QStringLiteral("Cannot open file data/text/песни/1.rtf");
    try {
        throw Exception(message);
    } catch (const std::exception &error) {
        // what() gives plain bytes, and the Cyrillic in the path would be garbled if they were in
        // any encoding but UTF-8.
        QCOMPARE(QString::fromUtf8(error.what()), message);
    }
    const Exception original(message);
    // Throwing may copy the object, so a copy has to carry its own readable message.
    const Exception copy = original;
    QCOMPARE(QByteArray(copy.what()), message.toUtf8());
    QCOMPARE(QByteArray(EAbort().what()), QByteArray());
}

void TestApplication::commandErrorsReachTheBox_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shown");
    // The numbers choose the throw in the test below: 0 an Exception, 1 a std::runtime_error,
    // anything else an int. The expected texts have gained their full stop on the way to the box.
    QTest::newRow("error object") << 0 << "Cannot open file data/text/x/1.rtf.";
    QTest::newRow("standard exception") << 1 << "bad thing.";
    QTest::newRow("anything else: empty box") << 2 << "";
}

void TestApplication::commandErrorsReachTheBox()
{
    QFETCH(int, kind);
    QFETCH(QString, shown);
    QObject context;
    const SeenBox box = answerMessageBox([&] {
        runAsCommand(&context, [kind] {
            if (kind == 0)
                throw Exception(QStringLiteral("Cannot open file data/text/x/1.rtf"));
            if (kind == 1)
                throw std::runtime_error("bad thing");
            // An int has no message to read, so only a catch-all handler can take it, and the box
            // it opens is empty.
            throw 42;
        });
    });
    // Needed for the empty row: there the text alone would look the same with no box at all.
    QVERIFY(box.shown);
    QCOMPARE(box.text, shown);
}

void TestApplication::loopGoesOnAfterAnError()
{
    QObject context;
    bool secondRan = false;
    answerMessageBox(
        [&] { runAsCommand(&context, [] { throw Exception(QStringLiteral("first")); }); });
    // Runs on the same context after the failure, and must have run by the time runAsCommand
    // returns, since the flag is read at once.
    runAsCommand(&context, [&secondRan] { secondRan = true; });
    QVERIFY(secondRan);
}

void TestApplication::failedStartUp_data()
{
    QTest::addColumn<bool>("errorObject");
    QTest::addColumn<QString>("shown");
    QTest::newRow("error object") << true << "Out of resources.";
    QTest::newRow("anything else") << false << "";
}

// An exception thrown while the windows are being created must not leave run: it is shown in a box
// and turned into exit code 1. No form was created, so there is no main form either. Qt Test runs
// the slots in the order they are declared, and normalRunEndsWithZero, which leaves a main form
// set, comes later; keep that order.
void TestApplication::failedStartUp()
{
    QFETCH(bool, errorObject);
    QFETCH(QString, shown);
    // Neither 0 nor 1, so the value checked below can only have come from run.
    int code = -1;
    const SeenBox box = answerMessageBox([&] {
        code = Application()->run([errorObject] {
            if (errorObject)
                throw Exception(QStringLiteral("Out of resources"));
            throw std::string("not an error object");
        });
    });
    QVERIFY(box.shown);
    QCOMPARE(box.text, shown);
    QCOMPARE(code, 1);
    QVERIFY(!Application()->mainForm());
}

void TestApplication::normalRunEndsWithZero()
{
    QWidget *main = nullptr;
    const int code = Application()->run([&main] {
        // The first form created becomes the main form, so the order of these two calls matters.
        main = Application()->createForm<QWidget>();
        // The main window closing, not the last window, ends the loop.
        Application()->createForm<QWidget>()->show();
        // Fires once the loop is running; closing the window before that would not test how the
        // loop ends.
        QTimer::singleShot(50, main, &QWidget::close);
    });
    QCOMPARE(code, 0);
    // The form is still registered after the loop, and reading it here relies on its not having
    // been deleted.
    QCOMPARE(Application()->mainForm(), main);
    QVERIFY(!main->isVisible());
}

void TestApplication::qtTextsAreRussian()
{
    // What Qt itself puts on screen: the pane's context menu. (Russian keeps "OK" as it is.)
    TRichEdit pane;
    pane.setPlainText(QStringLiteral("Серый кот"));
    pane.selectAll();
    // Qt hands the menu over to the caller, hence the unique_ptr.
    const std::unique_ptr<QMenu> menu(pane.createStandardContextMenu());
    QStringList texts;
    for (QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts.append(action->text().section(QLatin1Char('\t'), 0, 0)); // not the key's name
    }
    // Without this an empty menu would pass the loop below with nothing checked.
    QVERIFY(texts.size() >= 2); // copy and select all at least
    const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
    for (const QString &text : texts)
        QVERIFY2(!text.contains(latin), qPrintable(text));
}

void TestApplication::menuBarOverflowHasItsArrow()
{
    // The style reads the arrow of a menu bar's overflow button only when it is first drawn.
    QWidget window;
    auto *bar = new QMenuBar(&window);
    for (int i = 0; i < 12; ++i)
        bar->addMenu(QStringLiteral("Меню номер %1").arg(i))->addAction(QStringLiteral("Пункт"));
    // Twelve menus cannot fit in 120 pixels, which forces the bar to show its overflow button.
    bar->resize(120, bar->sizeHint().height());
    window.resize(120, 60);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The button is private to QMenuBar and can be reached only by the object name Qt gives it.
    auto *overflow = bar->findChild<QToolButton *>(QStringLiteral("qt_menubar_ext_button"));
    QVERIFY(overflow);
    QTRY_VERIFY(overflow->isVisible());
    const QIcon shown = overflow->icon();
    QVERIFY(!shown.isNull());
    // The cast is unchecked: it holds only while the application's style is a QProxyStyle. The
    // base style under it supplies the icon to compare with.
    const QStyle *base = static_cast<QProxyStyle *>(QApplication::style())->baseStyle();
    const QIcon own = base->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
    QVERIFY(!own.isNull());
    QCOMPARE(shown.availableSizes(), own.availableSizes());
    const QSize size(16, 16);
    QCOMPARE(shown.pixmap(size).toImage(), own.pixmap(size).toImage());
    // Paints the icon on a transparent image as a widget would, so the comparison covers drawing
    // as well as the stored pixmaps.
    const auto drawn = [size](const QIcon &icon) {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        icon.paint(&painter, QRect(QPoint(), size));
        return image;
    };
    const QImage arrow = drawn(shown);
    QVERIFY(arrow != drawn(QIcon())); // something is drawn
    QCOMPARE(arrow, drawn(own));
}

BRUMVEL_TEST_MAIN(TestApplication)
#include "tst_application.moc"
