#pragma once
// A question to the encoder that it answers on standard output and ends (roza9d.exe -probe
// FILE, roza9d.exe -version), bounded in time, so that an encoder that hangs can't hold up
// whoever asked.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Runs the encoder of `programDir` with `arguments` (each one word, byte for byte, no shell)
// and returns what it wrote on standard output (at most 64 KiB). nullopt when it can't be
// started, ends with a status other than 0 or doesn't end within `timeout`: it is killed then,
// with whatever it started.
std::optional<std::string> AskEncoder(const std::string& programDir, const std::vector<std::string>& arguments,
                                      std::chrono::milliseconds timeout);

// The key=value lines of an answer (a CR before the line feed dropped); a line without "=" or
// with nothing before it is passed over, and a later line of a key wins.
std::map<std::string, std::string> AnswerFields(const std::string& text);

} // namespace engine
