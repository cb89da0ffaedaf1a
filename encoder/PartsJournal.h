#pragma once
#include <cstdint>
#include <map>
#include <string>

namespace encoder {

// The record of a conversion made in parts, kept in its parts folder as the text file
// "journal": a header that names the job (its settings, the source's size and modification
// time, the frame rate and part length), then one line per finished piece ("sound", or "part N
// FRAMES"). A line is added, and synced to disk, only after the piece's file is synced and
// renamed into place, so that whatever the journal names is complete; a line cut short by a
// crash is ignored. The folder holds nothing else worth keeping: what the journal does not name
// is a piece that was being written when its conversion ended.
class PartsJournal
{
public:
    explicit PartsJournal(std::string folder);
    ~PartsJournal();
    PartsJournal(const PartsJournal&) = delete;
    PartsJournal& operator=(const PartsJournal&) = delete;

    // Opens the journal for the job `header` describes, creating the folder when it is missing.
    // A journal of the same job keeps its pieces; a journal of another job, or none, starts the
    // folder afresh (every file in it is removed). Returns "" or, when pieces were thrown away,
    // why (for a message). Throws EncoderError when the folder can't be made or written.
    // With `restart`, a journal of the same job is thrown away too.
    std::string Open(const std::string& header, const std::string& sourceLine, bool restart = false);

    bool SoundDone() const { return m_soundDone; }
    const std::map<int, int64_t>& Parts() const { return m_parts; } // part number -> pictures

    void RecordSound();
    void RecordPart(int number, int64_t frames);

    std::string PartPath(int number, const std::string& extension) const;
    std::string SoundPath(const std::string& extension) const;
    const std::string& folder() const { return m_folder; }

    // Removes every file the journal does not name (pieces cut short, working files), and
    // forgets the pieces it names whose files are gone (a removal of the folder cut short), so
    // that they are converted again.
    void RemoveStrays(const std::string& extension);
    // Removes the folder with everything in it: the conversion is over. The journal goes last.
    void RemoveAll() const;

private:
    void Append(const std::string& line);

    std::string m_folder;
    int m_lock = -1; // the folder, locked while this conversion uses it
    bool m_soundDone = false;
    std::map<int, int64_t> m_parts;
};

// A stable 64-bit digest (FNV-1a) as 16 hex digits: the job key in a journal's header.
std::string DigestText(const std::string& bytes);

} // namespace encoder
