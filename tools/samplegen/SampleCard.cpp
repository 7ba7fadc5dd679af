// The plan of the sample card and the writing of its recordings through the recording writer.
// Each second of a recording is produced channel by channel (test pictures encoded, voice frames,
// one GPS fix) and handed to the writer in timestamp order, so nothing larger than one second of
// frames is ever held in memory.
#include "tools/samplegen/SampleCard.h"

#include "tools/samplegen/DriveRoute.h"
#include "tools/samplegen/TestPattern.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>
#include <thread>

namespace samplegen {

namespace {

using recwriter::Version;

// Turns the options into recording plans, and each plan into files on the card. planCard() picks
// entries from a built-in table and completes them, either as the usual card or as one crowded
// day. writePlannedRecording() then opens a ChannelStream per channel, derives the writer's spec
// from the plan and goes second by second: encode the channels in parallel, sort their frames, put
// the GPS fix in front and add everything to the writer. File names, spec and encoders are all
// taken from the same plan, which keeps their channel count, codec and start time in agreement.
constexpr int kMaxChannels = 15;  // the channel number has four bits in frame headers
constexpr const char* kVehicleName = "BJ-A12345";
constexpr int kDefaultSeconds = 12;
constexpr int kLongSeconds = 130;   // room for seeks past the second minute
constexpr int kBigDaySeconds = 60;  // the recordings of a big day last a minute each

// One entry of the default plan.
struct PlanEntry {
    int day;  // 0, 1, 2: days after the first
    int hour, minute;
    Version version;
    int channels;
    // The entry's own length, used unless the options set one for every recording.
    int seconds;
    NameScheme scheme;
    // At most the first two characters reach the file name, and the SplitField name leaves them
    // out.
    const char* alarmField;
    // Takes effect only for versions that hasAlarmTable() accepts.
    bool alarms;
    bool damaged;
};

// The first row is also the template for a version that the table lacks, see wantedEntries(). A
// change to its time, channels or naming scheme carries over to those recordings.
const PlanEntry kDefaultPlan[] = {
    {0, 8, 30, Version::V502, 4, 20, NameScheme::FixedWidth, "01", false, false},
    {0, 8, 45, Version::V502, 4, kDefaultSeconds, NameScheme::FixedWidth, "01", true, false},
    {0, 9, 0, Version::V710, 4, kDefaultSeconds, NameScheme::FixedWidth, "00", false, false},
    {1, 10, 0, Version::V600, 8, kDefaultSeconds, NameScheme::SplitField, "", false, false},
    {1, 10, 20, Version::V720, 4, kDefaultSeconds, NameScheme::FixedWidth, "00", false, false},
    {1, 10, 40, Version::V730, 4, kDefaultSeconds, NameScheme::FixedWidth, "05", false, false},
    {2, 8, 30, Version::V502, 4, kLongSeconds, NameScheme::FixedWidth, "01", false, false},
    {2, 8, 35, Version::V800, 8, kDefaultSeconds, NameScheme::FixedWidth, "00", false, false},
    {2, 8, 40, Version::V740, 4, kDefaultSeconds, NameScheme::FixedWidth, "00", false, false},
    {2, 8, 50, Version::V600, 4, kDefaultSeconds, NameScheme::HayFixedWidth, "00", false, false},
    {2, 9, 0, Version::V502, 4, kDefaultSeconds, NameScheme::FixedWidth, "01", false, true},
};

bool hasAlarmTable(Version v)
{
    return v == Version::V502 || v == Version::V503 || v == Version::V600;
}

// Alarm records of an alarm recording: kind, second of the day it began, its length in seconds.
std::vector<recwriter::AlarmRecord> alarmRecords(const QDateTime& start, int seconds)
{
    // Alarm times count seconds from midnight, so a recording that starts at 08:45 has first =
    // 31500.
    const uint32_t first = static_cast<uint32_t>(QTime(0, 0).secsTo(start.time()));
    const uint32_t kinds[] = {1, 2, 4};  // emergency button, speeding, collision
    std::vector<recwriter::AlarmRecord> records;
    for (int i = 0; i < 3; ++i) {
        // Places the alarms at one, two and three quarters of the recording. For 12 seconds
        // starting at 08:45 they begin at 31503, 31506 and 31509.
        const uint32_t at = static_cast<uint32_t>(seconds) * static_cast<uint32_t>(i + 1) / 4;
        records.push_back({kinds[i], first + at, 3});
    }
    return records;
}

RecordingPlan planFromEntry(const PlanEntry& entry, const SampleOptions& options)
{
    RecordingPlan plan;
    plan.version = entry.version;
    const QDate day = options.firstDay.addDays(entry.day);
    // The wall-clock time is labelled UTC so that no time zone or daylight saving rule shifts it;
    // names, folder and timestamps then show the same hour.
    plan.start = QDateTime(day, QTime(entry.hour, entry.minute, 0), Qt::UTC);
    plan.seconds = options.seconds > 0 ? options.seconds : entry.seconds;
    // An option of 0 or less leaves the entry's count in force. The clamp also guarantees at least
    // one channel, which produceSecond() relies on.
    const int channels =
        std::clamp(options.channels > 0 ? options.channels : entry.channels, 1, kMaxChannels);
    // The length of this list is the plan's channel count, as channels() returns its size.
    for (int c = 1; c <= channels; ++c)
        plan.frameRates.push_back(options.fps > 0 ? options.fps : defaultFrameRate(c));
    plan.width = options.width;
    plan.height = options.height;
    plan.detail = options.detail;
    // The version decides the codec, not options.codec; entries that clash with a requested codec
    // were dropped in wantedEntries().
    plan.codec = recwriter::isH265(entry.version) ? VideoCodec::H265 : VideoCodec::H264;
    plan.voice = options.voice;
    plan.audio = options.audio;
    // These recorders store voice frames bare; their readers put the header back.
    plan.voiceHeaders = entry.version != Version::V740;
    plan.scheme = entry.scheme;
    // A SplitField name carries no channel tag, so the files of a one-file-per-channel version
    // would all get the same name.
    if (plan.scheme == NameScheme::SplitField && recwriter::isOneChannelPerFile(entry.version))
        plan.scheme = NameScheme::FixedWidth;
    plan.alarmField = entry.alarmField;
    if (entry.alarms && hasAlarmTable(entry.version))
        plan.alarms = alarmRecords(plan.start, plan.seconds);
    plan.damaged = entry.damaged;
    plan.folder = day.toString("yyyyMMdd");
    return plan;
}

QString layoutTag(bool singleFile, int channel)
{
    if (singleFile)
        return "N0";
    // Hexadecimal keeps the tag at two characters up to kMaxChannels: channel 10 gives NA and 15
    // gives NF.
    return "N" + QString::number(channel, 16).toUpper();
}

QString fileName(const RecordingPlan& plan, bool singleFile, int channel)
{
    const QString date = plan.start.toString("yyyyMMdd");
    const QString time = plan.start.toString("HHmmss");
    const QString ext = plan.codec == VideoCodec::H265 ? "265" : "264";
    switch (plan.scheme) {
    case NameScheme::SplitField:
        // The two-argument arg() fills both places of %1 and %2, and the next call fills %3 with
        // the channel count. Eight channels from 10:00 on 13 December 2026 give
        // cam_20261213_100000_CH08_20261213100000.tac.
        return QString("cam_%1_%2_CH%3_%1%2.tac").arg(date, time).arg(plan.channels(), 2, 10, QChar('0'));
    case NameScheme::HayFixedWidth:
        // The extra 0 before the alarm field makes up for the prefix being one character shorter
        // than H264, so the name stays at 30 characters.
        return QString("HAY_%1_%2_%3_0%4.%5")
            .arg(date, time, layoutTag(singleFile, channel), plan.alarmField.left(2), ext);
    case NameScheme::FixedWidth:
        break;
    }
    const QString prefix = plan.codec == VideoCodec::H265 ? "H265" : "H264";
    return QString("%1_%2_%3_%4_%5.%6")
        .arg(prefix, date, time, layoutTag(singleFile, channel), plan.alarmField.left(2), ext);
}

// The frames of one channel, produced a second at a time.
class ChannelStream {
public:
    ChannelStream(const RecordingPlan& plan, int channel)
        : plan_(plan),
          channel_(channel),
          fps_(plan.frameRates[channel - 1]),
          pattern_(plan.width, plan.height, channel)
    {
        pattern_.setDetail(plan.detail);
    }

    // Has to succeed before produce() is called. The voice encoder is opened only for plans with
    // audio, and produce() leaves it alone otherwise.
    bool open(QString* error)
    {
        if (!video_.open(plan_.codec, plan_.width, plan_.height, fps_)) {
            *error = QString::fromLatin1(video_.errorText());
            return false;
        }
        if (plan_.audio && !voice_.open(plan_.voice, toneFrequency(channel_))) {
            *error = QString("libavcodec cannot encode %1 audio").arg(voiceCodecName(plan_.voice));
            return false;
        }
        return true;
    }

    // Appends the video and voice frames of one second to out.
    bool produce(int second, uint64_t firstTimestamp, std::vector<recwriter::Frame>& out)
    {
        const uint64_t secondStart = firstTimestamp + static_cast<uint64_t>(second) * 1000;
        // QTime wraps at midnight, so the clock drawn into the pictures goes on from 00:00:00.
        const QTime clock = plan_.start.time().addSecs(second);
        for (int i = 0; i < fps_; ++i) {
            EncodedPicture picture;
            if (!video_.encode(pattern_.draw(clock, PatternStamp{second, i}), &picture))
                return false;
            recwriter::Frame frame;
            frame.type = recwriter::FrameVideo;
            frame.channel = channel_;
            // The encoder reports which pictures are key frames; the position within the second is
            // not used for this.
            frame.kind = picture.key ? recwriter::kKeyFrameKind : 0;
            frame.timestampMs = secondStart + static_cast<uint64_t>(i) * 1000 / fps_;
            frame.payload = picture.data;
            out.push_back(std::move(frame));
        }
        if (!plan_.audio)
            return true;
        for (int k = 0; k < kVoiceFramesPerSecond; ++k) {
            recwriter::Frame frame;
            frame.type = recwriter::FrameAudio;
            frame.channel = channel_;
            frame.timestampMs = secondStart + static_cast<uint64_t>(k) * 1000 / kVoiceFramesPerSecond;
            // On failure the frames appended so far stay in out, and the caller has to discard
            // them.
            if (!voice_.nextFrame(&frame.payload, plan_.voiceHeaders))
                return false;
            out.push_back(std::move(frame));
        }
        return true;
    }

private:
    // Held by reference, so the plan must outlive the stream. writePlannedRecording() keeps both
    // within one call.
    const RecordingPlan& plan_;
    int channel_;
    int fps_;
    TestPattern pattern_;
    VideoEncoder video_;
    VoiceEncoder voice_;
};

recwriter::RecordingSpec specOf(const RecordingPlan& plan)
{
    recwriter::RecordingSpec spec;
    spec.version = plan.version;
    spec.text = kVehicleName;
    spec.startTime = plan.start;
    spec.seconds = plan.seconds;
    // Drops whatever channels a new spec starts with, leaving just those of the plan.
    spec.channels.clear();
    for (int c = 1; c <= plan.channels(); ++c) {
        recwriter::ChannelSpec channel;
        channel.number = static_cast<uint8_t>(c);
        channel.present = true;
        channel.frameRate = static_cast<uint8_t>(plan.frameRates[c - 1]);
        channel.width = static_cast<uint16_t>(plan.width);
        channel.height = static_cast<uint16_t>(plan.height);
        channel.audio = plan.audio;
        spec.channels.push_back(channel);
    }
    spec.audioCode = audioCodeOf(plan.voice);
    spec.audio = plan.audio;
    spec.voiceFrameHeaders = plan.voiceHeaders;
    spec.alarms = plan.alarms;
    // Damage is only requested through the spec here; frames are produced and added the same way
    // as for an intact recording.
    if (plan.damaged) {
        spec.damage.zeroIndex = true;
        spec.durationField = 0;
    }
    spec.logFrames = false;
    spec.logPayloads = false;
    return spec;
}

// Orders one second's frames for the file: by timestamp, video before audio at the same moment,
// then by channel.
void sortForFile(std::vector<recwriter::Frame>& frames)
{
    // The order of types rests on the numeric values of the frame type constants. At the start of
    // a second with two channels this gives video 1, video 2, voice 1, voice 2, unlike the
    // built-in frames, which keep each channel's video and voice together.
    std::stable_sort(frames.begin(), frames.end(), [](const recwriter::Frame& a, const recwriter::Frame& b) {
        if (a.timestampMs != b.timestampMs)
            return a.timestampMs < b.timestampMs;
        if (a.type != b.type)
            return a.type < b.type;
        return a.channel < b.channel;
    });
}

// Produces one second of every channel, spreading the channels over up to jobs threads.
bool produceSecond(std::vector<std::unique_ptr<ChannelStream>>& streams, int second, uint64_t first, int jobs,
                   std::vector<recwriter::Frame>& out)
{
    const int count = static_cast<int>(streams.size());
    // Needs at least one stream, since std::clamp is undefined when its upper bound is below the
    // lower one. More jobs than channels would leave threads idle.
    const int threads = std::clamp(jobs, 1, count);
    std::vector<std::vector<recwriter::Frame>> perChannel(count);
    // Uses char because std::vector<bool> packs its flags into shared words, and threads setting
    // neighbouring flags would then race.
    std::vector<char> ok(count, 0);
    auto work = [&](int worker) {
        // Workers take channels in strides, so no two touch the same stream or result list. With 5
        // channels and 2 threads, worker 0 has indexes 0, 2 and 4 and worker 1 has 1 and 3.
        for (int c = worker; c < count; c += threads)
            ok[c] = streams[c]->produce(second, first, perChannel[c]) ? 1 : 0;
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t)
        pool.emplace_back(work, t);
    // The calling thread is worker 0, so with one job no thread is started.
    work(0);
    // The results may be read only after the join, and destroying a thread that was not joined
    // would end the program.
    for (std::thread& t : pool)
        t.join();
    for (int c = 0; c < count; ++c) {
        if (!ok[c])
            return false;
        // Appending in channel order makes the result independent of which thread finished first.
        for (recwriter::Frame& f : perChannel[c])
            out.push_back(std::move(f));
    }
    return true;
}

}  // namespace

int defaultFrameRate(int channel)
{
    return channel % 2 == 1 ? 25 : 12;
}

bool codecFits(recwriter::Version version, const SampleOptions& options)
{
    return !options.codecSet || recwriter::isH265(version) == (options.codec == VideoCodec::H265);
}

namespace {

// The entries of the card that the options keep. A version the card does not hold gets one
// recording of its own on the first day.
std::vector<PlanEntry> wantedEntries(const SampleOptions& options)
{
    std::vector<PlanEntry> entries;
    // A requested version that cannot hold the requested codec leaves nothing to write. Past this
    // check, the loop only has to compare versions when one is set.
    if (options.onlySet && !codecFits(options.only, options))
        return entries;
    for (const PlanEntry& entry : kDefaultPlan) {
        if (options.onlySet ? entry.version == options.only : codecFits(entry.version, options))
            entries.push_back(entry);
    }
    if (entries.empty() && options.onlySet) {
        // The copy keeps the first row's day, 08:30 start, four channels and FixedWidth name, and
        // has neither alarms nor damage.
        PlanEntry entry = kDefaultPlan[0];
        entry.version = options.only;
        entry.seconds = kDefaultSeconds;
        entry.alarmField = recwriter::isOneChannelPerFile(options.only) ? "00" : "01";
        entries.push_back(entry);
    }
    return entries;
}

// A big day: the wanted entries taken in turn, each moved to its place in the day (file names
// and folders follow from the start).
std::vector<RecordingPlan> planBigDay(const std::vector<PlanEntry>& entries, const SampleOptions& options)
{
    std::vector<RecordingPlan> plans;
    // Needs dayRecordings above 0 and a non-empty entry list, because both serve as divisors
    // below; planCard() checks them first.
    const int count = std::min(options.dayRecordings, kMaxDayRecordings);
    // Rounds down but is at least 1, so starts differ and stay within the day. For 1000 recordings
    // the spacing is 86 seconds and the last one starts at 23:51:54.
    const int spacing = kMaxDayRecordings / count;
    plans.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        PlanEntry entry = entries[static_cast<size_t>(i) % entries.size()];
        const QTime start = QTime(0, 0).addSecs(i * spacing);
        entry.day = 0;
        entry.hour = start.hour();
        entry.minute = start.minute();
        // A length set in the options still wins over this in planFromEntry().
        entry.seconds = kBigDaySeconds;
        RecordingPlan plan = planFromEntry(entry, options);
        // An entry holds only hour and minute, so the seconds are added afterwards: with a spacing
        // of 86 the second recording moves from 00:01:00 to 00:01:26.
        plan.start = plan.start.addSecs(start.second());
        // The alarm records were computed from the start without its seconds and have to be
        // rebuilt from the final one.
        if (!plan.alarms.empty())
            plan.alarms = alarmRecords(plan.start, plan.seconds);
        plans.push_back(std::move(plan));
    }
    return plans;
}

}  // namespace

std::vector<RecordingPlan> planCard(const SampleOptions& options)
{
    const std::vector<PlanEntry> entries = wantedEntries(options);
    if (entries.empty())
        return {};
    if (options.dayRecordings > 0)
        return planBigDay(entries, options);
    std::vector<RecordingPlan> plans;
    for (const PlanEntry& entry : entries)
        plans.push_back(planFromEntry(entry, options));
    return plans;
}

QStringList fileNames(const RecordingPlan& plan)
{
    // The channel 0 passed here is not used, as layoutTag() returns N0 for any single file.
    if (!recwriter::isOneChannelPerFile(plan.version))
        return {fileName(plan, true, 0)};
    QStringList names;
    for (int c = 1; c <= plan.channels(); ++c)
        names << fileName(plan, false, c);
    return names;
}

bool writePlannedRecording(const RecordingPlan& plan, const QString& cardDir, int jobs, QString* error,
                           QStringList* writtenPaths)
{
    QString ignored;
    // Lets the code below store a reason even when the caller passed no error string.
    QString& why = error ? *error : ignored;
    const QDir folder(QDir(cardDir).filePath(plan.folder));
    if (!QDir().mkpath(folder.path())) {
        why = "cannot create " + folder.path();
        return false;
    }
    QStringList paths;
    for (const QString& name : fileNames(plan))
        paths << folder.filePath(name);

    std::vector<std::unique_ptr<ChannelStream>> streams;
    for (int c = 1; c <= plan.channels(); ++c) {
        streams.push_back(std::make_unique<ChannelStream>(plan, c));
        // The encoders are opened before the writer opens any file, so a codec that is not
        // available ends the call with no files to remove.
        if (!streams.back()->open(&why))
            return false;
    }
    const recwriter::RecordingSpec spec = specOf(plan);
    recwriter::RecordingWriter writer(spec);
    // A recording that cannot be finished leaves no partial files behind.
    auto fail = [&](const QString& reason) {
        // The reason is stored before finish() runs, so an error raised while finishing cannot
        // replace it. Finishing comes before the removal because some systems refuse to delete a
        // file that is still open.
        why = reason;
        writer.finish();
        for (const QString& path : paths)
            QFile::remove(path);
        return false;
    };
    if (!writer.open(paths))
        return fail(writer.errorString());
    // Taken from the spec and not from the plan, because the version decides whether time counts
    // from midnight or from the epoch.
    const uint64_t first = recwriter::firstTimestamp(spec);
    const DriveRoute route;
    for (int second = 0; second < plan.seconds; ++second) {
        std::vector<recwriter::Frame> frames;
        recwriter::Frame gps;
        gps.type = recwriter::FrameGps;
        gps.channel = 0;
        gps.timestampMs = first + static_cast<uint64_t>(second) * 1000;
        gps.hasFix = true;
        gps.fix = route.fixAt(plan.start.addSecs(second));
        if (!produceSecond(streams, second, first, jobs, frames))
            return fail("encoding failed");
        sortForFile(frames);
        // The fix goes in after sorting, so sortForFile() need not rank GPS frames. Its timestamp
        // is the start of the second, which no other frame precedes, so time order still holds.
        frames.insert(frames.begin(), gps);
        for (const recwriter::Frame& frame : frames) {
            if (!writer.addFrame(frame))
                return fail(writer.errorString());
        }
    }
    // A recording counts as written only once finishing succeeds; otherwise its files are removed
    // like those of any other failure.
    if (!writer.finish())
        return fail(writer.errorString());
    // Filled in on success only, so after a failure the caller's list is unchanged.
    if (writtenPaths)
        *writtenPaths = paths;
    return true;
}

}  // namespace samplegen
