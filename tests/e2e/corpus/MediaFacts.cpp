/*
 * Runs ffprobe once on a file, parses its JSON, picks at most one video and one audio stream the
 * way a player would, and folds the time of every packet or frame of those streams into a span per
 * stream. The spans are all that is kept: ContentSeconds and AudioStartOffset only compare their
 * starts and ends, so both depend on ProbeMedia having read the file first.
 */
#include "MediaFacts.h"

#include "support/RunProgram.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <limits>
#include <map>

namespace corpustest {
namespace {

// ffprobe's JSON gives times as strings; anything that does not read as a number, a missing key
// included, becomes NaN, which callers test with t != t.
double Seconds(const QJsonValue& v)
{
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : std::numeric_limits<double>::quiet_NaN();
}

// The stream a player takes of one kind: the first with the default mark, else the first.
int ChooseStream(const QJsonArray& streams, const QString& kind)
{
    // Stays -1 when no stream of the kind qualifies, and -1 matches no packet's stream index.
    int first = -1;
    for (const QJsonValue& v : streams) {
        const QJsonObject s = v.toObject();
        const QJsonObject disposition = s.value("disposition").toObject();
        if (s.value("codec_type").toString() != kind || disposition.value("attached_pic").toInt() != 0
            || s.value("codec_name").toString().isEmpty())
            continue;
        // A default-marked stream wins at once, even when an unmarked one of the same kind came
        // before it.
        if (disposition.value("default").toInt() != 0) return s.value("index").toInt();
        if (first < 0) first = s.value("index").toInt();
    }
    return first;
}

} // namespace

double MediaFacts::ContentSeconds() const
{
    // first starts at the largest double so any stream lowers it; with no stream end stays 0 and
    // the result is 0. Video 0.0 to 10.0 with audio 0.2 to 10.1 gives 10.1.
    double first = std::numeric_limits<double>::max(), end = 0;
    for (const auto& s : {video, audio})
        if (s) {
            first = std::min(first, s->first);
            end = std::max(end, s->end);
        }
    return end > first ? end - first : 0;
}

std::optional<double> MediaFacts::AudioStartOffset() const
{
    if (!video || !audio) return std::nullopt;
    // Audio at 1.02 s and video at 1.00 s give +0.02.
    return audio->first - video->first;
}

std::optional<MediaFacts> ProbeMedia(const std::string& path, bool audioOnly, ReadBy readBy, std::string* error)
{
    const bool frames = readBy == ReadBy::Frames;
    QByteArray out, err;
    const int status = testsupport::RunProgram("ffprobe",
                                               {"-v", "error", "-show_streams", "-show_entries",
                                                frames ? "frame=stream_index,pts_time,pkt_dts_time,pkt_duration_time"
                                                       : "packet=stream_index,pts_time,dts_time,duration_time",
                                                "-of", "json", QString::fromStdString(path)},
                                               &out, &err);
    if (status != 0) {
        if (error) *error = "ffprobe failed on " + path + ": " + err.toStdString();
        return std::nullopt;
    }
    const QJsonObject probe = QJsonDocument::fromJson(out).object();
    const QJsonArray streams = probe.value("streams").toArray();
    // With audioOnly the video index is -1, so no packet feeds a video span and facts.video stays
    // empty.
    const int videoIndex = audioOnly ? -1 : ChooseStream(streams, "video");
    const int audioIndex = ChooseStream(streams, "audio");

    std::map<int, StreamSpan> spans;
    for (const QJsonValue& v : probe.value(frames ? "frames" : "packets").toArray()) {
        const QJsonObject p = v.toObject();
        const int index = p.value("stream_index").toInt();
        if (index != videoIndex && index != audioIndex) continue;
        double t = Seconds(p.value("pts_time"));
        // NaN is the only value unequal to itself; a missing presentation time falls back to the
        // decode time.
        if (t != t) t = Seconds(p.value(frames ? "pkt_dts_time" : "dts_time"));
        if (t != t) continue; // without any time it says nothing of the span
        double duration = Seconds(p.value(frames ? "pkt_duration_time" : "duration_time"));
        if (duration != duration) duration = 0;
        // Packets come in decode order, so presentation times can go back; a later, earlier time
        // replaces first and firstSpan, and end keeps the largest time plus duration.
        auto [it, added] = spans.try_emplace(index, StreamSpan{t, t + duration, duration});
        if (!added) {
            if (t < it->second.first) {
                it->second.first = t;
                it->second.firstSpan = duration;
            }
            it->second.end = std::max(it->second.end, t + duration);
        }
    }
    MediaFacts facts;
    // count guards operator[], which would otherwise insert a zero span for a stream that had no
    // timed packets.
    if (spans.count(videoIndex)) facts.video = spans[videoIndex];
    if (spans.count(audioIndex)) facts.audio = spans[audioIndex];
    return facts;
}

} // namespace corpustest
