#include "RunProgram.h"

#include <QProcess>

namespace testsupport {

int RunProgram(const QString& program, const QStringList& args, QByteArray* out, QByteArray* err, int timeoutMs)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out) *out = p.readAllStandardOutput();
    if (err) *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

std::vector<std::string> WordsShReads(const std::string& line)
{
    QByteArray out;
    // The line goes to sh as its script on standard input, byte for byte, so it is read exactly
    // as a pasted line would be.
    QProcess p;
    p.start("sh", {});
    p.write("printf '%s\\000' ");
    p.write(line.data(), static_cast<qint64>(line.size()));
    p.write("\n");
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    out = p.readAllStandardOutput();
    std::vector<std::string> words;
    qsizetype from = 0;
    for (qsizetype nul = out.indexOf('\0'); nul >= 0; nul = out.indexOf('\0', from)) {
        words.emplace_back(out.constData() + from, static_cast<std::size_t>(nul - from));
        from = nul + 1;
    }
    return words;
}

} // namespace testsupport
