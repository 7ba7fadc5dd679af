// The speed steps of playback: one ordered table from the fastest backward step to the fastest
// forward one, with normal speed (step 0) in the middle. Speed up and speed down move along it, the
// panel accepts only its steps and clamps them for recordings without a key-frame index, the speed
// button shows its text, and the playback clock runs at its rate. How the channels read and
// decode at a step (every frame, or key frames only) is also decided here.
#pragma once

#include <QString>

namespace speedsteps {

// The steps, slowest (fastest backward) first. 0 is normal speed.
constexpr int kSteps[] = {-32, -16, -8, -4, -2, 0, 2, 4, 8, 16, 32};
// Without a key-frame index a recording plays only forward and at no more than this step: there
// is nothing to jump backward or from key frame to key frame with.
constexpr int kFastestWithoutIndex = 4;

bool isStep(int step);
// The next faster step (the last one stays); a value that is no step goes to 2.
int faster(int step);
// The next slower step (the first one stays); a value that is no step goes to -2.
int slower(int step);
// The step a recording can play: unchanged with a key-frame index, else clamped to 0 .. 4.
int playable(int step, bool hasKeyFrameIndex);
// The text of the speed button: "1" at normal speed, else the step with its sign ("4", "-2").
QString text(int step);
// How many times real time the playback clock runs: 1 at normal speed, else the step (negative
// backward).
int rate(int step);

// How the channels read and decode at a step.
enum class ReadMode {
    Frames,         // forward, every frame (dropping what a channel cannot decode in time)
    KeyFrames,      // forward, the key frame of each second at its own time
    ReverseGroups,  // backward, every frame: each group of pictures decoded forward, shown backward
    ReverseKeys,    // backward, the key frame of each second at its own time
};
ReadMode readMode(int step);
// Key frames only: from 8 upwards and from -8 downwards.
bool isKeyFramesOnly(int step);

}  // namespace speedsteps
