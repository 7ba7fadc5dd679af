// What the GUI thread asks of the session's reading thread, and what the reading thread keeps of
// the playback it reads. Used by the session's own sources only.
#pragma once

#include "playback/FileWatch.h"
#include "playback/PlaybackSession.h"
#include "reader/KeyFrameScan.h"

#include <QDateTime>
#include <QStringList>

#include <array>
#include <cstdint>
#include <map>
#include <vector>

struct PlaybackSession::Request {
    enum class Kind {
        Start,    // open the recording's channels and start the playback
        Stop,     // close them
        Restart,  // read every channel afresh from a moment in a mode (seek, change of mode)
        Speed,    // the speed changed within the same reading mode
        Step,     // move by one frame of a channel, the clock standing
        Sync,     // nothing: answers waitUntilIdle
        Quit,     // the session ends
    };
    Kind kind = Kind::Sync;
    int playback = 0;
    // Start: the recording's files as the catalogue had them, and the speed to start at.
    QStringList files;
    bool multiFile = false;
    QDateTime recordingStart;
    int durationSeconds = 0;
    int channels = 0;
    int speed = 0;
    // Restart: the reading mode, the moment, and the generation each channel's queue was given.
    speedsteps::ReadMode mode = speedsteps::ReadMode::Frames;
    int64_t moment = 0;
    std::array<uint32_t, PlaybackSession::kMaxChannels> generations{};
    // Step: the direction, the channel that steps, and the clock's segment when it was asked (a
    // later seek or change of speed makes it void).
    int direction = 0;
    int channel = 0;
    uint32_t segment = 0;
};

// The reading thread's own state of the playback it reads.
struct PlaybackSession::Reading {
    int playback = 0;  // 0: none
    bool ended = false;
    bool holding = false;  // the clock waits for the channels to be able to draw
    PlaybackTime::TimePoint holdBegun;
    int speed = 0;
    speedsteps::ReadMode mode = speedsteps::ReadMode::Frames;
    FileWatch files;
    std::map<int64_t, GpsLatestFix> pendingFixes;  // by timestamp, waiting for the clock
    // A recording whose own index is missing or damaged: the scans of its files' key frames, one
    // per file, each read through the first channel that reads the file. Empty once handed on.
    struct IndexScan {
        QFileReader* reader = nullptr;  // owned by its channel's pipeline
        KeyFrameScan scan;
    };
    std::vector<IndexScan> scans;
};
