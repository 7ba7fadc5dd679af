// ChannelPipeline: one channel of a playback, from its reader to the picture it hands to drawing.
// It holds the channel's reader with its read-ahead state (both used by the session's reading
// thread alone), the queue of video frames read and not yet decoded, and the decode thread, which
// shows, at every moment of the playback clock, the channel's picture whose timestamp is the latest
// one not after the clock: it decodes each frame when its time comes and hands the picture to the
// channel's mailbox, skips what it can no longer show in time, and for backward play decodes each
// group of pictures forward and shows it backward.
//
// Threads: the reading thread opens, fills and closes the pipeline; the decode thread takes the
// frames; any thread restarts the queue (a seek, a change of reading mode) and reads the counts.
#pragma once

#include "platform/AutoResetEvent.h"
#include "platform/Thread.h"
#include "playback/FrameQueue.h"
#include "playback/PlaybackTime.h"
#include "playback/ReadAhead.h"
#include "playback/ReversePictures.h"
#include "playback/SpeedSteps.h"
#include "playback/VideoDecoder.h"
#include "reader/QFileReader.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class PictureMailbox;
class PlaybackClock;
class QMemUnit;

// What the decode threads read of the playback they belong to.
struct DecodeContext {
    const PlaybackClock* clock = nullptr;
    const std::atomic<int>* readMode = nullptr;      // a speedsteps::ReadMode
    const std::atomic<int>* livePlayback = nullptr;  // the playback shown now (0: none)
};

// What the reading thread learns of a channel when it opens it; fixed while it plays.
struct ChannelFacts {
    bool open = false;
    bool hasAudio = false;
    int audioType = 0;
    bool doubleAudioBlock = false;
    bool h265 = false;
    int frameInterval = 40;
    int frameRate = 25;
    int width = 0;
    int height = 0;
    int64_t firstTimestamp = 0;
    int duration = 0;  // seconds, as the reader tells
    int keyFrameIndexEntries = 0;
    QString name;  // the vehicle's name from the header
    QString path;
};

class ChannelPipeline {
public:
    explicit ChannelPipeline(int index) : index_(index) { }
    ~ChannelPipeline();
    ChannelPipeline(const ChannelPipeline&) = delete;
    ChannelPipeline& operator=(const ChannelPipeline&) = delete;

    int index() const { return index_; }

    // Reading thread: takes the reader, opens the decoder and starts the decode thread for the
    // playback; false (and nothing kept) when the decoder or the thread cannot be made.
    bool open(std::unique_ptr<QFileReader> reader, int playback, const DecodeContext& context,
              PictureMailbox& mailbox, PlaybackTime& time);
    // Asks the decode thread to end without waiting (so that several end together); close joins.
    void requestStop();
    // Reading thread: ends the decode thread and lets the reader go.
    void close();
    bool isOpen() const { return open_; }
    const ChannelFacts& facts() const { return facts_; }

    // Reading thread: the reader and its reading ahead.
    QFileReader* reader() const { return reader_.get(); }
    ReadAhead& readAhead() { return readAhead_; }
    // The queue generation the reading thread reads for (set when it restarts the reading).
    uint32_t readGeneration() const { return readGeneration_; }
    void setReadGeneration(uint32_t generation) { readGeneration_ = generation; }
    // Queues frames read for a queue generation; frames of an older one are dropped.
    void appendFrames(std::vector<QueuedFrame>&& frames, uint32_t generation);

    // Any thread: empties the queue for a new start and gives the new generation; the decode thread
    // starts afresh (a seek, a change of reading mode).
    uint32_t restartQueue();
    uint32_t queueGeneration() const { return queue_.generation(); }
    // Wakes the decode thread to look at the clock again (pause, resume, a change of rate).
    void wake();

    int queuedFrames() const { return queue_.size(); }
    int queuedKeyFrames() const { return queue_.keyFrames(); }
    int codecId() const { return codecId_; }
    // The timestamp of the picture handed to drawing last; -1 before the first.
    int64_t lastTimestamp() const { return lastTimestamp_; }
    uint64_t picturesDecoded() const { return picturesDecoded_; }
    uint64_t framesSkipped() const { return framesSkipped_; }

private:
    // Decoded pictures kept for backward play at most: two groups of pictures of up to 60 frames.
    static constexpr size_t kReversePictures = 122;
    enum class Use { Show, Hide, Keep };

    void decodeLoop();
    // One pass of the decode thread; gives the milliseconds to wait before the next one.
    uint32_t serveInPlayOrder(int64_t clock, int direction);
    uint32_t serveBackwardGroups(int64_t clock);
    bool isStale() const { return queue_.generation() != seenGeneration_; }
    uint32_t waitFor(int64_t moment) const;
    void decodeQueued(const QueuedFrame& frame, Use use);
    void decodeAs(const QMemUnit& unit, Use use);
    void show(const Yuv420Picture& picture, int64_t timestamp);
    void resetCounts();

    const int index_;
    std::unique_ptr<QFileReader> reader_;  // reading thread
    ReadAhead readAhead_;                  // reading thread
    uint32_t readGeneration_ = 0;          // reading thread
    ChannelFacts facts_;                   // written by open and close (reading thread)
    std::atomic<bool> open_{false};
    std::atomic<int> codecId_{0};

    FrameQueue queue_;          // its own queueLock inside
    AutoResetEvent frameEvent;  // set for every append, restart, wake and stop
    std::atomic<int64_t> lastTimestamp_{-1};
    std::atomic<uint64_t> picturesDecoded_{0};
    std::atomic<uint64_t> framesSkipped_{0};

    // The decode thread's own, while it runs.
    DecodeContext context_;
    PictureMailbox* mailbox_ = nullptr;
    PlaybackTime* time_ = nullptr;
    int playback_ = 0;
    VideoDecoder decoder_;
    ReversePictures reverse_{kReversePictures};
    int64_t shownForPlan_ = -1;    // the picture shown, as the current playing order knows it
    uint32_t seenGeneration_ = 0;  // the queue's generation this pass works on
    Thread decodeThread;
    std::atomic<bool> decodeStop{false};
};
