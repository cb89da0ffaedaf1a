#include "Processes.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace test_support {

std::vector<ProcStat> Processes()
{
    namespace fs = std::filesystem;
    std::vector<ProcStat> all;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
        const std::string pid = e.path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(e.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // pid (comm) state ppid ...; the name may hold blanks and parentheses.
        const auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 > line.size()) continue;
        ProcStat p;
        p.pid = std::stoi(pid);
        p.name = line.substr(open + 1, close - open - 1);
        std::istringstream rest(line.substr(close + 2));
        rest >> p.state >> p.ppid;
        all.push_back(p);
    }
    return all;
}

} // namespace test_support
