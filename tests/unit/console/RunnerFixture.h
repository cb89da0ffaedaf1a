#pragma once
// What the runner tests share: an event loop, the helper child, and a recorder of every event
// in the order the runner fired it.
#include "console/TConsoleIO.h"
#include "platform/Errors.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

struct RunnerEvent
{
    char kind; // 'o' output, 'e' error, 'f' failure, 's' status ("1" or "0")
    std::string text;
    bool operator==(const RunnerEvent& o) const { return kind == o.kind && text == o.text; }
};

inline std::ostream& operator<<(std::ostream& os, const RunnerEvent& e)
{
    return os << e.kind << ":\"" << e.text << "\"";
}

class RunnerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "console_runner_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    }

    void SetUp() override
    {
        platform::SetErrorHook([this](const QString& message) { errorBox.push_back(message.toStdString()); });
    }

    static std::string ChildPath() { return std::string(CORVANE_TESTS_BIN_DIR) + "/console_child"; }
    // The helper child with `args`, its path quoted as the command line needs it.
    static std::string Child(const std::string& args) { return "\"" + ChildPath() + "\" " + args; }

    // Records every event of `runner` into `events`.
    void Record(TConsoleIO& runner)
    {
        runner.OnReceiveOutput = [this](TConsoleIO*, const std::string& t) { events.push_back({'o', t}); };
        runner.OnReceiveError = [this](TConsoleIO*, const std::string& t) { events.push_back({'e', t}); };
        runner.OnError = [this](TConsoleIO*, const std::string& t) { events.push_back({'f', t}); };
        runner.OnProcessStatusChange = [this](TConsoleIO*, bool on) { events.push_back({'s', on ? "1" : "0"}); };
    }

    // Runs the event loop until `done` holds or `ms` have passed; false on the time-out.
    static bool PumpUntil(const std::function<bool()>& done, int ms = 10000)
    {
        QTimer tick; // wakes the loop now and then to look at `done`
        tick.start(5);
        QElapsedTimer clock;
        clock.start();
        while (!done()) {
            if (clock.elapsed() > ms) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        return true;
    }
    static bool WaitEnd(TConsoleIO& runner, int ms = 10000)
    {
        return PumpUntil([&] { return !runner.IsRunning(); }, ms);
    }

    std::vector<std::string> Of(char kind) const
    {
        std::vector<std::string> out;
        for (const RunnerEvent& e : events)
            if (e.kind == kind) out.push_back(e.text);
        return out;
    }
    std::string Joined(char kind) const
    {
        std::string all;
        for (const RunnerEvent& e : events)
            if (e.kind == kind) all += e.text;
        return all;
    }

    // The numbers after "pid" in the first output piece that has them.
    std::vector<long> Pids() const
    {
        for (const RunnerEvent& e : events) {
            if (e.kind != 'o' || e.text.rfind("pid ", 0) != 0) continue;
            std::istringstream in(e.text.substr(4));
            std::vector<long> pids;
            long p;
            while (in >> p) pids.push_back(p);
            return pids;
        }
        return {};
    }

    std::vector<RunnerEvent> events;
    std::vector<std::string> errorBox;
};
