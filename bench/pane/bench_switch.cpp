// A song switch: the catalogue's texts shown one after another in a shown pane, each timed from
// the choice to the end of its first paint, against bare QTextEdits given the same documents.
//   bench_switch [ROUNDS]      (default 5; run from the repository root, as the songbook is)
// The rows take turns text by text, so that each sees the same load:
//   pane:                 loadFromFile() into the pane, as the "Тексты" menu does;
//   bare, pane's bars:    the file read by the same reader into a new document, given to a
//                         QTextEdit with both scroll bars always on, as the pane has them;
//   bare, shown only:     the same QTextEdit given a document read beforehand: Qt's own floor;
//   bare, Qt's bars:      read as above, into a QTextEdit with Qt's scroll bars, shown as needed.

#include "catalogue/tsongcatalogue.h"
#include "platform/tapplication.h"
#include "platform/trichedit.h"
#include "rtf/rtfreader.h"
#include "viewer/textpane.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The pane as the form makes it: Lucida Console, 13 px.
constexpr int kFontPixels = 13;
// Paints come from the event loop; a switch that has not painted by then is not a switch.
constexpr qint64 kPaintTimeoutNs = 5'000'000'000;

// Notes when a watched widget has finished handling a paint event.
class PaintWatch : public TApplication
{
public:
    using TApplication::TApplication;
    QWidget *watched = nullptr;
    bool painted = false;
    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool isPaint = receiver == watched && event->type() == QEvent::Paint;
        const bool handled = TApplication::notify(receiver, event);
        if (isPaint)
            painted = true;
        return handled;
    }
};

// Runs change, then the event loop until the viewport has been painted and the loop is back:
// the frame is drawn and handed on. Milliseconds.
double timeToPaint(PaintWatch &app, QTextEdit &edit, const std::function<void()> &change)
{
    app.watched = edit.viewport();
    app.painted = false;
    QElapsedTimer clock;
    clock.start();
    change();
    while (!app.painted && clock.nsecsElapsed() < kPaintTimeoutNs)
        QCoreApplication::processEvents();
    const double ms = clock.nsecsElapsed() / 1e6;
    if (!app.painted) {
        std::fprintf(stderr, "no paint within %lld s\n", kPaintTimeoutNs / 1'000'000'000);
        std::exit(1);
    }
    return ms;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(path));
        std::exit(1);
    }
    return file.readAll();
}

QTextDocument *readDocument(const QByteArray &bytes, const QFont &font, QObject *parent)
{
    auto *doc = new QTextDocument(parent);
    doc->setUndoRedoEnabled(false);
    doc->setDefaultFont(font);
    if (!Rtf::read(bytes, *doc))
        Rtf::readPlainText(QString::fromUtf8(bytes), *doc);
    return doc;
}

// The old document is the edit's child, so Qt deletes it.
void replace(QTextEdit &edit, QTextDocument *doc)
{
    edit.setDocument(doc);
}

struct Figures
{
    std::vector<double> ms;
    double at(double fraction) const
    {
        std::vector<double> v = ms;
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(fraction * double(v.size())))];
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PaintWatch app(argv[0]);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    QStringList paths;
    for (const TAlbumEntry &album : TSongCatalogue::instance().albums())
        for (const TTextEntry &entry : album.entries)
            paths << TextPath(album, entry);
    std::vector<QByteArray> files;
    for (const QString &path : paths)
        files.push_back(readFile(path));

    TRichEdit pane;
    QFont font(QStringLiteral("Lucida Console"));
    font.setPixelSize(kFontPixels);
    font.setStyleHint(QFont::TypeWriter);
    pane.setFont(font);
    QTextEdit barred, bare;
    barred.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    barred.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    for (QTextEdit *edit : {static_cast<QTextEdit *>(&pane), &barred, &bare}) {
        edit->setReadOnly(true);
        edit->setFont(font);
        edit->resize(1000, 700);
        edit->show();
    }
    QCoreApplication::processEvents();

    const auto readInto = [&](QTextEdit &edit, const QString &path) {
        return [&edit, &font, path] {
            const QByteArray bytes = readFile(path);
            replace(edit, readDocument(bytes, font, &edit));
        };
    };
    Figures inPane, barredRead, barredShown, bareRead;
    for (int round = 0; round < rounds; ++round) {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            inPane.ms.push_back(timeToPaint(app, pane, [&] { loadFromFile(pane, paths[i]); }));
            barredRead.ms.push_back(timeToPaint(app, barred, readInto(barred, paths[i])));
            QTextDocument *ready = readDocument(files[size_t(i)], font, &barred);
            barredShown.ms.push_back(timeToPaint(app, barred, [&] { replace(barred, ready); }));
            bareRead.ms.push_back(timeToPaint(app, bare, readInto(bare, paths[i])));
        }
    }
    std::printf("%lld texts, %d rounds, from the choice to the end of the first paint, ms:\n",
                qlonglong(paths.size()), rounds);
    std::printf("  %-30s %8s %8s %8s %8s\n", "", "median", "p90", "max", "pane /");
    const auto row = [&](const char *name, const Figures &f) {
        std::printf("  %-30s %8.2f %8.2f %8.2f %8.2f\n", name, f.at(0.5), f.at(0.9), f.at(1.0),
                    inPane.at(0.5) / f.at(0.5));
    };
    row("pane", inPane);
    row("bare, pane's bars", barredRead);
    row("bare, pane's bars, shown only", barredShown);
    row("bare, Qt's bars", bareRead);
    return 0;
}
