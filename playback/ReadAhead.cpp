// Reading a channel ahead of the playback clock in each of the four ways of playing.
#include "playback/ReadAhead.h"

#include "playback/NalUnits.h"
#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"

#include <algorithm>

namespace {
// Frames of any kind one fill reads at most, so that a file of nothing but sound or GPS frames
// does not hold the reading thread for long.
constexpr int kMaxFramesPerFill = 2000;
constexpr int64_t kSecondMs = 1000;
constexpr int kFallbackInterval = 40;
}  // namespace

void ReadAhead::open(QFileReader* reader)
{
    reader_ = reader;
    h265_ = reader && reader->isH265();
    first_ = reader ? int64_t(reader->startTime()) : 0;
    const int interval = reader ? reader->frameInterval() : 0;
    const int rate = reader ? reader->frameRate() : 0;
    interval_ = interval > 0 ? interval : rate > 0 ? int(kSecondMs) / rate : kFallbackInterval;
    mode_ = speedsteps::ReadMode::Frames;
    lastVideo_ = -1;
    ended_ = false;
    atStart_ = false;
    endMoment_ = 0;
    startMoment_ = first_;
}

void ReadAhead::close()
{
    reader_ = nullptr;
}

int ReadAhead::secondOf(int64_t moment) const
{
    return moment < first_ ? -1 : int((moment - first_) / kSecondMs);
}

void ReadAhead::endAt(int64_t moment)
{
    ended_ = true;
    endMoment_ = moment;
}

void ReadAhead::restart(speedsteps::ReadMode mode, int64_t moment)
{
    if (!reader_)
        return;
    mode_ = mode;
    lastVideo_ = -1;
    ended_ = false;
    atStart_ = false;
    startMoment_ = first_;
    nextSecond_ = secondOf(moment);
    if (mode == speedsteps::ReadMode::Frames) {
        // From the very first frame the GPS fix and sound that come before the first picture
        // are read too.
        if (nextSecond_ <= 0)
            reader_->rewind();
        else
            reader_->seekToSecond(nextSecond_);
    }
}

ReadAhead::Read ReadAhead::readFrame(const Sinks& sinks, bool withAudio, QueuedFrame& frame)
{
    QMemUnit* raw = nullptr;
    if (!reader_->readFrame(0, &raw, false) || !raw) {
        delete raw;
        return Read::Failed;
    }
    std::unique_ptr<QMemUnit> unit(raw);
    FrameHeader header;
    if (!decodeRecordHeader(*unit, header))
        return Read::Other;
    switch (header.type()) {
    case FrameVideo: {
        const ByteSpan picture = unit->payload().first(header.length);
        const PictureKind kind = pictureKindOf(picture.data, picture.size, h265_);
        frame.timestamp = int64_t(header.timestamp);
        frame.key = kind.key || header.isKeyFrame();
        frame.disposable = kind.disposable && !frame.key;
        frame.groupEnd = false;
        frame.unit = unit.release();
        return Read::Video;
    }
    case FrameAudio:
        if (withAudio && sinks.audio)
            sinks.audio(std::move(unit));
        return Read::Other;
    case FrameGps:
        sinks.gps(*unit);
        return Read::Other;
    default:
        return Read::Other;
    }
}

bool ReadAhead::readKeyFrameOf(int second, const Sinks& sinks, QueuedFrame& frame)
{
    reader_->seekToSecond(second);
    for (int n = 0; n < kMaxGroupFrames; ++n) {
        switch (readFrame(sinks, false, frame)) {
        case Read::Video:
            frame.key = true;
            return true;
        case Read::Failed:
            return false;
        case Read::Other:
            break;
        }
    }
    return false;
}

std::vector<QueuedFrame> ReadAhead::readGroupOf(int second, const Sinks& sinks)
{
    reader_->seekToSecond(second);
    std::vector<QueuedFrame> group;
    for (int n = 0; n < kMaxGroupFrames; ++n) {
        QueuedFrame frame;
        const Read read = readFrame(sinks, false, frame);
        if (read == Read::Failed)
            break;
        if (read == Read::Other)
            continue;
        if (!group.empty() && frame.key) {
            delete frame.unit;  // the next group begins
            break;
        }
        frame.key = group.empty();
        group.push_back(frame);
    }
    return group;
}

void ReadAhead::fill(int64_t clock, int64_t span, const Queued& queued, const Sinks& sinks)
{
    if (!reader_)
        return;
    switch (mode_) {
    case speedsteps::ReadMode::Frames:
        fillFrames(clock, span, queued, sinks);
        break;
    case speedsteps::ReadMode::KeyFrames:
        fillKeyFrames(clock, span, queued, sinks);
        break;
    case speedsteps::ReadMode::ReverseGroups:
        fillGroupsBackward(clock, span, queued, sinks);
        break;
    case speedsteps::ReadMode::ReverseKeys:
        fillKeyFramesBackward(clock, span, queued, sinks);
        break;
    }
}

void ReadAhead::fillFrames(int64_t clock, int64_t span, const Queued& queued, const Sinks& sinks)
{
    if (ended_)
        return;
    // Fallen behind the clock: the frames in between are not worth reading.
    if (lastVideo_ >= 0 && lastVideo_ + kBehindMs < clock) {
        reader_->seekToSecond(std::max(0, secondOf(clock)));
        lastVideo_ = -1;
    }
    int videoRead = 0;
    for (int n = 0; n < kMaxFramesPerFill && queued.frames + videoRead < kMaxQueuedFrames &&
         (lastVideo_ < 0 || lastVideo_ < clock + span);
         ++n) {
        QueuedFrame frame;
        switch (readFrame(sinks, true, frame)) {
        case Read::Failed:
            endAt(lastVideo_ >= 0 ? lastVideo_ + interval_ : clock);
            return;
        case Read::Video:
            lastVideo_ = frame.timestamp;
            sinks.video({frame});
            ++videoRead;
            break;
        case Read::Other:
            break;
        }
    }
}

void ReadAhead::fillKeyFrames(int64_t clock, int64_t span, const Queued& queued, const Sinks& sinks)
{
    if (ended_)
        return;
    nextSecond_ = std::max({nextSecond_, secondOf(clock), 0});
    const int last = secondOf(clock + span);
    for (int read = 0; queued.keyFrames + read < kMaxQueuedKeyFrames && nextSecond_ <= last;
         ++read, ++nextSecond_) {
        QueuedFrame frame;
        if (!readKeyFrameOf(nextSecond_, sinks, frame)) {
            endAt((lastVideo_ >= 0 ? lastVideo_ : clock) + kSecondMs);
            return;
        }
        // A reader that does not move on past its last second has reached the end.
        if (lastVideo_ >= 0 && frame.timestamp <= lastVideo_) {
            delete frame.unit;
            endAt(lastVideo_ + kSecondMs);
            return;
        }
        lastVideo_ = frame.timestamp;
        sinks.video({frame});
    }
}

void ReadAhead::fillGroupsBackward(int64_t clock, int64_t span, const Queued& queued, const Sinks& sinks)
{
    if (atStart_)
        return;
    nextSecond_ = std::min(nextSecond_, secondOf(clock));
    const int last = secondOf(clock - span);
    for (int read = 0; queued.keyFrames + read < kMaxQueuedGroups && nextSecond_ >= last; --nextSecond_) {
        if (nextSecond_ < 0)
            break;
        std::vector<QueuedFrame> group = readGroupOf(nextSecond_, sinks);
        if (group.empty())
            continue;
        if (nextSecond_ == 0)
            startMoment_ = group.front().timestamp;
        group.back().groupEnd = true;
        sinks.video(std::move(group));
        ++read;
    }
    atStart_ = nextSecond_ < 0;
}

void ReadAhead::fillKeyFramesBackward(int64_t clock, int64_t span, const Queued& queued, const Sinks& sinks)
{
    if (atStart_)
        return;
    nextSecond_ = std::min(nextSecond_, secondOf(clock));
    const int last = secondOf(clock - span);
    for (int read = 0; queued.keyFrames + read < kMaxQueuedKeyFrames && nextSecond_ >= last; --nextSecond_) {
        if (nextSecond_ < 0)
            break;
        QueuedFrame frame;
        if (!readKeyFrameOf(nextSecond_, sinks, frame))
            continue;
        if (nextSecond_ == 0)
            startMoment_ = frame.timestamp;
        sinks.video({frame});
        ++read;
    }
    atStart_ = nextSecond_ < 0;
}
