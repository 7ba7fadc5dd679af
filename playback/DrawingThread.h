// DrawingThread: the one thread that draws the channels' pictures. It owns every SDL window,
// renderer and texture of the panel (SDL's video functions are made from one thread, so no lock
// is needed around them) and draws into the native window of each channel's video surface. Each
// channel's decode thread hands its newest picture to the channel's mailbox; the drawing thread
// takes and presents it. The GUI thread tells it where each channel's surface is and how large,
// whether it is shown, and when the surface was destroyed by another X client; it asks for a
// cleared (black) cell, a redraw, and a snapshot of the picture shown.
//
// A channel's SDL objects are made once its surface is known and shown, and kept from playback to
// playback (made again after a resize), so that a new playback draws its first pictures at once.
// SDL takes the window's size from the X server when it makes them, on a connection of its own:
// the toolkit's resize may not have reached the server yet. A view made at another size than the
// cell's is checked again (at once on the window's next expose, else every kSizeCheck for a while)
// and made again once the server has the new size, so that no picture is drawn into a corner of
// its cell.
#pragma once

#include "platform/AutoResetEvent.h"
#include "platform/Thread.h"
#include "playback/PictureMailbox.h"
#include "playback/PlaybackTime.h"
#include "playback/SdlChannelView.h"
#include "playback/StoredPicture.h"

#include <QString>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

class DrawingThread {
public:
    static constexpr int kChannels = 8;

    DrawingThread() = default;
    ~DrawingThread();
    DrawingThread(const DrawingThread&) = delete;
    DrawingThread& operator=(const DrawingThread&) = delete;

    // Starts the thread (once); the time is the one its waits go through.
    bool start(PlaybackTime& time);
    // Ends the thread; its SDL objects go with it.
    void stop();
    bool isRunning() const { return thread_.isCreated(); }

    PictureMailbox& mailbox(int channel) { return mailboxes_[size_t(channel)]; }
    // The playback whose pictures are drawn (others are dropped), and the event set whenever a
    // channel becomes able to draw (the reading thread's, which lets the clock go then); set
    // before start.
    void setLivePlayback(const std::atomic<int>* live) { live_ = live; }
    void setSettledEvent(AutoResetEvent* event) { settledEvent_ = event; }

    // GUI thread: where a channel draws (its surface's native window, size and whether it is shown).
    void setSurface(int channel, uintptr_t window, int width, int height, bool shown);
    // GUI thread: a native window was destroyed by another X client; a channel drawing there stops.
    void surfaceDestroyed(uintptr_t window);
    // Any thread: the channel shows black from now until its next picture (its cell was laid out
    // away, or the playback that starts does not have it).
    void clear(int channel);
    // Any thread: a playback stopped. The channel keeps showing its last picture until the next
    // playback's first one (or a clear); what it had not drawn yet is dropped and its counts of
    // pictures shown start again.
    void hold(int channel);
    // GUI thread: the channel draws what it shows again (Qt painted over it).
    void redraw(int channel);
    // GUI thread: writes the picture the channel shows as a BMP file; false when it shows nothing
    // or the thread does not answer in time.
    bool saveSnapshot(int channel, const QString& path);

    // Whether the channel can draw: its SDL objects are made, or cannot be (no surface, hidden,
    // gone). A playback's clock waits for this at the start.
    bool isSettled(int channel) const { return channels_[size_t(channel)].settled; }
    bool isReady(int channel) const { return channels_[size_t(channel)].ready; }
    bool isAccelerated(int channel) const { return channels_[size_t(channel)].accelerated; }
    // Pictures of the live playback presented since the channel was last cleared, and the timestamp
    // of the last one (-1: none). A picture of a playback that stopped while it was being presented
    // is not counted for the next one.
    uint64_t picturesShown(int channel) const;
    int64_t shownTimestamp(int channel) const;

private:
    // What the GUI thread asks of a channel; guarded by lock_.
    struct Target {
        uintptr_t window = 0;
        int width = 0;
        int height = 0;
        bool shown = false;
        bool gone = false;
        bool changed = false;  // the view is to be made again
        bool clear = false;
        bool redraw = false;
    };
    // The drawing thread's own state of a channel; the atomics are read by anyone.
    struct Channel {
        SdlChannelView view;     // drawing thread only, as are the pictures, window and visible
        StoredPicture picture;   // the one shown
        StoredPicture incoming;  // taken from the mailbox, shown only when of the live playback
        uintptr_t window = 0;
        bool visible = false;
        int sizeChecksLeft = 0;  // made at another size than the cell's: checks still to make
        std::atomic<bool> settled{true};
        std::atomic<bool> ready{false};
        std::atomic<bool> accelerated{false};
        std::atomic<uint64_t> presented{0};
        std::atomic<int64_t> shownAt{-1};
        // The playback whose pictures `presented` and `shownAt` count; written before them.
        std::atomic<int> countedPlayback{0};
    };

    void run();
    void serveChannel(int index);
    void makeView(Channel& channel, const Target& target);
    // Makes the view again when the window's size on the X server is not the one SDL draws at.
    void fitViewToWindow(Channel& channel, const Target& target);
    bool anySizeToCheck() const;
    void dropView(Channel& channel);
    void present(Channel& channel, int playback);
    bool countsForLive(const Channel& channel) const;
    void serveSnapshot();

    PlaybackTime* time_ = &PlaybackTime::system();
    const std::atomic<int>* live_ = nullptr;
    AutoResetEvent* settledEvent_ = nullptr;
    Thread thread_;
    std::atomic<bool> stopping_{false};
    AutoResetEvent wake_;
    std::array<PictureMailbox, kChannels> mailboxes_;
    std::array<Channel, kChannels> channels_;

    mutable std::mutex lock_;
    std::array<Target, kChannels> targets_;  // guarded by lock_

    // A snapshot request from the GUI thread.
    std::mutex snapshotLock_;
    std::condition_variable snapshotDone_;  // waited on with snapshotLock_
    int snapshotChannel_ = -1;              // guarded by snapshotLock_; -1: no request
    bool snapshotSaved_ = false;            // guarded by snapshotLock_
    QString snapshotPath_;                  // guarded by snapshotLock_
};
