#pragma once
// Makes the two pictures of the preview in the background: the source's own picture at a
// moment and the picture a conversion with the current profile and settings makes of it. Only
// the newest request counts: one that comes while the encoder works replaces any still
// waiting, so dragging the moment or changing a setting never queues up work.
#include "engine/EncoderCommand.h"
#include "engine/SourceProbe.h"

#include <QImage>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

struct PreviewRequest
{
    engine::EncoderCommandInputs Inputs; // the profile and settings as they stand
    std::string Source;                  // exact bytes
    double Second = 0;
    int Serial = 0; // comes back with its pictures
};

struct PreviewPictures
{
    QImage Source, Result;
    double ResultAspect = 0; // the output's display shape (width / height), 0 for square pixels
    double Length = -1;      // the source's, -1 when unknown
    bool SoundOnly = false;  // the source or the profile has no picture
    bool Failed = false;     // the encoder made no picture of the result
    int Serial = 0;          // the request's
};

class PreviewMaker : public QObject
{
    Q_OBJECT
public:
    // The box the source's picture fits in.
    static constexpr int kBoxWidth = 320, kBoxHeight = 240;

    explicit PreviewMaker(QObject* parent = nullptr);
    // Waits for the encoder under way, so none outlives the preview.
    ~PreviewMaker() override;

    void Request(PreviewRequest request);

signals:
    void Made(const PreviewPictures& pictures);

private:
    void Work();
    PreviewPictures Make(const PreviewRequest& request);

    QTemporaryDir m_folder;
    std::map<std::string, std::optional<engine::SourceShape>> m_shapes; // worker thread only
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<PreviewRequest> m_next;
    bool m_stop = false;
    std::thread m_thread;
};
