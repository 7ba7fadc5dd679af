// The speed step table and what each step means.
#include "playback/SpeedSteps.h"

#include <algorithm>
#include <iterator>

namespace speedsteps {

namespace {
constexpr int kNormal = 0;
constexpr int kFirstForward = 2;
constexpr int kFirstBackward = -2;
// From this step on (forward and backward), only key frames are read.
constexpr int kKeyFramesFrom = 8;

// The position of a step in the table, or -1.
int indexOf(int step)
{
    const auto* found = std::find(std::begin(kSteps), std::end(kSteps), step);
    return found == std::end(kSteps) ? -1 : int(found - std::begin(kSteps));
}

constexpr int kLastIndex = int(std::size(kSteps)) - 1;
}  // namespace

bool isStep(int step)
{
    return indexOf(step) >= 0;
}

int faster(int step)
{
    const int i = indexOf(step);
    return i < 0 ? kFirstForward : kSteps[std::min(i + 1, kLastIndex)];
}

int slower(int step)
{
    const int i = indexOf(step);
    return i < 0 ? kFirstBackward : kSteps[std::max(i - 1, 0)];
}

int playable(int step, bool hasKeyFrameIndex)
{
    if (hasKeyFrameIndex)
        return step;
    return std::clamp(step, kNormal, kFastestWithoutIndex);
}

QString text(int step)
{
    return QString::number(rate(step));
}

int rate(int step)
{
    return step == kNormal ? 1 : step;
}

ReadMode readMode(int step)
{
    if (step >= kKeyFramesFrom)
        return ReadMode::KeyFrames;
    if (step <= -kKeyFramesFrom)
        return ReadMode::ReverseKeys;
    if (step < 0)
        return ReadMode::ReverseGroups;
    return ReadMode::Frames;
}

bool isKeyFramesOnly(int step)
{
    const ReadMode mode = readMode(step);
    return mode == ReadMode::KeyFrames || mode == ReadMode::ReverseKeys;
}

}  // namespace speedsteps
