#pragma once
// The find window: a small modeless window of the main window, as a rich-edit program's find box,
// that finds text in whatever the pane holds. Its message ("not found", "went on from the start")
// is shown in the window itself, never in a box.

#include "viewer/textfind.h"

#include <QDialog>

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
    // The window's message about the last search; empty after a plain hit.
    QString message() const;

Q_SIGNALS:
    // The reader changed an option (not when setOptions() did).
    void optionsChanged(const FindOptions &options);

private:
    bool find(bool backward);

    TRichEdit &m_pane;
    QLineEdit *m_text;
    QCheckBox *m_wholeWords;
    QCheckBox *m_matchCase;
    QRadioButton *m_up;
    QRadioButton *m_down;
    QPushButton *m_next;
    QPushButton *m_cancel;
    QLabel *m_message;
};
