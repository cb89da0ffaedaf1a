#pragma once
#include "EncoderOptions.h"
#include "Libav.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace encoder {

// The output container, written under a working name beside the output
// (platform::EncoderWorkingFileName) and renamed into place only when the trailer is written
// and the data is on disk. Until then the output name is untouched; a failure (or destruction
// without Finish) removes the working file. Only a regular file is ever written: an output
// name that is a link, device, FIFO or folder is refused. A new output gets the umask's mode, a
// replaced one keeps its own.
class OutputFile
{
public:
    // Checks the output name, removes the working files that dead encoders left in its folder
    // and creates its own. format may be empty (then the
    // output name's extension decides). Throws EncoderError with a message for the user.
    OutputFile(const std::string& path, const std::string& format, bool overwrite);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    AVFormatContext* context() const { return m_context; }
    const std::string& path() const { return m_path; }

    void WriteHeader(AVDictionary** muxerOptions);
    // The header with the source's tags (SourceTags.h) and its chapters within the converted range
    // (`inputStart` is where the input's timeline begins, in microseconds), then what the
    // options add (-metadata, -bitexact, the muxer's settings); a muxer setting the format does
    // not have is refused.
    void WriteHeaderFor(const EncoderOptions& options, const AVFormatContext* input, int64_t inputStart);
    // Thread-safe; takes the packet's data. Timestamps are in timeBase.
    void WritePacket(AVPacket* packet, int streamIndex, AVRational timeBase);
    // Writes the trailer, flushes, syncs and renames into place. Throws on any failure.
    // `mayReplace` false: a file already under the output name is never replaced, even with
    // overwrite on (for work kept from a failed conversion, which must not take a name's place).
    void Finish(bool mayReplace = true);
    // From here packets are dropped instead of written: the stages that still run are left
    // behind (a stop that they did not obey in time) and the trailer goes out with what is in.
    void Seal();
    // Removes the working file at once (what was written is not worth keeping).
    void Abandon();

    const std::string& workingPath() const { return m_tempPath; }
    int64_t PacketsWritten() const { return m_packets.load(); }

    // How far the output has got, in microseconds from its start: the end of the latest packet
    // of the stream that lags most, so that the number shown is what plays in every stream.
    int64_t Position() const;
    void MarkStreamFinished(int streamIndex);
    // The end of the latest packet written to one stream, microseconds; 0 before the first.
    int64_t StreamEnd(int streamIndex) const;
    int64_t BytesWritten() const { return m_bytes.load(); }

    // Throws when writing already failed on another thread.
    std::string WriteFailure(int err) const;

private:
    static int WriteCallback(void* opaque, uint8_t* data, int size);
    static int64_t SeekCallback(void* opaque, int64_t offset, int whence);
    void Discard();

    std::string m_path;
    std::string m_tempPath;
    int m_fd = -1;
    bool m_overwrite = false;
    bool m_finished = false;
    AVFormatContext* m_context = nullptr;
    AVIOContext* m_io = nullptr;
    std::mutex m_writeMutex;
    mutable std::mutex m_positionMutex;
    std::vector<int64_t> m_streamEnds; // per stream
    std::vector<bool> m_streamFinished;
    std::atomic<int64_t> m_bytes{0};
    std::atomic<int64_t> m_packets{0};
    bool m_sealed = false; // under m_writeMutex
    std::atomic<int> m_writeErrno{0};
};

} // namespace encoder
