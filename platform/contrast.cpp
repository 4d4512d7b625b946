#include "platform/contrast.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Halving the lightness interval this often leaves it under 1/65536 wide, finer than 8-bit colour.
constexpr int kSearchSteps = 16;
// Rounded to 8 bits a channel the colour may fall just short: this fine a step of lightness, and
// at most this many, mend that.
constexpr int kRoundingSteps = 512;
// On a background of this luminance white and black contrast alike (about 4.58:1).
constexpr qreal kEvenLuminance = 0.179;

qreal linear(qreal channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

QColor withLightness(float hue, float saturation, qreal lightness, float alpha)
{
    return QColor::fromHslF(hue, saturation, float(lightness), alpha);
}

QColor eightBit(const QColor &colour)
{
    QColor rgb = colour.toRgb();
    return QColor(rgb.red(), rgb.green(), rgb.blue(), rgb.alpha());
}

} // namespace

namespace Contrast {

qreal luminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF())
           + 0.0722 * linear(rgb.blueF());
}

qreal ratio(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readable(const QColor &colour, const QColor &background, qreal minRatio)
{
    if (!colour.isValid() || !background.isValid() || ratio(colour, background) >= minRatio)
        return colour;
    float hue, saturation, lightness, alpha;
    colour.toHsl().getHslF(&hue, &saturation, &lightness, &alpha);
    hue = std::max(hue, 0.0f); // achromatic colours report -1

    // Luminance grows with lightness at a fixed hue and saturation, so in each direction the
    // contrast does too, once past the background's own luminance: bisect for the nearest
    // lightness that reaches the ratio.
    auto nearestTowards = [&](qreal end) -> std::optional<qreal> {
        if (ratio(withLightness(hue, saturation, end, alpha), background) < minRatio)
            return std::nullopt;
        qreal fails = lightness, reaches = end;
        for (int i = 0; i < kSearchSteps; ++i) {
            const qreal mid = (fails + reaches) / 2;
            (ratio(withLightness(hue, saturation, mid, alpha), background) >= minRatio ? reaches
                                                                                       : fails) =
                mid;
        }
        return reaches;
    };
    const std::optional<qreal> lighter = nearestTowards(1.0);
    const std::optional<qreal> darker = nearestTowards(0.0);
    qreal chosen;
    if (lighter && darker)
        chosen = (*lighter - lightness <= lightness - *darker) ? *lighter : *darker;
    else if (lighter || darker)
        chosen = lighter ? *lighter : *darker;
    else // cannot happen: black or white always reaches 4.5, but a caller may ask for more
        chosen = luminance(background) < kEvenLuminance ? 1.0 : 0.0;
    // Shown in 8 bits a channel, the colour may fall just short: step on until it holds.
    const qreal step = (chosen >= lightness ? 1.0 : -1.0) / kRoundingSteps;
    QColor result = eightBit(withLightness(hue, saturation, chosen, alpha));
    for (int i = 0; i < kRoundingSteps && ratio(result, background) < minRatio; ++i) {
        chosen = std::clamp(chosen + step, 0.0, 1.0);
        result = eightBit(withLightness(hue, saturation, chosen, alpha));
    }
    return result;
}

} // namespace Contrast
