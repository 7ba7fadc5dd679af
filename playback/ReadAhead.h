// ReadAhead: how one channel reads ahead of the playback clock, by time. The reading thread calls
// fill for every channel in turn; each call reads what the channel will need from the clock's
// moment up to a span ahead of it in the direction of play, and no more:
//  - every frame forward: frames in file order until the last one read is the span ahead of the
//    clock; a channel whose reading fell more than a second behind the clock jumps to the key
//    frame of the clock's second;
//  - key frames forward: the key frame of each second from the clock's second on;
//  - every frame backward: whole groups of pictures (a key frame and the frames up to the next
//    one), from the clock's second back, for the decode thread to decode forward and show backward;
//  - key frames backward: the key frame of each second from the clock's second back.
// A second that the clock has already left is never read. Video frames go to the channel's queue,
// GPS frames and (when wanted) audio frames to the panel.
//
// Used by the reading thread, and by the GUI thread for a restart, both with the panel's panelLock
// held: the reader's position and this state are guarded by it.
#pragma once

#include "playback/FrameQueue.h"
#include "playback/SpeedSteps.h"
#include "reader/Records.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QFileReader;
class QMemUnit;
struct FrameHeader;

class ReadAhead {
public:
    struct Sinks {
        std::function<void(std::vector<QueuedFrame>&&)> video;  // into the channel's queue
        std::function<void(std::unique_ptr<QMemUnit>)> audio;   // empty: audio is not played
        std::function<void(const QMemUnit&)> gps;
        // Reading key frames only, the GPS fixes between them are looked for too (their frame
        // headers read, the other payloads skipped): one channel of a file does it for all.
        bool gpsBetweenKeyFrames = false;
    };
    // How much the channel's queue holds now.
    struct Queued {
        int frames = 0;
        int keyFrames = 0;
    };

    // Most frames a channel queues reading every frame, and most key frames or groups.
    static constexpr int kMaxQueuedFrames = 150;
    static constexpr int kMaxQueuedKeyFrames = 12;
    static constexpr int kMaxQueuedGroups = 2;
    // Frames read for one group at most: a file without key frames is not read whole.
    static constexpr int kMaxGroupFrames = 300;
    // Reading this far behind the clock, a channel jumps to the clock's second.
    static constexpr int64_t kBehindMs = 1000;

    // Takes the channel's reader (its first frame is the recording's first for this channel).
    void open(QFileReader* reader);
    void close();
    bool isOpen() const { return reader_ != nullptr; }

    // Seeks by these key frames from now on (a scan's, for a recording whose own index is missing
    // or damaged): second n is the n-th key frame, and a second past them goes to `end`, where
    // the frames the scan trusted end.
    void useKeyFrames(std::vector<IndexEntry> keyFrames, int64_t end);
    bool hasFoundKeyFrames() const { return !keyFrames_.empty(); }

    // Reads from the moment on in the given mode (playback start, seek, change of mode).
    void restart(speedsteps::ReadMode mode, int64_t moment);
    // Reads what the channel needs at the clock, up to `span` milliseconds of the recording ahead
    // of it in the direction of play.
    void fill(int64_t clock, int64_t span, const Queued& queued, const Sinks& sinks);

    // The picture a frame step goes to: forward the channel's first picture after `now`, backward
    // the one before the picture shown at `now` (the latest not after it). Reads the frames of the
    // seconds around `now` (the reader is left anywhere: a restart follows); false at either end
    // of the recording.
    bool stepTarget(int64_t now, int direction, int64_t* target);

    // Forward: the reader has no more frames; the end comes when the clock reaches endMoment().
    bool ended() const { return ended_; }
    int64_t endMoment() const { return endMoment_; }
    // Backward: the first group or key frame is read; the start is startMoment().
    bool atStart() const { return atStart_; }
    int64_t startMoment() const { return startMoment_; }
    // The system's error code of a read of the file that failed (the card cannot be read), or 0.
    int readError() const { return readError_; }
    // The timestamp of the channel's first picture, and the time between its pictures.
    int64_t firstTimestamp() const { return first_; }
    int frameInterval() const { return interval_; }

private:
    enum class Read { Video, Other, Failed };
    // Reads the next frame in file order; video frames are described in frame.
    Read readFrame(const Sinks& sinks, bool withAudio, QueuedFrame& frame);
    // Seeks to a second and reads its first video frame (its key frame); false at the end.
    bool readKeyFrameOf(int second, const Sinks& sinks, QueuedFrame& frame);
    // From the reader's position, finds the next GPS fix after `after` among the frames that
    // carry no channel, reading their headers only, and hands it on.
    void readGpsAfter(int64_t after, const Sinks& sinks);
    // Seeks to a second and reads its group of pictures; empty at the end.
    std::vector<QueuedFrame> readGroupOf(int second, const Sinks& sinks);
    // The timestamps of the video frames from second `from` on, up to the first one after `until`.
    std::vector<int64_t> videoTimestamps(int from, int64_t until);
    void fillFrames(int64_t clock, int64_t span, const Queued& queued, const Sinks& sinks);
    void fillKeyFrames(int64_t clock, int64_t span, const Queued& queued, const Sinks& sinks);
    void fillGroupsBackward(int64_t clock, int64_t span, const Queued& queued, const Sinks& sinks);
    void fillKeyFramesBackward(int64_t clock, int64_t span, const Queued& queued, const Sinks& sinks);
    // Puts the reader on the first frame of a second: by the reader's own index, or by the key
    // frames given to useKeyFrames.
    void seekToSecond(int second);
    // The second of the recording that holds the moment (-1 before the first picture).
    int secondOf(int64_t moment) const;
    void endAt(int64_t moment);

    QFileReader* reader_ = nullptr;
    bool h265_ = false;
    int64_t first_ = 0;
    int interval_ = 40;
    speedsteps::ReadMode mode_ = speedsteps::ReadMode::Frames;
    int64_t lastVideo_ = -1;  // timestamp of the last video frame read, -1 before the first
    int nextSecond_ = 0;      // the next second whose key frame or group is read
    bool ended_ = false;
    int64_t endMoment_ = 0;
    bool atStart_ = false;
    int64_t startMoment_ = 0;
    int readError_ = 0;
    std::vector<IndexEntry> keyFrames_;  // empty: the reader's own index is used
    int64_t keyFramesEnd_ = 0;
};
