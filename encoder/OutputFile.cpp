/*
 * Writes a muxed container through a custom I/O context onto a working file beside the output, and
 * renames that file over the output name only after the trailer is written, flushed and synced.
 * The constructor checks the name, picks the muxer and creates the working file. The expected
 * order is the header (WriteHeaderFor or WriteHeader), then WritePacket from any thread, then
 * Finish; Seal or Abandon can stop packet writing early. The write and seek callbacks count bytes
 * and record the errno of a failed write, so that a failure report can tell a disk error from a
 * muxer refusal. Per-stream packet ends, guarded by their own mutex, feed Position and StreamEnd.
 */
#include "OutputFile.h"

#include "EncoderError.h"
#include "SourceChapters.h"
#include "SourceTags.h"
#include "platform/AppPaths.h"
#include "platform/WorkingFile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libavutil/mem.h>
}

namespace encoder {
namespace {

// Size of the AVIO buffer handed to the muxer; its data reaches WriteCallback in chunks of up to
// this many bytes.
constexpr int kIoBufferSize = 256 * 1024;

std::string ErrnoText(int err) { return platform::FileErrorText(err); }

// Replacing an existing output is allowed only with -y; without it the final rename must
// not replace a file that appeared while we were converting.
int RenameInPlace(const std::string& from, const std::string& to, bool replace)
{
    // With replace, a plain rename swaps the name over in one step; both branches yield 0 or an
    // errno value, which Finish compares against EEXIST.
    if (replace) return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    return platform::RenameNoReplace(from, to);
}

} // namespace

OutputFile::OutputFile(const std::string& path, const std::string& format, bool overwrite)
    : m_path(path), m_overwrite(overwrite)
{
    if (path.empty())
        throw EncoderError("no output file: name it as the last word of the command line", ExitBadOptions);
    // Only a regular file is ever written: a link, device, FIFO or folder under the name is
    // refused rather than written through or replaced.
    const platform::WriteTarget target = platform::CheckWriteTarget(path);
    if (!target.refusal.empty()) throw EncoderError("cannot write " + path + ": " + target.refusal, ExitOutput);
    // This existence check only covers the start; Finish guards against a file that appears later
    // by renaming without replacing.
    if (target.exists && !overwrite)
        throw EncoderError("output " + path + " already exists; add -y to replace it", ExitOutput);

    const AVOutputFormat* ofmt = nullptr;
    // A -f name takes precedence over the extension, so "out.dat" with -f mp4 is written as MP4.
    if (!format.empty()) {
        ofmt = av_guess_format(format.c_str(), nullptr, nullptr);
        if (!ofmt)
            throw EncoderError("unknown output format '" + format + "' for -f; ffmpeg -formats lists the names",
                               ExitBadOptions);
    } else {
        ofmt = av_guess_format(nullptr, path.c_str(), nullptr);
        if (!ofmt)
            throw EncoderError("cannot tell the output format from the name " + path
                                   + ": give it with -f (for example -f mp4)",
                               ExitBadOptions);
    }
    // Formats with AVFMT_NOFILE open their own files, or none, and would ignore the pb set below.
    if (ofmt->flags & AVFMT_NOFILE)
        throw EncoderError("output format " + std::string(ofmt->name)
                               + " writes several files or none and cannot be used here",
                           ExitBadOptions);

    int err = avformat_alloc_output_context2(&m_context, ofmt, nullptr, path.c_str());
    if (err < 0 || !m_context)
        throw EncoderError("cannot prepare output " + path + ": " + AvErrorText(err), ExitOutput);

    // The working name carries our process id, so the converter can remove it should we be
    // killed, and so can the next encoder that writes into this folder: it clears out what dead
    // encoders left here first.
    const std::string folder = platform::DirectoryOf(path);
    // An empty folder part means the output is named relative to the current directory.
    platform::RemoveStaleWorkingFiles(folder.empty() ? "." : folder, platform::kEncoderWorkingTag);
    m_tempPath = platform::EncoderWorkingFileName(path, ::getpid());
    // target.mode is the mode CheckWriteTarget found, passed on so the working file is created
    // with it.
    m_fd = platform::CreateWorkingFile(m_tempPath, target.mode);
    // The errno is turned into text before anything else can change it. The context is freed by
    // hand because a throwing constructor never runs the destructor. m_tempPath is cleared because
    // no file was created under it.
    if (m_fd < 0) {
        const std::string reason = platform::WorkingFileErrorText(m_tempPath, errno);
        m_tempPath.clear();
        avformat_free_context(m_context);
        m_context = nullptr;
        throw EncoderError("cannot write " + path + ": " + reason, ExitOutput);
    }

    // The buffer comes from av_malloc because the AVIO context owns it from here on; Discard and
    // Finish free it through m_io->buffer. If avio_alloc_context fails, the buffer is freed here
    // and Discard removes the working file.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
    // Write flag set and `this` as opaque, so the callbacks reach this object; there is no read
    // callback.
    m_io = buffer ? avio_alloc_context(buffer, kIoBufferSize, 1, this, nullptr, WriteCallback, SeekCallback) : nullptr;
    if (!m_io) {
        av_free(buffer);
        Discard();
        throw std::bad_alloc();
    }
    m_context->pb = m_io;
    // Marks pb as the caller's, so libavformat does not close it; Discard and Finish release it.
    m_context->flags |= AVFMT_FLAG_CUSTOM_IO;
}

OutputFile::~OutputFile()
{
    // Without a completed Finish, the output name is left as it was and the working file is
    // removed.
    if (!m_finished) Discard();
}

void OutputFile::Discard()
{
    if (m_context) {
        avformat_free_context(m_context);
        m_context = nullptr;
    }
    if (m_io) {
        // avio_context_free does not free the buffer, so it is released first through the
        // context's own pointer.
        av_freep(&m_io->buffer);
        avio_context_free(&m_io);
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.empty()) {
        ::unlink(m_tempPath.c_str());
        m_tempPath.clear();
    }
}

// Loops because write may take fewer bytes than asked: with size 262144 and a first write of
// 100000, the loop writes the remaining 162144. m_bytes grows only once a whole chunk is written.
int OutputFile::WriteCallback(void* opaque, uint8_t* data, int size)
{
    auto* self = static_cast<OutputFile*>(opaque);
    int left = size;
    while (left > 0) {
        ssize_t n = ::write(self->m_fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            // Recorded so WriteFailure can report the system's reason rather than a libav code.
            self->m_writeErrno = errno;
            return AVERROR(errno);
        }
        data += n;
        left -= static_cast<int>(n);
    }
    self->m_bytes += size;
    return size;
}

// Answers AVSEEK_SIZE with the file's size from fstat. The AVSEEK_FORCE bit is stripped because
// lseek does not know it. Seeking lets a muxer go back and rewrite earlier bytes.
int64_t OutputFile::SeekCallback(void* opaque, int64_t offset, int whence)
{
    auto* self = static_cast<OutputFile*>(opaque);
    if (whence == AVSEEK_SIZE) {
        struct stat st
        {
        };
        return ::fstat(self->m_fd, &st) == 0 ? st.st_size : AVERROR(errno);
    }
    off_t pos = ::lseek(self->m_fd, offset, whence & ~AVSEEK_FORCE);
    return pos < 0 ? AVERROR(errno) : pos;
}

// A recorded errno wins over the libav code, since it names the disk's own reason.
std::string OutputFile::WriteFailure(int err) const
{
    int e = m_writeErrno.load();
    if (e) return "cannot write " + m_path + ": " + ErrnoText(e);
    return "cannot write " + m_path + ": " + AvFailureReason(err);
}

void OutputFile::WriteHeader(AVDictionary** muxerOptions)
{
    ClearLastLibavError();
    int err = avformat_write_header(m_context, muxerOptions);
    if (err < 0) {
        // A failed header with a recorded errno is a disk problem (ExitOutput); otherwise the
        // muxer rejected the streams or settings, which is an options problem.
        if (m_writeErrno.load()) throw EncoderError(WriteFailure(err), ExitOutput);
        throw EncoderError("the " + std::string(m_context->oformat->name)
                               + " format cannot take these streams: " + AvFailureReason(err),
                           ExitBadOptions);
    }
}

void OutputFile::WriteHeaderFor(const EncoderOptions& options, const AVFormatContext* input, int64_t inputStart)
{
    // Source tags first, then chapters, then -metadata, so a -metadata key replaces a source tag
    // of the same name (flag 0 overwrites).
    CopySourceTags(input->metadata, &m_context->metadata);
    if (options.copyChapters) CopyChapters(input, m_context, inputStart, options);
    for (const auto& [key, value] : options.metadata) av_dict_set(&m_context->metadata, key.c_str(), value.c_str(), 0);
    if (options.bitExact) m_context->flags |= AVFMT_FLAG_BITEXACT;
    AVDictionary* muxerOptions = nullptr;
    // Muxer options go in a separate dictionary because avformat_write_header removes the entries
    // it uses and leaves the unknown ones.
    for (const auto& [key, value] : options.muxerOptions) av_dict_set(&muxerOptions, key.c_str(), value.c_str(), 0);
    try {
        WriteHeader(&muxerOptions);
    } catch (...) {
        av_dict_free(&muxerOptions);
        throw;
    }
    if (av_dict_count(muxerOptions) > 0) {
        // With an empty key and AV_DICT_IGNORE_SUFFIX, av_dict_get returns the first entry left,
        // so only the first unknown setting is named.
        const std::string unknown = av_dict_get(muxerOptions, "", nullptr, AV_DICT_IGNORE_SUFFIX)->key;
        av_dict_free(&muxerOptions);
        throw EncoderError("the " + std::string(m_context->oformat->name) + " format has no setting '" + unknown + "'",
                           ExitBadOptions);
    }
    av_dict_free(&muxerOptions);
}

void OutputFile::WritePacket(AVPacket* packet, int streamIndex, AVRational timeBase)
{
    // Serialises packets from several threads, since one format context cannot take concurrent
    // writes.
    std::lock_guard<std::mutex> lock(m_writeMutex);
    if (m_sealed) {
        // The packet's data is always taken, even when dropped, so callers treat every call the
        // same way.
        av_packet_unref(packet);
        return;
    }
    AVStream* st = m_context->streams[streamIndex];
    packet->stream_index = streamIndex;
    // Moves the packet from the caller's time base to the stream's, which the muxer may have
    // chosen while writing the header.
    av_packet_rescale_ts(packet, timeBase, st->time_base);
    if (packet->pts != AV_NOPTS_VALUE) {
        // The end in microseconds: pts 90000 and duration 3000 in 1/90000 give 93000/90000 s, i.e.
        // 1033333.
        int64_t end = av_rescale_q(packet->pts + packet->duration, st->time_base, AV_TIME_BASE_Q);
        std::lock_guard<std::mutex> positionLock(m_positionMutex);
        // The vectors grow lazily, with new entries at 0 and not finished.
        if (m_streamEnds.size() <= static_cast<size_t>(streamIndex)) {
            m_streamEnds.resize(streamIndex + 1, 0);
            m_streamFinished.resize(streamIndex + 1, false);
        }
        // Only a larger end is kept, so packets arriving out of presentation order (B-frames)
        // never move a stream's end backwards.
        if (end > m_streamEnds[streamIndex]) m_streamEnds[streamIndex] = end;
    }
    int err = av_interleaved_write_frame(m_context, packet);
    if (err >= 0) m_packets++;
    // No errno was recorded and memory did not run out, so the muxer refused the packet itself;
    // that is reported as an input fault.
    if (err < 0 && m_writeErrno.load() == 0 && err != AVERROR(ENOMEM)) {
        // Nothing failed to reach the disk: the muxer refused the packet for what it holds (a
        // jump in time it cannot represent), which comes from the input, not from the output.
        throw EncoderError("the " + std::string(m_context->oformat->name) + " format refused the converted data ("
                               + AvFailureReason(err) + "); the input's timestamps are damaged",
                           ExitInput);
    }
    if (err < 0) throw EncoderError(WriteFailure(err), ExitOutput);
}

int64_t OutputFile::Position() const
{
    std::lock_guard<std::mutex> lock(m_positionMutex);
    // Example: video at 10 s and sound at 8 s give 8 s; once the sound is marked finished, 10 s.
    // With every stream finished, lagging stays INT64_MAX and the furthest end is returned.
    int64_t lagging = INT64_MAX;
    int64_t furthest = 0;
    // Streams are counted from the context, so a stream with no packet yet holds the position at
    // 0. After Finish frees the context, the recorded vector is counted instead.
    size_t streams = m_context ? m_context->nb_streams : m_streamEnds.size();
    for (size_t i = 0; i < streams; ++i) {
        int64_t end = i < m_streamEnds.size() ? m_streamEnds[i] : 0;
        bool finished = i < m_streamFinished.size() && m_streamFinished[i];
        furthest = std::max(furthest, end);
        if (!finished) lagging = std::min(lagging, end);
    }
    return lagging == INT64_MAX ? furthest : lagging;
}

int64_t OutputFile::StreamEnd(int streamIndex) const
{
    std::lock_guard<std::mutex> lock(m_positionMutex);
    // A negative index, or one with no packet yet, reads as 0.
    return streamIndex >= 0 && static_cast<size_t>(streamIndex) < m_streamEnds.size() ? m_streamEnds[streamIndex] : 0;
}

void OutputFile::MarkStreamFinished(int streamIndex)
{
    std::lock_guard<std::mutex> lock(m_positionMutex);
    // Both vectors grow together, so they always have the same length.
    if (m_streamFinished.size() <= static_cast<size_t>(streamIndex)) {
        m_streamEnds.resize(streamIndex + 1, 0);
        m_streamFinished.resize(streamIndex + 1, false);
    }
    m_streamFinished[streamIndex] = true;
}

void OutputFile::Seal()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // Taken under the write mutex, so a packet already being written completes first and every
    // later one is dropped.
    m_sealed = true;
}

void OutputFile::Abandon()
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    m_sealed = true;
    // Only the name is removed; the descriptor and context stay open until Discard releases them.
    if (!m_tempPath.empty()) ::unlink(m_tempPath.c_str());
}

void OutputFile::Finish(bool mayReplace)
{
    std::lock_guard<std::mutex> lock(m_writeMutex);
    // The trailer needs the write mutex as well, so no packet can slip in after it.
    int err = av_write_trailer(m_context);
    if (err < 0) throw EncoderError(WriteFailure(err), ExitOutput);
    // Flushing pushes the buffered bytes through WriteCallback, and a failure there shows up in
    // m_io->error.
    avio_flush(m_io);
    if (m_io->error < 0) throw EncoderError(WriteFailure(m_io->error), ExitOutput);
    // The data must be on disk before the name points at it, or a crash could leave an empty
    // file where the user expects the converted one.
    if (::fdatasync(m_fd) != 0 && errno != EINVAL)
        throw EncoderError("cannot write " + m_path + ": " + ErrnoText(errno), ExitOutput);
    // m_fd is reset before close, so the destructor's Discard does not close it again even if
    // close fails.
    int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0) throw EncoderError("cannot write " + m_path + ": " + ErrnoText(errno), ExitOutput);
    // What appeared under the name while we converted is looked at again: a link, device or FIFO
    // is no more replaced than it would have been at the start.
    const std::string refusal = platform::CheckWriteTarget(m_path).refusal;
    if (!refusal.empty()) throw EncoderError("cannot write " + m_path + ": " + refusal, ExitOutput);
    // The name is replaced only when -y was given and the caller allows replacing.
    int e = RenameInPlace(m_tempPath, m_path, m_overwrite && mayReplace);
    if (e == EEXIST)
        throw EncoderError("output " + m_path
                               + " appeared while converting; it was left untouched (add -y to replace it)",
                           ExitOutput);
    if (e != 0) throw EncoderError("cannot write " + m_path + ": " + ErrnoText(e), ExitOutput);
    // From here the renamed file is the output, so the destructor must not remove anything.
    m_tempPath.clear();
    m_finished = true;
    // Freed only after the rename, because any throw above leaves cleanup to Discard.
    avformat_free_context(m_context);
    m_context = nullptr;
    av_freep(&m_io->buffer);
    avio_context_free(&m_io);
}

} // namespace encoder
