// The window's list on disk: what goes in comes back byte for byte after the process ends
// however it ends, every kind of change is kept, and a store that can't be used is set aside
// and named instead of blocking the start.
#include "sources/ListKeeper.h"
#include "sources/ListStore.h"
#include "sources/SourceRows.h"

#include "support/NoRootFileAccess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using sources::ListKeeper;
using sources::ListStore;
using sources::SourceRow;
using sources::SourceRows;
using sources::StoredRow;

namespace {

// Qt SQL finds its SQLite driver as a plugin, which takes an application object.
int g_argc = 1;
// The argument count and vector are globals because QCoreApplication keeps references to them, so
// they must stay valid for as long as the application object exists.
char g_arg0[] = "unit_sources_store";
char* g_argv[] = {g_arg0, nullptr};
// A gtest global environment that creates one QCoreApplication before the first test and deletes
// it after the last. If an application object already exists, SetUp leaves app null and TearDown's
// delete does nothing.
class AppEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) app = new QCoreApplication(g_argc, g_argv);
    }
    void TearDown() override { delete app; }
    QCoreApplication* app = nullptr;
};
// gtest takes ownership of the environment. g_env exists only so the registration runs while the
// test binary loads, before main starts the tests.
const auto* g_env = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

// Builds a StoredRow from path, start, duration, state, state text, reason and output path, in
// that order. Anything not given defaults to a start of "00:00:00", state 0 and empty strings.
StoredRow Stored(const QByteArray& path, const QString& start = QStringLiteral("00:00:00"), const QString& duration = {},
                 int state = 0, const QString& text = {}, const QString& reason = {}, const QByteArray& output = {})
{
    return {path, start, duration, state, text, reason, output};
}

// Model rows are made by converting a StoredRow, so a row in a test starts from the same values a
// row read back from the store would have.
SourceRow Row(const QByteArray& path)
{
    return ListKeeper::FromStored(Stored(path));
}

// Everything before the last '/', for example "/tmp/x/a.db" gives "/tmp/x". A path with no '/'
// comes back whole, because rfind gives npos and substr(0, npos) keeps all of it.
std::string FolderOf(const std::string& db) { return db.substr(0, db.rfind('/')); }

// Reduces a loaded list to its path bytes, so a whole list can be compared against expected names
// in one assertion.
QList<QByteArray> PathsOf(const sources::StoredList& list)
{
    QList<QByteArray> paths;
    for (const StoredRow& r : list.Rows) paths << r.PathBytes;
    return paths;
}

// Each test gets its own QTemporaryDir, which is removed when the fixture is destroyed. Folder()
// ends in '/', so DbPath() is the folder joined directly with ListStore::kFileName.
class ListStoreTest : public ::testing::Test
{
protected:
    std::string Folder() const { return dir.path().toStdString() + "/"; }
    std::string DbPath() const { return Folder() + ListStore::kFileName; }
    // Opens a second, temporary store on the same folder and loads it. What comes back is only
    // what reached the disk, not state held by a store that is still open.
    sources::StoredList Reopened() const { return ListStore(Folder()).Load(); }
    QTemporaryDir dir;
};

// Paths are bytes, not text: a name that is not UTF-8, one with a newline or quotes, comes back
// exactly, with its times, its state and the file the run wrote.
TEST_F(ListStoreTest, RowsComeBackByteForByte)
{
    // The rows cover bytes that are not valid UTF-8, an embedded newline, quotes with SQL text,
    // and a row that relies on every default except its start.
    const std::vector<StoredRow> rows = {
        Stored(QByteArray("/media/\xb2\xe2\xca\xd4 gbk.mp4"), QStringLiteral("00:01:05"), QStringLiteral("00:00:30"), 3,
               QStringLiteral("converted"), QStringLiteral("/out/a.mp4"), QByteArray("/out/\xb2\xe2.mp4")),
        Stored(QByteArray("/media/line\nbreak.mkv"), QStringLiteral("00:00:00"), QString(), 4, QStringLiteral("failed"),
               QStringLiteral("the encoder said: \"no\"")),
        Stored(QByteArray("/media/quote\"s and 'apostrophes'; DROP TABLE source_rows;--.avi")),
        Stored(QByteArray("/media/\xff\xfe\x01 control.webm", 30), QStringLiteral("12:00:00")),
    };
    {
        // The store lives in its own block, so its destructor runs before Reopened() reads the
        // file back.
        ListStore store(Folder());
        ASSERT_TRUE(store.Keeping()) << store.Problem().toStdString();
        EXPECT_TRUE(store.Problem().isEmpty());
        // All four rows are inserted in one call, starting at position 0.
        store.InsertRows(0, rows);
        store.SetProfile(QStringLiteral("26-mp4-hevc.pf"));
        store.SetOutputFolder(QByteArray("/out/\xb2\xe2/"));
        // The profile, output folder and run flag are list-wide values kept beside the rows. They
        // are checked after the reload just like the rows are.
        store.SetRunActive(true);
    }
    // The rows and the list-wide values are checked one field at a time. SCOPED_TRACE names the
    // row index in any failure message.
    const sources::StoredList kept = Reopened();
    ASSERT_EQ(kept.Rows.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kept.Rows[i].PathBytes, rows[i].PathBytes);
        EXPECT_EQ(kept.Rows[i].Start, rows[i].Start);
        EXPECT_EQ(kept.Rows[i].Duration, rows[i].Duration);
        EXPECT_EQ(kept.Rows[i].State, rows[i].State);
        EXPECT_EQ(kept.Rows[i].StateText, rows[i].StateText);
        EXPECT_EQ(kept.Rows[i].Reason, rows[i].Reason);
        EXPECT_EQ(kept.Rows[i].OutputPath, rows[i].OutputPath);
    }
    EXPECT_EQ(kept.Profile, QStringLiteral("26-mp4-hevc.pf"));
    EXPECT_EQ(kept.OutputFolder, QByteArray("/out/\xb2\xe2/"));
    EXPECT_TRUE(kept.RunActive);

    // The file is what the notes promise: WAL, and its schema version.
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peek"));
    // The test reads the file through its own named connection ("peek"), so it never shares a
    // connection with the store.
    db.setDatabaseName(QString::fromStdString(DbPath()));
    ASSERT_TRUE(db.open());
    {
        QSqlQuery q(db);
        // SQLite reports the journal mode in lower case, so "wal" here means the file itself is in
        // write-ahead-log mode.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), ListStore::kSchemaVersion);
    }
    // This order is required by Qt SQL. Close the connection, drop the last QSqlDatabase handle,
    // then remove the named connection; removing it while a handle still exists makes Qt warn that
    // the connection is still in use.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("peek"));
}

// Whatever changes the window's rows is kept through the keeper, each kind of change as it
// happens; a reopened store holds the list as the model does.
TEST_F(ListStoreTest, EveryChangeOfTheRowsIsKept)
{
    // A named change to apply to the model once it holds three rows. The name is passed to
    // SCOPED_TRACE so a failure says which change broke.
    struct Case
    {
        const char* name;
        std::function<void(SourceRows&)> change;
    };
    // The expected result comes from the model after the change, not from a hardcoded list. Each
    // case therefore checks only that the store agrees with the model, whatever Move, removeRows
    // or SetTimes do to the order or the values.
    const Case cases[] = {
        {"append", [](SourceRows& r) { r.Append(Row("/d.mp4")); }},
        {"append many", [](SourceRows& r) { r.AppendRows({Row("/d.mp4"), Row("/e.mp4")}); }},
        {"remove the middle", [](SourceRows& r) { r.removeRows(1, 1); }},
        {"remove the first two", [](SourceRows& r) { r.removeRows(0, 2); }},
        {"move up", [](SourceRows& r) { r.Move(2, 1); }},
        {"move down", [](SourceRows& r) { r.Move(0, 1); }},
        {"move first to last", [](SourceRows& r) { r.Move(0, 2); }},
        {"clear", [](SourceRows& r) { r.Clear(); }},
        {"trim edited", [](SourceRows& r) { r.SetTimes(1, QStringLiteral("00:00:10"), QStringLiteral("00:01:00")); }},
        {"start typed in", [](SourceRows& r) { r.setData(r.index(2, SourceRows::StartColumn), QStringLiteral("01:02:03")); }},
        {"state set", [](SourceRows& r) { r.SetState(0, QStringLiteral("failed"), QStringLiteral("why"), 4, "/o"); }},
        {"states cleared",
         [](SourceRows& r) {
             r.SetState(0, QStringLiteral("done"), QString(), 3);
             r.SetState(2, QStringLiteral("failed"), QString(), 4);
             r.ClearStates();
         }},
        {"move after a removal",
         [](SourceRows& r) {
             r.removeRows(0, 1);
             r.Append(Row("/d.mp4"));
             r.Move(2, 0);
         }},
    };
    // A fresh folder per case, so no case ever reads another case's file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const std::string path = folder.path().toStdString();
        // The model is declared outside the inner block, so it outlives the keeper and the store
        // and can still be compared after both are destroyed.
        SourceRows rows;
        {
            ListStore store(path);
            // The keeper is attached before the three starting rows are added, so the initial
            // AppendRows is written through it as well.
            ListKeeper keeper(&rows, &store);
            rows.AppendRows({Row("/a.mp4"), Row("/b.mp4"), Row("/c.mp4")});
            c.change(rows);
        }
        // Loaded from a new store after the old store and keeper are gone, so only what was
        // written to disk counts.
        const sources::StoredList kept = ListStore(path).Load();
        ASSERT_EQ(static_cast<int>(kept.Rows.size()), rows.Count());
        for (int i = 0; i < rows.Count(); ++i) {
            // Each model row is converted with ListKeeper::ToStored, so the comparison is made in
            // the store's own terms.
            const StoredRow expected = ListKeeper::ToStored(rows.At(i));
            EXPECT_EQ(kept.Rows[i].PathBytes, expected.PathBytes) << "row " << i;
            EXPECT_EQ(kept.Rows[i].Start, expected.Start) << "row " << i;
            EXPECT_EQ(kept.Rows[i].Duration, expected.Duration) << "row " << i;
            EXPECT_EQ(kept.Rows[i].State, expected.State) << "row " << i;
            EXPECT_EQ(kept.Rows[i].Reason, expected.Reason) << "row " << i;
            EXPECT_EQ(kept.Rows[i].OutputPath, expected.OutputPath) << "row " << i;
        }
    }
}

// A detached keeper (the window closing) leaves the store as it was; the unfinished states a
// cut-short run left can be forgotten without touching the others.
TEST_F(ListStoreTest, DetachedKeeperAndForgottenStates)
{
    // The model outlives the inner block, for the same reason as in the test above.
    SourceRows rows;
    {
        ListStore store(Folder());
        ListKeeper keeper(&rows, &store);
        rows.AppendRows({Row("/a.mp4"), Row("/b.mp4"), Row("/c.mp4")});
        // Three different states, with an output path only on row 0, so the test can tell which
        // rows ForgetStates resets and which it leaves alone.
        rows.SetState(0, QStringLiteral("converted"), QString(), 3, "/o/a.mp4");
        rows.SetState(1, QStringLiteral("converting"), QString(), 2);
        rows.SetState(2, QStringLiteral("waiting"), QString(), 1);
        // After Detach, the model's changes no longer reach the store. The Clear that follows must
        // leave all three stored rows in place.
        keeper.Detach();
        rows.Clear();
        // Only rows 1 and 2 are reset. The reload shows them with state 0 and no state text, while
        // row 0 keeps state 3 and its output path.
        store.ForgetStates({1, 2});
    }
    const sources::StoredList kept = Reopened();
    ASSERT_EQ(kept.Rows.size(), 3u);
    EXPECT_EQ(kept.Rows[0].State, 3);
    EXPECT_EQ(kept.Rows[0].OutputPath, QByteArray("/o/a.mp4"));
    EXPECT_EQ(kept.Rows[1].State, 0);
    EXPECT_EQ(kept.Rows[1].StateText, QString());
    EXPECT_EQ(kept.Rows[2].State, 0);
}

// A process killed while it writes row after row: every row it committed is there, in order,
// and the rows' places have no gap (no half-done insertion). The store is opened again without
// ever having been closed, from the write-ahead log.
TEST_F(ListStoreTest, KillDuringWritesKeepsEveryCommittedRow)
{
    // The child writes one byte to this pipe after each finished insert-and-update step, so the
    // parent knows how many steps were committed.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    // The child writes to the store until it is killed. Its loop never ends, so it never returns
    // into gtest code.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        ListStore store(Folder());
        // Step i inserts "/row-i.mp4" at position i, then rewrites row 0 so its reason reads
        // "written i". The stored rows should always be /row-0 to /row-(n-1) with no gaps.
        for (int i = 0;; ++i) {
            store.InsertRows(i, {Stored(QByteArray("/row-") + QByteArray::number(i) + ".mp4")});
            store.UpdateRows(0, {Stored("/row-0.mp4", QStringLiteral("00:00:00"), QString(), 0, QString(),
                                        QStringLiteral("written %1").arg(i))});
            const char committed = 1;
            // If the parent has gone and the write fails, _exit ends the child without running
            // destructors or atexit handlers, so nothing closes the store cleanly.
            if (::write(fds[1], &committed, 1) != 1) ::_exit(1);
        }
    }
    ::close(fds[1]);
    // The parent reads until 200 steps are reported, or until the pipe closes early.
    int committed = 0;
    char c;
    while (committed < 200 && ::read(fds[0], &c, 1) == 1) ++committed;
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    while (::read(fds[0], &c, 1) == 1) ++committed; // what it reported before it died
    ::close(fds[0]);
    // This confirms the child was killed by the signal and did not leave through _exit(1) after a
    // failed write.
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(committed, 200);

    // The new store opens a file whose previous owner never closed it. It must recover from the
    // log without reporting a problem.
    ListStore store(Folder());
    ASSERT_TRUE(store.Problem().isEmpty()) << store.Problem().toStdString();
    const sources::StoredList kept = store.Load();
    // There can be more rows than reports, because the kill may land after a commit but before its
    // byte is written.
    ASSERT_GE(static_cast<int>(kept.Rows.size()), committed);
    for (int i = 0; i < static_cast<int>(kept.Rows.size()); ++i)
        ASSERT_EQ(kept.Rows[i].PathBytes, QByteArray("/row-") + QByteArray::number(i) + ".mp4") << i;
    // The row that every step rewrote holds the last step or the one after (killed between the
    // insertion and its report).
    const int last = kept.Rows[0].Reason.mid(8).toInt();
    // The reason text is parsed as N from "written N". If the kill falls between insert i and
    // update i, there are i+1 rows and the reason still says i-1. For example, 250 rows leave N at
    // 248, or at 249 if that update also landed.
    EXPECT_GE(last, static_cast<int>(kept.Rows.size()) - 2);
}

// A store that can't be used is moved aside under a dated name and named in one message; a fresh,
// empty store takes its place, and an earlier one set aside is never written over.
TEST_F(ListStoreTest, UnusableStoreIsSetAsideAndAFreshOneMade)
{
    // Each case turns the file at the database path into something the store cannot use before the
    // store opens it.
    struct Case
    {
        const char* name;
        std::function<void(const std::string& db)> spoil;
    };
    // A failed ASSERT inside this lambda returns only from the lambda, not from the test. The
    // bytes replace whatever the file held.
    const auto writeBytes = [](const std::string& db, const QByteArray& bytes) {
        QFile f(QString::fromStdString(db));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // Fills a real store with rows whose paths are over 240 bytes each, so 400 of them make a file
    // large enough to cut in the middle. The store closes when the lambda returns.
    const auto withRows = [](const std::string& folder, int count) {
        ListStore store(folder);
        std::vector<StoredRow> rows;
        for (int i = 0; i < count; ++i)
            rows.push_back(Stored(QByteArray("/a-long-enough-path-to-fill-pages/") + QByteArray(200, 'x')
                                  + QByteArray::number(i)));
        store.InsertRows(0, rows);
    };
    const Case cases[] = {
        {"random bytes",
         [&](const std::string& db) {
             // A fixed, computed byte pattern, so every run spoils the file in exactly the same
             // way.
             QByteArray noise(8192, '\0');
             for (int i = 0; i < noise.size(); ++i) noise[i] = static_cast<char>((i * 7919 + 13) % 251);
             writeBytes(db, noise);
         }},
        {"a text file", [&](const std::string& db) { writeBytes(db, "[setting]\r\noutputFolder=/tmp\r\n"); }},
        {"truncated",
         [&](const std::string& db) {
             withRows(FolderOf(db), 400);
             // 3 * 4096 + 100 = 12388 bytes, a length that is not a multiple of 4096, so the file
             // ends part-way through its data.
             ASSERT_EQ(::truncate(db.c_str(), 3 * 4096 + 100), 0);
         }},
        {"from a newer Corvane",
         [&](const std::string& db) {
             withRows(FolderOf(db), 1);
             QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("future"));
             d.setDatabaseName(QString::fromStdString(db));
             ASSERT_TRUE(d.open());
             // A valid file from this store, whose schema version is set one higher than this
             // build's kSchemaVersion.
             QSqlQuery(d).exec(QStringLiteral("PRAGMA user_version=%1").arg(ListStore::kSchemaVersion + 1));
             d.close();
             d = QSqlDatabase();
             QSqlDatabase::removeDatabase(QStringLiteral("future"));
         }},
        {"another program's database",
         [&](const std::string& db) {
             QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
             d.setDatabaseName(QString::fromStdString(db));
             ASSERT_TRUE(d.open());
             // A table that has the store's table name but a different single column, with
             // user_version set to 1.
             QSqlQuery(d).exec(QStringLiteral("CREATE TABLE source_rows(x)"));
             QSqlQuery(d).exec(QStringLiteral("PRAGMA user_version=1"));
             d.close();
             d = QSqlDatabase();
             QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const std::string db = folder.path().toStdString() + "/" + ListStore::kFileName;
        c.spoil(db);
        // The spoiled bytes are read before the store opens, so the copy it sets aside can be
        // compared byte for byte.
        QFile original(QString::fromStdString(db));
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray spoiled = original.readAll();
        original.close();

        // Round 0 sets the file aside. Round 1 spoils a new file while round 0's set-aside copy is
        // still in the folder, so the second name must not overwrite the first.
        for (int round = 0; round < 2; ++round) { // the second finds the first one set aside
            if (round == 1) {
                // The database and its "-wal" and "-shm" side files are removed, so round 1's
                // spoil starts from nothing, as round 0's did.
                for (const char* part : {"", "-wal", "-shm"}) QFile::remove(QString::fromStdString(db + part));
                c.spoil(db);
            }
            ListStore store(folder.path().toStdString());
            // The set-aside name contains the database file name followed by ".damaged-". The
            // single message names both the set-aside copy and the original path.
            ASSERT_FALSE(store.SetAsideAs().empty());
            EXPECT_NE(store.SetAsideAs().find(std::string(ListStore::kFileName) + ".damaged-"), std::string::npos);
            EXPECT_TRUE(store.Problem().contains(QString::fromStdString(store.SetAsideAs())))
                << store.Problem().toStdString();
            EXPECT_TRUE(store.Problem().contains(QString::fromStdString(db)));
            EXPECT_TRUE(store.Problem().contains(QStringLiteral("starts empty")));
            // After setting the file aside, the store is still usable and starts with no rows.
            ASSERT_TRUE(store.Keeping());
            EXPECT_TRUE(store.Load().Rows.empty());
            QFile aside(QString::fromStdString(store.SetAsideAs()));
            ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
            // Only round 0 compares bytes, against the copy read before that round.
            if (round == 0) EXPECT_EQ(aside.readAll(), spoiled);
            // A row is written into each round's fresh store. Round 1's fresh store then replaces
            // round 0's.
            store.InsertRows(0, {Stored("/fresh.mp4")});
        }
        QStringList asides;
        // Counts the set-aside files, ignoring their "-wal" and "-shm" side files. Exactly two
        // means each round kept its own copy.
        for (const QString& name : QDir(folder.path()).entryList({QStringLiteral("corvane.db.damaged-*")}, QDir::Files))
            if (!name.endsWith(QLatin1String("-wal")) && !name.endsWith(QLatin1String("-shm"))) asides << name;
        EXPECT_EQ(asides.size(), 2) << asides.join(u' ').toStdString();
        // The final store holds only the single row written in round 1.
        EXPECT_EQ(PathsOf(ListStore(folder.path().toStdString()).Load()), QList<QByteArray>{"/fresh.mp4"});
    }
}

// A store the user may not read, or one another program holds locked, is set aside the same way.
TEST_F(ListStoreTest, UnreadableOrLockedStoreIsSetAside)
{
    {
        // A valid store with one row, which the next block makes unreadable.
        ListStore store(Folder());
        store.InsertRows(0, {Stored("/a.mp4")});
    }
    {
        // chmod 0 removes every permission on the database file. The store opened while asUser is
        // alive has to set that file aside.
        ASSERT_EQ(::chmod(DbPath().c_str(), 0), 0);
        const testsupport::NoRootFileAccess asUser;
        ListStore store(Folder());
        EXPECT_FALSE(store.SetAsideAs().empty()) << store.Problem().toStdString();
        EXPECT_TRUE(store.Keeping());
        EXPECT_TRUE(store.Load().Rows.empty());
    }
    {
        // A temporary store writes /b.mp4 to a fresh file and closes at the end of this statement.
        ListStore(Folder()).InsertRows(0, {Stored("/b.mp4")});
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(QString::fromStdString(DbPath()));
        ASSERT_TRUE(holder.open());
        QSqlQuery q(holder);
        // The holder switches the file to a rollback journal, takes exclusive locking and opens an
        // exclusive transaction. Together these keep every other connection off the file.
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode=DELETE")));
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE")));
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        {
            // The store is opened while the lock is held, and must still come up usable.
            ListStore store(Folder());
            EXPECT_FALSE(store.SetAsideAs().empty()) << store.Problem().toStdString();
            EXPECT_TRUE(store.Keeping());
        }
        // The holder lets go of the lock, then its query, its handle and its named connection are
        // torn down in the order Qt SQL expects.
        q.exec(QStringLiteral("ROLLBACK"));
        q = QSqlQuery();
        holder.close();
        holder = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    }
}

// A settings folder where nothing can be written: the store is off, says so once, and every
// change is dropped without an error.
TEST_F(ListStoreTest, ReadOnlyFolderKeepsNothingAndSaysSo)
{
    // Mode 0555 leaves the folder readable and searchable but not writable, so no database file
    // can be created in it.
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0555), 0);
    {
        const testsupport::NoRootFileAccess asUser;
        ListStore store(Folder());
        EXPECT_FALSE(store.Keeping());
        EXPECT_TRUE(store.SetAsideAs().empty());
        EXPECT_TRUE(store.Problem().contains(QString::fromStdString(Folder()))) << store.Problem().toStdString();
        EXPECT_TRUE(store.Problem().contains(QStringLiteral("will not be kept")));
        // These changes are dropped without error, and Load still returns nothing.
        store.InsertRows(0, {Stored("/a.mp4")});
        store.SetRunActive(true);
        EXPECT_TRUE(store.Load().Rows.empty());
    }
    ::chmod(dir.path().toLocal8Bit().constData(), 0755);
    // The store never created a database file in the folder.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(DbPath())));
}

} // namespace
