#pragma once
#include <stdexcept>
#include <string>

namespace encoder {

// Exit statuses of roza9d.exe. The converter only tells success from failure, but scripts
// and people reading a log benefit from knowing which kind of failure it was.
enum ExitStatus : int {
  ExitOk = 0,
  ExitFailure = 1,       // bad command line, unreadable input, refused setting, write error
  ExitScriptError = 2,   // a wrapper script that this encoder cannot read
  ExitSignal = 255,      // stopped by SIGINT/SIGTERM; the output was still finalised
};

// Every failure travels as this exception up to main(), which prints its one-line message
// and exits with its status. The message is meant for the user: what failed and why.
class EncoderError : public std::runtime_error {
public:
  explicit EncoderError(const std::string& message, int exitStatus = ExitFailure)
      : std::runtime_error(message), m_exitStatus(exitStatus) {}
  int exitStatus() const { return m_exitStatus; }

private:
  int m_exitStatus;
};

} // namespace encoder
