#pragma once
// What the songbook keeps across runs, in one place: read once, when made, from the user's
// configuration file (QSettings, INI format, the user's scope, under kOrganization and
// kApplication), and written back at each change. No other part reads or writes settings: each
// is handed the values it needs. A missing, unreadable or malformed file, or a value of the
// wrong kind, means the default; a change that cannot be written is kept for this run only.
// Nothing here ever shows an error.

#include <QObject>
#include <QString>

#include <memory>

class QSettings;

class Settings : public QObject
{
    Q_OBJECT
public:
    // The file is <config>/brumvel/songbook.ini: the band's and the program's names in plain
    // letters, so the path means the same in any locale.
    static constexpr char kOrganization[] = "brumvel";
    static constexpr char kApplication[] = "songbook";

    explicit Settings(QObject *parent = nullptr);
    ~Settings() override;

    // Where they are kept.
    QString fileName() const;

    // The pane's zoom, in percent; the pane keeps it within its own steps.
    int zoom() const { return m_zoom; }
    void setZoom(int percent);

    // The reading view's zoom, in percent of the size at which it fits a song's lines to its
    // width; the view keeps it within its own bounds.
    int readingZoom() const { return m_readingZoom; }
    void setReadingZoom(int percent);

    // The find window's options.
    bool findMatchCase() const { return m_findMatchCase; }
    void setFindMatchCase(bool on);
    bool findWholeWords() const { return m_findWholeWords; }
    void setFindWholeWords(bool on);
    // Whether it looks up the text ("Вверх") rather than down.
    bool findBackward() const { return m_findBackward; }
    void setFindBackward(bool on);

    // The auto-scroll's speed, in lines per minute; the scroller keeps it within its own steps.
    // kDefaultAutoScrollSpeed is where it starts before anyone chose: a slow song's pace.
    static constexpr int kDefaultAutoScrollSpeed = 12;
    int autoScrollSpeed() const { return m_autoScrollSpeed; }
    void setAutoScrollSpeed(int linesPerMinute);

private:
    void write(const char *key, const QVariant &value);

    std::unique_ptr<QSettings> m_file;
    int m_zoom = 100;
    int m_readingZoom = 100;
    bool m_findMatchCase = false;
    bool m_findWholeWords = false;
    bool m_findBackward = false;
    int m_autoScrollSpeed = kDefaultAutoScrollSpeed;
};
