// Reading a channel ahead of the playback clock in each of the four ways of playing.
#include "playback/ReadAhead.h"

#include "playback/NalUnits.h"
#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"

#include <algorithm>
#include <cstdint>

namespace {
// Frames of any kind one fill reads at most, so that a file of nothing but sound or GPS frames
// does not hold the reading thread for long.
constexpr int kMaxFramesPerFill = 2000;
constexpr int64_t kSecondMs = 1000;
constexpr int kFallbackInterval = 40;
// Channel-less frames looked at for a GPS fix between two key frames, at most.
constexpr int kMaxAuxFramesPerSecond = 8;
}  // namespace

// The order to keep is open, optionally useKeyFrames, then restart, which works out nextSecond_
// from the moment to play.
void ReadAhead::open(QFileReader* reader)
{
    reader_ = reader;
    h265_ = reader && reader->isH265();
    first_ = reader ? int64_t(reader->startTime()) : 0;
    const int interval = reader ? reader->frameInterval() : 0;
    const int rate = reader ? reader->frameRate() : 0;
    // The reader's own interval comes first, then one derived from its rate by whole division (30
    // pictures a second give 33 ms), then the fallback, so a rate of 0 is never divided by.
    interval_ = interval > 0 ? interval : rate > 0 ? int(kSecondMs) / rate : kFallbackInterval;
    mode_ = speedsteps::ReadMode::Frames;
    lastVideo_ = -1;
    ended_ = false;
    atStart_ = false;
    endMoment_ = 0;
    startMoment_ = first_;
    readError_ = 0;
}

void ReadAhead::close()
{
    reader_ = nullptr;
    // An empty list also sends seekToSecond back to the reader's own index. The reader itself is
    // not deleted here.
    keyFrames_.clear();
    keyFrames_.shrink_to_fit();
    keyFramesEnd_ = 0;
}

void ReadAhead::useKeyFrames(std::vector<IndexEntry> keyFrames, int64_t end)
{
    keyFrames_ = std::move(keyFrames);
    keyFramesEnd_ = end;
}

void ReadAhead::seekToSecond(int second)
{
    if (keyFrames_.empty()) {
        reader_->seekToSecond(second);
        return;
    }
    // With 10 key frames, second 9 goes to the last entry, while second 10 and second -1 both go
    // to keyFramesEnd_.
    const bool found = second >= 0 && size_t(second) < keyFrames_.size();
    const int64_t offset = found ? int64_t(keyFrames_[size_t(second)].offset) : keyFramesEnd_;
    // The position is passed on as 32 bits, so the offset is held within that range first; a plain
    // cast would wrap round to a wrong place.
    reader_->seekFilePos(uint32_t(std::clamp<int64_t>(offset, 0, UINT32_MAX)));
}

int ReadAhead::secondOf(int64_t moment) const
{
    // The test comes before the division because division rounds towards zero: 500 ms before
    // first_ would give second 0 instead of -1. With first_ at 10000, moment 12500 gives second 2.
    return moment < first_ ? -1 : int((moment - first_) / kSecondMs);
}

void ReadAhead::endAt(int64_t moment)
{
    // Both forward fills return at once while this is set; restart or open clears it.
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
    readError_ = 0;
    atStart_ = false;
    startMoment_ = first_;
    // This may be -1. The forward key-frame fill raises it to 0, while the backward fills take it
    // as the start being reached.
    nextSecond_ = secondOf(moment);
    // Only this mode places the reader here, as it reads on from one position over many fills. The
    // other modes seek anew for each second they read.
    if (mode == speedsteps::ReadMode::Frames) {
        // From the very first frame the GPS fix and sound that come before the first picture
        // are read too.
        if (nextSecond_ <= 0)
            reader_->rewind();
        else
            seekToSecond(nextSecond_);
    }
}

// Audio and GPS frames go straight to the sinks, and video is described in `frame`. After
// Read::Video the caller owns frame.unit, a plain pointer, and must hand it on or delete it.
ReadAhead::Read ReadAhead::readFrame(const Sinks& sinks, bool withAudio, QueuedFrame& frame)
{
    QMemUnit* raw = nullptr;
    if (!reader_->readFrame(0, &raw, false) || !raw) {
        // A failed read may still have set the pointer; deleting a null one does nothing.
        delete raw;
        readError_ = reader_->readError();
        return Read::Failed;
    }
    std::unique_ptr<QMemUnit> unit(raw);
    FrameHeader header;
    // A record whose header cannot be decoded counts as Other, so callers go on with the next one.
    if (!decodeRecordHeader(*unit, header))
        return Read::Other;
    switch (header.type()) {
    case FrameVideo: {
        const ByteSpan picture = unit->payload().first(header.length);
        const PictureKind kind = pictureKindOf(picture.data, picture.size, h265_);
        frame.timestamp = int64_t(header.timestamp);
        // Either the stream or the record header can make a frame a key frame, and a key frame is
        // never marked disposable, whatever the stream says.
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
        // This sink is called without a test, so it must hold a function; the audio sink may be
        // empty.
        sinks.gps(*unit);
        return Read::Other;
    default:
        return Read::Other;
    }
}

bool ReadAhead::readKeyFrameOf(int second, const Sinks& sinks, QueuedFrame& frame)
{
    seekToSecond(second);
    for (int n = 0; n < kMaxGroupFrames; ++n) {
        switch (readFrame(sinks, false, frame)) {
        case Read::Video:
            // The first video frame after the seek is taken as the key frame, whatever its own
            // marks say.
            frame.key = true;
            // A second's fix is stored before its key frame: the one of the next second follows.
            if (sinks.gpsBetweenKeyFrames)
                readGpsAfter(frame.timestamp, sinks);
            return true;
        case Read::Failed:
            return false;
        case Read::Other:
            break;
        }
    }
    return false;
}

// This moves the reader past the frames it looks at, which does no harm because the next key frame
// is read after a new seek.
void ReadAhead::readGpsAfter(int64_t after, const Sinks& sinks)
{
    // A few channel-less frames at most (GPS, alarms): a second has one fix.
    for (int n = 0; n < kMaxAuxFramesPerSecond; ++n) {
        QMemUnit* raw = nullptr;
        if (!reader_->readFrame(0, &raw, true) || !raw) {
            delete raw;
            return;
        }
        const std::unique_ptr<QMemUnit> unit(raw);
        FrameHeader header;
        if (!decodeRecordHeader(*unit, header) || header.type() != FrameGps)
            continue;
        // A fix no later than the key frame belongs to a moment already passed, so the search goes
        // on.
        if (int64_t(header.timestamp) <= after)
            continue;
        sinks.gps(*unit);
        return;
    }
}

std::vector<QueuedFrame> ReadAhead::readGroupOf(int second, const Sinks& sinks)
{
    seekToSecond(second);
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
        // Only the first frame carries the key mark, even if the stream did not mark it. A read
        // that fails later still leaves the frames gathered so far as the group.
        frame.key = group.empty();
        group.push_back(frame);
    }
    return group;
}

std::vector<int64_t> ReadAhead::videoTimestamps(int from, int64_t until)
{
    std::vector<int64_t> times;
    if (from <= 0)
        reader_->rewind();
    else
        seekToSecond(from);
    // The GPS sink must be callable even here, where its frames are not wanted.
    const Sinks none{[](std::vector<QueuedFrame>&&) {}, {}, [](const QMemUnit&) {}};
    for (int n = 0; n < kMaxFramesPerFill; ++n) {
        QueuedFrame frame;
        const Read read = readFrame(none, false, frame);
        if (read == Read::Failed)
            break;
        if (read == Read::Other)
            continue;
        delete frame.unit;
        times.push_back(frame.timestamp);
        // The first picture after `until` is kept in the list before stopping, since a forward
        // step goes to it.
        if (frame.timestamp > until)
            break;
    }
    return times;
}

bool ReadAhead::stepTarget(int64_t now, int direction, int64_t* target)
{
    if (!reader_)
        return false;
    const int second = std::max(0, secondOf(now));
    // Starting one second early usually brings in the picture before the one shown, even when
    // `now` is at the start of its second.
    for (int from = std::max(0, second - 1);; --from) {
        const std::vector<int64_t> times = videoTimestamps(from, now);
        if (direction > 0) {
            const auto next = std::find_if(times.begin(), times.end(), [now](int64_t t) { return t > now; });
            if (next == times.end())
                return false;
            *target = *next;
            return true;
        }
        // The picture shown is the latest not after now; the step goes to the one before it.
        const auto after = std::find_if(times.begin(), times.end(), [now](int64_t t) { return t > now; });
        // This counts the pictures not after `now`. For pictures at 0, 40, 80 and 120 with `now`
        // at 90 it is 3: the one shown is at 80, and the target, index 1, is at 40.
        const size_t shown = size_t(after - times.begin());
        if (shown >= 2) {
            *target = times[shown - 2];
            return true;
        }
        // The picture before lies further back: one more second is read.
        if (from == 0)
            return false;
    }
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
        seekToSecond(std::max(0, secondOf(clock)));
        // Forgetting the old position keeps the next fill from seeing the channel as behind again,
        // and lets the loop read up to the first picture after the jump.
        lastVideo_ = -1;
    }
    int videoRead = 0;
    // With the clock at 5000 and a span of 1000, reading stops once a picture at 6000 or later has
    // been read, or sooner when the queue or the frame limit is full.
    for (int n = 0; n < kMaxFramesPerFill && queued.frames + videoRead < kMaxQueuedFrames &&
         (lastVideo_ < 0 || lastVideo_ < clock + span);
         ++n) {
        QueuedFrame frame;
        switch (readFrame(sinks, true, frame)) {
        case Read::Failed:
            // The last picture keeps its full showing time: one at 9960 with an interval of 40
            // ends at 10000.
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
    // Seconds the clock has passed are skipped, and a second already read is not read again.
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
            // This frame never reaches the queue, so its unit is freed here.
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
    // Only groups handed on count towards the limit; a second that yields none is passed over.
    for (int read = 0; queued.keyFrames + read < kMaxQueuedGroups && nextSecond_ >= last; --nextSecond_) {
        if (nextSecond_ < 0)
            break;
        std::vector<QueuedFrame> group = readGroupOf(nextSecond_, sinks);
        if (group.empty())
            continue;
        // The true start is the first picture of second 0, which need not equal first_.
        if (nextSecond_ == 0)
            startMoment_ = group.front().timestamp;
        group.back().groupEnd = true;
        sinks.video(std::move(group));
        ++read;
    }
    // A loop stopped by the queue limit or the span leaves nextSecond_ at 0 or more, so the next
    // fill carries on from there.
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
        // Unlike forward play, a second without a key frame does not end reading; the one before
        // it is tried.
        if (!readKeyFrameOf(nextSecond_, sinks, frame))
            continue;
        if (nextSecond_ == 0)
            startMoment_ = frame.timestamp;
        sinks.video({frame});
        ++read;
    }
    atStart_ = nextSecond_ < 0;
}
