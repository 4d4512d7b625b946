// brumvel-data: the data set as the songbook sees it, for the people who maintain it and for tests.
//   paths          every text entry: album number, album, entry, kind, path (tab-separated)
//   text FILE...   the text the pane holds after loading each FILE, paragraphs on their own
//                  lines, one file after another; with --verbose, what the reader dropped or
//                  repaired, on stderr. A file that fails is said on stderr and the rest go on;
//                  the exit status is then 1
//   dump FILE      the document as JSON lines, one per paragraph, with its runs' formats
//   check [ROOT]   every entry's file exists, reads as RTF and decodes cleanly; no stray files;
//                  what the reader dropped or repaired is noted, not counted as a problem
//   book [--paper letter|a4|a5] OUTPUT.pdf [ALBUM_FOLDER ...]
//                  the printed songbook, whole or of the albums named, as one PDF

// None of them starts a GUI: a file is read into a bare document, as the pane reads it, and
// only the book lays it out, on the offscreen platform.

#include "book/printedbook.h"
#include "catalogue/tsongcatalogue.h"
#include "platform/exception.h"
#include "platform/panetext.h"
#include "platform/richtextstream.h"
#include "viewer/textfile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSet>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>
#include <optional>

namespace {

void write(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// The pane's default font as the main window's form gives it; the tool's tests hold the two
// together.
QFont paneFont()
{
    QFont font(QStringLiteral("Lucida Console"));
    font.setPixelSize(13);
    font.setStyleHint(QFont::TypeWriter);
    return font;
}

// An error as the tool says it: the error box's words, and why where they do not say it.
QString errorText(const Exception &error)
{
    if (error.reason().isEmpty())
        return errorBoxText(error.message());
    return errorBoxText(error.message() + QLatin1String(": ") + error.reason());
}

int usage()
{
    write(stderr, QStringLiteral("usage: brumvel-data paths | text [--verbose] FILE... | "
                                 "dump FILE | check [ROOT] |\n"
                                 "       book [--paper letter|a4|a5] OUTPUT.pdf "
                                 "[ALBUM_FOLDER ...]\n"));
    return 2;
}

// The reader's notes (what it dropped, cut or repaired) as "FILE: note: ..." lines on a stream.
struct ReaderNotes
{
    static inline FILE *stream = nullptr;
    static inline QString file;
    static inline QtMessageHandler previous = nullptr;

    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (stream && qstrcmp(context.category, "brumvel.rtf") == 0)
            write(stream, file + QLatin1String(": note: ") + message + QLatin1Char('\n'));
        else if (previous)
            previous(type, context, message);
    }
    static void sayOn(FILE *to)
    {
        stream = to;
        QLoggingCategory::setFilterRules(QStringLiteral("brumvel.rtf.info=true"));
        previous = qInstallMessageHandler(handler);
    }
};

// The pane's text, as it gives it out, ending in a newline.
QString paneText(const QTextDocument &doc)
{
    QString out = PaneText(doc).text();
    if (!out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
    return out;
}

QJsonObject runObject(const QTextCharFormat &format, const QTextDocument &doc, const QString &text)
{
    const QFont font = runFont(format, doc);
    const double points = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize() * 0.75;
    QJsonObject run;
    run[QLatin1String("font")] = font.family();
    run[QLatin1String("size")] = points;
    run[QLatin1String("bold")] = font.bold();
    run[QLatin1String("italic")] = font.italic();
    // Any kind of underline: the font's own flag holds only the single line.
    run[QLatin1String("underline")] = format.underlineStyle() != QTextCharFormat::NoUnderline;
    run[QLatin1String("strike")] = font.strikeOut();
    run[QLatin1String("color")] = format.foreground().style() == Qt::NoBrush
                                      ? QJsonValue(QJsonValue::Null)
                                      : QJsonValue(format.foreground().color().name());
    run[QLatin1String("text")] = text;
    return run;
}

QByteArray dumpDocument(const QTextDocument &doc)
{
    QByteArray out;
    QJsonObject para;
    QJsonArray runs;
    auto put = [&out, &para, &runs] {
        para[QLatin1String("runs")] = runs;
        out += QJsonDocument(para).toJson(QJsonDocument::Compact) + '\n';
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // The pieces of a long paragraph are one paragraph.
        const bool piece = PaneText::continuesParagraph(block);
        if (!piece) {
            if (block != doc.begin())
                put();
            const QTextBlockFormat bf = block.blockFormat();
            para = QJsonObject();
            para[QLatin1String("align")] = alignmentName(bf.alignment());
            para[QLatin1String("left")] = bf.leftMargin();
            para[QLatin1String("right")] = bf.rightMargin();
            para[QLatin1String("first")] = bf.textIndent();
            runs = QJsonArray();
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QJsonObject run = runObject(fragment.charFormat(), doc, fragment.text());
            if (piece && it == block.begin() && !runs.isEmpty()) {
                QJsonObject last = runs.last().toObject();
                const QString text = last.take(QLatin1String("text")).toString();
                const QString more = run.take(QLatin1String("text")).toString();
                if (last == run) {
                    last[QLatin1String("text")] = QString(text + more);
                    runs.last() = last;
                    continue;
                }
                run[QLatin1String("text")] = more;
            }
            runs.append(run);
        }
    }
    put();
    return out;
}

int paths()
{
    const auto &albums = TSongCatalogue::instance().albums();
    for (qsizetype a = 0; a < albums.size(); ++a) {
        for (const TTextEntry &entry : albums[a].entries) {
            write(stdout, QString::number(a + 1) + QLatin1Char('\t') + albums[a].caption
                              + QLatin1Char('\t') + entry.caption + QLatin1Char('\t')
                              + (entry.kind == TEntryKind::Song ? QLatin1String("song")
                                                                : QLatin1String("note"))
                              + QLatin1Char('\t') + TextPath(albums[a], entry) + QLatin1Char('\n'));
        }
    }
    return 0;
}

int check(const QString &root)
{
    int problems = 0;
    auto report = [&problems](const QString &path, const char *what,
                              const std::optional<Exception> &error = std::nullopt) {
        QString line = path + QLatin1String(": ") + QLatin1String(what);
        if (error) // why, in the fewest words that say it
            line += QLatin1String(" (")
                    + (error->reason().isEmpty() ? error->message() : error->reason())
                    + QLatin1Char(')');
        write(stdout, line + QLatin1Char('\n'));
        ++problems;
    };
    QSet<QString> named;
    ReaderNotes::sayOn(stdout);
    for (const TAlbumEntry &album : TSongCatalogue::instance().albums()) {
        for (const TTextEntry &entry : album.entries) {
            const QString path = TextPath(album, entry);
            ReaderNotes::file = path;
            named.insert(QDir::cleanPath(path));
            QTextDocument doc;
            bool read = false;
            try {
                TextFile file(root + QLatin1Char('/') + path);
                file.checkFits();
                read = readDocument(QByteArrayView(file.readAll()), StreamFormat::RichText, doc);
            } catch (const Exception &error) {
                report(path, "missing or unreadable", error);
                continue;
            }
            if (!read) {
                report(path, "not read as RTF");
                continue;
            }
            if (doc.toRawText().contains(QChar::ReplacementCharacter))
                report(path, "text holds a replacement character");
        }
    }
    const QDir base(root);
    QDirIterator it(root + QLatin1String("/data/text"), QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString rel = QDir::cleanPath(base.relativeFilePath(it.next()));
        if (!named.contains(rel))
            report(rel, "not named by the catalogue");
    }
    write(stdout, problems ? QString::number(problems) + QLatin1String(" problems\n")
                           : QString::number(named.size()) + QLatin1String(" texts ok\n"));
    return problems ? 1 : 0;
}

// Writes the text (or the dump) of each file in turn; a file that fails is said on stderr, in
// the error box's words and why, and the rest still go.
int textOf(const QStringList &files, bool dump, bool verbose)
{
    if (verbose)
        ReaderNotes::sayOn(stderr);
    bool failed = false;
    for (const QString &file : files) {
        ReaderNotes::file = file;
        try {
            QTextDocument doc;
            doc.setUndoRedoEnabled(false);
            doc.setDefaultFont(paneFont());
            loadFromFile(doc, file);
            const QByteArray out = dump ? dumpDocument(doc) : paneText(doc).toUtf8();
            std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
        } catch (const Exception &error) {
            write(stderr, errorText(error) + QLatin1Char('\n'));
            failed = true;
        }
    }
    return failed ? 1 : 0;
}

// book [--paper letter|a4|a5] OUTPUT.pdf [ALBUM_FOLDER ...]; the offscreen platform gives the
// fonts and the PDF writer, and needs no display.
int book(QStringList args, int argc, char **argv)
{
    QPageSize paper(QPageSize::A4);
    const qsizetype option = args.indexOf(QLatin1String("--paper"));
    if (option >= 0) {
        if (option + 1 >= args.size())
            return usage();
        const QString name = args[option + 1];
        if (name == QLatin1String("a4"))
            paper = QPageSize(QPageSize::A4);
        else if (name == QLatin1String("a5"))
            paper = QPageSize(QPageSize::A5);
        else if (name == QLatin1String("letter"))
            paper = QPageSize(QPageSize::Letter);
        else
            return usage();
        args.remove(option, 2);
    }
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--")))
        return usage();
    const QString output = args.takeFirst();
    BookRequest request = BookRequest::fromCatalogue(args);
    request.paper = paper;
    request.textFont = paneFont();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    writeBook(request, output);
    return 0;
}

int run(const QStringList &args, int argc, char **argv)
{
    if (!args.isEmpty() && args[0] == QLatin1String("book"))
        return book(args.mid(1), argc, argv);
    if (args.size() == 1 && args[0] == QLatin1String("paths"))
        return paths();
    if (args.size() <= 2 && !args.isEmpty() && args[0] == QLatin1String("check"))
        return check(args.size() == 2 ? args[1] : QStringLiteral("."));
    if (args.size() == 2 && args[0] == QLatin1String("dump"))
        return textOf(args.mid(1), true, false);
    if (!args.isEmpty() && args[0] == QLatin1String("text")) {
        const bool verbose = args.size() > 1 && args[1] == QLatin1String("--verbose");
        const QStringList files = args.mid(verbose ? 2 : 1);
        if (!files.isEmpty())
            return textOf(files, false, verbose);
    }
    return usage();
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    try {
        return run(args, argc, argv);
    } catch (const Exception &error) {
        write(stderr, errorText(error) + QLatin1Char('\n'));
        return 1;
    }
}
