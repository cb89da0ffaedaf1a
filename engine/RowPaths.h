#pragma once
// Where one row of a conversion run is read from and written to. The encoder gets every path as
// an argument of exact bytes, so the names it is handed are the names the user sees. These
// routines see to it that no file the user already has is replaced unless the user chose to
// overwrite it.
#include <string>

namespace engine {

// The run's output folder, taken once when the run starts; it ends in "/".
struct OutputFolders
{
    std::string Long; // as the user chose it
};

// The folder text of the main window. "dir" and "dir/" give the same result. An empty text (no
// folder chosen) gives a folder that does not exist, so the encoder fails with its own message
// instead of writing into whatever the current folder is.
OutputFolders OutputFoldersFor(const std::string& folderText);

// The paths of one row.
struct RowPaths
{
    std::string LongSource; // the row's path, unchanged
    std::string LongOutput; // the folder + the source's name with the output extension
};

RowPaths RowPathsFor(const std::string& longSource, const OutputFolders& folders, const std::string& extension);

// `fileName` with its extension (from its last ".") replaced by "." + `extension`; the
// extension is appended when the name has none.
std::string WithExtension(const std::string& fileName, const std::string& extension);

// The file the encoder writes: never a name the user gets, but a free working name made from
// the output name ("clip.converting.mp4"), which MoveOutputToResolved renames once the encoder
// has ended well. So the encoder, which replaces its output file, never writes over a file of
// the user's; an old file the user chose to overwrite stays whole until the new one is done;
// and an encoder cut off in any way (also when this program is killed) never leaves its work
// under the final name.
std::string EncoderTargetFor(const RowPaths& paths);

// The folder where the encoder keeps the parts of the file it converts into `longOutput`, so
// that a conversion cut short continues from them: hidden beside the output
// ("<folder>/.<name>.<ext>.parts"), the same for the same output at every run.
std::string PartsFolderFor(const std::string& longOutput);

// Where the output of a file that was stopped before its end goes: beside the long output,
// "<name> (partial).<ext>" (a free variant of it when that is taken), so a cut-off file never
// looks finished and a later run converts the source whole.
std::string PartialOutputPath(const std::string& longOutput);

// What an encoder cut off with its converter left under its working name (EncoderTargetFor),
// found again from the name the list kept: a regular file there is renamed to the
// "(partial)" name of the output it was made for, so it never passes for a finished file and
// never blocks the working name of the next run. Returns the new name; "" when nothing (or
// nothing but a link, folder or other kind of file) is there, or the rename failed.
std::string KeepLeftoverAsPartial(const std::string& target);

// Gives the encoder's output the resolved name. Only with `replace` (the user chose to
// overwrite, and the file converted) does it take the place of an existing regular file, keeping
// that file's permissions and owner; otherwise, and for anything but a regular file, what is
// there stays as it was and the output keeps the encoder's name. Returns 0 or the errno
// value; a missing output (the encoder wrote nothing) changes nothing.
int MoveOutputToResolved(const std::string& target, const std::string& resolved, bool replace);

} // namespace engine
