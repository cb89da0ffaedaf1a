#include "LyingMp3.h"

#include <cstdint>
#include <stdexcept>

namespace testsupport {

std::string ClaimingTenHours(std::string mp3)
{
    std::size_t tag = mp3.find("Xing");
    if (tag == std::string::npos) tag = mp3.find("Info");
    // The tag, four bytes of flags, then the number of frames, big-endian.
    if (tag == std::string::npos || tag + 12 > mp3.size())
        throw std::runtime_error("the MP3 has no Xing or Info header to change");
    const std::uint32_t frames = 10u * 3600u * 44100u / 1152u;
    for (int i = 0; i < 4; ++i) mp3[tag + 8 + i] = static_cast<char>((frames >> (24 - 8 * i)) & 0xff);
    return mp3;
}

} // namespace testsupport
