#pragma once
#include "EncoderOptions.h"

#include <string>
#include <vector>

namespace encoder {

class RunControl;

// A conversion made in parts (-parts DIR), so that one cut short by a crash, a kill or a
// "keep" continues where it stopped. The sound of the whole range is encoded once into a file
// of its own; the pictures are encoded as parts of a fixed number of pictures of the output's
// constant rate (about -part_seconds of source each, so every boundary falls on a picture of
// the output), each by a child encoder of its own: every part starts on a key frame with a
// closed group of pictures and decodes on its own. A journal in DIR records every finished
// piece; started again with the same command, the conversion checks the source and the
// settings and continues after the finished parts. At the end the pieces are joined without
// encoding again into the output, and DIR is removed.
//
// "q" and the stop signals keep their meaning: the parts converted so far (the current one
// finished early) are joined into an output that holds what was converted. "keep" ends at once
// and keeps DIR for the next run (exit status 7). A stop that comes because the process that
// started us died keeps DIR as well: the converter that comes back continues from it.
//
// A conversion that can't be made in parts (no pictures, two passes, a -target, a container
// whose parts can't be joined) is made in one piece as without -parts, with a note saying why.
// `args` is the command line as given, which the children get with their own range.
int RunInParts(const std::vector<std::string>& args, const EncoderOptions& options, RunControl& control);

} // namespace encoder
