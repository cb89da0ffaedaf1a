#pragma once
// An MP3 that says it lasts far longer than it does: the kind of source that converts to its
// end and comes out far shorter than it claims.
#include <string>

namespace testsupport {

// `mp3` (the bytes of an MP3 the ffmpeg command made at 44.1 kHz, which carries a Xing or Info
// header) with that header's frame count changed to ten hours' worth: players and the library's
// reader take the length from there, while the file holds what it held. Throws
// std::runtime_error when there is no such header.
std::string ClaimingTenHours(std::string mp3);

} // namespace testsupport
