// A channel's pipeline: opening and closing on the reading thread, the queue, and the decode
// thread, which follows the playback clock. In play order (forward, and backward by key frames) it
// decodes and shows each frame when the clock reaches it, and when it has fallen behind it skips
// to the latest due key frame or decodes without showing until it has caught up. Backward at every
// frame it decodes the next group of pictures forward into ReversePictures, a frame per pass, while
// it shows the group before backward as the clock goes back.
#include "playback/ChannelPipeline.h"

#include "playback/PictureMailbox.h"
#include "playback/PlaybackClock.h"
#include "reader/FrameRecord.h"
#include "reader/QFileReader.h"
#include "reader/QMemUnit.h"
#include "reader/Records.h"

#include <QDebug>

#include <algorithm>

namespace {
// How long the decode thread sleeps at most when nothing is due; a new frame, a restart, a wake or
// a stop wakes it earlier.
constexpr uint32_t kIdleWaitMs = 20;
}  // namespace

ChannelPipeline::~ChannelPipeline()
{
    close();
}

void ChannelPipeline::resetCounts()
{
    lastTimestamp_ = -1;
    picturesDecoded_ = 0;
    framesSkipped_ = 0;
}

bool ChannelPipeline::open(std::unique_ptr<QFileReader> reader, int playback, const DecodeContext& context,
                           PictureMailbox& mailbox, PlaybackTime& time)
{
    close();
    if (!reader)
        return false;
    FileInfoRecord info = {};
    reader->getFileInfo(&info);
    reader->rewind();
    ChannelFacts facts;
    facts.open = true;
    facts.hasAudio = reader->hasAudio();
    facts.audioType = reader->audioType();
    facts.doubleAudioBlock = info.oneChannelPerFile != 0;
    facts.h265 = reader->isH265();
    facts.frameRate = reader->frameRate();
    facts.width = reader->videoWidth();
    facts.height = reader->videoHeight();
    facts.duration = reader->duration();
    facts.keyFrameIndexEntries = reader->indexEntryCount();
    facts.name = reader->name();
    facts.path = reader->path();
    if (!decoder_.open(facts.h265)) {
        qDebug("initCodec failed!\r\n");
        return false;
    }
    readAhead_.open(reader.get());
    facts.firstTimestamp = readAhead_.firstTimestamp();
    facts.frameInterval = readAhead_.frameInterval();
    reader_ = std::move(reader);
    facts_ = facts;
    context_ = context;
    mailbox_ = &mailbox;
    time_ = &time;
    playback_ = playback;
    codecId_ = decoder_.codecId();
    resetCounts();
    frameEvent.reset();
    decodeStop = false;
    if (!startTimedThread(decodeThread, time, [this] { decodeLoop(); })) {
        decoder_.close();
        readAhead_.close();
        reader_.reset();
        facts_ = ChannelFacts();
        codecId_ = 0;
        return false;
    }
    open_ = true;
    return true;
}

void ChannelPipeline::requestStop()
{
    decodeStop = true;
    frameEvent.set();
}

void ChannelPipeline::close()
{
    if (!decodeThread.isCreated() && !reader_)
        return;
    open_ = false;
    requestStop();
    decodeThread.join();
    decoder_.close();
    reverse_.freeBuffers();
    queue_.clear();
    readAhead_.close();
    reader_.reset();
    facts_ = ChannelFacts();
    codecId_ = 0;
    mailbox_ = nullptr;
    playback_ = 0;
}

// ---- the queue ----

void ChannelPipeline::appendFrames(std::vector<QueuedFrame>&& frames, uint32_t generation)
{
    queue_.append(std::move(frames), generation);
    frameEvent.set();
}

uint32_t ChannelPipeline::restartQueue()
{
    const uint32_t generation = queue_.restart();
    frameEvent.set();
    return generation;
}

void ChannelPipeline::wake()
{
    frameEvent.set();
}

// ---- the decode thread ----

void ChannelPipeline::decodeLoop()
{
    seenGeneration_ = queue_.generation();
    shownForPlan_ = -1;
    reverse_.clear();
    while (!decodeStop) {
        // A restart (seek, change of reading mode) since the last pass: everything starts afresh.
        // The clock and the mode are read after the generation, so they are at least as new.
        const uint32_t generation = queue_.generation();
        if (generation != seenGeneration_) {
            seenGeneration_ = generation;
            reverse_.clear();
            decoder_.flush();
            shownForPlan_ = -1;
        }
        const int64_t clock = context_.clock->now();
        const auto mode = speedsteps::ReadMode(context_.readMode->load());
        const int direction = mode == speedsteps::ReadMode::ReverseKeys ? -1 : 1;
        const uint32_t wait = mode == speedsteps::ReadMode::ReverseGroups
            ? serveBackwardGroups(clock)
            : serveInPlayOrder(clock, direction);
        if (wait > 0)
            time_->waitFor(frameEvent, wait);
    }
    reverse_.clear();
}

uint32_t ChannelPipeline::serveInPlayOrder(int64_t clock, int direction)
{
    QueuedFrame frame;
    const NextStep step = queue_.takeNext(seenGeneration_, clock, direction, shownForPlan_, &frame);
    switch (step.kind) {
    case NextStep::Show:
        decodeQueued(frame, Use::Show);
        shownForPlan_ = frame.timestamp;
        return 0;
    case NextStep::DecodeHidden:
        decodeQueued(frame, Use::Hide);
        ++framesSkipped_;
        return 0;
    case NextStep::Drop:
        framesSkipped_ += step.count;
        return 0;
    case NextStep::Wait:
        break;
    }
    return step.due < 0 ? kIdleWaitMs : waitFor(step.due);
}

uint32_t ChannelPipeline::serveBackwardGroups(int64_t clock)
{
    const StoredPicture* picture = reverse_.pictureAt(clock);
    if (picture && picture->timestamp != shownForPlan_) {
        show(picture->view(), picture->timestamp);
        shownForPlan_ = picture->timestamp;
    }
    QueuedFrame front;
    if (reverse_.canDecode() && queue_.front(seenGeneration_, &front)) {
        if (!reverse_.isDecoding()) {
            // A group whose first picture the clock has already gone below comes too late.
            if (front.timestamp > clock) {
                queue_.dropGroup(seenGeneration_);
                ++framesSkipped_;
                return 0;
            }
            reverse_.beginGroup();
        }
        QueuedFrame frame;
        if (queue_.takeFront(seenGeneration_, &frame)) {
            decodeQueued(frame, Use::Keep);
            if (frame.groupEnd)
                reverse_.finishGroup();
        }
        return 0;
    }
    const int64_t change = reverse_.nextChange();
    return change < 0 ? kIdleWaitMs : waitFor(change);
}

uint32_t ChannelPipeline::waitFor(int64_t moment) const
{
    const int64_t ms = context_.clock->millisecondsUntil(moment);
    // Reached (the next picture is not there yet) or standing: until something wakes the thread.
    if (ms <= 0)
        return kIdleWaitMs;
    return uint32_t(std::min<int64_t>(ms, kIdleWaitMs));
}

void ChannelPipeline::decodeQueued(const QueuedFrame& frame, Use use)
{
    const std::unique_ptr<QMemUnit> unit(frame.unit);
    if (unit)
        decodeAs(*unit, use);
}

void ChannelPipeline::decodeAs(const QMemUnit& unit, Use use)
{
    FrameHeader header;
    if (!decodeRecordHeader(unit, header))
        return;
    if (header.length == 0) {
        qDebug("Hi264DecFrame : data len is zero!\r\n");
        return;
    }
    // Longer than a unit, or longer than what the unit really holds: dropped.
    if (header.length > VideoDecoder::kMaxPayload || header.length > unit.payload().size ||
        !decoder_.isOpen())
        return;
    const auto timestamp = int64_t(header.timestamp);
    decoder_.decode(unit.payload().data, header.length, [this, use, timestamp](const Yuv420Picture& picture) {
        ++picturesDecoded_;
        if (use == Use::Show)
            show(picture, timestamp);
        else if (use == Use::Keep)
            reverse_.addPicture(picture, timestamp);
    });
}

void ChannelPipeline::show(const Yuv420Picture& picture, int64_t timestamp)
{
    // A seek or a change of direction came meanwhile, or the playback stopped: the picture is stale.
    if (isStale() || context_.livePlayback->load() != playback_)
        return;
    lastTimestamp_ = timestamp;
    mailbox_->put(picture, timestamp, playback_);
}
