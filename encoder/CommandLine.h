#pragma once
#include "EncoderOptions.h"

#include <set>
#include <string>
#include <vector>

namespace encoder {

// Parses the encoder's arguments (without the program name) in the style of ffmpeg: -i names
// the input, the output is the one word that is neither an option nor an option's value, and
// options after it still apply to it. Throws EncoderError (exit status 1) with a one-line
// message on an unknown option, a missing or malformed value, or a missing input or output.
EncoderOptions ParseCommandLine(const std::vector<std::string>& args);

// Value parsers, shared with the tests. Each throws EncoderError naming the option.
int64_t ParseTimeValue(const std::string& option, const std::string& value, bool allowNegative);
int64_t ParseBitrateValue(const std::string& option, const std::string& value);
// A size in bytes: a number, with k, M or G for thousands, millions or billions (as disks count).
int64_t ParseByteSize(const std::string& option, const std::string& value);
uint32_t ParseCodecTag(const std::string& option, const std::string& value);

// The arguments without the output name and without the options named in `drop` (with their
// values). "f" drops only the output's format (-f after -i), never the input's.
std::vector<std::string> WithoutOutputOptions(const std::vector<std::string>& args, const std::set<std::string>& drop);

// The usage text printed for -h.
std::string UsageText();

} // namespace encoder
