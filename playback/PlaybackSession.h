// PlaybackSession: the playback engine of the video panel, outside the widgets. It plays one
// recording at a time on up to eight channels and owns everything that takes: the playback clock;
// the reading thread, which alone opens, reads and closes the channels' readers; one channel
// pipeline per channel (reader, read-ahead, frame queue, decode thread, backward pictures); the
// audio thread with the sound output; the drawing thread that presents the channels' pictures; and
// the latest GPS fix. The panel lays out the cells and forwards to it.
//
// Playbacks and requests
// ----------------------
// Every playback has an id of its own (start gives it; 0 is none). The GUI thread asks for a start,
// a stop, a seek, a speed, a pause or resume, a frame step or a channel; the session answers at
// once from what the GUI thread knows, moves the clock and the frame queues itself (cheap, never
// waiting on the card), and posts what needs the readers to the reading thread as a request tagged
// with the playback id. The reading thread takes the requests in order and drops those of an older
// playback. It reports back on the GUI thread (queued) with the playback id: started, failed,
// ended, a GPS fix, a frame step done; a report of a playback other than the current one is
// dropped, so that a playback that ended just before a new one started can never stop or move the
// new one. Until a playback has started (its readers open), pause and speed are kept and applied
// once it has; seeks and frame steps wait for it.
//
// The playback clock
// ------------------
// One clock gives the moment being played, in the recording's own timestamp milliseconds. It runs
// with its time (PlaybackTime: the steady clock, or a test's) times the speed (backward for negative
// steps) and stands still while paused; at a start it is held until every channel can draw (a few
// seconds at most), and at the end it is held there. While the selected channel's audio is heard
// (audioDrivesPace: audio on, a sound output, normal speed, a selected channel with audio) the
// audio thread keeps it on the sound card's played position, taking only positions of the clock's
// current segment (see PlaybackClock).
//  - Every channel's decode thread shows, at every moment, the channel's picture whose timestamp
//    is the latest one not after the clock. A channel that falls behind skips frames to catch up;
//    the clock never waits. A seek or a change of reading mode restarts the channel's queue (a new
//    generation of it): frames read before it are dropped, whenever they arrive.
//  - The reading thread reads each channel ahead of the clock by time (ReadAhead): half a second of
//    playback and at least one second of the recording, in the direction of play. While paused the
//    channels read every frame, so that the picture shown is the exact one for the moment and a
//    frame step moves by one frame of the selected channel. It files GPS fixes by their time and
//    hands each on when the clock reaches it, and it ends the playback when the clock reaches the
//    end of the shortest channel (forward) or the start (backward), when a file goes away or
//    changes, or when the card cannot be read.
//  - A recording whose own second index is missing or damaged (one a repair would rebuild) can
//    still be sought: the reading thread reads its frame headers a slice at a time between its
//    reads, into an index of key frames kept in memory (KeyFrameScan; the file is not changed).
//    Until that is done it plays forward at up to 4x; then the channels seek by what it found.
//  - moment() is the thread-safe way to read the moment being played (with its date-time).
//
// Shared state: who writes, who reads, what guards it
// ---------------------------------------------------
//  id_, state_, speed_, selected_, started_ (and what it holds), day_, recording_, endReason_,
//              endText_: the GUI thread's own; the other threads never see them.
//  livePlayback_   the current playback's id (0: none), written by the GUI thread at start and
//                  stop; read by every thread to drop the work of an older playback.
//  readMode_       how the channels read and decode (a speedsteps::ReadMode); written by the GUI
//                  thread (speed, pause, resume) and by the reading thread at a start; read by the
//                  decode threads.
//  speedShared_, heardChannel_: the speed step and the channel whose audio is heard (-1: none);
//                  written by the GUI thread (and the speed by the reading thread at a start);
//                  read by the reading and audio threads.
//  clock_          its own lock; moved by the GUI thread (seek, speed, pause), started, held and
//                  released by the reading thread, followed by the audio thread.
//  channels_       the pipelines: opened, filled and closed by the reading thread; their queues
//                  restarted by the GUI thread; see ChannelPipeline.
//  requests_       requestLock_; the GUI thread appends, the reading thread takes.
//  origin          momentLock_ (the playback's first timestamp and start date-time): written by
//                  the reading thread at a start and by the GUI thread at a stop; read by all.
//  latest fix      gpsLock_: written by the reading thread, read by anyone.
//  audio queue     audioLock_: the reading thread appends every channel's sound frames, the audio
//                  thread takes them.
// Locks: none is held while another is taken, none while waiting or across file I/O.
#pragma once

#include "platform/AutoResetEvent.h"
#include "platform/Thread.h"
#include "playback/ChannelPipeline.h"
#include "playback/DrawingThread.h"
#include "playback/GpsLatestFix.h"
#include "playback/PlaybackClock.h"
#include "playback/PlaybackTime.h"
#include "playback/SpeedSteps.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class AudioDecoderStates;
class AudioOutput;
class FileWatch;
class QDayVideo;
class QDiskVideo;
class QMemUnit;

class PlaybackSession : public QObject {
    Q_OBJECT

public:
    enum PlayState { Stopped = 0, Playing = 1, Paused = 2 };
    // Why playback ended by itself: it reached the end or (backward) the start, a file it read
    // went away (deleted, its folder or card gone) or changed under it (cut, replaced or written
    // over), or the card could not be read.
    enum class EndReason { None, End, Start, FileGone, FileChanged, ReadError };
    static constexpr int kMaxChannels = DrawingThread::kChannels;

    // The moment being played.
    struct Moment {
        bool open = false;      // a playback has started (playing or paused)
        int64_t timestamp = 0;  // the clock, in the recording's timestamp milliseconds
        int64_t offsetMs = 0;   // milliseconds since the recording's first picture
        QDateTime dateTime;     // the date-time of that moment: the recording's start + offset
        int seconds() const { return int(offsetMs / 1000); }
    };

    // What a started playback knows of its channels (GUI thread, from its start until it stops).
    struct Started {
        int opened = 0;  // channels that play
        std::array<ChannelFacts, kMaxChannels> channels;
        std::array<QFileReader*, kMaxChannels> readers{};  // owned by the pipelines
        bool keyFrameIndex = false;  // the first reader has a second index, or a scan found one
        int firstDuration = 0;       // seconds, as the first reader (or the scan) tells
        bool scanning = false;       // the first reader's index is not usable: a scan runs
    };

    explicit PlaybackSession(QObject* parent = nullptr);
    ~PlaybackSession() override;

    // ---- set-up (GUI thread, while no playback runs) ----
    // The time the session's threads live by (tests give their own).
    void setTime(PlaybackTime& time);
    PlaybackTime& time() const { return *time_; }
    // Makes the sound output of each playback (tests give a sink of their own).
    void setAudioOutputMaker(std::function<std::unique_ptr<AudioOutput>()> maker);
    DrawingThread& drawing() { return drawing_; }
    // Starts the session's reading and drawing threads, so that the channels' SDL objects are made
    // before the first playback (start does it too).
    void prepare();

    // ---- requests (GUI thread) ----
    // Starts playing the recording: the channels open on the reading thread, which reports
    // eventStarted or eventStartFailed. Gives the playback's id, 0 when there is nothing to play.
    int start(QDayVideo* day, QDiskVideo* recording);
    // Stops at once; the reading thread lets the readers go after it.
    void stop();
    void pause();
    void resume();
    // One of speedsteps::kSteps (others are ignored); while stopped it is kept for the next start.
    void setSpeed(int step);
    // Every channel shows its picture for the moment at once, paused or playing.
    void seekToSecond(int second);
    void seekToMoment(int64_t moment);
    // Pauses, then shows the next (+1) or previous (-1) picture of the selected channel, every
    // other channel its picture for that moment.
    void stepFrame(int direction);
    // The channel whose sound is heard (when it has any): switched at once, with no gap.
    void selectChannel(int index);
    void setVolume(int value);
    // Waits until the reading thread has taken every request made so far (tests, and the rare
    // callers that need the readers let go). Waits on the card at most for a read under way.
    void waitUntilIdle();

    // ---- state (GUI thread) ----
    int playbackId() const { return id_; }
    PlayState state() const { return state_; }
    int speed() const { return speed_; }
    bool keyFramesOnly() const { return speedsteps::isKeyFramesOnly(speed_); }
    int selectedChannel() const { return selected_; }
    bool isStarted() const { return id_ != 0 && started_.opened > 0; }
    const Started& started() const { return started_; }
    QDayVideo* day() const { return day_; }
    QDiskVideo* recording() const { return recording_; }
    int recordingChannels() const { return channelCount_; }
    // After eventVideoPlayOver: why it ended, the system's text of a read error, and whether it
    // ended at once (less than a moment played since the start or the last seek).
    EndReason endReason() const { return endReason_; }
    QString endText() const { return endText_; }
    bool endedAtOnce() const;
    // The selected channel's audio is heard and paces the clock.
    bool audioDrivesPace() const;
    int heardChannel() const { return heardChannel_; }
    bool hasAudioOutput() const { return audioOutputMade_; }
    bool isAudioPlaying() const { return audioPlaying_; }
    // The block size of the playback's sound output in bytes (0 without one).
    int audioBlockSize() const { return audioBlock_; }

    // ---- any thread ----
    Moment moment() const;
    // The latest fix of the current playback, taken under gpsLock.
    GpsLatestFix latestFix() const;
    const ChannelPipeline& channel(int index) const { return *channels_[size_t(index)]; }
    int queuedAudioFrames() const;
    const PlaybackClock& clock() const { return clock_; }
    speedsteps::ReadMode readMode() const { return speedsteps::ReadMode(readMode_.load()); }
    int livePlayback() const { return livePlayback_; }

signals:
    void eventStarted(int playback);
    void eventStartFailed(int playback);
    void eventVideoPlayOver(int playback);
    void eventUpdateGpsData(int playback);
    // The session moved the clock itself (a frame step landed).
    void eventMomentMoved(int playback);
    // A recording whose own index is missing or damaged can now be sought: the scan of its key
    // frames is done (started() says so, with the length it found).
    void eventKeyFramesFound(int playback);

private:
    struct Request;
    struct Reading;
    struct AudioFrame {
        QMemUnit* unit;
        int64_t timestamp;
        uint32_t generation;  // the channel's queue generation it was read for
    };

    // GUI thread.
    // Gives the request's number (the first is 1).
    uint64_t post(Request request);
    void onStarted(int playback, const Started& started, int speed);
    void onKeyFramesFound(int playback, int durationSeconds);
    void restartReading(speedsteps::ReadMode mode, int64_t moment);
    void applyReadMode();
    void wakeThreads();
    void resetAfterStop();
    void stopThreads();
    speedsteps::ReadMode wantedReadMode() const;
    // Runs the function on the GUI thread (queued), unless the session is gone by then.
    void onGuiThread(std::function<void()> function);

    // The reading thread (SessionReading.cpp).
    void readingLoop();
    void handle(const Request& request);
    void openPlayback(const Request& request);
    void closePlayback();
    static void releaseFreedMemory();
    void restartChannels(const Request& request);
    void restartChannelsAt(speedsteps::ReadMode mode, int64_t moment, const Request& request);
    void stepChannels(const Request& request);
    void readChannels(int64_t clock);
    // A recording whose index cannot be used: the scans of its files' key frames begin.
    void beginIndexScans();
    // Reads one slice of the scans; once every scan is done, the channels seek by what they found
    // and the GUI thread hears of it. True while a scan still has frames to read.
    bool scanIndexes();
    bool readError(QString* text);
    bool reachedTheEnd(int64_t clock);
    void releaseStartHold();
    void endPlayback(EndReason reason, const QString& text);
    void fileGpsFrame(const QMemUnit& unit);
    void applyDueFixes(int64_t clock, int direction);
    void queueAudio(std::unique_ptr<QMemUnit> unit, int channel, uint32_t generation);
    void drainAudioQueue();

    // The audio thread (SessionAudio.cpp).
    // The sound output is made with the block size of the channel selected at the start.
    void audioLoop(int playback, int blockChannel);
    bool wantsSound() const;
    // The heard channel's next frame due at the clock after the moment `after` (null when none is
    // due yet); frames whose time has passed, those read before a restart and those not after
    // `after` are dropped on the way.
    std::unique_ptr<QMemUnit> takeDueAudio(int64_t clock, int heard, int64_t after);
    void dropPassedAudio(int64_t clock);
    void followAudio(AudioOutput& output);

    PlaybackTime* time_ = &PlaybackTime::system();
    std::function<std::unique_ptr<AudioOutput>()> makeAudioOutput_;
    PlaybackClock clock_;
    DrawingThread drawing_;
    std::array<std::unique_ptr<ChannelPipeline>, kMaxChannels> channels_;

    // GUI thread.
    int id_ = 0;
    int lastId_ = 0;
    PlayState state_ = Stopped;
    int speed_ = 0;
    int startSpeed_ = 0;  // the speed the reading thread was asked to start at
    int selected_ = 0;
    int channelCount_ = 0;
    Started started_;
    QDayVideo* day_ = nullptr;
    QDiskVideo* recording_ = nullptr;
    EndReason endReason_ = EndReason::None;
    QString endText_;
    int64_t segmentStart_ = 0;        // the moment of the last start or seek
    int pendingSeekSecond_ = -1;      // a seek asked for while the channels opened
    uint64_t lastRestartPosted_ = 0;  // the number of the last Restart or Step posted
    int volume_ = 100;

    std::atomic<int> livePlayback_{0};
    std::atomic<int> readMode_{int(speedsteps::ReadMode::Frames)};
    std::atomic<int> speedShared_{0};
    std::atomic<int> heardChannel_{-1};
    std::atomic<int> volumeShared_{100};
    std::atomic<bool> audioOutputMade_{false};
    std::atomic<bool> audioPlaying_{false};
    std::atomic<int> audioBlock_{0};

    // The reading thread.
    Thread readThread_;
    AutoResetEvent wakeEvent_;
    std::unique_ptr<Reading> reading_;  // the reading thread's own state
    std::mutex requestLock_;
    std::deque<Request> requests_;  // guarded by requestLock_
    uint64_t requestsPosted_ = 0;   // guarded by requestLock_, as is requestsTaken_
    uint64_t requestsTaken_ = 0;
    std::condition_variable requestsDone_;  // waited on with requestLock_

    // The audio thread, one per playback, made and joined by the reading thread.
    Thread audioThread_;
    std::atomic<bool> audioStop_{false};
    AutoResetEvent audioWake_;
    std::unique_ptr<AudioDecoderStates> decoderStates_;  // the audio thread's

    mutable std::mutex momentLock_;
    int originPlayback_ = 0;       // guarded by momentLock_, as are the two below
    int64_t originTimestamp_ = 0;  // the recording's first picture
    QDateTime originDateTime_;     // the recording's start

    mutable std::mutex gpsLock_;
    GpsLatestFix gpsFix_;  // guarded by gpsLock_
    int gpsPlayback_ = 0;  // guarded by gpsLock_: the playback gpsFix_ belongs to

    mutable std::mutex audioLock_;
    // Each channel's sound frames, guarded by audioLock_; they own the units.
    std::array<std::deque<AudioFrame>, kMaxChannels> audioQueues_;
};
