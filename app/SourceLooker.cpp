/*
 * Feeds one worker thread from two queues under m_mutex: m_looks, the rows missing a length or
 * size, is taken from before m_pictures, which Look fills for sources with video. Each result
 * comes back to the object's thread as a queued call and is set on its row by id. m_live holds the
 * ids the model still has; Forget rebuilds it and drops their queued jobs, and Live lets the
 * worker skip a row that is gone. m_working counts the job in hand, so Pending and AllLooked see
 * the end only when nothing is queued or running.
 */
#include "SourceLooker.h"

#include "engine/SourcePicture.h"
#include "sources/SourceRows.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <QPainter>
#include <QStandardPaths>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

SourceLooker::SourceLooker(sources::SourceRows* rows, std::string programDir, QString cacheFolder, QObject* parent)
    : QObject(parent), m_rows(rows), m_programDir(std::move(programDir)), m_cacheFolder(std::move(cacheFolder)),
      m_blank(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied)
{
    // Filled because a new QImage's pixels are undefined; the blank keeps each row's height and is
    // the canvas pictures are centred on.
    m_blank.fill(Qt::transparent);
    connect(rows, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { Queue(first, last); });
    connect(rows, &QAbstractItemModel::rowsRemoved, this, &SourceLooker::Forget);
    connect(rows, &QAbstractItemModel::modelReset, this, [this] {
        Forget();
        Queue(0, m_rows->Count() - 1);
    });
    // Started before the rows already held are queued; Queue wakes it.
    m_thread = std::thread([this] { Work(); });
    Queue(0, rows->Count() - 1);
}

SourceLooker::~SourceLooker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so the wait's predicate sees it; the worker ends at its next wait,
        // after the job in hand, and queued jobs are left undone.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

QString SourceLooker::DefaultCacheFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/corvane/pictures");
}

QString SourceLooker::CacheFileOf(const QString& cacheFolder, const QByteArray& pathBytes)
{
    struct stat st{};
    if (cacheFolder.isEmpty() || ::stat(pathBytes.constData(), &st) != 0) return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(pathBytes);
    // The key adds the size, the change time in seconds and nanoseconds, and the box, as
    // "1234:5.6:48x27", so a changed file or box gets a new name.
    hash.addData(QByteArray::number(static_cast<qint64>(st.st_size)) + ':' + QByteArray::number(st.st_mtim.tv_sec)
                 + '.' + QByteArray::number(st.st_mtim.tv_nsec) + ':' + QByteArray::number(kPictureWidth) + 'x'
                 + QByteArray::number(kPictureHeight));
    return cacheFolder + u'/' + QString::fromLatin1(hash.result().toHex()) + QStringLiteral(".jpg");
}

int SourceLooker::Pending() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The job taken out but not yet done counts too, so Pending does not read 0 while a result is
    // still coming.
    return static_cast<int>(m_looks.size() + m_pictures.size()) + m_working;
}

void SourceLooker::Queue(int first, int last)
{
    if (first > last) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int row = first; row <= last && m_rows->IsRow(row); ++row) {
            const sources::SourceRow& r = m_rows->At(row);
            // Every row's id becomes live, even one needing no look; only a row whose length or
            // size is negative is queued, and pictures are queued only from Look.
            m_live.insert(r.Id);
            if (r.LengthSeconds < 0 || r.SizeBytes < 0) m_looks.push_back(Job{r.Id, r.PathBytes, {}, false});
        }
    }
    // Every row as tall as one with a picture from the start, so the list does not jump.
    for (int row = first; row <= last && m_rows->IsRow(row); ++row)
        if (m_rows->At(row).Picture.isNull()) m_rows->SetPicture(m_rows->At(row).Id, m_blank);
    m_wake.notify_all();
}

void SourceLooker::Forget()
{
    std::set<quint64> live;
    for (int row = 0; row < m_rows->Count(); ++row) live.insert(m_rows->At(row).Id);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_live = std::move(live);
    // A job already in hand is not removed; its result is still sent and applied by id.
    const auto gone = [this](const Job& job) { return m_live.count(job.Id) == 0; };
    m_looks.erase(std::remove_if(m_looks.begin(), m_looks.end(), gone), m_looks.end());
    m_pictures.erase(std::remove_if(m_pictures.begin(), m_pictures.end(), gone), m_pictures.end());
}

bool SourceLooker::Live(quint64 id) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_live.count(id) > 0;
}

void SourceLooker::Work()
{
    // The looks give way to conversions and to the window: the encoders this thread starts
    // inherit its priority.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 10);
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_looks.empty() || !m_pictures.empty(); });
            if (m_stop) return;
            // Every length first: that is what the user trims by.
            std::deque<Job>& from = m_looks.empty() ? m_pictures : m_looks;
            job = std::move(from.front());
            from.pop_front();
            ++m_working;
        }
        if (job.Picture)
            MakePicture(job);
        else
            Look(job);
        bool allDone = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_working;
            // Read with the decrement under one lock; a look that queued a picture keeps
            // m_pictures non-empty, so AllLooked waits for that picture.
            allDone = m_looks.empty() && m_pictures.empty() && m_working == 0;
        }
        if (allDone) QMetaObject::invokeMethod(this, &SourceLooker::AllLooked, Qt::QueuedConnection);
    }
}

void SourceLooker::Look(const Job& job)
{
    struct stat st{};
    const qint64 size = ::stat(job.Path.constData(), &st) == 0 ? static_cast<qint64>(st.st_size) : -1;
    std::optional<engine::SourceShape> shape;
    // No probe without an encoder folder or for a row already gone; the length is then -1, but the
    // size from stat is still sent.
    if (!m_programDir.empty() && Live(job.Id)) shape = engine::ProbeSource(m_programDir, job.Path.toStdString());
    const double length = shape && shape->DurationSeconds >= 0 ? shape->DurationSeconds : -1;
    QMetaObject::invokeMethod(
        this, [this, id = job.Id, length, size] { m_rows->SetLook(id, length, size); }, Qt::QueuedConnection);
    // A picture only for a source with video and a known width, carrying its shape for
    // MakePicture.
    if (shape && shape->HasVideo && shape->DisplayWidth > 0) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pictures.push_back(Job{job.Id, job.Path, *shape, true});
    }
}

void SourceLooker::MakePicture(const Job& job)
{
    if (!Live(job.Id)) return;
    const QString cached = CacheFileOf(m_cacheFolder, job.Path);
    QImage picture;
    // A hit in the cache runs no encoder.
    if (!cached.isEmpty() && picture.load(cached, "JPG")) {
        // Made before: nothing to run.
    } else {
        // Made under a name of its own and renamed when whole, so a picture cut short by a
        // crash is never taken for one.
        const QString target = cached.isEmpty() ? QDir::temp().filePath(QStringLiteral("corvane-picture-%1.jpg"))
                                                      .arg(QString::number(::getpid()))
                                                : cached;
        if (!cached.isEmpty()) QDir().mkpath(m_cacheFolder);
        // Without a cache the target is a temporary name holding the process id, and the made file
        // is removed once loaded; with one, a failed rename removes it too.
        const QString making = target + QStringLiteral(".making");
        if (engine::MakeSourcePicture(m_programDir, job.Path.toStdString(), job.Shape, engine::PictureSecond(job.Shape),
                                      kPictureWidth, kPictureHeight,
                                      QFile::encodeName(making).toStdString())) {
            picture.load(making, "JPG");
            if (cached.isEmpty() || std::rename(QFile::encodeName(making).constData(), QFile::encodeName(target).constData()) != 0)
                QFile::remove(making);
        }
    }
    // A failed encoder or load leaves the row with its blank.
    if (picture.isNull()) return;
    // Centred in the box, so every path starts at the same place whatever its picture's shape.
    QImage boxed = m_blank.copy();
    {
        QPainter painter(&boxed);
        // Centred: a 36x27 picture in the 48x27 box lands at 6,0.
        painter.drawImage((boxed.width() - picture.width()) / 2, (boxed.height() - picture.height()) / 2, picture);
    }
    picture = boxed;
    QMetaObject::invokeMethod(
        this, [this, id = job.Id, picture] { m_rows->SetPicture(id, picture); }, Qt::QueuedConnection);
}
