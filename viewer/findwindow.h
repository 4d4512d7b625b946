#pragma once
// The find window: a small modeless window of the main window, as a rich-edit program's find box,
// that finds text in whatever the pane holds. While it is open every hit is marked in the pane,
// the current one as the selection, and the window keeps off the hit. Each result ("3 из 7" with
// the hit's line, "not found", "went on from the start") is shown in the window, or over the
// pane while the window is closed, never in a box, and a screen reader hears it where the focus
// stays.

#include "viewer/textfind.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TRichEdit;

class FindWindow : public QDialog
{
    Q_OBJECT
public:
    FindWindow(TRichEdit &pane, QWidget *parent);

    // Shows the window, raised and focused on its text, which a short selection of one line in
    // the pane replaces.
    void start();
    // Finds the next (previous) hit of the window's text; opens the window when it has none.
    void findAgain(bool backward);
    // Finds the next hit in the direction the window is set to. False when there is none.
    bool findNext();

    QString text() const;
    void setText(const QString &text);
    FindOptions options() const;
    void setOptions(const FindOptions &options);
    // The direction it is set to: up the text ("Вверх") or down.
    bool backward() const;
    void setBackward(bool backward);
    // The window's message about the last search; empty after a plain hit.
    QString message() const;
    // Which hit of how many the last search found ("3 из 7"); empty when it found none.
    QString count() const;

Q_SIGNALS:
    // The reader changed an option (not when setOptions() did).
    void optionsChanged(const FindOptions &options);
    // The reader chose the other direction (not when setBackward() did).
    void directionChanged(bool backward);

protected:
    void hideEvent(QHideEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool find(bool backward);
    // fresh tells whether they were found anew rather than kept.
    const std::vector<int> &hitsOf(const QString &needle, const FindOptions &how, bool &fresh);
    void keepOffHit(const QTextCursor &hit);
    void say(const QString &shown, const QString &spoken);
    void forgetHits();

    TRichEdit &m_pane;
    QLineEdit *m_text;
    QCheckBox *m_wholeWords;
    QCheckBox *m_matchCase;
    QRadioButton *m_up;
    QRadioButton *m_down;
    QPushButton *m_next;
    QPushButton *m_cancel;
    QLabel *m_message;
    QLabel *m_count;

    // Every hit of the last search, kept while the text, the options and the pane's text stay.
    std::vector<int> m_hits;
    QString m_hitsNeedle;
    FindOptions m_hitsOptions;
    bool m_hitsKnown = false;
};

// Where a window with frame goes so that it no longer covers hit, within screen (all in screen
// coordinates): frame itself when it does not; else just above or below the hit, whichever is the
// shorter move and fits the screen; kept on the screen when neither fits.
QRect placedOffHit(const QRect &frame, const QRect &hit, const QRect &screen);
