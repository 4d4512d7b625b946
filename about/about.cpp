#include "about/about.h"

#include "platform/tform.h"
#include "platform/timage.h"
#include "platform/tpanel.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

// The generated form names its window after the global it is assigned to.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "ui_about.h"
#pragma GCC diagnostic pop

TAboutBox *AboutBox = nullptr;

TAboutBox::TAboutBox(QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui_TAboutBox>())
{
    // The resources live in a static library: without a reference the linker drops them.
    Q_INIT_RESOURCE(about);
    m_ui->setupUi(this);
    Panel1 = m_ui->Panel1;
    Image1 = m_ui->Image1;
    Label1 = m_ui->Label1;
    Label2 = m_ui->Label2;
    Label3 = m_ui->Label3;
    Label4 = m_ui->Label4;
    Label5 = m_ui->Label5;
    Label6 = m_ui->Label6;
    Button1 = m_ui->Button1;
    Button2 = m_ui->Button2;
    Button3 = m_ui->Button3;
    // A fixed dialog border: a close box, nothing to resize, minimise or maximise with.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    bindEventHandlers(this);
    // A focused button takes Enter as it takes Space, though none is the dialog's default.
    for (QPushButton *button : {Button1, Button2, Button3})
        button->installEventFilter(this);
    if (!AboutBox)
        AboutBox = this;
}

TAboutBox::~TAboutBox()
{
    if (AboutBox == this)
        AboutBox = nullptr;
}

void TAboutBox::setVisible(bool visible)
{
    // Qt would centre the dialog anew on every showing unless it was placed explicitly: it goes
    // to the middle of the screen once, and after that stays where it was left.
    if (visible && !isVisible())
        placeOnScreen();
    QDialog::setVisible(visible);
}

void TAboutBox::placeOnScreen()
{
    if (m_placed) {
        move(pos());
        return;
    }
    m_placed = true;
    // The frame is centred, so the native window must exist for the manager to frame it.
    create();
    centreFrame(this);
}

void TAboutBox::Button1Click()
{
    AboutBox->close();
}

bool TAboutBox::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        auto *button = qobject_cast<QPushButton *>(watched);
        if (enter && button && button->hasFocus()
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            button->animateClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutBox::keyPressEvent(QKeyEvent *event)
{
    // The dialog has no cancel button, so Escape does not close it.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
