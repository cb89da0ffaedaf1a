// Times taking every text of a language file: read once and asked for every key, against
// the file read afresh for every key (how start-up used to read it). See README.md.
#include "app/LanguageLoader.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

std::string ShippedEnglish()
{
    std::ifstream in(CORVANE_SOURCE_DIR "/resources/language/en.ini", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The shipped texts followed by comment lines up to `size` bytes.
std::string Padded(std::size_t size)
{
    std::string bytes = ShippedEnglish();
    const std::string filler = "; " + std::string(97, 'x') + "\n";
    while (bytes.size() + filler.size() <= size) bytes += filler;
    return bytes;
}

double Seconds(const QElapsedTimer& t) { return static_cast<double>(t.nsecsElapsed()) / 1e9; }

} // namespace

int main()
{
    QTemporaryDir dir;
    const auto keys = LanguageKeys();
    std::printf("%zu keys per language file\n\n", keys.size());
    std::printf("%-12s %14s %18s %s\n", "file", "read once (s)", "read per key (s)", "");
    struct Size
    {
        const char* name;
        std::size_t bytes;
    };
    for (const Size& s :
         {Size{"shipped", 0}, Size{"1 MiB", 1u << 20}, Size{"4 MiB", (4u << 20) - 100}, Size{"25 MB", 25000000}}) {
        const std::string path = dir.filePath("en.ini").toStdString();
        std::ofstream(path, std::ios::binary | std::ios::trunc) << (s.bytes ? Padded(s.bytes) : ShippedEnglish());

        QElapsedTimer once;
        once.start();
        const TLanguageSource source = LoadLanguageSource(path);
        std::size_t chars = 0;
        for (const auto& [section, key] : keys) chars += LanguageText(source, section.c_str(), key.c_str()).size();
        const double onceSeconds = Seconds(once);

        QElapsedTimer perKey;
        perKey.start();
        for (const auto& [section, key] : keys)
            chars += LanguageText(LoadLanguageSource(path), section.c_str(), key.c_str()).size();
        const double perKeySeconds = Seconds(perKey);

        std::printf("%-12s %14.4f %18.4f %s\n", s.name, onceSeconds, perKeySeconds,
                    source.Problem.empty() ? "" : "(refused: built-in English)");
        if (chars == 0) std::printf("no text read\n");
    }
    return 0;
}
