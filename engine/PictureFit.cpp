#include "PictureFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace engine {
namespace {

// The encoders' 4:2:0 pictures need even sizes; never below one chroma block, never above the
// frame's own side.
int EvenSide(double exact, int frameSide)
{
    const int even = std::max(2, 2 * static_cast<int>(std::lround(exact / 2.0)));
    return std::min(even, frameSide);
}

// Splits the bar into two halves, the first rounded down to an even count so that the picture
// starts on a chroma line; the second takes the rest.
void SplitBar(int total, int& first, int& second)
{
    first = (total / 2) & ~1;
    second = total - first;
}

// The largest even count not above `side` (and at least one chroma block).
int EvenAtMost(int side) { return std::max(2, side & ~1); }

} // namespace

std::string ShapeText(int width, int height)
{
    if (width <= 0 || height <= 0) return {};
    const int g = std::gcd(width, height);
    return std::to_string(width / g) + ":" + std::to_string(height / g);
}

bool ParseFrameSize(const std::string& text, int& width, int& height)
{
    const std::size_t x = text.find('x');
    if (x == std::string::npos || x == 0 || x + 1 >= text.size() || x > 5 || text.size() - x - 1 > 5) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != x && (text[i] < '0' || text[i] > '9')) return false;
    width = std::stoi(text.substr(0, x));
    height = std::stoi(text.substr(x + 1));
    return width > 0 && height > 0;
}

std::optional<PictureFit> FitPicture(int displayWidth, int displayHeight, int frameWidth, int frameHeight)
{
    if (displayWidth <= 0 || displayHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) return std::nullopt;
    PictureFit fit;
    // Compared as products, so an exact match of shapes never gets a bar from rounding.
    const long long picture = static_cast<long long>(displayWidth) * frameHeight;
    const long long frame = static_cast<long long>(frameWidth) * displayHeight;
    if (picture >= frame) { // as wide as the frame or wider: full width
        fit.ImageWidth = frameWidth;
        fit.ImageHeight = picture == frame
                              ? frameHeight
                              : EvenSide(static_cast<double>(frameWidth) * displayHeight / displayWidth, frameHeight);
    } else {
        fit.ImageHeight = frameHeight;
        fit.ImageWidth = EvenSide(static_cast<double>(frameHeight) * displayWidth / displayHeight, frameWidth);
    }
    SplitBar(frameHeight - fit.ImageHeight, fit.PadTop, fit.PadBottom);
    SplitBar(frameWidth - fit.ImageWidth, fit.PadLeft, fit.PadRight);
    fit.Aspect = ShapeText(frameWidth, frameHeight);
    return fit;
}

std::optional<PictureFit> FitPictureWithin(int displayWidth, int displayHeight, int frameWidth, int frameHeight)
{
    if (displayWidth <= 0 || displayHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) return std::nullopt;
    PictureFit fit;
    if (displayWidth <= frameWidth && displayHeight <= frameHeight) {
        fit.ImageWidth = EvenAtMost(displayWidth);
        fit.ImageHeight = EvenAtMost(displayHeight);
    } else {
        // The shape-keeping fit into the frame, without its bars: the picture is larger than the
        // frame on at least one side, so this only ever shrinks it.
        const std::optional<PictureFit> inFrame = FitPicture(displayWidth, displayHeight, frameWidth, frameHeight);
        fit.ImageWidth = std::min(EvenAtMost(inFrame->ImageWidth), EvenAtMost(displayWidth));
        fit.ImageHeight = std::min(EvenAtMost(inFrame->ImageHeight), EvenAtMost(displayHeight));
    }
    fit.Aspect = ShapeText(fit.ImageWidth, fit.ImageHeight);
    return fit;
}

} // namespace engine
