#pragma once
// What ffprobe says about a media file's content: which streams a player would take and where
// they start and end. A source is read by its packets' times, which its muxer wrote: decoders
// give the first frames of some old codecs no time, and ffprobe's guess for them is off. An
// output is read by its decoded frames, so that the start-up delay an MP4 marks to be skipped
// does not count. Only the streams that carry content count: attached pictures (cover art) and
// streams without a decoder are left out.
#include <optional>
#include <string>

namespace corpustest {

struct StreamSpan
{
    double first = 0;     // earliest time, seconds
    double end = 0;       // latest time plus its duration
    double firstSpan = 0; // the duration of the first packet or frame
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

enum class ReadBy {
    Packets,
    Frames
};

// Runs ffprobe on `path`; `audioOnly` looks at the sound alone. Returns nothing when ffprobe
// fails, with its message in `error`.
std::optional<MediaFacts> ProbeMedia(const std::string& path, bool audioOnly, ReadBy readBy, std::string* error);

} // namespace corpustest
