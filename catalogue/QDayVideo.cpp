// One day of the catalogue: finding the recording of a moment, the day's channel count and
// picture facts for the export, and the order of its recordings.
#include "catalogue/QDayVideo.h"

#include "catalogue/QDiskVideo.h"
#include "reader/QFileReader.h"

#include <algorithm>

QDayVideo::QDayVideo(const QDate& day) : date(day)
{ }

QDayVideo::~QDayVideo()
{
    for (QDiskVideo* v : qAsConst(videos))
        v->closeReaders();
    qDeleteAll(videos);
    videos.clear();
}

void QDayVideo::closeAll()
{
    for (QDiskVideo* v : qAsConst(videos))
        v->closeReaders();
}

namespace {

bool covers(const QDiskVideo* v, const QDateTime& moment)
{
    return v->start.isValid() && v->start <= moment && moment <= v->end;
}

}  // namespace

QDiskVideo* QDayVideo::seekTo(int secondOfDay)
{
    const QTime time(secondOfDay / 3600, (secondOfDay / 60) % 60, secondOfDay % 60, 0);
    const QDateTime moment(date, time, Qt::LocalTime);
    if (current && covers(current, moment)) {
        current->seek(moment);
        return current;
    }
    for (int i = 0; i < videos.size(); ++i) {
        QDiskVideo* v = videos.at(i);
        if (!covers(v, moment))
            continue;
        v->seek(moment);
        current = v;
        currentIndex = i;
        return v;
    }
    return nullptr;
}

int QDayVideo::lastEndSecond() const
{
    if (videos.isEmpty())
        return 0;
    const QTime t = videos.last()->end.time();
    return t.hour() * 3600 + t.minute() * 60 + t.second();
}

int QDayVideo::maxChannelCount() const
{
    int most = 0;
    for (const QDiskVideo* v : videos)
        most = std::max(most, v->channelCount());
    return most;
}

QFileReader* QDayVideo::currentReader(int channel) const
{
    if (channel < 0 || channel >= maxChannelCount() || !current)
        return nullptr;
    return current->reader(channel);
}

int QDayVideo::frameRate(int channel) const
{
    QFileReader* r = currentReader(channel);
    return r ? r->frameRate() : 0;
}

int QDayVideo::videoWidth(int channel) const
{
    QFileReader* r = currentReader(channel);
    return r ? r->videoWidth() : 0;
}

int QDayVideo::videoHeight(int channel) const
{
    QFileReader* r = currentReader(channel);
    return r ? r->videoHeight() : 0;
}

QString QDayVideo::dateText() const
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

void QDayVideo::sortByStart()
{
    // A day shown again is in order already: one pass over it tells, where the sort would compare
    // each of its (maybe tens of thousands of) recordings many times.
    if (!std::is_sorted(videos.begin(), videos.end(), &QDayVideo::lessByStart))
        std::stable_sort(videos.begin(), videos.end(), &QDayVideo::lessByStart);
    if (current)
        currentIndex = std::max(0, int(videos.indexOf(current)));
}

bool QDayVideo::lessByStart(const QDiskVideo* a, const QDiskVideo* b)
{
    return a->start < b->start;
}
