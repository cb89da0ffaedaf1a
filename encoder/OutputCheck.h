#pragma once
#include "EncoderOptions.h"

#include <optional>
#include <string>

struct AVOutputFormat;

namespace encoder {

// What reading a finished output back found.
struct OutputFindings
{
    std::string suspicion;      // what is wrong with it, for the user; empty when nothing is
    std::optional<double> ssim; // the lowest likeness of its sampled pictures to the source's
};

// Whether a job's output is checked at all: one picture (a thumbnail, a preview) has no length
// or sound to check, and its picture is the source's by construction.
bool OutputCheckApplies(const EncoderOptions& options);

// Reads the output back and holds it against the source as the job asked: its length (the
// source's, trims counted, when `lengthKnown`: a timeline whose jumps were closed is shorter
// on purpose), the streams that should be there, the sound's start against the picture's, and
// a few pictures against the source's brought to the output's shape. `format` is the output's
// format, which decides which of the source's streams it takes. The source is opened afresh:
// what the libraries know of a file they have read to its end (start times learnt on the way)
// is not what they say of it at first, which is what the conversion went by.
OutputFindings CheckOutput(const EncoderOptions& options, const AVOutputFormat* format, bool lengthKnown);

// Checks the output and writes the converter's line: "verified: ssim=0.987" (or "verified" for
// sound alone) and ExitOk, or "suspicious: <reason>" and ExitSuspicious. The output stays in place
// either way.
int VerifyOutput(const EncoderOptions& options, const AVOutputFormat* format, bool lengthKnown);

// -verify: the check of an output that the same job made earlier, converting nothing.
int VerifyExistingOutput(const EncoderOptions& options);

} // namespace encoder
