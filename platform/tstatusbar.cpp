#include "platform/tstatusbar.h"

#include <QLabel>

TStatusBar::TStatusBar(QWidget *parent)
    : QStatusBar(parent)
    , m_panel(new QLabel(this))
{
    m_panel->setTextFormat(Qt::PlainText);
    // Permanent, so that temporary messages (menu hover tips) can never cover it.
    addPermanentWidget(m_panel, 1);
}

QString TStatusBar::simpleText() const
{
    return m_panel->text();
}

void TStatusBar::setSimpleText(const QString &text)
{
    m_panel->setText(text);
}
