#pragma once
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace encoder {

struct EncoderOptions;

// The encoder for a -vcodec/-acodec value: an encoder name (libx264, wmav2), a codec name
// (h264, mp3, amr_nb) or one of the older names that profiles still carry (xvid, libamr_nb,
// libfaac). Throws EncoderError naming the value when none fits or the type is wrong.
const AVCodec* FindEncoderFor(const std::string& name, AVMediaType type);

// The encoder we pick for a codec: the well-known library encoders before the experimental
// or hardware ones that the libraries might list first. nullptr when there is none.
const AVCodec* PreferredEncoder(AVCodecID id);

// The decoder we pick for a codec. The built-in AMR decoders read only the first of the several
// frames that a 3GP or MOV packet holds and drop the rest (four fifths of a phone's sound), so
// the library decoders that read them all come first. nullptr when there is none.
const AVCodec* PreferredDecoder(AVCodecID id);

// The encoder a stream of `type` gets: the one `requested` names (-vcodec/-acodec), or the
// container's default. Throws EncoderError when there is none or the container can't hold it.
const AVCodec* ChosenEncoder(const std::string& requested, const AVOutputFormat* format, AVMediaType type);

// The output's format: the one -f names, else the one the output's file name suggests; nullptr
// when neither says. The output file, the parts, the size limit and the check all go by it.
const AVOutputFormat* OutputFormatOf(const EncoderOptions& options);

// The container's default encoder for the type, or nullptr when the container has none.
const AVCodec* DefaultEncoderFor(const AVOutputFormat* format, AVMediaType type);

} // namespace encoder
