#pragma once
// Running a program from a test: never through a shell, with a generous limit so a hung
// child fails the test instead of the whole suite.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace testsupport {

// Returns the exit code, or -1 when the program could not start, crashed or did not finish
// within `timeoutMs` (it is then killed). `out` and `err` receive the streams when given.
int RunProgram(const QString& program, const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr,
               int timeoutMs = 180000);

// The words sh makes of `line` as the arguments of a command (what a user gets who copies the
// line into a shell), each exactly as printf receives it. Empty when sh could not be run.
std::vector<std::string> WordsShReads(const std::string& line);

} // namespace testsupport
