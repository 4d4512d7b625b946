#include "rtf/rtfpicturebuilder_p.h"

#include "rtf/rtfcontrolword_p.h"
#include "rtf/rtfgroupstate_p.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>

namespace {
// Encoded picture data kept per picture (a song's photo is well under this); larger pictures
// are dropped, not shown.
constexpr qsizetype kMaxPictureBytes = 16 * 1024 * 1024;
// Decoded pictures larger than this (in pixels) would take too much memory to show.
constexpr qint64 kMaxPicturePixels = 8192LL * 8192;
constexpr int kMaxPictureSide = 16384;
// Picture scaling in percent beyond this is nonsense.
constexpr int kMaxPictureScale = 1000;
} // namespace

namespace Rtf {

void PictureBuilder::begin()
{
    *this = PictureBuilder();
}

void PictureBuilder::apply(const ControlWord &w, int param, bool inPicture)
{
    switch (w.op) {
    case Op::PictFormat:
        if (inPicture)
            m_format = w.arg;
        break;
    case Op::PicWGoal:
        m_goalw = param;
        break;
    case Op::PicHGoal:
        m_goalh = param;
        break;
    case Op::PicScaleX:
        m_scalex = std::clamp(param, 1, kMaxPictureScale);
        break;
    case Op::PicScaleY:
        m_scaley = std::clamp(param, 1, kMaxPictureScale);
        break;
    default:
        break;
    }
}

void PictureBuilder::dropAsTooBig()
{
    m_tooBig = true;
    m_data.clear();
}

void PictureBuilder::hex(QByteArrayView text)
{
    if (m_tooBig)
        return;
    for (char c : text) {
        int h;
        if (c >= '0' && c <= '9')
            h = c - '0';
        else if (c >= 'a' && c <= 'f')
            h = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            h = c - 'A' + 10;
        else
            continue; // spaces and junk between the digits
        if (m_pendingNibble < 0) {
            m_pendingNibble = h;
        } else {
            if (m_data.size() >= kMaxPictureBytes) {
                dropAsTooBig();
                return;
            }
            m_data.append(char(m_pendingNibble * 16 + h));
            m_pendingNibble = -1;
        }
    }
}

void PictureBuilder::binary(QByteArrayView data)
{
    if (m_tooBig)
        return;
    if (m_data.size() + data.size() > kMaxPictureBytes)
        dropAsTooBig();
    else
        m_data.append(data);
}

std::optional<CellPicture> PictureBuilder::finish()
{
    PictureBuilder p = std::move(*this);
    *this = PictureBuilder();
    if (p.m_tooBig || p.m_data.isEmpty() || (p.m_format != PictPng && p.m_format != PictJpeg))
        return std::nullopt; // metafiles and the like are shown as nothing
    QBuffer buffer(&p.m_data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, p.m_format == PictPng ? "png" : "jpeg");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide
        || qint64(size.width()) * size.height() > kMaxPicturePixels)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    // Sizes in twips; a missing goal falls back to the picture's own pixels at 96 dpi.
    double w = p.m_goalw > 0 ? p.m_goalw : image.width() * 15.0;
    double h = p.m_goalh > 0 ? p.m_goalh : image.height() * 15.0;
    w = w * p.m_scalex / 100.0;
    h = h * p.m_scaley / 100.0;
    w = std::min<double>(w, kMaxTwips);
    h = std::min<double>(h, kMaxTwips);
    return CellPicture{image, QSizeF(w, h)};
}

} // namespace Rtf
