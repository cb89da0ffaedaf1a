#pragma once
#include <functional>
#include <optional>
#include <string>

namespace encoder {

// What a wrapper script asks for: the file to open, whether its frame rate is made constant,
// and how many quarter turns to the left to apply before scaling.
struct ScriptSource
{
    std::string path;
    bool convertFps = false;
    int quarterTurnsLeft = 0;
};

// Reads the small subset of AviSynth that the converter writes and that simple user scripts
// use: DirectShowSource("path"[,convertfps=true|false]), turnleft(), Import("path"), blank
// lines, "#" comments, LF or CR LF line ends. Names are matched without regard to case, as
// AviSynth does. Relative paths are taken from the script's own folder. Anything else throws
// EncoderError with exit status 2 and a message that names the script and the line.
class ScriptReader
{
public:
    // Loads the text of a script; returns nullopt when it cannot be read (errno is kept).
    using Loader = std::function<std::optional<std::string>(const std::string& path)>;

    ScriptReader();
    explicit ScriptReader(Loader loader);

    ScriptSource ReadFile(const std::string& path) const;
    ScriptSource ReadText(const std::string& text, const std::string& scriptPath) const;

    static bool IsScriptPath(const std::string& path);

private:
    void Read(const std::string& text, const std::string& scriptPath, int depth,
              std::optional<ScriptSource>& clip) const;
    std::string Load(const std::string& path, const std::function<void(const std::string&)>& fail) const;

    Loader m_loader;
};

} // namespace encoder
