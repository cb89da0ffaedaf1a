/*
 * Copies each readable chapter of the input that overlaps the converted range onto the output
 * context. Its bounds go from the chapter's own time base to microseconds, then onto the output's
 * timeline through OutputTimeOf. The output's chapter array grows by one entry for each chapter
 * kept, and each new chapter carries a copy of the source's tags.
 */
#include "SourceChapters.h"

#include "EncoderError.h"

extern "C" {
#include <libavutil/mem.h>
}

#include <algorithm>

namespace encoder {

void CopyChapters(const AVFormatContext* input, AVFormatContext* output, int64_t inputStart,
                  const EncoderOptions& options)
{
    for (unsigned i = 0; i < input->nb_chapters; ++i) {
        const AVChapter* in = input->chapters[i];
        if (in->time_base.num <= 0 || in->time_base.den <= 0 || in->end < in->start) continue; // damaged: left out
        const int64_t start =
            OutputTimeOf(av_rescale_q(in->start, in->time_base, AV_TIME_BASE_Q), inputStart, options);
        const int64_t end = OutputTimeOf(av_rescale_q(in->end, in->time_base, AV_TIME_BASE_Q), inputStart, options);
        if (end <= 0 || (options.duration && start >= *options.duration)) continue; // outside the range

        // The muxer frees what the array holds with the context, as for chapters it read.
        auto** grown = static_cast<AVChapter**>(
            av_realloc_array(output->chapters, output->nb_chapters + 1, sizeof *output->chapters));
        if (!grown) throw EncoderError("out of memory while copying the chapters", ExitBadOptions);
        // The larger array is stored at once, so a later failure still leaves the context holding
        // every chapter added so far.
        output->chapters = grown;
        auto* out = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
        if (!out) throw EncoderError("out of memory while copying the chapters", ExitBadOptions);
        out->id = in->id;
        out->time_base = AV_TIME_BASE_Q;
        // A chapter that begins before the output's timeline keeps its end but starts at 0; for
        // example, -2000000..5000000 becomes 0..5000000.
        out->start = std::max<int64_t>(start, 0);
        out->end = end;
        if (av_dict_copy(&out->metadata, in->metadata, 0) < 0) {
            av_free(out);
            throw EncoderError("out of memory while copying the chapters", ExitBadOptions);
        }
        // The count grows only once the chapter is complete, so a throw above leaves nb_chapters
        // matching the entries that were filled.
        output->chapters[output->nb_chapters++] = out;
    }
}

} // namespace encoder
