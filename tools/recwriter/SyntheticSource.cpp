// The writer's built-in frames: per second one GPS fix (optional), then every present channel's
// video access units (a key frame first) and voice frames, ordered by timestamp. Payload bytes
// are deterministic pseudo-random bytes behind a start code, so that each frame is distinct and
// files of any size can be produced quickly without holding them in memory.
#include "tools/recwriter/FormatLayout.h"
#include "tools/recwriter/RecordingWriter.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace recwriter {

namespace {

// Feeds the recording writer with made-up frames through a callable that yields one frame per
// call. syntheticSource() wraps a SyntheticFrames object, which builds a whole second of frames,
// sorts it, hands it out frame by frame and then builds the next second. The random part of a
// payload follows from the spec's payload seed and the frame's channel, second and number, so the
// same spec gives the same frames again. firstTimestamp() sets the time origin, and the sample
// card code uses it too, so both count from the same start.
constexpr double kDriveStartLatitude = 22.5431;  // a drive through a city, heading north-east
constexpr double kDriveStartLongitude = 114.0579;
constexpr double kDriveStepLatitude = 0.00011;  // about 12 m per second
constexpr double kDriveStepLongitude = 0.00009;
constexpr double kDriveBaseSpeedKmh = 42.0;
constexpr double kDriveCourse = 38.5;
constexpr uint8_t kAlawSilence = 0xD5;
constexpr uint64_t kMsPerDay = 86400000ull;

// xorshift64*: cheap deterministic bytes.
class ByteStream {
public:
    explicit ByteStream(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull)
    {
        // A zero state would stay zero through the shifts and xors of next(), and every value
        // drawn would be zero.
        if (state_ == 0)
            state_ = 1;
    }
    uint64_t next()
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    void fill(char* data, size_t count)
    {
        while (count >= 8) {
            const uint64_t value = next();
            std::memcpy(data, &value, 8);
            data += 8;
            count -= 8;
        }
        // One more draw covers the 0 to 7 bytes left over: for 20 bytes the loop copies 16 and
        // this copies 4.
        const uint64_t value = next();
        std::memcpy(data, &value, count);
    }

private:
    uint64_t state_;
};

QByteArray pseudoRandomPayload(uint64_t seed, const QByteArray& prefix, uint32_t size)
{
    // The size is raised to at least the prefix length, so the start code is kept whole and the
    // count passed to fill() cannot drop below zero. Leaving the array uninitialized works because
    // the prefix and fill() together write every byte.
    QByteArray bytes(static_cast<int>(std::max<uint32_t>(size, prefix.size())), Qt::Uninitialized);
    std::memcpy(bytes.data(), prefix.constData(), prefix.size());
    ByteStream(seed).fill(bytes.data() + prefix.size(), bytes.size() - prefix.size());
    return bytes;
}

QByteArray videoPrefix(bool h265, bool key)
{
    // fromHex() skips the space. Each prefix is a four-byte start code and the NAL unit header,
    // which takes two bytes in H.265 and one in H.264.
    if (h265)
        return key ? QByteArray::fromHex("0000000126 01") : QByteArray::fromHex("0000000102 01");
    return key ? QByteArray::fromHex("0000000165") : QByteArray::fromHex("0000000141");
}

GpsFix driveFix(const RecordingSpec& spec, int second)
{
    if (!spec.gpsFixes.empty()) {
        // Given fixes start over when the recording outlasts them: with 3 fixes, second 4 uses
        // index 1. A fix that has a valid time keeps it, even when repeated.
        GpsFix fix = spec.gpsFixes[second % spec.gpsFixes.size()];
        if (!fix.time.isValid())
            fix.time = spec.startTime.addSecs(second);
        return fix;
    }
    GpsFix fix;
    fix.latitude = kDriveStartLatitude + kDriveStepLatitude * second;
    fix.longitude = kDriveStartLongitude + kDriveStepLongitude * second;
    fix.speedKmh = kDriveBaseSpeedKmh + (second % 10);
    fix.course = kDriveCourse;
    fix.status = 'A';
    fix.time = spec.startTime.addSecs(second);
    return fix;
}

class SyntheticFrames {
public:
    explicit SyntheticFrames(const RecordingSpec& spec) : spec_(spec), base_(firstTimestamp(spec)) { }

    bool next(Frame& frame)
    {
        // This is a loop because a second can come out empty, for instance with GPS off and no
        // channel present.
        while (next_ >= pending_.size()) {
            if (second_ >= spec_.seconds)
                return false;
            fillSecond(second_++);
        }
        frame = std::move(pending_[next_++]);
        return true;
    }

private:
    struct Slot {
        uint64_t timestamp;
        // Breaks ties between equal timestamps: GPS has 0, video channel * 2 and voice channel * 2
        // + 1, so channel 1 gets 2 and 3 and channel 2 gets 4 and 5.
        int order;
        Frame frame;
    };

    void fillSecond(int second)
    {
        std::vector<Slot> slots;
        const uint64_t secondStart = base_ + uint64_t(second) * 1000;
        if (spec_.gps) {
            Frame gps;
            gps.type = FrameGps;
            gps.channel = 0;
            gps.timestampMs = secondStart;
            gps.hasFix = true;
            gps.fix = driveFix(spec_, second);
            slots.push_back({secondStart, 0, gps});
        }
        for (size_t i = 0; i < spec_.channels.size(); ++i) {
            if (spec_.channels[i].present)
                addChannelSecond(slots, static_cast<int>(i) + 1, second, secondStart);
        }
        // Sorting one second at a time is enough, because frame offsets stay below 1000 ms and
        // cannot reach into the next second.
        std::stable_sort(slots.begin(), slots.end(), [](const Slot& a, const Slot& b) {
            return a.timestamp != b.timestamp ? a.timestamp < b.timestamp : a.order < b.order;
        });
        pending_.clear();
        next_ = 0;
        for (Slot& slot : slots)
            pending_.push_back(std::move(slot.frame));
    }

    void addChannelSecond(std::vector<Slot>& slots, int channel, int second, uint64_t secondStart)
    {
        const ChannelSpec& spec = spec_.channels[channel - 1];
        // A frame rate of 0 counts as 1, which avoids a division by zero below and still gives the
        // second its key frame.
        const int fps = std::max<int>(1, spec.frameRate);
        for (int i = 0; i < fps; ++i) {
            Frame video;
            video.type = FrameVideo;
            video.channel = channel;
            video.kind = i == 0 ? kKeyFrameKind : 0;
            // Integer division rounds down: at 12 frames the offsets are 0, 83, 166, 250 and so on
            // up to 916 ms.
            video.timestampMs = secondStart + uint64_t(i) * 1000 / fps;
            const uint64_t seed = payloadSeed(channel, second, i);
            video.payload = pseudoRandomPayload(seed, videoPrefix(isH265(spec_.version), i == 0),
                                                i == 0 ? spec_.keyFrameBytes : spec_.frameBytes);
            // Braced values are evaluated left to right, so the timestamp is read before the frame
            // is moved.
            slots.push_back({video.timestampMs, channel * 2, std::move(video)});
        }
        if (!spec.audio || spec_.audioFramesPerSecond <= 0)
            return;
        for (int j = 0; j < spec_.audioFramesPerSecond; ++j) {
            Frame audio;
            audio.type = FrameAudio;
            audio.channel = channel;
            audio.timestampMs = secondStart + uint64_t(j) * 1000 / spec_.audioFramesPerSecond;
            // Adding 1000 keeps voice seeds apart from the video seeds of the same second, whose
            // frame numbers start at 0.
            audio.payload = voicePayload(payloadSeed(channel, second, 1000 + j));
            slots.push_back({audio.timestampMs, channel * 2 + 1, std::move(audio)});
        }
    }

    QByteArray voicePayload(uint64_t seed) const
    {
        if (spec_.voiceFrameHeaders)
            return pseudoRandomPayload(seed, voiceFrameHeader(),
                                       kVoiceFrameHeaderBytes + spec_.audioFrameBytes);
        // Without the header the frame must not look as if it had one: it starts with A-law silence.
        const QByteArray start(2, static_cast<char>(kAlawSilence));
        return pseudoRandomPayload(seed, start, std::max<uint32_t>(2, spec_.audioFrameBytes));
    }

    uint64_t payloadSeed(int channel, int second, int frame) const
    {
        // Each part has its own bit range while the frame number stays below 4096, the second
        // below 2^20 and the channel below 256. With payload seed 0, channel 1, second 2 and frame
        // 3 give 2^32 + 8192 + 3.
        return (uint64_t(spec_.payloadSeed) << 40) ^ (uint64_t(channel) << 32) ^ (uint64_t(second) << 12) ^
            uint64_t(frame);
    }

    RecordingSpec spec_;
    uint64_t base_;
    int second_ = 0;
    std::vector<Frame> pending_;
    size_t next_ = 0;
};

}  // namespace

uint64_t firstTimestamp(const RecordingSpec& spec)
{
    // Zero means that no timestamp was set, so an explicit start of 0 cannot be told from the
    // default.
    if (spec.firstTimestampMs != 0)
        return spec.firstTimestampMs;
    const QDateTime start =
        spec.startTime.isValid() ? spec.startTime : QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    // Formats with a 32-bit timestamp count from midnight of the start day, so 08:30:00 gives
    // 30600000. The others count from the epoch.
    if (hasTimestamp32(spec.version))
        return static_cast<uint64_t>(start.time().msecsSinceStartOfDay()) % kMsPerDay;
    return static_cast<uint64_t>(start.toMSecsSinceEpoch());
}

FrameSource syntheticSource(const RecordingSpec& spec)
{
    // Copies of the returned callable share this one object and so its position; a second pass
    // needs a new source. The object keeps its own copy of the spec, so the caller's may go away.
    auto frames = std::make_shared<SyntheticFrames>(spec);
    return [frames](Frame& frame) { return frames->next(frame); };
}

}  // namespace recwriter
