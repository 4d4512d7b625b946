// The peers of the songbook's start-up: the least a Qt Widgets program does to show a window
// (bench_bare_window), and to show one with a line of text in it (bench_bare_label), which is
// when Qt first reads the system's fonts.

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
#ifdef BRUMVEL_BARE_LABEL
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Сборник песен"), &window));
#endif
    window.show();
    return app.exec();
}
