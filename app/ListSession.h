#pragma once
// The window's list from one session to the next: opens the list's store in the settings
// folder, puts what it kept back into the window (rows with their states, profile, output
// folder), keeps every later change, and knows when a run was cut short so the window can
// offer to finish it. The window closing normally ends the session cleanly; a crash or a kill
// leaves the store as the last change left it.
#include "sources/ListKeeper.h"
#include "sources/ListStore.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace sources {
class SourceList;
}

class ListSession
{
public:
    // Opens the store in `settingsFolder`; a damaged one is set aside, see Problem().
    explicit ListSession(const std::string& settingsFolder);
    ~ListSession();

    // "" or the one message for the user about the store (set aside, or not kept).
    const QString& Problem() const { return m_store.Problem(); }
    sources::ListStore& Store() { return m_store; }

    struct Restored
    {
        QString Profile;         // the profile's file name, "" when none was kept
        QByteArray OutputFolder; // "" when none was kept
        // The list rows a run cut short did not finish (waiting or converting), in list order.
        std::vector<int> Unfinished;
        // What the encoders of the rows converting then had left under their working names,
        // now "(partial)" files: the source and the partial file's name.
        std::vector<std::pair<std::string, std::string>> Partials;
    };
    // Puts the kept rows into `list` and from then on keeps every change of its rows. A row
    // that was converting loses its working file: what is there becomes its "(partial)" file.
    Restored Restore(sources::SourceList& list);

    // The user chose not to finish the cut-short run: those rows show no state any more.
    void ForgetUnfinished(sources::SourceList& list, const std::vector<int>& rows);
    void RunActive(bool active);
    void SetProfile(const QString& profileFileName);
    void SetOutputFolder(const QByteArray& folder);
    // The window is closing: its emptying the list is not kept. Rows that a run stopped now are
    // not offered again, unless `keepRun` (closed by a termination signal: the run is kept for
    // the next start, which offers its rows). Rows kept for later are always offered.
    void End(bool keepRun);

private:
    sources::ListStore m_store;
    std::unique_ptr<sources::ListKeeper> m_keeper;
};
