#pragma once
// Runs the built pendrel program in a scratch folder and reads back what it left there.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace pendreltest {

struct RunResult
{
    int status = -1; // exit status, or -1 when the program did not exit normally
    std::string stderrText;
};

// Runs pendrel with `args` in `workDir`. `env` entries override the inherited environment;
// LC_ALL defaults to C.UTF-8 so the outcome does not depend on the developer's locale.
// `wrapper` runs pendrel under a command (found in PATH), e.g. {"prlimit", "--fsize=1000"}.
RunResult RunPendrel(const std::vector<std::string>& args, const std::filesystem::path& workDir,
                     std::map<std::string, std::string> env = {}, const std::vector<std::string>& wrapper = {});

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
// Names of the entries in `dir`, sorted.
std::vector<std::string> ListDir(const std::filesystem::path& dir);

// A fresh, empty folder per test, removed afterwards.
class PendrelTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path dir_;
};

} // namespace pendreltest
