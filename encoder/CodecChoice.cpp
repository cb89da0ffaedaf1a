/*
 * Chooses the libav codecs a conversion uses and reports an unusable encoder choice as an
 * EncoderError with ExitBadOptions. ChosenEncoder is the entry point for a stream: a named codec
 * goes through FindEncoderFor, which tries the alias table, the exact encoder name and then the
 * codec descriptor, while an empty name takes the container's default through DefaultEncoderFor.
 * Both the descriptor path and the default path end in PreferredEncoder, and the result is finally
 * checked against the container. PreferredDecoder and OutputFormatOf answer the matching questions
 * for decoding and for the output container.
 */
#include "CodecChoice.h"

#include "EncoderError.h"
#include "EncoderOptions.h"

#include "platform/TextSplit.h"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace encoder {
namespace {

// Only feeds the wrong-type error message; any type other than video or audio reads as other.
const char* TypeName(AVMediaType type)
{
    return type == AVMEDIA_TYPE_VIDEO ? "video" : type == AVMEDIA_TYPE_AUDIO ? "audio" : "other";
}

// Names older encoder builds used, and short names people type.
const std::unordered_map<std::string, std::string>& Aliases()
{
    // Built once on first call; keys are lowercase because the lookup uses the lowered name.
    static const std::unordered_map<std::string, std::string> aliases = {
        {"xvid", "libxvid"},
        {"x264", "libx264"},
        {"h264", "libx264"},
        {"avc", "libx264"},
        {"mp3", "libmp3lame"},
        {"lame", "libmp3lame"},
        {"amr_nb", "libopencore_amrnb"},
        {"amrnb", "libopencore_amrnb"},
        {"libamr_nb", "libopencore_amrnb"},
        {"samr", "libopencore_amrnb"},
        {"amr_wb", "libvo_amrwbenc"},
        {"libamr_wb", "libvo_amrwbenc"},
        {"libfaac", "aac"},
        {"libfaad", "aac"},
        {"vorbis", "libvorbis"},
        {"theora", "libtheora"},
        {"vp8", "libvpx"},
        {"opus", "libopus"},
        {"h263+", "h263p"},
        {"flv1", "flv"},
        {"divx", "mpeg4"},
    };
    return aliases;
}

bool Usable(const AVCodec* c)
{
    // Rejects experimental and hardware encoders and any whose name carries one of these four
    // suffixes, so a software encoder listed later is preferred.
    return c && av_codec_is_encoder(c) && !(c->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE))
           && std::string(c->name).find("_v4l2m2m") == std::string::npos
           && std::string(c->name).find("_omx") == std::string::npos
           && std::string(c->name).find("_vaapi") == std::string::npos
           && std::string(c->name).find("_qsv") == std::string::npos;
}

} // namespace

const AVCodec* PreferredEncoder(AVCodecID id)
{
    static const std::unordered_map<int, const char*> preferred = {
        {AV_CODEC_ID_MP3, "libmp3lame"},
        {AV_CODEC_ID_AMR_NB, "libopencore_amrnb"},
        {AV_CODEC_ID_AMR_WB, "libvo_amrwbenc"},
        {AV_CODEC_ID_H264, "libx264"},
        {AV_CODEC_ID_VORBIS, "libvorbis"},
        {AV_CODEC_ID_MPEG4, "mpeg4"},
        {AV_CODEC_ID_AAC, "aac"},
        {AV_CODEC_ID_THEORA, "libtheora"},
        {AV_CODEC_ID_VP8, "libvpx"},
        {AV_CODEC_ID_OPUS, "libopus"},
        {AV_CODEC_ID_HEVC, "libx265"},
    };
    // When this build lacks the named library the lookup returns nullptr and the scan below
    // decides.
    if (auto it = preferred.find(id); it != preferred.end())
        if (const AVCodec* c = avcodec_find_encoder_by_name(it->second)) return c;
    void* iter = nullptr;
    const AVCodec* fallback = nullptr;
    while (const AVCodec* c = av_codec_iterate(&iter)) {
        if (c->id != id || !av_codec_is_encoder(c)) continue;
        if (Usable(c)) return c;
        // Remembers the first non-hardware encoder even if experimental or suffixed, so an id
        // whose only software encoder is experimental still gets one; with only hardware encoders
        // the result is nullptr.
        if (!fallback && !(c->capabilities & AV_CODEC_CAP_HARDWARE)) fallback = c;
    }
    return fallback;
}

const AVCodec* FindEncoderFor(const std::string& requested, AVMediaType type)
{
    const std::string name = platform::AsciiLower(requested);
    const char* option = type == AVMEDIA_TYPE_VIDEO ? "-vcodec" : "-acodec";
    if (name == "copy")
        throw EncoderError(std::string(option) + " copy is not supported: this encoder always re-encodes; name a codec",
                           ExitBadOptions);
    const AVCodec* codec = nullptr;
    // The alias wins over the typed name: h264 gives libx264 when the build has it, and otherwise
    // falls to the exact-name lookup below.
    if (auto alias = Aliases().find(name); alias != Aliases().end())
        codec = avcodec_find_encoder_by_name(alias->second.c_str());
    if (!codec) codec = avcodec_find_encoder_by_name(name.c_str());
    if (!codec) {
        // A codec name without an alias, such as hevc, maps through its descriptor id to the
        // preferred encoder, libx265 when present.
        if (const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(name.c_str())) {
            codec = PreferredEncoder(d->id);
            if (!codec)
                throw EncoderError("no encoder for " + requested + " (" + d->long_name
                                       + "): this build can decode it but not encode it; choose another codec for "
                                       + option,
                                   ExitBadOptions);
        }
    }
    if (!codec)
        throw EncoderError("unknown codec '" + requested + "' for " + option + "; ffmpeg -encoders lists the names",
                           ExitBadOptions);
    // Checked after lookup, so -acodec libx264 resolves and then fails here.
    if (codec->type != type)
        throw EncoderError(std::string(codec->name) + " is not a " + TypeName(type) + " codec and cannot be used with "
                               + option,
                           ExitBadOptions);
    return codec;
}

const AVCodec* PreferredDecoder(AVCodecID id)
{
    const char* library = id == AV_CODEC_ID_AMR_NB   ? "libopencore_amrnb"
                          : id == AV_CODEC_ID_AMR_WB ? "libopencore_amrwb"
                                                     : nullptr;
    // If the AMR library decoder is absent from this build, the built-in one is used.
    if (library)
        if (const AVCodec* c = avcodec_find_decoder_by_name(library)) return c;
    return avcodec_find_decoder(id);
}

const AVCodec* DefaultEncoderFor(const AVOutputFormat* format, AVMediaType type)
{
    // format is dereferenced unconditionally, so callers must pass a non-null one.
    AVCodecID id = type == AVMEDIA_TYPE_VIDEO ? format->video_codec : format->audio_codec;
    if (id == AV_CODEC_ID_NONE) return nullptr;
    return PreferredEncoder(id);
}

const AVCodec* ChosenEncoder(const std::string& requested, const AVOutputFormat* format, AVMediaType type)
{
    const bool video = type == AVMEDIA_TYPE_VIDEO;
    const AVCodec* codec = nullptr;
    if (!requested.empty()) {
        codec = FindEncoderFor(requested, type);
    } else {
        codec = DefaultEncoderFor(format, type);
        if (!codec)
            throw EncoderError(std::string("the ") + format->name + " format has no default "
                                   + (video ? "video" : "audio") + " codec: name one with "
                                   + (video ? "-vcodec" : "-acodec"),
                               ExitBadOptions);
    }
    // avformat_query_codec gives 0 only for a definite no; a negative unknown answer lets the
    // codec through.
    if (avformat_query_codec(format, codec->id, FF_COMPLIANCE_NORMAL) == 0)
        throw EncoderError(std::string("the ") + format->name + " format cannot hold " + (video ? "video" : "audio")
                               + " coded with " + codec->name + "; choose another codec or format",
                           ExitBadOptions);
    return codec;
}

const AVOutputFormat* OutputFormatOf(const EncoderOptions& o)
{
    // An -f value wins; otherwise the output file's extension decides.
    return o.outputFormat.empty() ? av_guess_format(nullptr, o.output.c_str(), nullptr)
                                  : av_guess_format(o.outputFormat.c_str(), nullptr, nullptr);
}

} // namespace encoder
