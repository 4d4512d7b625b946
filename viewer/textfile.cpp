#include "viewer/textfile.h"

#include "platform/exception.h"
#include "rtf/rtfreader.h"

#include <QFile>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the pane's document takes in memory, from the development machine's figures with Qt 6.4:
// an ordinary text laid out takes about seven times its file's size, file included; at worst,
// a paragraph or a cell in a handful of bytes takes some 600 bytes of Qt's.
constexpr qint64 kBytesPerFileByte = 7;
constexpr qint64 kWorstBytesPerFileByte = 160;
constexpr qint64 kBytesPerChar = 3;
constexpr qint64 kBytesPerParagraph = 600;
constexpr qint64 kBytesPerCell = 1200; // the cell and its paragraph
// The file is read for its shape in pieces this large.
constexpr qint64 kScanPiece = 1 << 20;

QString megabytes(qint64 bytes)
{
    return QLocale::c().toString(double(bytes) / (1 << 20), 'f', 0);
}

[[noreturn]] void tooLarge(const QString &path, qint64 need, qint64 free)
{
    throw Exception(QStringLiteral("Cannot load file %1: showing it would take about %2 MB of "
                                   "memory, and %3 MB are free")
                        .arg(path, megabytes(need), megabytes(free)));
}

// What the document read from the file would take at most, from its paragraph and cell ends.
qint64 shapedNeed(QFile &file, qint64 bytes)
{
    const qint64 start = file.pos();
    QByteArray piece;
    Rtf::ShapeCount rtf;
    qint64 lines = 0;
    bool isRtf = false;
    for (bool first = true;; first = false) {
        piece = file.read(kScanPiece);
        if (piece.isEmpty())
            break;
        if (first)
            isRtf = Rtf::isRtf(piece);
        if (isRtf)
            rtf.feed(piece);
        else
            lines += piece.count('\n') + piece.count('\r');
    }
    file.seek(start);
    const qint64 paragraphs = isRtf ? rtf.paragraphs() : lines;
    return bytes + bytes * kBytesPerChar + (paragraphs + 1) * kBytesPerParagraph
           + (isRtf ? rtf.cells() : 0) * kBytesPerCell;
}

[[noreturn]] void cannotOpen(const QString &path)
{
    throw Exception(QLatin1String("Cannot open file ") + path);
}

// Opens path for reading and holds a shared lock on it, so no process that honours locks can
// write the file while it is read. Returns -1 when that is not possible.
int openForReading(const QString &path)
{
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    // Only a regular file: a directory, FIFO or device is not a text.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

void openTextFile(QFile &file, const QString &path)
{
    const int fd = openForReading(path);
    if (fd < 0)
        cannotOpen(path);
    // The file closes the descriptor, and with it the lock, on every way out.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        cannotOpen(path);
    }
}

void checkFits(QFile &file, const QString &path)
{
    const qint64 bytes = file.size() - file.pos();
    // A character takes at least a byte of the file.
    if (bytes > kMaxTextLength)
        throw Exception(QStringLiteral("Cannot load file %1: it is larger than the %2 characters "
                                       "the pane can hold")
                            .arg(path)
                            .arg(kMaxTextLength));
    const qint64 free = availableMemory();
    if (bytes > free / kBytesPerFileByte)
        tooLarge(path, bytes * kBytesPerFileByte, free);
    if (bytes > free / kWorstBytesPerFileByte) {
        const qint64 need = shapedNeed(file, bytes);
        if (need > free)
            tooLarge(path, need, free);
    }
}

void takeInRichElsePlain(QIODevice &stream,
                         const std::function<bool(QIODevice &, StreamFormat)> &takeIn)
{
    const qint64 start = stream.pos();
    if (takeIn(stream, StreamFormat::RichText))
        return;
    if (stream.seek(start) && takeIn(stream, StreamFormat::PlainText))
        return;
    throw Exception(QStringLiteral("Failed to Load Stream"));
}

void loadFromFile(QTextDocument &doc, const QString &path)
{
    QFile file;
    openTextFile(file, path);
    checkFits(file, path);
    takeInRichElsePlain(file, [&doc](QIODevice &stream, StreamFormat format) {
        return readDocument(stream, format, doc);
    });
}
