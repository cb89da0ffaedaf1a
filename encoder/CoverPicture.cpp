/*
 * Carries an input's embedded still picture into the output unchanged. The constructor must run
 * before the header is written: it adds one output stream copying the first qualifying
 * attached-picture stream's parameters, and it remembers both streams. Write is called after the
 * header and sends a copy of that picture's single packet, then marks the stream finished.
 */
#include "CoverPicture.h"

#include "EncoderError.h"
#include "OutputFile.h"

#include <set>
#include <string>

namespace encoder {
namespace {

bool KeepsCover(const AVOutputFormat* format)
{
    static const std::set<std::string> names{"mp3", "mp4", "ipod", "mov", "flac"};
    return names.count(format->name) > 0;
}

bool IsStillPicture(AVCodecID codec)
{
    return codec == AV_CODEC_ID_MJPEG || codec == AV_CODEC_ID_PNG || codec == AV_CODEC_ID_BMP;
}

} // namespace

CoverPicture::CoverPicture(const AVFormatContext* input, OutputFile& output, const EncoderOptions& options)
{
    AVFormatContext* oc = output.context();
    // Only a sound-only run without -map into a listed container takes a cover; every other case
    // leaves found() false.
    if (!options.disableVideo || !options.maps.empty() || !KeepsCover(oc->oformat)) return;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        const AVStream* st = input->streams[i];
        // Skips streams without the attached-picture flag, with an empty picture packet, or not
        // JPEG, PNG or BMP.
        if (!(st->disposition & AV_DISPOSITION_ATTACHED_PIC) || st->attached_pic.size <= 0
            || !IsStillPicture(st->codecpar->codec_id))
            continue;
        AVStream* out = avformat_new_stream(oc, nullptr);
        if (!out || avcodec_parameters_copy(out->codecpar, st->codecpar) < 0)
            throw EncoderError("out of memory while copying the cover picture", ExitBadOptions);
        out->codecpar->codec_tag = 0; // the output container's own tag
        out->disposition = AV_DISPOSITION_ATTACHED_PIC;
        out->time_base = st->time_base;
        av_dict_copy(&out->metadata, st->metadata, 0); // its title and kind ("Cover (front)")
        m_cover = st;
        m_outputIndex = out->index;
        return; // one cover: players show one
    }
}

void CoverPicture::Write(OutputFile& output) const
{
    if (!found()) return;
    // Cloned so the input stream's stored packet stays untouched; the copy is freed on both the
    // success and the exception path.
    AVPacket* packet = av_packet_clone(&m_cover->attached_pic);
    if (!packet) throw EncoderError("out of memory while copying the cover picture", ExitBadOptions);
    try {
        output.WritePacket(packet, m_outputIndex, m_cover->time_base);
    } catch (...) {
        av_packet_free(&packet);
        throw;
    }
    av_packet_free(&packet);
    // Reached only after a successful write, so a throw leaves the stream unmarked.
    output.MarkStreamFinished(m_outputIndex);
}

} // namespace encoder
