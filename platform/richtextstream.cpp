#include "platform/richtextstream.h"

#include "rtf/rtfreader.h"

#include <QFile>
#include <QIODevice>
#include <QStringDecoder>
#include <QTextDocument>

#include <algorithm>
#include <limits>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// A number from a file of the kernel's, or -1 ("max" and the like are no limit).
qint64 numberIn(const char *path, QByteArrayView key = {})
{
    QFile file{QString::fromLatin1(path)};
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray all = file.readAll();
    QByteArrayView value(all);
    if (!key.isEmpty()) {
        const qsizetype at = value.indexOf(key);
        if (at < 0)
            return -1;
        value = value.sliced(at + key.size());
    }
    value = value.trimmed();
    qsizetype digits = 0;
    while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9')
        ++digits;
    bool ok = false;
    const qint64 n = value.first(digits).toLongLong(&ok);
    return ok ? n : -1;
}

qint64 below(qint64 limit, qint64 used)
{
    return limit < 0 || used < 0 ? std::numeric_limits<qint64>::max()
                                 : std::max<qint64>(0, limit - used);
}

} // namespace

qint64 availableMemory()
{
    qint64 free = std::numeric_limits<qint64>::max();
    const qint64 available = numberIn("/proc/meminfo", "MemAvailable:");
    if (available >= 0)
        free = available * 1024;
    rlimit limit;
    const qint64 page = sysconf(_SC_PAGESIZE);
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
        const qint64 pages = numberIn("/proc/self/statm");
        free = std::min(free, below(qint64(limit.rlim_cur), pages < 0 ? -1 : pages * page));
    }
    // The control group's limit, in its second version's files or its first's.
    free = std::min(free, below(numberIn("/sys/fs/cgroup/memory.max"),
                                numberIn("/sys/fs/cgroup/memory.current")));
    free = std::min(free, below(numberIn("/sys/fs/cgroup/memory/memory.limit_in_bytes"),
                                numberIn("/sys/fs/cgroup/memory/memory.usage_in_bytes")));
    return free;
}

bool readDocument(QByteArrayView bytes, StreamFormat format, QTextDocument &doc)
{
    if (format == StreamFormat::PlainText) {
        Rtf::readPlainText(decodePlainText(bytes), doc);
        return true;
    }
    return Rtf::read(bytes, doc);
}

bool readDocument(QIODevice &device, StreamFormat format, QTextDocument &doc)
{
    QByteArray bytes;
    return readToEnd(device, bytes) && readDocument(QByteArrayView(bytes), format, doc);
}

bool readToEnd(QIODevice &device, QByteArray &bytes)
{
    // Read, not mapped: a file cut short by another process while mapped would kill us.
    bytes = device.readAll();
    // A read that stopped before the end of the stream failed.
    return device.atEnd();
}

QString decodePlainText(QByteArrayView bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // The mark says UTF-16 and its order; the decoder drops it.
        QStringDecoder utf16(bytes[0] == '\xFF' ? QStringDecoder::Utf16LE
                                                : QStringDecoder::Utf16BE);
        text = utf16(bytes);
        // Half a code unit at the end: a file cut in the middle of a character.
        if (bytes.size() % 2)
            text += QChar::ReplacementCharacter;
    } else {
        QStringDecoder utf8(QStringDecoder::Utf8); // drops a leading BOM
        text = utf8(bytes);
        if (utf8.hasError()) {
            QStringDecoder cp1251("windows-1251");
            text = cp1251.isValid() ? cp1251(bytes) : QString::fromLatin1(bytes);
        }
    }
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar(u'\0'), QChar(kNulShownAs));
    return text;
}
