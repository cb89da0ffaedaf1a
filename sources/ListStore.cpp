/*
 * Keeps the batch list in a SQLite file inside a given folder: the rows by position, plus named
 * list settings. The constructor opens and checks the file through OpenAt and Prepare. When that
 * fails, SetAside renames the file and opens a fresh one; when nothing can be kept, m_problem
 * holds the text to show. Every edit runs through InTransaction, which does nothing while the
 * store is not keeping, and each edit either applies whole or is rolled back. The edit methods
 * shift the positions of neighbouring rows so the stored positions follow the model's row numbers.
 */
#include "ListStore.h"

#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/WorkingFile.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <atomic>
#include <cerrno>
#include <functional>
#include <unistd.h>

namespace sources {
namespace {

// How long a statement waits for another program's lock before the store counts as locked.
constexpr int kBusyTimeoutMs = 1500;

// The schema, one step per version: step n turns a store of version n-1 into version n. A new
// version adds a step here and raises kSchemaVersion; stores of older versions are brought up
// step by step as they are opened.
const std::vector<std::vector<const char*>>& SchemaSteps()
{
    // Each inner list runs in order. Prepare takes step n as steps[n - 1], so a version-0 file
    // runs steps[0] first.
    static const std::vector<std::vector<const char*>> steps = {
        {
            // 1: the rows in list order, and the list's own settings.
            "CREATE TABLE source_rows("
            " id INTEGER PRIMARY KEY,"
            " position INTEGER NOT NULL,"
            " path BLOB NOT NULL,"
            " start_time TEXT,"
            " duration TEXT,"
            " state INTEGER NOT NULL DEFAULT 0,"
            " state_text TEXT,"
            " reason TEXT,"
            " output_path BLOB)",
            "CREATE INDEX source_rows_position ON source_rows(position)",
            "CREATE TABLE list_settings(name TEXT PRIMARY KEY, value BLOB)",
        },
    };
    return steps;
}

QString ErrorOf(const QSqlQuery& q) { return q.lastError().text(); }

// Runs sql on q. On failure it stores the driver's error text in why, when why is given, and
// returns false.
bool Exec(QSqlQuery& q, const QString& sql, QString* why)
{
    if (q.exec(sql)) return true;
    if (why) *why = ErrorOf(q);
    return false;
}

// Local time to the second, so two set-asides within one second share a stamp; SetAside numbers
// the later one.
std::string Stamp() { return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString(); }

// The tables must read as this version has them; a foreign database with the same version
// number would fail later, at every change.
bool HasTables(QSqlQuery& q, QString* why)
{
    // Naming every column makes a table that lacks one of them fail. LIMIT 1 keeps the read short
    // on a long list.
    if (Exec(q, QStringLiteral("SELECT id, position, path, start_time, duration, state, state_text, reason, "
                               "output_path FROM source_rows LIMIT 1"),
             why)
        && Exec(q, QStringLiteral("SELECT name, value FROM list_settings LIMIT 1"), why))
        return true;
    *why = QStringLiteral("it is not Corvane's list (%1)").arg(*why);
    return false;
}

// Counts the connections made in this process so that each store gets its own connection name. It
// is atomic so that stores opened on different threads still get distinct numbers.
std::atomic<int> g_connections{0};

} // namespace

// The trailing slash lets kFileName be appended to make a path inside the folder.
ListStore::ListStore(const std::string& folder) : m_folder(platform::WithTrailingSlash(folder))
{
    m_path = m_folder + kFileName;
    QString why;
    // A usable file ends the work here. A failed open leaves a connection registered, and Close
    // drops it before the file is renamed or the store is given up.
    if (OpenAt(m_path, &why)) return;
    Close();
    // A folder that takes no file at all: nothing to set aside, nothing to make.
    if (::access(m_folder.c_str(), W_OK) != 0) {
        m_problem = QStringLiteral("Corvane can't write its list to the folder \"%1\" (%2): the list works as usual "
                                   "but will not be kept when Corvane ends. Make that folder writable to keep it.")
                        .arg(platform::FromSystemBytes(m_folder), platform::FromSystemBytes(platform::FileErrorText(errno)));
        return;
    }
    // The folder takes new files, so the unusable file is moved aside and a new one is made in its
    // place.
    SetAside(why);
}

ListStore::~ListStore() { Close(); }

void ListStore::Close()
{
    // With no connection (never opened, or closed already) there is nothing to do, so calling
    // Close twice is harmless.
    if (m_connection.isEmpty()) return;
    {
        // The handle lives in its own block so that it is gone before removeDatabase runs; Qt
        // expects no handle to a connection it removes.
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_connection.clear();
}

bool ListStore::OpenAt(const std::string& path, QString* why)
{
    // The process id and the counter together make a name that no other store uses; Qt keeps its
    // connections by name.
    m_connection = QStringLiteral("corvane-list-%1-%2").arg(::getpid()).arg(++g_connections);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    db.setDatabaseName(platform::FromSystemBytes(path));
    // SQLite waits up to kBusyTimeoutMs for a lock held elsewhere before the statement fails.
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    if (!db.open()) {
        *why = db.lastError().text();
        return false;
    }
    return Prepare(why);
}

bool ListStore::Prepare(QString* why)
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery q(db);
    // Reading the header first: a file that is no database fails here, before anything is written.
    if (!Exec(q, QStringLiteral("PRAGMA user_version"), why) || !q.next()) {
        if (why->isEmpty()) *why = QStringLiteral("no schema version");
        return false;
    }
    const int version = q.value(0).toInt();
    // A file from a newer version is turned away before anything is written, so it stays as it
    // was.
    if (version > kSchemaVersion) {
        *why = QStringLiteral("it was written by a newer Corvane (list format %1, this one reads up to %2)")
                   .arg(version)
                   .arg(kSchemaVersion);
        return false;
    }
    // Everything that may find the file unusable only reads: a file set aside stays as it was.
    if (!Exec(q, QStringLiteral("PRAGMA quick_check"), why)) return false;
    // quick_check returns a single row "ok" when it finds nothing wrong; otherwise its first row
    // describes a problem.
    if (!q.next() || q.value(0).toString() != QStringLiteral("ok")) {
        *why = QStringLiteral("it is damaged (%1)").arg(q.value(0).toString());
        return false;
    }
    if (version == 0) {
        // Version 0 is a new, empty file; one that holds tables is some other program's.
        if (!Exec(q, QStringLiteral("SELECT count(*) FROM sqlite_master"), why) || !q.next()) return false;
        if (q.value(0).toInt() != 0) {
            *why = QStringLiteral("it is not Corvane's list");
            return false;
        }
    } else if (version == kSchemaVersion && !HasTables(q, why)) {
        return false;
    }
    // Switching to WAL changes the file, so it comes only after every read-only check above has
    // passed.
    if (!Exec(q, QStringLiteral("PRAGMA journal_mode=WAL"), why)) return false;
    if (!Exec(q, QStringLiteral("PRAGMA synchronous=NORMAL"), why)) return false;
    if (version < kSchemaVersion) {
        if (!db.transaction()) {
            *why = db.lastError().text();
            return false;
        }
        const auto& steps = SchemaSteps();
        // With kSchemaVersion 2, for example, a version-0 file runs steps[0] and then steps[1],
        // all inside one transaction.
        for (int v = version + 1; v <= kSchemaVersion; ++v)
            for (const char* sql : steps[static_cast<std::size_t>(v - 1)])
                if (!Exec(q, QString::fromLatin1(sql), why)) {
                    db.rollback();
                    return false;
                }
        // The new version number is written in the same transaction as the steps. A failed step
        // therefore leaves the version and the tables as they were.
        if (!Exec(q, QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion), why) || !db.commit()) {
            if (why->isEmpty()) *why = db.lastError().text();
            db.rollback();
            return false;
        }
    }
    // Checks the tables once more, which covers a file that was just brought up to date.
    return HasTables(q, why);
}

void ListStore::SetAside(const QString& why)
{
    // Never over an earlier one: a second damaged store in the same second gets a number.
    const std::string base = m_path + ".damaged-" + Stamp();
    std::string target = base;
    int err = 0;
    // Tries base first, then base-2, base-3 and so on. The last name tried is base-98; if all 98
    // names exist, err stays EEXIST.
    for (int n = 2; n < 100; ++n) {
        err = platform::RenameNoReplace(m_path, target);
        // Only an existing target moves on to the next name. Success (0) or any other error ends
        // the search.
        if (err != EEXIST) break;
        target = base + "-" + std::to_string(n);
    }
    const QString shownPath = platform::FromSystemBytes(m_path);
    // The file stays where it was, and this path opens no connection.
    if (err != 0) {
        m_problem = QStringLiteral("Corvane can't use its list file \"%1\" (%2) and can't move it aside (%3): the "
                                   "list starts empty and will not be kept. Move or remove that file and start "
                                   "Corvane again.")
                        .arg(shownPath, why, platform::FromSystemBytes(platform::FileErrorText(err)));
        return;
    }
    // Its log and index belong to it: left beside a fresh store, the log would be replayed into it.
    for (const char* part : {"-wal", "-shm"})
        if (platform::RenameNoReplace(m_path + part, target + part) != 0) ::unlink((m_path + part).c_str());
    m_setAside = target;
    QString freshWhy;
    // The old file is gone from m_path, so this makes an empty version-0 file there, which Prepare
    // then builds up.
    const bool fresh = OpenAt(m_path, &freshWhy);
    if (!fresh) Close();
    m_problem = QStringLiteral("Corvane could not read its list file \"%1\" (%2). It was kept as \"%3\" and the "
                               "list starts empty%4.")
                    .arg(shownPath, why, platform::FromSystemBytes(target),
                         fresh ? QString() : QStringLiteral(" and will not be kept (%1)").arg(freshWhy));
}

template <typename Work>
void ListStore::InTransaction(Work work)
{
    // Returning quietly lets callers edit without checking; the list still works, it is only not
    // kept.
    if (!Keeping()) return;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // If the transaction cannot begin, the edit is dropped without a word.
    if (!db.transaction()) return;
    QSqlQuery q(db);
    if (work(q))
        db.commit();
    else
        db.rollback();
}

StoredList ListStore::Load() const
{
    StoredList list;
    if (!Keeping()) return list;
    QSqlQuery q(QSqlDatabase::database(m_connection, false));
    // Position orders the rows; id decides between rows that share a position.
    if (q.exec(QStringLiteral("SELECT path, start_time, duration, state, state_text, reason, output_path "
                              "FROM source_rows ORDER BY position, id")))
        while (q.next()) {
            StoredRow r;
            r.PathBytes = q.value(0).toByteArray();
            r.Start = q.value(1).toString();
            r.Duration = q.value(2).toString();
            r.State = q.value(3).toInt();
            r.StateText = q.value(4).toString();
            r.Reason = q.value(5).toString();
            r.OutputPath = q.value(6).toByteArray();
            list.Rows.push_back(std::move(r));
        }
    // Names not listed below are ignored, and a setting that is missing leaves its field at its
    // default.
    if (q.exec(QStringLiteral("SELECT name, value FROM list_settings")))
        while (q.next()) {
            const QString name = q.value(0).toString();
            const QByteArray value = q.value(1).toByteArray();
            // The profile is kept as UTF-8 text by SetProfile; the output folder is kept as raw
            // bytes.
            if (name == QLatin1String("profile"))
                list.Profile = QString::fromUtf8(value);
            else if (name == QLatin1String("output_folder"))
                list.OutputFolder = value;
            else if (name == QLatin1String("run_active"))
                list.RunActive = value == "1";
        }
    return list;
}

namespace {
bool InsertAt(QSqlQuery& q, int position, const StoredRow& r)
{
    // The statement is prepared for every row, and the values are bound in the order of the column
    // list.
    q.prepare(QStringLiteral("INSERT INTO source_rows(position, path, start_time, duration, state, state_text, "
                             "reason, output_path) VALUES(?, ?, ?, ?, ?, ?, ?, ?)"));
    q.addBindValue(position);
    q.addBindValue(r.PathBytes);
    q.addBindValue(r.Start);
    q.addBindValue(r.Duration);
    q.addBindValue(r.State);
    q.addBindValue(r.StateText);
    q.addBindValue(r.Reason);
    q.addBindValue(r.OutputPath);
    return q.exec();
}

bool Run(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q.prepare(sql);
    for (const QVariant& v : values) q.addBindValue(v);
    return q.exec();
}
} // namespace

void ListStore::InsertRows(int at, const std::vector<StoredRow>& rows)
{
    if (rows.empty()) return;
    InTransaction([&](QSqlQuery& q) {
        // With rows at 0 to 4 and two rows inserted at 1, the old rows 1 to 4 move to 3 to 6, and
        // the new rows take 1 and 2.
        if (!Run(q, QStringLiteral("UPDATE source_rows SET position = position + ? WHERE position >= ?"),
                 {static_cast<int>(rows.size()), at}))
            return false;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!InsertAt(q, at + static_cast<int>(i), rows[i])) return false;
        return true;
    });
}

void ListStore::RemoveRows(int at, int count)
{
    if (count <= 0) return;
    InTransaction([&](QSqlQuery& q) {
        // With at 2 and count 3 on rows 0 to 9, rows 2 to 4 are deleted and rows 5 to 9 become 2
        // to 6.
        return Run(q, QStringLiteral("DELETE FROM source_rows WHERE position >= ? AND position < ?"), {at, at + count})
               && Run(q, QStringLiteral("UPDATE source_rows SET position = position - ? WHERE position >= ?"),
                      {count, at + count});
    });
}

void ListStore::MoveRow(int from, int to)
{
    if (from == to) return;
    InTransaction([&](QSqlQuery& q) {
        // The moved row steps out of the way first (-1 is no row's place).
        if (!Run(q, QStringLiteral("UPDATE source_rows SET position = -1 WHERE position = ?"), {from})) return false;
        const bool shifted =
            from < to ? Run(q, QStringLiteral("UPDATE source_rows SET position = position - 1 WHERE position > ? AND position <= ?"),
                            {from, to})
                      : Run(q, QStringLiteral("UPDATE source_rows SET position = position + 1 WHERE position >= ? AND position < ?"),
                            {to, from});
        return shifted && Run(q, QStringLiteral("UPDATE source_rows SET position = ? WHERE position = -1"), {to});
    });
}

void ListStore::UpdateRows(int at, const std::vector<StoredRow>& rows)
{
    if (rows.empty()) return;
    InTransaction([&](QSqlQuery& q) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const StoredRow& r = rows[i];
            // Rows are found by position alone, and the path and id stay as they were. A position
            // with no row matches nothing, yet the update still counts as done.
            if (!Run(q, QStringLiteral("UPDATE source_rows SET start_time = ?, duration = ?, state = ?, state_text = ?, "
                                       "reason = ?, output_path = ? WHERE position = ?"),
                     {r.Start, r.Duration, r.State, r.StateText, r.Reason, r.OutputPath, at + static_cast<int>(i)}))
                return false;
        }
        return true;
    });
}

void ListStore::ReplaceRows(const std::vector<StoredRow>& rows)
{
    InTransaction([&](QSqlQuery& q) {
        // Clearing and then inserting gives every row a new id and positions 0 to n-1. An empty
        // vector clears the list.
        if (!q.exec(QStringLiteral("DELETE FROM source_rows"))) return false;
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!InsertAt(q, static_cast<int>(i), rows[i])) return false;
        return true;
    });
}

void ListStore::ForgetStates(const QList<int>& states)
{
    if (states.isEmpty()) return;
    QStringList numbers;
    // Each state is an int written as digits, so the IN list holds only numbers.
    for (int s : states) numbers << QString::number(s);
    InTransaction([&](QSqlQuery& q) {
        // Start and duration stay; only what a run left on a row is cleared.
        return q.exec(QStringLiteral("UPDATE source_rows SET state = 0, state_text = NULL, reason = NULL, output_path = NULL "
                                     "WHERE state IN (%1)")
                          .arg(numbers.join(u',')));
    });
}

void ListStore::SetValue(const char* name, const QByteArray& value)
{
    InTransaction([&](QSqlQuery& q) {
        // The name is the primary key, so INSERT OR REPLACE keeps one value per name.
        return Run(q, QStringLiteral("INSERT OR REPLACE INTO list_settings(name, value) VALUES(?, ?)"),
                   {QString::fromLatin1(name), value});
    });
}

void ListStore::SetProfile(const QString& profileFileName) { SetValue("profile", profileFileName.toUtf8()); }
void ListStore::SetOutputFolder(const QByteArray& folder) { SetValue("output_folder", folder); }
void ListStore::SetRunActive(bool active) { SetValue("run_active", active ? "1" : "0"); }

} // namespace sources
