#pragma once
// The main window: the menu bar with the catalogue's menus, the text pane and the status bar.

#include "catalogue/textposition.h"

#include <QMainWindow>
#include <memory>

class AutoScroll;
class FindWindow;
class ReadingView;
class SearchWindow;
class Settings;
class TRichEdit;
class TStatusBar;
class QMenuBar;
class QMenu;
class QAction;
class Ui_TForm1;

class TForm1 : public QMainWindow
{
    Q_OBJECT
public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    // Shows the text of one catalogue entry in the pane, and tells a screen reader which.
    // Throws as loadFromFile() does, the pane then keeping the text it showed.
    void LoadText(const TAlbumEntry &album, const TTextEntry &entry);
    // The same for the catalogue's entry at a position; nothing for a position it has not.
    void showText(TextPosition at);
    // The catalogue entry the pane shows: where the last successful LoadText was, or invalid
    // before any, or when what it loaded is no entry of the catalogue.
    TextPosition shownText() const { return m_shown; }
    // Reading on: the entry after (before) the one shown, in the "Тексты" menu's order, loaded
    // as its menu item loads it. Nothing at the last (first) entry, or when none is shown.
    void showNextText();
    void showPreviousText();

    // The find and the search window, and the reading view, made when first needed and kept.
    FindWindow &findWindow();
    SearchWindow &searchWindow();
    ReadingView &readingView();
    // F11: opens the reading view on the text shown (nothing when none is), or closes it.
    void toggleReadingView();
    // What is kept across runs, read when the window was made.
    Settings &settings() const { return *m_settings; }
    // The pane's auto-scroll.
    AutoScroll &autoScroll() const { return *m_scroll; }

    // The components, as the form names them.
    TRichEdit *RE;
    TStatusBar *StatusBar1;
    QMenuBar *MainMenu1;
    QMenu *N1, *N3, *N4, *N5;
    QAction *N83, *N82, *N2, *N8, *N9;

Q_SIGNALS:
    // The pane shows another catalogue entry (or, when invalid, none).
    void shownTextChanged(TextPosition at);

public Q_SLOTS:
    void N2Click();
    void N83Click();
    void N9Click();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void buildCatalogueMenus();
    void addWindowKeys();
    void placeRestored();

    bool m_placed = false;
    TextPosition m_shown;
    Settings *m_settings = nullptr;
    AutoScroll *m_scroll = nullptr;
    FindWindow *m_find = nullptr;
    SearchWindow *m_search = nullptr;
    ReadingView *m_reading = nullptr;
    std::unique_ptr<Ui_TForm1> m_ui;
};

extern TForm1 *Form1;
