#include "viewer/textfile.h"

#include "platform/exception.h"
#include "rtf/rtfreader.h"

#include <QFile>
#include <QLocale>

#include <algorithm>
#include <cerrno>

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

[[noreturn]] void cannotOpen(const QString &path, const QString &why)
{
    throw Exception(QLatin1String("Cannot open file ") + path, why);
}

// What a file that is not a regular one is, in words.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a directory");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a file of any kind known");
}

// Why a path that is not a regular file cannot be read: what it is, and whether a link led there.
QString notRegular(const QByteArray &name, mode_t mode)
{
    struct stat link;
    const bool linked = ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode);
    if (S_ISDIR(mode))
        return linked ? QStringLiteral("it is a link to a directory")
                      : QStringLiteral("it is a directory");
    return (linked ? QLatin1String("it is a link to ") : QLatin1String("it is ")) + kindOf(mode)
           + QLatin1String(", not a regular file");
}

// Why a path cannot be looked at or opened, from errno.
QString notThere(const QByteArray &name, int error)
{
    struct stat link;
    if (error == ENOENT && ::lstat(name.constData(), &link) == 0 && S_ISLNK(link.st_mode))
        return QStringLiteral("it is a link that points nowhere");
    if (error == ENOENT)
        return QStringLiteral("there is no such file");
    if (error == EACCES)
        return QStringLiteral("it may not be read (%1)").arg(qt_error_string(error));
    return qt_error_string(error);
}

// Opens path for reading and holds a shared lock on it, so no process that honours locks can
// write the file while it is read. Returns -1, saying why, when that is not possible.
int openForReading(const QString &path, QString *why)
{
    const QByteArray name = QFile::encodeName(path);
    // The kind first: opening a device may do something, and a FIFO must not be waited on.
    struct stat st;
    if (::stat(name.constData(), &st) != 0) {
        *why = notThere(name, errno);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        *why = notRegular(name, st.st_mode);
        return -1;
    }
    // O_NONBLOCK: should it have become a FIFO meanwhile, the open must not wait for a writer.
    const int fd = ::open(name.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = notThere(name, errno);
        return -1;
    }
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    // Checked again on what was opened: the path may have changed since it was looked at.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = notRegular(name, st.st_mode);
        ::close(fd);
        return -1;
    }
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
        const int error = errno;
        *why = error == EAGAIN || error == EACCES
                   ? QStringLiteral("another process holds a lock on it to write it")
                   : qt_error_string(error);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

TextFile::TextFile(const QString &path)
    : m_path(path)
{
    QString why;
    const int fd = openForReading(path, &why);
    if (fd < 0)
        cannotOpen(path, why);
    // The file closes the descriptor, and with it the lock, on every way out.
    if (!m_file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        cannotOpen(path, m_file.errorString());
    }
    m_size = m_file.size();
}

void TextFile::checkFits()
{
    const qint64 bytes = m_size;
    // A character takes at least a byte of the file.
    if (bytes > kMaxTextLength)
        throw Exception(QStringLiteral("Cannot load file %1: it is larger than the %2 characters "
                                       "the pane can hold")
                            .arg(m_path)
                            .arg(kMaxTextLength));
    const qint64 free = availableMemory();
    if (bytes > free / kBytesPerFileByte)
        tooLarge(m_path, bytes * kBytesPerFileByte, free);
    if (bytes > free / kWorstBytesPerFileByte) {
        const qint64 need = shapedNeed(m_file, bytes);
        if (need > free)
            tooLarge(m_path, need, free);
    }
}

QByteArray TextFile::readAll()
{
    // Read, not mapped: a file cut short by another process while mapped would kill us. Never
    // more than the size at open, which is what the memory was checked for.
    m_file.seek(0);
    QByteArray bytes(m_size, Qt::Uninitialized);
    qint64 done = 0;
    while (done < m_size) {
        const qint64 n = m_file.read(bytes.data() + done, std::min(kReadPiece, m_size - done));
        if (n < 0)
            throw Exception(
                QStringLiteral("Cannot load file %1: %2").arg(m_path, m_file.errorString()));
        if (n == 0)
            throw Exception(QStringLiteral("Cannot load file %1: it was cut short while it was "
                                           "read, after %2 of its %3 bytes")
                                .arg(m_path)
                                .arg(done)
                                .arg(m_size));
        done += n;
        if (afterPieceHook)
            afterPieceHook(done);
    }
    char more;
    if (m_file.read(&more, 1) > 0)
        throw Exception(QStringLiteral("Cannot load file %1: it grew while it was read, past its "
                                       "%2 bytes")
                            .arg(m_path)
                            .arg(m_size));
    return bytes;
}

void takeInRichElsePlain(QByteArray &bytes,
                         const std::function<bool(QByteArray &, StreamFormat)> &takeIn)
{
    if (takeIn(bytes, StreamFormat::RichText) || takeIn(bytes, StreamFormat::PlainText))
        return;
    throw Exception(QStringLiteral("Failed to Load Stream"));
}

void loadFromFile(QTextDocument &doc, const QString &path)
{
    TextFile file(path);
    file.checkFits();
    QByteArray bytes = file.readAll();
    takeInRichElsePlain(bytes, [&doc](QByteArray &in, StreamFormat format) {
        return readDocument(QByteArrayView(in), format, doc);
    });
}
