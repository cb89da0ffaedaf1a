/*
 * Runs one worker thread, started by the constructor, that waits for a single request slot.
 * Request overwrites that slot and wakes the worker. The worker takes the newest request, builds
 * its pictures with Make and hands them back through Made. The destructor sets the stop flag and
 * joins the thread, so it waits for any encoder still running.
 */
#include "PreviewMaker.h"

#include "engine/AskEncoder.h"
#include "engine/PreviewJob.h"
#include "engine/SourcePicture.h"
#include "engine/TFFMpeg.h"

#include <QFile>
#include <QMetaObject>

PreviewMaker::PreviewMaker(QObject* parent) : QObject(parent)
{
    m_thread = std::thread([this] { Work(); });
}

PreviewMaker::~PreviewMaker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void PreviewMaker::Request(PreviewRequest request)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_next = std::move(request);
    }
    m_wake.notify_all();
}

void PreviewMaker::Work()
{
    for (;;) {
        PreviewRequest request;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Stop is checked before the slot, so a request still waiting when the maker is
            // destroyed is dropped.
            m_wake.wait(lock, [this] { return m_stop || m_next.has_value(); });
            if (m_stop) return;
            request = std::move(*m_next);
            m_next.reset();
        }
        PreviewPictures pictures = Make(request);
        // The queued call emits Made in the thread the maker belongs to, not on the worker; the
        // lambda holds its own copy of the pictures.
        QMetaObject::invokeMethod(
            this, [this, pictures] { emit Made(pictures); }, Qt::QueuedConnection);
    }
}

PreviewPictures PreviewMaker::Make(const PreviewRequest& request)
{
    PreviewPictures pictures;
    pictures.Serial = request.Serial;
    const std::string& dir = request.Inputs.ProgramDir;
    // Each source is probed once and the outcome is cached, failure included, so a source that
    // can't be probed is never probed again.
    auto known = m_shapes.find(request.Source);
    if (known == m_shapes.end())
        known = m_shapes.emplace(request.Source, engine::ProbeSource(dir, request.Source)).first;
    const std::optional<engine::SourceShape>& shape = known->second;
    if (shape) pictures.Length = shape->DurationSeconds;
    // A probed source without video, or a profile with video off, is reported as sound only; a
    // failed probe is reported as failed.
    if (!shape || !shape->HasVideo || !request.Inputs.VideoEnabled) {
        pictures.SoundOnly = shape.has_value();
        pictures.Failed = !shape.has_value();
        return pictures;
    }
    const QString sourceFile = m_folder.filePath(QStringLiteral("source.jpg"));
    const QString resultFile = m_folder.filePath(QStringLiteral("result.jpg"));
    if (engine::MakeSourcePicture(dir, request.Source, *shape, request.Second, kBoxWidth, kBoxHeight,
                                  QFile::encodeName(sourceFile).toStdString()))
        pictures.Source.load(sourceFile, "JPG");
    engine::TFFMpeg ffmpeg;
    const engine::EncoderJob job = engine::PreviewJob(ffmpeg, request.Inputs, request.Source, request.Second, &*shape,
                                                      QFile::encodeName(resultFile).toStdString());
    pictures.ResultAspect = engine::AspectOf(job);
    // Removing the earlier result first means a picture left by a previous request is never loaded
    // as this one's.
    QFile::remove(resultFile);
    if (engine::AskEncoder(dir, job.Arguments, engine::kPictureTimeout)) pictures.Result.load(resultFile, "JPG");
    // Failure depends only on the result picture; the source picture may still have loaded.
    pictures.Failed = pictures.Result.isNull();
    return pictures;
}
