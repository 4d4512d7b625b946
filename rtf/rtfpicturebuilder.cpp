/*
 * Gathers one embedded picture's bytes and size words into m_pict, then turns them into an image
 * with a size in twips. begin() clears that state, apply(), hex() and binary() fill it in as the
 * input arrives, and finish() takes it out and decodes it. Going over the byte limit only sets a
 * flag while data is coming in; finish() makes the report. Each way a picture can be refused is
 * reported and ends in nullopt.
 */
#include "rtf/rtfpicturebuilder_p.h"

#include "rtf/rtfcontrolword_p.h"
#include "rtf/rtfgroupstate_p.h"
#include "rtf/rtfpicturedecoder_p.h"
#include "rtf/rtfreport_p.h"

#include <algorithm>

namespace {
// Encoded picture data kept per picture (a song's photo is well under this); larger pictures
// are dropped, not shown.
constexpr qsizetype kMaxPictureBytes = 16 * 1024 * 1024;
// Decoded pictures larger than this (in pixels) would take too much memory to show.
constexpr qint64 kMaxPicturePixels = 8192LL * 8192;
// Checked beside the pixel count, because a long thin picture can pass that one: 60000 x 10 is
// only 600000 pixels, yet its side is refused.
constexpr int kMaxPictureSide = 16384;
// Picture scaling in percent beyond this is nonsense.
constexpr int kMaxPictureScale = 1000;
} // namespace

namespace Rtf {

void PictureBuilder::begin()
{
    m_pict = Picture();
}

void PictureBuilder::apply(const ControlWord &w, int param, bool inPicture)
{
    switch (w.op) {
    case Op::PictFormat:
        if (inPicture)
            m_pict.format = w.arg;
        break;
    case Op::PicWGoal:
        m_pict.goalw = param;
        break;
    case Op::PicHGoal:
        m_pict.goalh = param;
        break;
    // Clamping to at least 1 keeps a zero or negative scale from giving a picture with no width or
    // a negative one.
    case Op::PicScaleX:
        m_pict.scalex = std::clamp(param, 1, kMaxPictureScale);
        break;
    case Op::PicScaleY:
        m_pict.scaley = std::clamp(param, 1, kMaxPictureScale);
        break;
    default:
        break;
    }
}

// The flag outlives the cleared data: hex() and binary() return at once while it is set, so the
// rest of an oversized picture is not collected again from empty.
void PictureBuilder::dropAsTooBig()
{
    m_pict.tooBig = true;
    m_pict.data.clear();
}

void PictureBuilder::hex(QByteArrayView text)
{
    if (m_pict.tooBig)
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
        // The first digit of a pair waits in m_pict, not in a local, so a byte may be split
        // between two calls: "4" and then "F" still give 4 * 16 + 15 = 79.
        if (m_pict.pendingNibble < 0) {
            m_pict.pendingNibble = h;
        } else {
            if (m_pict.data.size() >= kMaxPictureBytes) {
                dropAsTooBig();
                return;
            }
            m_pict.data.append(char(m_pict.pendingNibble * 16 + h));
            m_pict.pendingNibble = -1;
        }
    }
}

void PictureBuilder::binary(QByteArrayView data)
{
    if (m_pict.tooBig)
        return;
    if (m_pict.data.size() + data.size() > kMaxPictureBytes)
        dropAsTooBig();
    else
        m_pict.data.append(data);
}

std::optional<CellPicture> PictureBuilder::finish()
{
    // The state is taken out and reset before any check, so every return below leaves the builder
    // ready for another picture.
    Picture p = std::move(m_pict);
    m_pict = Picture();
    if (p.tooBig) {
        m_report.say(Report::PictureBytes, u"a picture has more than %1 MB of data; it is dropped",
                     kMaxPictureBytes / (1024 * 1024));
        return std::nullopt;
    }
    if (p.format != PictPng && p.format != PictJpeg) {
        // Metafiles and the like are shown as nothing.
        m_report.say(Report::PictureFormat,
                     u"a picture in a format other than PNG or JPEG is dropped");
        return std::nullopt;
    }
    // Not fatal: the bytes completed so far are still decoded.
    if (p.pendingNibble >= 0)
        m_report.say(Report::PictureOddDigits,
                     u"a picture's hex data has an odd number of digits; the last is ignored");
    return decode(p);
}

std::optional<CellPicture> PictureBuilder::decode(Picture &p)
{
    const char *format = p.format == PictPng ? "PNG" : "JPEG";
    if (p.data.isEmpty()) {
        m_report.sayWith(Report::PictureUnreadable, [format] {
            return QStringLiteral("a %1 picture has no data; it is dropped")
                .arg(QLatin1String(format));
        });
        return std::nullopt;
    }
    // The lambda captures nothing, as decodePicture() takes a plain function pointer. It is asked
    // once the header gives the size, before memory for the pixels is allocated.
    const DecodedPicture decoded =
        decodePicture(p.format == PictPng ? PictureFormat::Png : PictureFormat::Jpeg, p.data,
                      [](const QSize &size) {
                          return size.width() <= kMaxPictureSide && size.height() <= kMaxPictureSide
                                 && qint64(size.width()) * size.height() <= kMaxPicturePixels;
                      });
    // Must come before the null check: a refused picture has a null image too, and would be
    // reported as undecodable.
    if (decoded.tooLarge) {
        const QSize size = decoded.size;
        m_report.sayWith(Report::PicturePixels, [size] {
            return QStringLiteral("a picture of %1 x %2 pixels is too large to show; it is dropped")
                .arg(size.width())
                .arg(size.height());
        });
        return std::nullopt;
    }
    if (decoded.image.isNull()) {
        m_report.sayWith(Report::PictureUnreadable, [format, &decoded] {
            const QString why = decoded.problem.isEmpty()
                                    ? QString()
                                    : QStringLiteral(" (%1)").arg(decoded.problem);
            return QStringLiteral("a %1 picture cannot be decoded%2; it is dropped")
                .arg(QLatin1String(format), why);
        });
        return std::nullopt;
    }
    // An image together with a problem means the decoder recovered something, so this reports and
    // goes on.
    if (!decoded.problem.isEmpty()) {
        m_report.sayWith(Report::PictureDamaged, [format, &decoded] {
            return QStringLiteral("a %1 picture is damaged (%2); it is shown as far as it reads")
                .arg(QLatin1String(format), decoded.problem);
        });
    }
    const QImage &image = decoded.image;
    // Sizes in twips; a missing goal falls back to the picture's own pixels at 96 dpi.
    double w = p.goalw > 0 ? p.goalw : image.width() * 15.0;
    // An inch is 1440 twips, so a pixel at 96 dpi is 15: 200 pixels without a goal give 3000
    // twips, and a scale of 50 makes that 1500.
    double h = p.goalh > 0 ? p.goalh : image.height() * 15.0;
    w = w * p.scalex / 100.0;
    h = h * p.scaley / 100.0;
    w = std::min<double>(w, kMaxTwips);
    h = std::min<double>(h, kMaxTwips);
    return CellPicture{image, QSizeF(w, h)};
}

} // namespace Rtf
