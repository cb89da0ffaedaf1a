#pragma once
// The window's list kept on disk, so that it is there again after Corvane was killed, crashed
// or the machine went down: the rows (exact path bytes, order, start and duration, the state
// the last run left and why, the file it wrote), the chosen profile and the output folder, and
// whether a run was under way.
//
// One SQLite database, "corvane.db" in the settings folder, through Qt's QSQLITE driver. Write-
// ahead log with synchronous=NORMAL: a commit is in the log before the call returns, so a
// killed process loses nothing it committed; only a power cut may drop the last commits, never
// leaving a broken file. FULL would add a disk flush to every change, and the list changes on
// every row added by a folder scan. Each change is one transaction.
//
// A store that can't be used (not a database, damaged, from a newer Corvane, unreadable,
// locked by another program) is set aside under "corvane.db.damaged-YYYYMMDD-HHMMSS" and a
// fresh one made; Problem() then names the file for the user. A settings folder where nothing
// can be written leaves the store off: every change is then dropped and Problem() says so.
//
// Widget-free (Qt Core and Qt SQL); the window's ListKeeper feeds it.
#include <QByteArray>
#include <QList>
#include <QString>
#include <string>
#include <vector>

namespace sources {

struct StoredRow
{
    QByteArray PathBytes;
    QString Start;
    QString Duration;
    int State = 0;       // the run's state of the row as its number (engine::RowState)
    QString StateText;   // as the row showed it
    QString Reason;
    QByteArray OutputPath; // the file the run wrote for the row, when it wrote one; while it
                           // converts, the working file its encoder writes
};

struct StoredList
{
    std::vector<StoredRow> Rows;
    QString Profile;          // the profile's file name, "" when none was kept
    QByteArray OutputFolder;  // exact bytes, "" when none was kept
    bool RunActive = false;   // a run had started and did not end cleanly
};

class ListStore
{
public:
    static constexpr int kSchemaVersion = 1;
    static constexpr const char* kFileName = "corvane.db";

    // Opens (or creates) the store in `folder` (with or without a trailing "/"). Never throws:
    // what went wrong is in Problem().
    explicit ListStore(const std::string& folder);
    ~ListStore();
    ListStore(const ListStore&) = delete;
    ListStore& operator=(const ListStore&) = delete;

    // True when changes are written; false when the folder takes no file (the list then lives
    // in memory only).
    bool Keeping() const { return !m_connection.isEmpty(); }
    std::string Path() const { return m_path; }
    // "" or the one message for the user: which file was set aside and why, or that the list
    // will not be kept.
    const QString& Problem() const { return m_problem; }
    // The name the unusable store was given, "" when none was set aside.
    const std::string& SetAsideAs() const { return m_setAside; }

    StoredList Load() const;

    // Each of these is one transaction; a failed write is dropped quietly (the list in the
    // window stays right, and the next change writes again). `at` counts from 0 in list order.
    void InsertRows(int at, const std::vector<StoredRow>& rows);
    void RemoveRows(int at, int count);
    void MoveRow(int from, int to);
    // Rewrites the rows from `at` on with `rows` (their times and state; the paths stay).
    void UpdateRows(int at, const std::vector<StoredRow>& rows);
    // Replaces every row.
    void ReplaceRows(const std::vector<StoredRow>& rows);
    // Empties the state of every row whose state is one of `states`.
    void ForgetStates(const QList<int>& states);
    void SetProfile(const QString& profileFileName);
    void SetOutputFolder(const QByteArray& folder);
    void SetRunActive(bool active);

private:
    bool OpenAt(const std::string& path, QString* why);
    bool Prepare(QString* why);
    void Close();
    void SetAside(const QString& why);
    void SetValue(const char* name, const QByteArray& value);
    // Runs `work` in one transaction; rolled back when it returns false or a statement fails.
    template <typename Work>
    void InTransaction(Work work);

    std::string m_folder;
    std::string m_path;
    QString m_connection; // the Qt connection's name; empty when the store is off
    QString m_problem;
    std::string m_setAside;
};

} // namespace sources
