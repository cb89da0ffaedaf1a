#pragma once
// Keeping the picture's shape inside a fixed frame: the image is scaled to the largest size
// that fits the frame without distortion and the rest is filled with black bars, top and
// bottom for a picture wider than the frame (letterbox), left and right for a narrower one
// (pillarbox). The frame is taken as square pixels, so its display shape is its own.
#include <optional>
#include <string>

namespace engine {

struct PictureFit
{
    int ImageWidth = 0, ImageHeight = 0;                      // the scaled picture, even
    int PadTop = 0, PadBottom = 0, PadLeft = 0, PadRight = 0; // bars, even where the frame allows
    std::string Aspect;                                       // the frame's shape, "W:H" in lowest terms
};

// The fit of a picture shown at displayWidth x displayHeight into the frame. Bars and image
// together fill the frame exactly. No fit (nullopt) for a size that is not positive.
std::optional<PictureFit> FitPicture(int displayWidth, int displayHeight, int frameWidth, int frameHeight);

// The size of a picture shown at displayWidth x displayHeight when the frame is only a limit:
// its own size when it fits inside the frame, else the largest of its shape that does; even
// sides, never larger than the picture or the frame, so a picture is never enlarged. No bars:
// the result is the whole output frame. nullopt for a size that is not positive.
std::optional<PictureFit> FitPictureWithin(int displayWidth, int displayHeight, int frameWidth, int frameHeight);

// "W:H" in lowest terms; "" for a size that is not positive.
std::string ShapeText(int width, int height);

// "320x240" as width and height; false for anything else (labels are stripped before).
bool ParseFrameSize(const std::string& text, int& width, int& height);

} // namespace engine
