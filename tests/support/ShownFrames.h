// What the channels of a video panel show, read back from the pictures drawn on the screen: the
// sample generator's test pictures carry their second and their frame within the second in a strip
// along the bottom edge, so one grab of the panel's window tells, for every channel at the same
// instant, which picture it shows. Also the stamped recordings these readings need, written with
// the sample generator.
#pragma once

#include "TestRecordings.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <vector>

class QVideoPanel;

namespace testrec {

// A recording of stamped test pictures in one file that holds every channel (format V502).
struct StampedPlan {
    std::vector<int> frameRates = {25, 12, 25, 12};  // one per channel
    int seconds = 30;
    int width = 176;
    int height = 144;
    int detail = 0;      // texture over the pictures (0 flat .. 100), for costly decoding
    bool audio = false;  // a voice tone on every channel
    // The index written as zeros and the length field 0, as the sample card's damaged recording.
    bool damagedIndex = false;
};

// Writes the recording into dir and gives its path; false (with a gtest-free reason in error)
// when it cannot be written.
bool writeStampedRecording(const StampedPlan& plan, const QString& dir, QString* path,
                           QString* error = nullptr);
// A catalogue day holding the single-file recording, one reader per channel open.
PlayableRecording openSingleFile(const QString& path);

// Where a channel's stamps put its pictures in time: the timestamp of second 0 frame 0 and the
// frame rate (the sample generator stamps picture i of second s at first + s * 1000 + i * 1000 /
// fps milliseconds).
struct StampTiming {
    uint64_t first = 0;
    int fps = 25;

    uint64_t timestampOf(int second, int frame) const;
    // The picture after the stamped one: the next frame, or with keyFramesOnly the next second's
    // first (key) frame.
    uint64_t nextAfter(int second, int frame, bool keyFramesOnly) const;
};
// The timing of each open channel of the recording, from its reader.
std::vector<StampTiming> stampTimings(const PlayableRecording& recording, const std::vector<int>& frameRates);

// What each channel showed at one instant; a timestamp of -1 is a picture without a readable
// stamp (no picture yet, or a channel that is hidden or dark).
struct ShownFrames {
    struct Stamp {
        int second = -1;
        int frame = -1;
    };
    std::vector<int64_t> timestamps;
    std::vector<Stamp> stamps;
    bool allRead() const;
    // Largest minus smallest of the readable timestamps.
    int64_t spread() const;
};

// Grabs the panel's window once and reads the stamp of each of the first `channels` channels
// from the picture's area in its cell (the cell's black bars left out).
ShownFrames grabShownFrames(QVideoPanel& panel, const std::vector<StampTiming>& timings);

// Where a picture is drawn in a region of a grab: the bounding box of the pixels that are not
// black (the cell's bars and a dark cell are black; every test picture's background is bright).
// Empty when the whole region is black.
QRect shownPictureArea(const QImage& grab, const QRect& region);

// The second stamped into the picture the panel's selected channel shows, read from a snapshot of
// that channel; -1 when there is none or its stamp cannot be read.
int selectedChannelSecond(QVideoPanel& panel);

}  // namespace testrec
