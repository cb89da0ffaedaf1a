#pragma once
// The places where a test answers in advance what a person would (a question's button, the
// files or the folder chosen in a dialog) or replaces what the desktop would do (the error box,
// opening an address). Each seam keeps its state in its own file and registers here the first
// time it is used, so that one call after every test puts all of them back and says which
// answers no question took. Widget-free: the test programs' entry point links it alone.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// `leftOver` describes each answer still queued (none when every one was taken); `reset` empties
// the queue and removes any replacement. Seams register once, from the accessor of their state.
void RegisterTestSeam(std::string name, std::function<std::vector<std::string>()> leftOver,
                      std::function<void()> reset);

// Resets every registered seam and recording. Returns "<seam>: <answer>" for each answer that was
// queued and never taken: a test that left one did not go the way it meant to.
std::vector<std::string> ResetTestSeams();

// While on, seams keep what the program did for a test to read (the questions asked). Test
// programs turn it on at the start of each test; the program itself never does, so nothing
// piles up over a long session.
void RecordForTest(bool on);
bool RecordingForTest();

// Registers a seam when made: a seam's accessor keeps one as a static beside its state.
struct TestSeamRegistration
{
    TestSeamRegistration(std::string name, std::function<std::vector<std::string>()> leftOver,
                         std::function<void()> reset)
    {
        RegisterTestSeam(std::move(name), std::move(leftOver), std::move(reset));
    }
};

// The answers a test gives in advance to one kind of question, oldest first. Made as a static
// in the seam's accessor, it registers itself; `describe` names an answer in a failure message.
template <typename Answer>
class TestAnswers
{
public:
    TestAnswers(std::string seam, std::function<std::string(const Answer&)> describe)
    {
        RegisterTestSeam(
            std::move(seam),
            [this, describe = std::move(describe)] {
                std::vector<std::string> left;
                for (const Answer& answer : m_answers) left.push_back(describe(answer));
                return left;
            },
            [this] { m_answers.clear(); });
    }
    TestAnswers(const TestAnswers&) = delete;
    TestAnswers& operator=(const TestAnswers&) = delete;

    void Queue(Answer answer) { m_answers.push_back(std::move(answer)); }
    // The oldest queued answer, taken from the queue; none when the question is for a person.
    std::optional<Answer> Take()
    {
        if (m_answers.empty()) return std::nullopt;
        Answer answer = std::move(m_answers.front());
        m_answers.pop_front();
        return answer;
    }

private:
    std::deque<Answer> m_answers;
};

} // namespace platform
