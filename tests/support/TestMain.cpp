// The entry point of every test program: GoogleTest's own, plus a check after each test that
// puts the program's test seams back and fails the test that queued an answer no question took.
#include "platform/TestSeams.h"

#include <gtest/gtest.h>

namespace {
class SeamCheck : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override { platform::RecordForTest(true); }

    // Failures added here still count against the test that has just ended.
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        for (const std::string& left : platform::ResetTestSeams())
            ADD_FAILURE() << "answer queued but never asked for: " << left
                          << " (the test did not take the path it queued the answer for)";
    }
};
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new SeamCheck);
    return RUN_ALL_TESTS();
}
