// Runs the fuzz entry over the seed corpus and over many deterministic mutations of it, so
// that a build without libFuzzer (GCC) still exercises the parser and script reader with
// odd input, under the sanitizer the build uses.
#include <cstdint>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

// Feeds the parse fuzz entry each corpus file unchanged, then 20000 copies of randomly picked
// seeds with one to six edits each. The generator has a fixed seed, so every run builds the same
// inputs. Edits insert tokens that the command line and script reader react to, or erase,
// overwrite or duplicate bytes. The test passes when no input crashes the entry or trips the
// sanitizer; the entry's return value is not checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Reads every file whose name does not start with a dot. A folder that cannot be opened yields an
// empty list, which the size check in the test then fails on.
std::vector<std::string> Corpus()
{
    std::vector<std::string> items;
    std::string folder = std::string(CORVANE_SOURCE_DIR) + "/tests/fuzz/encoder/corpus";
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            if (e->d_name[0] == '.') continue;
            std::ifstream in(folder + "/" + e->d_name, std::ios::binary);
            items.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        closedir(d);
    }
    return items;
}

void Feed(const std::string& s) { LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

TEST(FuzzEncoderParse, SeedCorpusAndMutationsRunClean)
{
    std::vector<std::string> corpus = Corpus();
    // Requiring four seeds keeps an absent corpus from passing with nothing fed.
    ASSERT_GE(corpus.size(), 4u);
    std::mt19937 rng(20240607);
    // Fragments the parsers react to: quotes, separators, line ends, an Import of self.avs that
    // recurses, option names, overflowing numbers, and a 0xff byte and a NUL byte.
    const std::string tokens[] = {" -",
                                  "\"",
                                  "(",
                                  ")",
                                  ",",
                                  "=",
                                  "\r\n",
                                  "\n",
                                  "Import(\"self.avs\")\n",
                                  "turnleft()",
                                  "-s",
                                  "-r",
                                  "-ss",
                                  "-t",
                                  "-b",
                                  "-vtag",
                                  "-target",
                                  "pal-dvd",
                                  "99999999999999999999",
                                  ":",
                                  "/",
                                  "-map",
                                  "0:",
                                  "-aspect",
                                  "1e308",
                                  "-1",
                                  "k",
                                  "M",
                                  "x",
                                  "\xff",
                                  std::string(1, '\0')};
    for (const std::string& seed : corpus) Feed(seed);
    for (int round = 0; round < 20000; ++round) {
        std::string s = corpus[rng() % corpus.size()];
        int edits = 1 + rng() % 6;
        // The loop stops once an erase empties the string, because the duplicate case takes rng()
        // % s.size().
        for (int e = 0; e < edits && !s.empty(); ++e) {
            // `at` may equal s.size(), so an insert can go at the end; case 2 checks it, since
            // writing there would be out of range.
            size_t at = rng() % (s.size() + 1);
            switch (rng() % 4) {
            case 0: s.insert(at, tokens[rng() % std::size(tokens)]); break;
            case 1: s.erase(at, rng() % 8); break;
            case 2:
                if (at < s.size()) s[at] = static_cast<char>(rng());
                break;
            // Copies up to 15 bytes from a random offset; substr shortens the copy at the end of
            // the string.
            default: s.insert(at, s.substr(rng() % s.size(), rng() % 16)); break;
            }
        }
        Feed(s);
    }
}

} // namespace
