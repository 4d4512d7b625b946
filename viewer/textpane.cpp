#include "viewer/textpane.h"

#include "platform/exception.h"
#include "platform/trichedit.h"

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

void loadFromFile(TRichEdit &pane, const QString &path)
{
    const int fd = openForReading(path);
    if (fd < 0)
        cannotOpen(path);
    QFile file; // closes the descriptor, and with it the lock, on every way out
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        cannotOpen(path);
    }
    loadFromStream(pane, file);
}

void loadFromStream(TRichEdit &pane, QIODevice &stream)
{
    const qint64 start = stream.pos();
    if (pane.streamIn(stream, TRichEdit::StreamFormat::RichText))
        return;
    if (stream.seek(start) && pane.streamIn(stream, TRichEdit::StreamFormat::PlainText))
        return;
    throw Exception(QStringLiteral("Failed to Load Stream"));
}
