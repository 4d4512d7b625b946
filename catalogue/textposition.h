#pragma once
// Where a text entry stands in the catalogue: its album and its place in that album, and the
// entries before and after it in the "Тексты" menu's order, over album ends and past albums that
// open no text. What reading on from song to song starts from.

#include "catalogue/tsongcatalogue.h"

#include <QList>

struct TextPosition
{
    int album = -1; // indexes into the albums
    int entry = -1;

    bool isValid() const { return album >= 0 && entry >= 0; }
    friend bool operator==(const TextPosition &, const TextPosition &) = default;
};

// The position of entry in albums, found by identity (the entry must be one of theirs), or an
// invalid one.
TextPosition positionOf(const QList<TAlbumEntry> &albums, const TAlbumEntry &album,
                        const TTextEntry &entry);
// Whether at names an entry of albums.
bool isIn(const QList<TAlbumEntry> &albums, TextPosition at);

// The entry after at, or before it; an invalid position past the last (before the first) entry,
// or when at is not one of albums'.
TextPosition nextText(const QList<TAlbumEntry> &albums, TextPosition at);
TextPosition previousText(const QList<TAlbumEntry> &albums, TextPosition at);
