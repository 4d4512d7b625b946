#include "platform/timage.h"

#include "platform/exception.h"

#include <QCoreApplication>
#include <QPainter>

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
}

void TImage::setPicture(const QString &path)
{
    if (path.isEmpty()) {
        m_graphic = TJPEGImage();
    } else {
        TJPEGImage graphic;
        graphic.loadFromFile(path);
        m_graphic = std::move(graphic);
    }
    m_path = path;
    m_broken = false;
    update();
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_broken || m_graphic.isEmpty())
        return;
    QPainter painter(this);
    try {
        m_graphic.draw(painter, QPoint(0, 0));
    } catch (const Exception &error) {
        m_broken = true;
        // Qt's painting code cannot be unwound through: the error goes to the error box from
        // the event loop instead.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [error] { throw error; }, Qt::QueuedConnection);
    }
}
