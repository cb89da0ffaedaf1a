#pragma once
// The cover picture of a song (an attached picture: ID3 APIC, MP4 covr, a FLAC picture block,
// a Matroska cover attachment) goes along, unchanged, when only the sound is converted into a
// container that keeps a cover. Nothing is decoded: the picture's bytes are copied.
#include "EncoderOptions.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace encoder {

class OutputFile;

class CoverPicture
{
public:
    // Finds the cover that the output can keep: sound alone (-vn), a container among MP3, MP4/M4A
    // and FLAC, a JPEG, PNG or BMP picture. Adds its stream to `output` (before the header).
    CoverPicture(const AVFormatContext* input, OutputFile& output, const EncoderOptions& options);

    bool found() const { return m_outputIndex >= 0; }
    // After the header: writes the picture, and marks its stream finished so that it does not
    // hold back the output's position.
    void Write(OutputFile& output) const;

private:
    const AVStream* m_cover = nullptr;
    int m_outputIndex = -1;
};

} // namespace encoder
