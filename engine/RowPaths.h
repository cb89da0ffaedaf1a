#pragma once
// Where one row of a conversion run is read from and written to. The encoder's command line
// carries its paths unquoted, so the encoder is handed blank-free forms (platform::ShortPath)
// while the user gets the long names. These routines keep the two apart and see to it that no
// file the user already has is replaced unless the user chose to overwrite it.
#include <string>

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

// The file the encoder writes for `resolved`, the path the user is to get: `resolved` itself
// when the command line can carry it and nothing is there yet; otherwise a free name in the
// same folder made from the candidate, which MoveOutputToResolved renames once the encoder
// has ended. So the encoder, which replaces its output file, never writes over a file of the
// user's, and an old file the user chose to overwrite stays whole until the new one is done.
std::string EncoderTargetFor(const RowPaths& paths, const std::string& resolved);

// Gives the encoder's output the resolved name. Only with `replace` (the user chose to
// overwrite, and the file converted) does it take the place of an existing file; otherwise an
// existing file stays as it was and the output keeps the encoder's name. Returns 0 or the errno
// value; a missing output (the encoder wrote nothing) changes nothing.
int MoveOutputToResolved(const std::string& target, const std::string& resolved, bool replace);
