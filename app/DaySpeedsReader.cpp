// Reading the day's speeds on a thread of its own; each result goes to the GUI thread queued, and
// one of an earlier load is dropped there.
#include "app/DaySpeedsReader.h"

#include "map/core/DaySpeeds.h"
#include "map/core/GpsRoute.h"

#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>

namespace {

constexpr qint64 kHandOverMs = 200;

}  // namespace

DaySpeedsReader::DaySpeedsReader(QObject* parent) : QObject(parent)
{ }

DaySpeedsReader::~DaySpeedsReader()
{
    stopReading();
}

void DaySpeedsReader::stopReading()
{
    if (!reader_.joinable())
        return;
    stopReading_ = true;
    reader_.join();
    stopReading_ = false;
}

void DaySpeedsReader::load(QVector<Recording> recordings)
{
    std::stable_sort(recordings.begin(), recordings.end(),
                     [](const Recording& a, const Recording& b) { return a.startSecond < b.startSecond; });
    if (recordings == recordings_ && !recordings.isEmpty())
        return;
    clear();
    recordings_ = recordings;
    if (recordings.isEmpty()) {
        emit eventSpeedsRead(true);
        return;
    }
    reading_ = true;
    const int generation = generation_;
    reader_ = std::thread([this, recordings, generation] { read(recordings, generation); });
}

void DaySpeedsReader::clear()
{
    stopReading();
    ++generation_;
    recordings_.clear();
    speeds_.clear();
    reading_ = false;
}

// Reader thread: the curve grows recording by recording and is handed over whole when it is
// complete, and before that at most every kHandOverMs, so that a day of many short recordings
// is not copied once per recording.
void DaySpeedsReader::read(QVector<Recording> recordings, int generation)
{
    QVector<QPointF> curve;
    QElapsedTimer sinceHandOver;
    sinceHandOver.start();
    for (int i = 0; i < recordings.size(); ++i) {
        const GpsRoute route = readRecordingRoute(recordings[i].firstFile, &stopReading_);
        if (stopReading_)
            return;
        appendDaySpeeds(route, recordings[i].startSecond, curve);
        const bool done = i + 1 == recordings.size();
        if (!done && sinceHandOver.elapsed() < kHandOverMs)
            continue;
        sinceHandOver.restart();
        QMetaObject::invokeMethod(
            this, [this, generation, curve, done] { take(generation, curve, done); }, Qt::QueuedConnection);
    }
}

void DaySpeedsReader::take(int generation, const QVector<QPointF>& speeds, bool done)
{
    if (generation != generation_)
        return;
    speeds_ = speeds;
    if (done) {
        if (reader_.joinable())
            reader_.join();
        reading_ = false;
    }
    emit eventSpeedsRead(done);
}
