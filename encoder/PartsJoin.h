#pragma once
#include "Libav.h"

#include <cstdint>
#include <string>
#include <vector>

namespace encoder {

class OutputFile;

// One file of pictures made as a part of a conversion, and where its first picture falls in
// the whole (counted in pictures of the constant output rate).
struct PicturePart
{
    std::string path;
    int64_t firstPicture = 0;
};

// The number of pictures (video packets) in a part file, or -1 when it can't be read: a part
// is only counted as finished once it reads back whole.
int64_t PicturesIn(const std::string& path);

// Copies the parts' pictures, one after the other, and the sound file's sound (`sound` may be
// empty) into `output`, whose streams it creates; the header is written by `writeHeader` once
// they exist. Packets are copied as they are, the pictures moved in time by their part's first
// picture, so nothing is encoded again. With `soundUpToPictures` the sound is cut where the
// pictures end (the parts of a stopped conversion). Throws EncoderError naming the file that
// can't be read or joined.
template <class WriteHeader>
void JoinParts(const std::vector<PicturePart>& parts, AVRational rate, const std::string& sound,
               bool soundUpToPictures, OutputFile& output, WriteHeader&& writeHeader);

// The part of JoinParts that does not depend on how the header is written.
class PartsJoiner
{
public:
    PartsJoiner(const std::vector<PicturePart>& parts, AVRational rate, const std::string& sound, OutputFile& output);
    ~PartsJoiner();
    PartsJoiner(const PartsJoiner&) = delete;
    PartsJoiner& operator=(const PartsJoiner&) = delete;
    void CopyAll(bool soundUpToPictures);

private:
    bool NextPicturePacket(AVPacket* packet);
    void OpenPart(size_t index);

    const std::vector<PicturePart>& m_parts;
    AVRational m_rate;
    OutputFile& m_output;
    InputFormatPtr m_part;
    int m_partStream = -1;
    size_t m_partIndex = 0;
    InputFormatPtr m_sound;
    int m_soundStream = -1;
    int m_videoOut = -1;
    int m_soundOut = -1;
};

template <class WriteHeader>
void JoinParts(const std::vector<PicturePart>& parts, AVRational rate, const std::string& sound,
               bool soundUpToPictures, OutputFile& output, WriteHeader&& writeHeader)
{
    PartsJoiner joiner(parts, rate, sound, output);
    writeHeader();
    joiner.CopyAll(soundUpToPictures);
}

} // namespace encoder
