#include "platform/timage.h"

#include "platform/exception.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QPainter>

Q_LOGGING_CATEGORY(lcImage, "brumvel.image")

namespace {

// Above this ratio the larger rendering, scaled down, is sharper than the picture scaled up.
constexpr qreal kDoubleSizeFrom = 1.0;

QString doubleSizePath(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return path.left(path.size() - suffix.size()) + QStringLiteral("@2x") + suffix;
}

} // namespace

TImage::TImage(QWidget *parent)
    : QWidget(parent)
{
}

void TImage::setPicture(const QString &path)
{
    if (path.isEmpty()) {
        m_graphic = TJPEGImage();
        m_graphic2x = TJPEGImage();
    } else {
        TJPEGImage graphic;
        graphic.loadFromFile(path);
        m_graphic2x = loadDoubleSize(path, graphic);
        m_graphic = std::move(graphic);
    }
    m_path = path;
    m_broken = false;
    update();
}

TJPEGImage TImage::loadDoubleSize(const QString &path, const TJPEGImage &picture)
{
    // The larger rendering only ever stands in for the picture: one that is missing, unreadable
    // or of another size leaves the picture as it is.
    const QString larger = doubleSizePath(path);
    TJPEGImage graphic;
    if (!QFileInfo::exists(larger))
        return graphic;
    try {
        graphic.loadFromFile(larger);
    } catch (const Exception &error) {
        qCWarning(lcImage, "%ls: %ls", qUtf16Printable(larger), qUtf16Printable(error.message()));
        return TJPEGImage();
    }
    if (graphic.width() != 2 * picture.width() || graphic.height() != 2 * picture.height()) {
        qCWarning(lcImage, "%ls is not twice the size of %ls", qUtf16Printable(larger),
                  qUtf16Printable(path));
        return TJPEGImage();
    }
    graphic.setDevicePixelRatio(2);
    return graphic;
}

void TImage::paintEvent(QPaintEvent *)
{
    if (m_broken || m_graphic.isEmpty())
        return;
    QPainter painter(this);
    if (!m_graphic2x.isEmpty() && devicePixelRatioF() > kDoubleSizeFrom) {
        try {
            // Between ratios the larger rendering is scaled down, smoothly.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            m_graphic2x.draw(painter, QPoint(0, 0));
            return;
        } catch (const Exception &error) {
            qCWarning(lcImage, "%ls: %ls", qUtf16Printable(doubleSizePath(m_path)),
                      qUtf16Printable(error.message()));
            m_graphic2x = TJPEGImage();
        }
    }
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
