// The decode thread of a channel: it follows the panel's playback clock. In play order (forward,
// and backward by key frames) it decodes and shows each frame when the clock reaches it, and when
// it has fallen behind it skips to the latest due key frame or decodes without showing until it
// has caught up. Backward at every frame it decodes the next group of pictures forward into
// ReversePictures, a frame per pass, while it shows the group before backward as the clock goes
// back.
#include "playback/QVideoWidget.h"

#include "platform/NativeWindows.h"
#include "playback/QVideoPanel.h"
#include "playback/RenderLock.h"
#include "reader/FrameRecord.h"
#include "reader/QMemUnit.h"

#include <QDebug>

#include <algorithm>

namespace {
// How long the decode thread sleeps at most when nothing is due; a new frame, a restart, a
// request or a stop wakes it earlier.
constexpr uint32_t kIdleWaitMs = 20;
}  // namespace

uint32_t QVideoWidget::decodeLoop()
{
    makeSdl();
    seenGeneration_ = videoQueue.generation();
    shownForPlan_ = -1;
    reverse_.clear();
    started_ = true;
    while (!decodeStop) {
        if (surfaceGone_ && sdlReady_) {
            std::lock_guard<std::mutex> guard(renderLock());
            dropSdl();
        }
        if (resizePending_.exchange(false))
            makeSdl();
        serveSnapshot();
        // A restart (seek, change of direction) since the last pass: everything starts afresh.
        // The clock and the mode are read after the generation, so they are at least as new.
        const uint32_t generation = videoQueue.generation();
        if (generation != seenGeneration_) {
            seenGeneration_ = generation;
            reverse_.clear();
            decoder_.flush();
            shownForPlan_ = -1;
        }
        const int64_t clock = panel_->clockNow();
        const speedsteps::ReadMode mode = panel_->readMode();
        const int direction = mode == speedsteps::ReadMode::ReverseKeys ? -1 : 1;
        const uint32_t wait = mode == speedsteps::ReadMode::ReverseGroups
            ? serveBackwardGroups(clock)
            : serveInPlayOrder(clock, direction);
        if (wait > 0)
            frameEvent.wait(wait);
    }
    {
        std::lock_guard<std::mutex> guard(renderLock());
        dropSdl();
    }
    reverse_.clear();
    // A snapshot asked for while the thread was ending gets its answer.
    serveSnapshot();
    SdlChannelView::releaseThreadState();
    return 0;
}

uint32_t QVideoWidget::serveInPlayOrder(int64_t clock, int direction)
{
    QueuedFrame frame;
    const NextStep step = videoQueue.takeNext(seenGeneration_, clock, direction, shownForPlan_, &frame);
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

uint32_t QVideoWidget::serveBackwardGroups(int64_t clock)
{
    const StoredPicture* picture = reverse_.pictureAt(clock);
    if (picture && picture->timestamp != shownForPlan_) {
        present(picture->view(), picture->timestamp);
        shownForPlan_ = picture->timestamp;
    }
    QueuedFrame front;
    if (reverse_.canDecode() && videoQueue.front(seenGeneration_, &front)) {
        if (!reverse_.isDecoding()) {
            // A group whose first picture the clock has already gone below comes too late.
            if (front.timestamp > clock) {
                videoQueue.dropGroup(seenGeneration_);
                ++framesSkipped_;
                return 0;
            }
            reverse_.beginGroup();
        }
        QueuedFrame frame;
        if (videoQueue.takeFront(seenGeneration_, &frame)) {
            decodeQueued(frame, Use::Keep);
            if (frame.groupEnd)
                reverse_.finishGroup();
        }
        return 0;
    }
    const int64_t change = reverse_.nextChange();
    return change < 0 ? kIdleWaitMs : waitFor(change);
}

uint32_t QVideoWidget::waitFor(int64_t moment) const
{
    const int64_t ms = panel_->millisecondsUntil(moment);
    // Reached (the next picture is not there yet) or paused: until something wakes the thread.
    if (ms <= 0)
        return kIdleWaitMs;
    return uint32_t(std::min<int64_t>(ms, kIdleWaitMs));
}

void QVideoWidget::decodeQueued(const QueuedFrame& frame, Use use)
{
    const std::unique_ptr<QMemUnit> unit(frame.unit);
    if (unit)
        decodeAs(*unit, use);
}

bool QVideoWidget::decodeAs(const QMemUnit& unit, Use use)
{
    FrameHeader header;
    if (!decodeRecordHeader(unit, header))
        return false;
    if (header.length == 0) {
        qDebug("Hi264DecFrame : data len is zero!\r\n");
        return false;
    }
    // Longer than a unit, or longer than what the unit really holds: dropped.
    if (header.length > VideoDecoder::kMaxPayload || header.length > unit.payload().size ||
        !decoder_.isOpen())
        return false;
    const auto timestamp = int64_t(header.timestamp);
    decoder_.decode(unit.payload().data, header.length, [this, use, timestamp](const Yuv420Picture& picture) {
        ++picturesDecoded_;
        if (use == Use::Show)
            present(picture, timestamp);
        else if (use == Use::Keep)
            reverse_.addPicture(picture, timestamp);
    });
    return true;
}

void QVideoWidget::present(const Yuv420Picture& picture, int64_t timestamp)
{
    // A seek or a change of direction came meanwhile: the picture is stale.
    if (isStale())
        return;
    lastTimestamp_ = timestamp;
    if (!drawable_ || !sdlReady_ || surfaceGone_)
        return;
    std::lock_guard<std::mutex> guard(renderLock());
    if (!drawingEnded() && view_.show(picture)) {
        ++picturesShown_;
        endDrawingAtExit(DrawingStage::PictureDrawn);
    }
}

void QVideoWidget::makeSdl()
{
    std::lock_guard<std::mutex> guard(renderLock());
    if (drawingEnded())
        return;
    // The channels make their renderers one after the other; one stopped while it waited for
    // its turn makes none.
    if (decodeStop)
        return;
    // A surface destroyed from outside gets no SDL objects again; one whose news has not reached
    // the GUI thread yet is found gone by the view.
    if (surfaceGone_) {
        dropSdl();
        return;
    }
    const bool made = view_.create(surfaceHandle_, width_, height_);
    sdlReady_ = made;
    rendererAccelerated_ = made && view_.isAccelerated();
    if (!made) {
        if (!nativeWindowExists(surfaceHandle_))
            surfaceGone_ = true;
        qDebug("createSDL failed!\r\n");
        return;
    }
    endDrawingAtExit(DrawingStage::WindowMade);
    // Black until the first picture: nothing of an earlier recording stays on screen.
    view_.redraw();
}

void QVideoWidget::dropSdl()
{
    sdlReady_ = false;
    rendererAccelerated_ = false;
    // While the process exits, the SDL objects are left to it.
    if (!drawingEnded())
        view_.destroy();
}
