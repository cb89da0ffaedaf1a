#pragma once
// What the list shows of each file before it is converted: its length and size in their own
// columns and a small picture beside the path. Found in the background, one file after the
// other (the length of every file first, then the pictures), so that the window never waits:
// each answer comes back to the window's thread and names its row by id, so a row that moved
// still gets its own and a row that is gone gets nothing.
//
// The pictures are kept in a cache folder (under XDG_CACHE_HOME), named after the file's path,
// size and time of change, so a file added again costs nothing and a changed one is looked at
// anew.
#include "engine/SourceProbe.h"

#include <QImage>
#include <QObject>
#include <QString>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace sources {
class SourceRows;
}

class SourceLooker : public QObject
{
    Q_OBJECT
public:
    // The box a picture fits in, in the list's pixels.
    static constexpr int kPictureWidth = 48, kPictureHeight = 27;

    // Looks at every row `rows` gets from now on, and at those it has. `programDir` holds the
    // encoder; without one only the sizes are found. `cacheFolder` keeps the pictures; "" keeps
    // none.
    SourceLooker(sources::SourceRows* rows, std::string programDir, QString cacheFolder, QObject* parent = nullptr);
    // Stops after the file under way; its encoder is waited for, so none outlives the window.
    ~SourceLooker() override;

    // $XDG_CACHE_HOME/corvane/pictures, or ~/.cache/corvane/pictures.
    static QString DefaultCacheFolder();
    // The cache file of a picture of `pathBytes` as it is now; "" when the file can't be read.
    static QString CacheFileOf(const QString& cacheFolder, const QByteArray& pathBytes);
    // Files not looked at yet, pictures included; tests and the benchmark wait for 0.
    int Pending() const;

signals:
    // Every file the list holds has been looked at.
    void AllLooked();

private:
    struct Job
    {
        quint64 Id = 0;
        QByteArray Path;
        engine::SourceShape Shape; // for a picture: the file as the encoder told it
        bool Picture = false;
    };

    void Queue(int first, int last);
    void Forget();
    void Work();
    void Look(const Job& job);
    void MakePicture(const Job& job);
    bool Live(quint64 id) const;

    sources::SourceRows* m_rows;
    const std::string m_programDir;
    const QString m_cacheFolder;
    QImage m_blank; // keeps the rows' height until a picture comes

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_looks;
    std::deque<Job> m_pictures;
    std::set<quint64> m_live;
    int m_working = 0;
    bool m_stop = false;
    std::thread m_thread;
};
