#include "SourceTags.h"

#include "EncoderError.h"

#include <initializer_list>

namespace encoder {
namespace {

// Sets `key` to the first of `from` that the source has, unless it has `key` itself.
void AddFrom(const AVDictionary* source, AVDictionary** output, const char* key, std::initializer_list<const char*> from)
{
    if (av_dict_get(source, key, nullptr, 0)) return;
    for (const char* name : from)
        if (const AVDictionaryEntry* e = av_dict_get(source, name, nullptr, 0)) {
            if (av_dict_set(output, key, e->value, 0) < 0)
                throw EncoderError("out of memory while copying the source's tags", ExitBadOptions);
            return;
        }
}

} // namespace

void CopySourceTags(const AVDictionary* source, AVDictionary** output)
{
    if (av_dict_copy(output, source, 0) < 0)
        throw EncoderError("out of memory while copying the source's tags", ExitBadOptions);
    // ISO 6709 text, as MP4's and 3GP's location boxes and Matroska's tag take it.
    AddFrom(source, output, "location", {"com.apple.quicktime.location.ISO6709"});
    // The phone's own local time with its zone first: what the user saw on the phone.
    AddFrom(source, output, "date", {"com.apple.quicktime.creationdate", "creation_time"});
}

} // namespace encoder
