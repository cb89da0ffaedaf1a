#pragma once
// Writing a file the user named, safely: only ever a regular file, built under a working name
// in the target's folder and renamed into place, so the name never points at half a file and
// never at anything but what we wrote. An existing device node, FIFO, folder or symbolic link
// under the name is refused: writing "through" it would either go somewhere else (a link's
// target, a terminal, a pipe) or replace something that is not a file of the user's.
//
// The working name is fixed by the target and the writer's process id, so whoever started the
// writer can find a file that a killed writer left behind, and a later writer in the same
// folder can tell a dead writer's leftovers from a live one's work. Plain POSIX, no Qt: the
// encoder uses it too.
#include <string>
#include <sys/types.h>

namespace platform {

// What `path` names now, for a writer that will put a regular file there.
struct WriteTarget
{
    bool exists = false; // a regular file is there (it will be replaced)
    mode_t mode = 0644;  // the mode to give the written file
    // Why nothing may be written there, "" when it may: "it is a folder", "it is a symbolic
    // link", "it is a device", "it is a FIFO (named pipe)", "it is a socket", or the system's
    // reason when the name cannot be looked at.
    std::string refusal;
};

// Looks at `path` without following a link. A new file gets 0666 less the umask, as a file
// opened by any program would; a replaced file keeps its permission bits.
WriteTarget CheckWriteTarget(const std::string& path);

// The working name of `target` for the writer with process id `pid`, in the target's folder:
// ".<file name>.<tag>-<pid>@<host name>", the file name shortened as needed to stay within the
// system's limit for one name. The encoder's tag is "roza9d".
std::string WorkingFileName(const std::string& target, long pid, const std::string& tag);

// The encoder's tag, and its working name for `target` while the encoder with process id `pid`
// writes it: the one rule that the encoder and the conversion run, which removes the file of an
// encoder it saw killed, both follow.
inline constexpr const char* kEncoderWorkingTag = "roza9d";
std::string EncoderWorkingFileName(const std::string& target, long pid);

// Creates `workingName` for writing: never an existing name (O_EXCL), never through a link
// (O_NOFOLLOW), close-on-exec, with exactly `mode`. A regular file of ours already under that
// name can only be the leftover of a dead process that had our process id: it is removed
// first. Returns the descriptor, or -1 with errno set.
int CreateWorkingFile(const std::string& workingName, mode_t mode);

// Removes the working file `workingName` of a writer known to have ended: only a regular file
// of this user. Returns true when one was removed.
bool RemoveWorkingFile(const std::string& workingName);

// Removes from `folder` the working files tagged `tag` of writers on this host whose process
// has ended: regular files of this user whose name has the form of WorkingFileName and whose
// process id is not alive. Nothing else is touched: a live writer's file, another host's or
// user's, anything that only looks similar. Returns how many were removed; an unreadable
// folder removes nothing.
int RemoveStaleWorkingFiles(const std::string& folder, const std::string& tag);

// The same for the working files of one `target` only, in its folder: for a writer that must
// not clear what other targets' writers left (they may have their own rules for it).
int RemoveStaleWorkingFilesOf(const std::string& target, const std::string& tag);

// Writes `data` as the regular file `path` (see above), replacing a regular file there, and
// returns "" or what went wrong, naming the file ("cannot write out.pf: it is a symbolic
// link"). `tag` names the writer in its working name.
std::string WriteRegularFile(const std::string& path, const std::string& data, const std::string& tag);

// Why CreateWorkingFile failed with `err`, for a message about the target: FileErrorText, or,
// when something that is not ours holds the working name, which name to clear.
std::string WorkingFileErrorText(const std::string& workingName, int err);

// The system's text for a file error, in the words a user knows: "no space left on device",
// "permission denied", "no such folder".
std::string FileErrorText(int err);

// Renames `from` to `to` but never replaces an existing `to`. Returns 0 or the errno value.
int RenameNoReplace(const std::string& from, const std::string& to);

} // namespace platform
