#include "viewer/textfile.h"

#include "platform/exception.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    takeInRichElsePlain(file, [&doc](QIODevice &stream, StreamFormat format) {
        return readDocument(stream, format, doc);
    });
}
