// The drawing thread: it makes, keeps and remakes the channels' SDL objects and presents the
// pictures the decode threads leave in the mailboxes.
#include "playback/DrawingThread.h"

#include "platform/NativeWindows.h"

#include <QDebug>

#include <chrono>
#include <utility>

namespace {
// How long the GUI waits for the drawing thread to write a snapshot.
constexpr auto kSnapshotWait = std::chrono::seconds(5);
// How often a view made at another size than its cell's is checked against its window.
constexpr auto kSizeCheck = std::chrono::milliseconds(20);
// How many such checks a view gets (the cell's size as the toolkit gives it may differ from the
// window's by a rounding of the screen's scale, and then never matches).
constexpr int kSizeChecks = 25;
}  // namespace

DrawingThread::~DrawingThread()
{
    stop();
}

bool DrawingThread::start(PlaybackTime& time)
{
    if (thread_.isCreated())
        return true;
    time_ = &time;
    stopping_ = false;
    for (PictureMailbox& mailbox : mailboxes_)
        mailbox.setWake(&wake_);
    {
        // A thread started again (with another time) makes the SDL objects of every known surface.
        std::lock_guard<std::mutex> guard(lock_);
        for (size_t i = 0; i < targets_.size(); ++i) {
            targets_[i].changed = targets_[i].window != 0;
            channels_[i].settled = !targets_[i].changed;
        }
    }
    return startTimedThread(thread_, time, [this] { run(); });
}

void DrawingThread::stop()
{
    if (!thread_.isCreated())
        return;
    stopping_ = true;
    wake_.set();
    thread_.join();
    // A snapshot asked for while the thread ended gets its answer.
    {
        std::lock_guard<std::mutex> guard(snapshotLock_);
        snapshotChannel_ = -1;
    }
    snapshotDone_.notify_all();
}

void DrawingThread::setSurface(int channel, uintptr_t window, int width, int height, bool shown)
{
    if (channel < 0 || channel >= kChannels)
        return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Target& target = targets_[size_t(channel)];
        if (target.window != window || target.width != width || target.height != height) {
            target.window = window;
            target.width = width;
            target.height = height;
            target.gone = false;
            target.changed = true;
        }
        if (target.shown != shown) {
            target.shown = shown;
            // A cell shown for the first time gets its SDL objects now.
            target.changed = target.changed || (shown && !channels_[size_t(channel)].ready);
        }
        if (target.changed)
            channels_[size_t(channel)].settled = false;
    }
    wake_.set();
}

void DrawingThread::surfaceDestroyed(uintptr_t window)
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (Target& target : targets_) {
            if (target.window == window && window != 0) {
                target.gone = true;
                target.changed = true;
            }
        }
    }
    wake_.set();
}

void DrawingThread::clear(int channel)
{
    if (channel < 0 || channel >= kChannels)
        return;
    mailboxes_[size_t(channel)].clear();
    {
        std::lock_guard<std::mutex> guard(lock_);
        targets_[size_t(channel)].clear = true;
    }
    channels_[size_t(channel)].presented = 0;
    channels_[size_t(channel)].shownAt = -1;
    wake_.set();
}

void DrawingThread::hold(int channel)
{
    if (channel < 0 || channel >= kChannels)
        return;
    mailboxes_[size_t(channel)].clear();
    channels_[size_t(channel)].presented = 0;
    channels_[size_t(channel)].shownAt = -1;
}

void DrawingThread::redraw(int channel)
{
    if (channel < 0 || channel >= kChannels)
        return;
    {
        std::lock_guard<std::mutex> guard(lock_);
        targets_[size_t(channel)].redraw = true;
    }
    wake_.set();
}

bool DrawingThread::saveSnapshot(int channel, const QString& path)
{
    if (channel < 0 || channel >= kChannels || !thread_.isCreated() || !channels_[size_t(channel)].ready)
        return false;
    std::unique_lock<std::mutex> request(snapshotLock_);
    snapshotChannel_ = channel;
    snapshotPath_ = path;
    snapshotSaved_ = false;
    wake_.set();
    const bool answered =
        snapshotDone_.wait_for(request, kSnapshotWait, [this] { return snapshotChannel_ < 0; });
    if (!answered) {
        snapshotChannel_ = -1;
        return false;
    }
    return snapshotSaved_;
}

// ---- the thread ----

void DrawingThread::run()
{
    while (!stopping_) {
        for (int i = 0; i < kChannels; ++i)
            serveChannel(i);
        serveSnapshot();
        time_->waitUntil(wake_, anySizeToCheck() ? time_->now() + kSizeCheck : PlaybackTime::kNever);
    }
    for (Channel& channel : channels_)
        dropView(channel);
    serveSnapshot();
    SdlChannelView::releaseThreadState();
}

void DrawingThread::serveChannel(int index)
{
    Target target;
    {
        std::lock_guard<std::mutex> guard(lock_);
        Target& asked = targets_[size_t(index)];
        target = asked;
        asked.changed = false;
        asked.clear = false;
        asked.redraw = false;
    }
    Channel& channel = channels_[size_t(index)];
    channel.visible = target.shown && !target.gone;
    if (target.changed) {
        if (target.gone || target.window == 0 || target.width <= 0 || target.height <= 0)
            dropView(channel);
        else if (target.shown)
            makeView(channel, target);
        channel.settled = true;
        if (settledEvent_)
            settledEvent_->set();
    }
    if (channel.sizeChecksLeft > 0 || target.redraw)
        fitViewToWindow(channel, target);
    if (target.clear) {
        channel.picture = StoredPicture();
        if (channel.view.isReady())
            channel.view.clearPicture();
    }
    // A picture of a playback that has stopped is dropped; the picture shown stays.
    int playback = 0;
    if (mailboxes_[size_t(index)].take(channel.incoming, &playback) &&
        (!live_ || playback == live_->load())) {
        std::swap(channel.picture, channel.incoming);
        present(channel, playback);
    } else if ((target.redraw || target.changed) && channel.view.isReady() && channel.visible) {
        channel.view.redraw();
    }
}

void DrawingThread::present(Channel& channel, int playback)
{
    if (!channel.visible || !channel.view.isReady())
        return;
    if (!channel.view.show(channel.picture.view()))
        return;
    // The first picture of another playback starts the counts again; the playback is written after
    // the counts are reset, so that a reader who sees the new playback never sees the old counts.
    if (channel.countedPlayback != playback) {
        channel.presented = 0;
        channel.shownAt = -1;
        channel.countedPlayback = playback;
    }
    ++channel.presented;
    channel.shownAt = channel.picture.timestamp;
}

bool DrawingThread::countsForLive(const Channel& channel) const
{
    return !live_ || channel.countedPlayback == live_->load();
}

uint64_t DrawingThread::picturesShown(int channel) const
{
    const Channel& shown = channels_[size_t(channel)];
    return countsForLive(shown) ? shown.presented.load() : 0;
}

int64_t DrawingThread::shownTimestamp(int channel) const
{
    const Channel& shown = channels_[size_t(channel)];
    return countsForLive(shown) ? shown.shownAt.load() : -1;
}

void DrawingThread::makeView(Channel& channel, const Target& target)
{
    dropView(channel);
    const bool made = channel.view.create(target.window, 0, 0);
    channel.ready = made;
    channel.accelerated = made && channel.view.isAccelerated();
    channel.window = made ? target.window : 0;
    channel.sizeChecksLeft = made && !channel.view.drawsAtSize(target.width, target.height) ? kSizeChecks : 0;
    if (!made) {
        qDebug("createSDL failed!\r\n");
        return;
    }
    // The picture it showed before is drawn again at the new size (black when there is none).
    if (!channel.picture.isEmpty())
        channel.view.show(channel.picture.view());
    else
        channel.view.redraw();
}

void DrawingThread::fitViewToWindow(Channel& channel, const Target& target)
{
    int width = 0;
    int height = 0;
    if (channel.sizeChecksLeft > 0)
        --channel.sizeChecksLeft;
    if (!channel.view.isReady() || !nativeWindowSize(channel.window, &width, &height)) {
        channel.sizeChecksLeft = 0;
        return;
    }
    if (!channel.view.drawsAtSize(width, height))
        makeView(channel, target);
}

bool DrawingThread::anySizeToCheck() const
{
    for (const Channel& channel : channels_) {
        if (channel.sizeChecksLeft > 0)
            return true;
    }
    return false;
}

void DrawingThread::dropView(Channel& channel)
{
    channel.sizeChecksLeft = 0;
    channel.ready = false;
    channel.accelerated = false;
    channel.window = 0;
    channel.view.destroy();
}

void DrawingThread::serveSnapshot()
{
    std::unique_lock<std::mutex> request(snapshotLock_);
    if (snapshotChannel_ < 0)
        return;
    Channel& channel = channels_[size_t(snapshotChannel_)];
    snapshotSaved_ = !stopping_ && channel.view.isReady() && channel.view.saveBmp(snapshotPath_);
    snapshotChannel_ = -1;
    request.unlock();
    snapshotDone_.notify_all();
}
