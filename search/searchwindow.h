#pragma once
// The window that searches every text of the catalogue: it lists each line that holds what is
// typed, as album → song → the line with the match marked, and opens a hit in the pane.

#include "search/songindex.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class Announcer;
class QLabel;
class QLineEdit;
class QListView;
class SearchResults;
class TRichEdit;

// Where a hit is: which text, and where in the document the pane shows for it.
struct FoundPlace
{
    int album = 0;
    int entry = 0;
    int offset = -1; // of the match in the text the pane gives out; -1 for no place in it
    int length = 0;
    QString text; // the matched text, as the file had it when it was read
};

// Selects the place in the pane, which has just loaded its text; if the text changed since it
// was read, the first match of the same text instead. Does nothing when neither is there.
void showPlace(TRichEdit &pane, const FoundPlace &place);

class SearchWindow : public QDialog
{
    Q_OBJECT
public:
    using Opener = std::function<void(const FoundPlace &)>;

    // The texts of albums; open shows a hit, from the event loop, so that an error it throws
    // reaches the application's error box.
    SearchWindow(const QList<TAlbumEntry> &albums, Opener open, QWidget *parent);
    ~SearchWindow() override;

    // Shows the window, raised and focused on its text, and starts reading the texts.
    void start();

    QLineEdit *queryField() const { return m_query; }
    QListView *resultList() const { return m_list; }
    const SongIndex &index() const { return m_index; }
    QString message() const;

    // Opens the hit in the given row of the list (the current one when -1).
    void openRow(int row = -1);

Q_SIGNALS:
    // A search over every text ran for query (as typed, never blank): find's F3 repeats it.
    void searched(const QString &query);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void searchAgain();
    void markFirstHit();
    void queryEdited();
    void announceMessage();
    Announcer *announcer();
    int rowToOpen() const;
    void tellCurrentRow();

    SongIndex m_index;
    Opener m_open;
    QLineEdit *m_query;
    QListView *m_list;
    QLabel *m_message;
    SearchResults *m_results;
    QTimer m_pendingMessage; // tells the message once the typing pauses
};
