/*
 * Treats the albums as one run of texts addressed by index pairs: a pair found from references can
 * be stepped either way, and both steps check it before indexing.
 */
#include "catalogue/textposition.h"

TextPosition positionOf(const QList<TAlbumEntry> &albums, const TAlbumEntry &album,
                        const TTextEntry &entry)
{
    for (int a = 0; a < albums.size(); ++a) {
        // Addresses are compared, not contents, so a copy of an album or entry is not found.
        if (&albums[a] != &album)
            continue;
        for (int e = 0; e < album.entries.size(); ++e) {
            if (&album.entries[e] == &entry)
                return {a, e};
        }
    }
    return {};
}

bool isIn(const QList<TAlbumEntry> &albums, TextPosition at)
{
    // The order matters: negative indexes and a too large album are ruled out before albums is
    // indexed.
    return at.isValid() && at.album < albums.size() && at.entry < albums[at.album].entries.size();
}

TextPosition nextText(const QList<TAlbumEntry> &albums, TextPosition at)
{
    if (!isIn(albums, at))
        return {};
    if (at.entry + 1 < albums[at.album].entries.size())
        return {at.album, at.entry + 1};
    // Albums without entries are passed over: in the catalogue, {10, 19} is followed by {14, 0}.
    for (int a = at.album + 1; a < albums.size(); ++a) {
        if (!albums[a].entries.isEmpty())
            return {a, 0};
    }
    return {};
}

TextPosition previousText(const QList<TAlbumEntry> &albums, TextPosition at)
{
    if (!isIn(albums, at))
        return {};
    if (at.entry > 0)
        return {at.album, at.entry - 1};
    for (int a = at.album - 1; a >= 0; --a) {
        // Going back enters an album at its last entry, so {14, 0} returns to {10, 19}.
        if (!albums[a].entries.isEmpty())
            return {a, int(albums[a].entries.size()) - 1};
    }
    return {};
}
