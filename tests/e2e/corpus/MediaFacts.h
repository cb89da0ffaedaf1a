#pragma once
// What ffprobe says about a media file's content: which streams a player would take and where
// their decoded frames start and end (decoded, so that the encoder delay an MP4 marks to be
// skipped does not count). Only the streams that carry content count: attached pictures
// (cover art) and streams without a decoder are left out.
#include <optional>
#include <string>

namespace corpustest {

struct StreamSpan
{
    double first = 0; // earliest frame time, seconds
    double end = 0;   // latest frame time plus its duration
};

struct MediaFacts
{
    std::optional<StreamSpan> video; // the stream a player shows
    std::optional<StreamSpan> audio; // the stream a player plays
    // From the earliest start to the latest end of the taken streams.
    double ContentSeconds() const;
    // Where the sound starts against the picture (positive: later), when both are there.
    std::optional<double> AudioStartOffset() const;
};

// Runs ffprobe on `path`; `audioOnly` looks at the sound alone. Returns nothing when ffprobe
// fails, with its message in `error`.
std::optional<MediaFacts> ProbeMedia(const std::string& path, bool audioOnly, std::string* error);

} // namespace corpustest
