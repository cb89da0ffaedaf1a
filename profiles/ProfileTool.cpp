// corvane-profile: shows, enciphers and deciphers profile files from the command line, using
// the same loader and key as Corvane, so what it shows is what Corvane will see.
#include "ProfileCipher.h"
#include "ProfileError.h"
#include "TVideoProfile.h"
#include "platform/WorkingFile.h"

#include <cstring>
#include <iostream>
#include <stdexcept>
#include <string>

using namespace profiles;

namespace {

// Writes the usage text to `out`. main sends it to standard output for --help or -h, and to
// standard error before exiting with status 2. The key's name, its section and the default key
// come from the shared constants, so the text follows them.
void PrintHelp(std::ostream& out)
{
    out << "Usage:\n"
           "  corvane-profile show FILE         load FILE as Corvane does and print its 34 fields\n"
           "                                    as Name=value, flags as 1 or 0\n"
           "  corvane-profile encipher IN OUT   write the enciphered form of the plain profile\n"
           "                                    line in IN to OUT\n"
           "  corvane-profile decipher IN OUT   write the plain text of the enciphered profile\n"
           "                                    line in IN to OUT\n"
           "  corvane-profile --help            show this text\n"
           "\n"
           "OUT \"-\" writes to standard output. Any other OUT is written as a regular file: a new\n"
           "one gets the mode your umask gives, a replaced one keeps its mode; a symbolic link,\n"
           "device, FIFO or folder of that name is refused.\n"
           "\n"
           "Only the first line of a profile file is read. The key for enciphered profiles is\n"
           "the setting "
        << kProfileKeyName << " in section [" << kProfileKeySection
        << "] of config.ini (16 hexadecimal digits,\n"
           "default "
        << FormatDesKey(kDefaultProfileKey)
        << "), read from the settings folder of the program folder.\n"
           "Exit status: 0 on success, 1 when a file can't be read, written or understood,\n"
           "2 for a wrong command line.\n";
}

// A failure to write OUT, told apart from the failures to read IN.
class OutputError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Standard output is flushed at once, so a failed write shows in the stream state here. Any other
// name goes to platform::WriteRegularFile, whose empty result means success and whose other
// results are the reason it failed.
void WriteOutput(const std::string& out, const std::string& text)
{
    if (out == "-") {
        std::cout << text << std::flush;
        if (!std::cout) throw OutputError("cannot write to standard output");
        return;
    }
    const std::string failure = platform::WriteRegularFile(out, text, "corvane-profile");
    if (!failure.empty()) throw OutputError(failure);
}

// LoadFromFile deciphers an enciphered line itself, so both forms print the same fields. A load
// failure propagates to main, which puts the file name in front of the message.
int Show(const std::string& file)
{
    TVideoProfile profile;
    profile.LoadFromFile(file);
    for (const auto& [name, value] : profile.Fields()) std::cout << name << '=' << value << '\n';
    return 0;
}

int Encipher(const std::string& in, const std::string& out)
{
    const std::string line = ReadFirstLine(in);
    // A plain profile line holds the field separator and an enciphered one is taken to hold none;
    // LoadFromFile uses the same test.
    if (line.find(kFieldSeparator) == std::string::npos)
        throw ProfileError("its first line is not a plain profile (it holds no " + std::string(kFieldSeparator) + ")");
    // Refuse a line that Corvane could not load, rather than hide the fault inside cipher text.
    TVideoProfile check;
    check.LoadFromFile(in);
    WriteOutput(out, EncipherProfileText(line, ReadProfileKey(ProfileKeySettingsFile())) + "\n");
    return 0;
}

int Decipher(const std::string& in, const std::string& out)
{
    const std::string line = ReadFirstLine(in);
    if (line.find(kFieldSeparator) != std::string::npos) throw ProfileError("its first line is already plain text");
    WriteOutput(out, DecipherProfileText(line, ReadProfileKey(ProfileKeySettingsFile())) + "\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        PrintHelp(std::cout);
        return 0;
    }
    // `show` takes exactly one argument and the two converters exactly two. Any other count, an
    // unknown command or no command at all ("" when argc is 1) counts as a wrong command line.
    const bool show = command == "show" && argc == 3;
    const bool convert = (command == "encipher" || command == "decipher") && argc == 4;
    if (!show && !convert) {
        std::cerr << "corvane-profile: wrong command line.\n";
        PrintHelp(std::cerr);
        return 2;
    }
    // Both accepted forms need an argc of at least 3, so argv[2] exists here.
    const std::string in = argv[2];
    try {
        if (show) return Show(in);
        return command == "encipher" ? Encipher(in, argv[3]) : Decipher(in, argv[3]);
    } catch (const OutputError& e) {
        std::cerr << "corvane-profile: " << e.what() << '\n';
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "corvane-profile: " << in << ": " << e.what() << '\n';
        return 1;
    }
}
