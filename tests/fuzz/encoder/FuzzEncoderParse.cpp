// Fuzz entry for what the encoder reads from outside before touching any media: the command
// line and the wrapper scripts. The first byte picks which; the rest is the text.
#include "CommandLine.h"
#include "EncoderError.h"
#include "ScriptReader.h"
#include "Target.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <sstream>

extern "C" {
#include <libavutil/log.h>
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    try {
        if (data[0] & 1) {
            // An Import of "self.avs" reads the same text again, which exercises the depth limit.
            encoder::ScriptReader reader([&text](const std::string& path) -> std::optional<std::string> {
                if (path == "/f/self.avs") return text;
                if (path == "/f/other.avs")
                    return std::string("DirectShowSource(\"/m/a.avi\",convertfps=true)\r\nturnleft()\r\n");
                errno = ENOENT;
                return std::nullopt;
            });
            reader.ReadText(text, "/f/self.avs");
        } else {
            std::istringstream in(text);
            std::vector<std::string> words;
            std::string w;
            while (in >> w) words.push_back(w);
            encoder::EncoderOptions options = encoder::ParseCommandLine(words);
            encoder::ApplyTarget(options, data[0] & 2 ? 25.0 : 29.97);
        }
    } catch (const encoder::EncoderError&) {
        // the expected way to refuse input
    }
    return 0;
}
