// The error channel of the libraries without a window: standard error until a presenter is
// installed (corvane-batch never shows a box; building one there would end the program), the
// presenter once the window program installs its box, a test's hook before either.
#include "platform/Errors.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

// What `fn` writes to standard error.
template <typename Fn>
std::string StandardErrorOf(Fn&& fn)
{
    std::fflush(stderr);
    FILE* capture = std::tmpfile();
    const int saved = dup(STDERR_FILENO);
    dup2(fileno(capture), STDERR_FILENO);
    fn();
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text;
    std::rewind(capture);
    for (int c; (c = std::fgetc(capture)) != EOF;) text += static_cast<char>(c);
    std::fclose(capture);
    return text;
}

TEST(Errors, GoToTheInstalledPresenterElseToStandardErrorAndATestHookComesFirst)
{
    struct Case
    {
        bool presenter, hook;
        std::string wantPresented, wantHooked, wantStderr;
    };
    const Case cases[] = {
        {false, false, "", "", "Corvane: The file \"a.mp4\" is gone.\n"},
        {true, false, "The file \"a.mp4\" is gone.", "", ""},
        {true, true, "", "The file \"a.mp4\" is gone.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.presenter) + std::to_string(c.hook));
        std::string presented, hooked;
        if (c.presenter) platform::SetErrorPresenter([&](const QString& m) { presented = m.toStdString(); });
        if (c.hook) platform::SetErrorHook([&](const QString& m) { hooked = m.toStdString(); });
        const std::string err =
            StandardErrorOf([] { platform::Guarded([] { throw std::runtime_error("The file \"a.mp4\" is gone."); }); });
        platform::SetErrorPresenter({});
        platform::SetErrorHook({});
        EXPECT_EQ(presented, c.wantPresented);
        EXPECT_EQ(hooked, c.wantHooked);
        EXPECT_EQ(err, c.wantStderr);
    }
}

} // namespace
