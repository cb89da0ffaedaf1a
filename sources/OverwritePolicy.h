#pragma once
// What happens when an output file exists already: ask, skip, overwrite or pick a new name,
// and remember the answer when the user ticked "do not ask again".
#include <functional>
#include <string>

namespace sources {

// The codes of the file-exists dialog's answers.
enum OverwriteCode : int {
    IgnoreOnce = 0, // skip this file; also "no remembered choice"
    IgnoreAlways = 2,
    OverwriteOnce = 3,
    OverwriteAlways = 4,
    AutoNameOnce = 5,
    AutoNameAlways = 6,
};

class OverwritePolicy
{
public:
    // Asks the user and returns the dialog's Choice code. Main window:
    //   OverwritePolicy policy([this] { return frmOverWrite->AskChoice(); });
    using Ask = std::function<int()>;

    explicit OverwritePolicy(Ask ask);

    // The path the encoder is to write for `candidate`: the candidate itself when no file is
    // there (a folder does not count), else per the remembered choice or the user's answer:
    // "" to skip the file, the candidate to overwrite it, or a free name in the same folder.
    // A one-time answer (0, 3, 5) is forgotten after use; 2, 4 and 6 hold for the rest of the
    // program's life, across runs.
    std::string ResolveOutputPath(const std::string& candidate);

    int RememberedChoice() const { return m_rememberedChoice; }

private:
    Ask m_ask;
    int m_rememberedChoice = 0;
};

} // namespace sources
