#pragma once
// The about dialog: picture, title and version, the catalogue's size and the credits. Created
// hidden at start-up and shown modally from the main window's "?" menu.

#include <QDialog>
#include <QPoint>
#include <memory>

class TPanel;
class TImage;
class QLabel;
class QPushButton;
class Ui_TAboutBox;

class TAboutBox : public QDialog
{
    Q_OBJECT
public:
    explicit TAboutBox(QWidget *parent = nullptr);
    ~TAboutBox() override;

    void setVisible(bool visible) override;

    // The components, as the form names them.
    TPanel *Panel1;
    TImage *Image1;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6;
    QPushButton *Button1, *Button2, *Button3;

public Q_SLOTS:
    void Button1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void placeOnScreen();

    bool m_placed = false;
    std::unique_ptr<Ui_TAboutBox> m_ui;
};

extern TAboutBox *AboutBox;
