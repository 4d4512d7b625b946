#pragma once
// The printed songbook: albums of the catalogue with their texts, read as the pane reads them
// and laid out as printing lays them out, made into a book. A title page, the contents (every
// album and text with the page it starts on, each a link there), then every text from a page
// of its own, under its album's caption and over the page number; written as one PDF with
// bookmarks, or not at all.

#include "catalogue/tsongcatalogue.h"

#include <QFont>
#include <QList>
#include <QPageSize>
#include <QString>
#include <QStringList>

struct BookRequest
{
    QList<TAlbumEntry> albums; // in the book's order
    QString band;              // the title page's first line and the document's author
    QString subtitle; // the title page's second line: the album, or "все альбомы"
    QPageSize paper = QPageSize(QPageSize::A4);
    QFont textFont; // a text's default font, as the pane gives it

    // The catalogue's albums with texts, in its order: all of them when folders is empty, else
    // those named (each once). Throws Exception naming a folder no album has.
    static BookRequest fromCatalogue(const QStringList &folders);
    // The document's title: the band and the subtitle.
    QString title() const;
};

// Where everything went, for whoever checks the book.
struct BookPlan
{
    struct Entry
    {
        QString caption;
        bool album = false;
        int page = 0; // where it starts, counting the title page as 1
    };
    QList<Entry> contents; // in the contents' order
    int contentsPages = 0;
    int pageCount = 0;
};

// Writes the book to path: through a file beside it that takes path's name only when the whole
// book is written, so a failure leaves nothing behind. Texts are read relative to the working
// directory. Throws Exception naming the text or the file that failed.
BookPlan writeBook(const BookRequest &request, const QString &path);
