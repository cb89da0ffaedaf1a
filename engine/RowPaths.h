#pragma once
// Where one row of a conversion run is read from and written to. The encoder's command line
// carries its paths unquoted, so the encoder is handed forms it can carry (platform::ShortPath)
// while the user gets the long names. These routines keep the two apart and see to it that no
// file the user already has is replaced unless the user chose to overwrite it.
#include <string>

namespace engine {

// The run's output folder, taken once when the run starts; both end in "/".
struct OutputFolders
{
    std::string Long;  // as the user chose it
    std::string Short; // a form the command line can carry
};

// The folder text of the main window in its two forms. "dir" and "dir/" give the same result.
// A folder that does not exist keeps a form that does not exist either (the text itself when
// it is blank-free), so the encoder fails on it with its own message instead of writing
// somewhere else.
OutputFolders OutputFoldersFor(const std::string& folderText);

// The paths of one row.
struct RowPaths
{
    std::string LongSource;  // the row's path, unchanged
    std::string ShortSource; // blank-free form of it; "" when the file is gone
    std::string Candidate;   // short folder + short source name with the output extension
    std::string LongOutput;  // long folder + long source name with the output extension
};

RowPaths RowPathsFor(const std::string& longSource, const OutputFolders& folders, const std::string& extension);

// `fileName` with its extension (from its last ".") replaced by "." + `extension`; the
// extension is appended when the name has none.
std::string WithExtension(const std::string& fileName, const std::string& extension);

// The file the encoder writes: never a name the user gets, but a free working name made from
// the candidate ("clip.converting.mp4"), which MoveOutputToResolved renames once the encoder
// has ended well. So the encoder, which replaces its output file, never writes over a file of
// the user's; an old file the user chose to overwrite stays whole until the new one is done;
// and an encoder cut off in any way (also when this program is killed) never leaves its work
// under the final name.
std::string EncoderTargetFor(const RowPaths& paths);

// Where the output of a file that was stopped before its end goes: beside the long output,
// "<name> (partial).<ext>" (a free variant of it when that is taken), so a cut-off file never
// looks finished and a later run converts the source whole.
std::string PartialOutputPath(const std::string& longOutput);

// Gives the encoder's output the resolved name. Only with `replace` (the user chose to
// overwrite, and the file converted) does it take the place of an existing file; otherwise an
// existing file stays as it was and the output keeps the encoder's name. Returns 0 or the errno
// value; a missing output (the encoder wrote nothing) changes nothing.
int MoveOutputToResolved(const std::string& target, const std::string& resolved, bool replace);

} // namespace engine
