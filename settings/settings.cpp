#include "settings/settings.h"

#include <QSettings>

namespace {

// Keys in the file.
constexpr char kZoom[] = "pane/zoom";
constexpr char kReadingZoom[] = "reader/zoom";
constexpr char kMatchCase[] = "find/matchCase";
constexpr char kWholeWords[] = "find/wholeWords";
constexpr char kBackward[] = "find/backward";
constexpr char kScrollSpeed[] = "autoScroll/speed";

// The value under key when it is there and of the kind wanted; fallback otherwise.
int readInt(const QSettings &file, const char *key, int fallback)
{
    bool ok = false;
    const int value = file.value(QLatin1String(key)).toString().toInt(&ok);
    return ok ? value : fallback;
}

bool readBool(const QSettings &file, const char *key, bool fallback)
{
    const QString value = file.value(QLatin1String(key)).toString();
    if (value == QLatin1String("true"))
        return true;
    if (value == QLatin1String("false"))
        return false;
    return fallback;
}

} // namespace

Settings::Settings(QObject *parent)
    : QObject(parent)
    , m_file(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                         QLatin1String(kOrganization), QLatin1String(kApplication)))
{
    // A file Qt could not read or parse gives nothing to trust: the defaults stand.
    if (m_file->status() != QSettings::NoError)
        return;
    m_zoom = readInt(*m_file, kZoom, m_zoom);
    m_readingZoom = readInt(*m_file, kReadingZoom, m_readingZoom);
    m_findMatchCase = readBool(*m_file, kMatchCase, m_findMatchCase);
    m_findWholeWords = readBool(*m_file, kWholeWords, m_findWholeWords);
    m_findBackward = readBool(*m_file, kBackward, m_findBackward);
    m_autoScrollSpeed = readInt(*m_file, kScrollSpeed, m_autoScrollSpeed);
}

Settings::~Settings() = default;

QString Settings::fileName() const
{
    return m_file->fileName();
}

void Settings::write(const char *key, const QVariant &value)
{
    m_file->setValue(QLatin1String(key), value);
    // At once, so a change outlives a crash; a file that cannot be written is left as it is.
    m_file->sync();
}

void Settings::setZoom(int percent)
{
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    write(kZoom, percent);
}

void Settings::setReadingZoom(int percent)
{
    if (percent == m_readingZoom)
        return;
    m_readingZoom = percent;
    write(kReadingZoom, percent);
}

void Settings::setFindMatchCase(bool on)
{
    if (on == m_findMatchCase)
        return;
    m_findMatchCase = on;
    write(kMatchCase, on);
}

void Settings::setFindWholeWords(bool on)
{
    if (on == m_findWholeWords)
        return;
    m_findWholeWords = on;
    write(kWholeWords, on);
}

void Settings::setFindBackward(bool on)
{
    if (on == m_findBackward)
        return;
    m_findBackward = on;
    write(kBackward, on);
}

void Settings::setAutoScrollSpeed(int linesPerMinute)
{
    if (linesPerMinute == m_autoScrollSpeed)
        return;
    m_autoScrollSpeed = linesPerMinute;
    write(kScrollSpeed, linesPerMinute);
}
