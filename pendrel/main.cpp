// pendrel <template> [setup dir] [Windows dir] [system dir] [program dir]
//
// Run by the installer: expands the directory placeholders of a registry-script template in
// place. It asks nothing and prints nothing on success; a failed file operation is reported on
// standard error with exit status 1, as is a template that is no regular file or is larger than
// 64 MiB. A template that is a symbolic link is expanded into the file it points at (the link
// stays); the expanded file keeps the template's owner and mode.
// See README.md beside this file.
#include "AnsiText.h"
#include "TemplateExpander.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    // The system code page decides what a backslash and a letter are inside the directories.
    std::setlocale(LC_ALL, "");
    // Past a file size limit a write fails with EFBIG and is reported like a full disk; the
    // signal's default would end us with a half-written work file behind.
    std::signal(SIGXFSZ, SIG_IGN);

    auto arg = [&](int i) { return i < argc ? std::string(argv[i]) : std::string(); };
    const std::string templatePath = arg(1);
    pendrel::Directories dirs;
    dirs.setupDir = pendrel::DoubleBackslashes(arg(2));
    dirs.windowsDir = pendrel::DoubleBackslashes(arg(3));
    dirs.systemDir = pendrel::DoubleBackslashes(arg(4));
    dirs.programDir = pendrel::DoubleBackslashes(arg(5));

    // Without a template there is nothing to do, and that is not an error.
    if (templatePath.empty()) return 0;

    try {
        pendrel::ExpandTemplate(templatePath, dirs);
    } catch (const std::exception& e) {
        // A file error, or memory running out on a giant line: either way the template is
        // left as it was.
        std::fprintf(stderr, "pendrel: %s\n", e.what());
        return 1;
    }
    return 0;
}
