#pragma once
// The fixed catalogue of the band's records: what the "Тексты" and "Аккорды" menus offer, and the
// rule that turns a text entry into the relative path of its file.

#include <QList>
#include <QString>
#include <QStringList>

enum class TEntryKind
{
    Song,
    Note
};

struct TTextEntry
{
    QString caption; // as shown in the menu
    TEntryKind kind;
    int number; // the file number in the album's folder
};

struct TAlbumEntry
{
    QString caption;
    QString folder; // empty for an album without texts
    QList<TTextEntry> entries;
};

struct TChordAlbumEntry
{
    QString caption;
    QStringList children;
};

class TSongCatalogue
{
public:
    // The one catalogue the program ships with.
    static const TSongCatalogue &instance();

    const QList<TAlbumEntry> &albums() const { return m_albums; }
    const QList<TChordAlbumEntry> &chordAlbums() const { return m_chordAlbums; }

    // The song title of a song entry: its caption without the quotes and without a remark.
    static QString songTitle(const TTextEntry &entry);

private:
    TSongCatalogue();
    QList<TAlbumEntry> m_albums;
    QList<TChordAlbumEntry> m_chordAlbums;
};

// A text entry named whole, with its album, as a screen reader says it and a window shows it:
// «"Серый кот", альбом "Брумвель" - 1989», «Об альбоме "Брумвель" - 1989». Captions are trimmed.
QString fullCaption(const TAlbumEntry &album, const TTextEntry &entry);

// "data/text/<folder>/<number>.rtf", relative to the working directory; never checked or
// normalised.
QString TextPath(const TAlbumEntry &album, const TTextEntry &entry);
