// Runs `vexa sample` into a temporary folder once and checks the card it writes: the file names
// of both naming schemes, the formats and channel counts, one key frame per second, video that
// decodes to each channel's own test picture, voice frames with each channel's tone, one GPS fix
// per second along a plausible drive, alarm records, and the one damaged index.
#include "CardFile.h"
#include "support/VexaRun.h"

#include "platform/VoiceEngine.h"
#include "reader/QFileReader.h"
#include "reader/QFileReaderV502.h"
#include "reader/QFileReaderV600.h"
#include "reader/QFileReaderV710.h"
#include "reader/QFileReaderV720.h"
#include "reader/QFileReaderV730.h"
#include "reader/QFileReaderV740.h"
#include "reader/QFileReaderV800.h"
#include "tools/samplegen/TestPattern.h"
#include "tools/samplegen/VoiceEncoder.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <typeinfo>

namespace {

// The start and layout a file name gives, read the way the storage search reads it.
struct NameInfo {
    // Stays false for a name that fits neither scheme; the other fields are then left at their
    // defaults.
    bool ok = false;
    // The name starts with "cam", ends with "tac" and is read by its underscores instead of by
    // fixed positions.
    bool splitField = false;
    // A fixed-width name with a HAY or VVS prefix, whose fields sit one character earlier than in
    // the other fixed-width names.
    bool hay = false;
    QString date;  // yyyyMMdd
    QString time;  // hhmmss
    QString tag;   // layout tag of fixed-width names
};

// Tries the underscore-separated scheme first, then the fixed-width one. Only the shape of the
// name is checked here; whether the digits form a real date and time shows later, when startOf
// builds a QDateTime from them.
NameInfo parseName(const QString& name)
{
    NameInfo info;
    if (name.startsWith("cam") && name.endsWith("tac")) {
        const QStringList fields = name.split('_');
        // Field 4 must hold 8 date digits and 6 time digits in one run, so both the field count
        // and its length are checked before it is cut.
        if (fields.size() < 5 || fields[4].size() < 14)
            return info;
        info.splitField = true;
        info.date = fields[4].mid(0, 8);
        info.time = fields[4].mid(8, 6);
        info.ok = true;
        return info;
    }
    // The fixed positions below hold only for names of exactly 30 characters.
    if (name.size() != 30)
        return info;
    info.hay = name.startsWith("HAY") || name.startsWith("VVS");
    // With a HAY or VVS prefix the date is at 4 to 11, the time at 13 to 18 and the tag at 20 and
    // 21; otherwise each starts one character later. The gaps are the separators.
    info.date = name.mid(info.hay ? 4 : 5, 8);
    info.time = name.mid(info.hay ? 13 : 14, 6);
    info.tag = name.mid(info.hay ? 20 : 21, 2);
    info.ok = true;
    return info;
}

// The result carries the recorder's own clock reading, merely labelled UTC so that no local time
// zone or daylight saving shifts it. Digits that form no real date or time give an invalid
// QDateTime.
QDateTime startOf(const NameInfo& info)
{
    return QDateTime(QDate::fromString(info.date, "yyyyMMdd"), QTime::fromString(info.time, "HHmmss"),
                     Qt::UTC);
}

struct Recording {
    QDateTime start;
    std::vector<CardFile> files;  // one single file, or the channel files in tag order
    // The version is needed as well as the count: a per-channel set with just one file also has
    // one entry here, but is not a single file.
    bool single() const { return files.size() == 1 && CardFile::isSingleFileVersion(files[0].version); }
    // Requires at least one file, which Card::load ensures because it creates a group only when it
    // has a file to put in it.
    uint32_t version() const { return files.front().version; }
    // A single file states its channel count in its header; a set has one file per channel.
    int channels() const { return single() ? files[0].channelEntries : static_cast<int>(files.size()); }
};

// One channel's frames of a recording; channel 0 stands for the frames tied to no channel, which
// every file of a set holds (the first file's are taken).
std::vector<CardFrame> channelFrames(const Recording& r, int channel, int type)
{
    std::vector<CardFrame> out;
    const CardFile& file = r.single() || channel == 0 ? r.files[0] : r.files[channel - 1];
    for (const CardFrame& f : file.frames) {
        // Per-channel files leave CardFrame::channel at 0, so the channel is compared only in
        // single files. In a set the choice of file has already selected the channel.
        if (f.type == type && (!r.single() || f.channel == channel))
            out.push_back(f);
    }
    return out;
}

// Channels count from 1. The rate is byte 1 of the channel's 8-byte table entry: channel 3 of a
// single file reads byte 2 * 8 + 1 = 17, while a file of a set has just one entry and reads byte
// 1.
int channelFrameRate(const Recording& r, int channel)
{
    const CardFile& file = r.single() ? r.files[0] : r.files[channel - 1];
    const int entry = r.single() ? channel - 1 : 0;
    return static_cast<uint8_t>(file.channelTable[entry * 8 + 1]);
}

// The card holds one GPS fix per second, so the number of fixes serves as the recording's length
// throughout these tests. Unlike durationField, it also works for the damaged recording, where
// that field is zero.
int gpsSeconds(const Recording& r)
{
    return static_cast<int>(channelFrames(r, 0, 4).size());
}

// The readers write a diagnostic line per frame header; the tests keep only warnings and worse.
void dropDebugMessages(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// The card, written once for all the tests of this binary.
struct Card {
    // Removes the folder when destroyed. The shared card is a static object, so the paths in
    // recordings stay usable until the program ends.
    QTemporaryDir dir;
    std::vector<Recording> recordings;
    // Holds the names that parseName refuses too, so the naming test can report them.
    std::vector<QString> names;
    QString error;  // why the card could not be written

    // Failures are kept in error instead of being asserted here; SampleCard::SetUp turns them into
    // failed tests.
    Card()
    {
        qInstallMessageHandler(dropDebugMessages);
        if (!dir.isValid()) {
            error = "no temporary folder";
            return;
        }
        testsupport::VexaOptions options;
        // Ten minutes, since this run writes the whole card.
        options.timeoutMs = 600000;
        const testsupport::VexaRun run = testsupport::runVexa({"sample", dir.path(), "--quiet"}, options);
        if (run.exitCode != 0) {
            error = "vexa sample failed: " + run.errText();
            return;
        }
        load();
    }

    // Groups the files by the start in their names: the channel files of one recording share a
    // start and so end up together. Both maps are sorted, which puts the recordings in time order
    // and the files of a set in name order, the order the tags N1, N2 and so on are expected in.
    void load()
    {
        std::map<QDateTime, std::map<QString, QString>> byStart;  // start -> name -> path
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            names.push_back(QFileInfo(path).fileName());
            const NameInfo info = parseName(names.back());
            if (info.ok)
                byStart[startOf(info)][names.back()] = path;
        }
        for (const auto& [start, members] : byStart) {
            Recording r;
            r.start = start;
            for (const auto& [name, path] : members) {
                CardFile file;
                // A file that does not parse is noted and the loop goes on, so error lists all
                // such paths at once.
                if (!file.load(path))
                    error += "cannot parse " + path + "\n";
                r.files.push_back(std::move(file));
            }
            recordings.push_back(std::move(r));
        }
    }

    // Built on the first call, which comes from the member initializers of the first fixture,
    // before its SetUp runs. Later tests share the result and must not change the files.
    static const Card& get()
    {
        static const Card card;
        return card;
    }
};

class SampleCard : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can assume a card
    // that was written and parsed.
    void SetUp() override { ASSERT_TRUE(Card::get().error.isEmpty()) << Card::get().error.toStdString(); }

    const std::vector<Recording>& recordings_ = Card::get().recordings;
    const std::vector<QString>& names_ = Card::get().names;

    // Returns the first match in time order, or null. A channel count of 0 matches any. A zero
    // durationField marks the damaged recording, which is passed over unless asked for, so
    // find(0x502, 4) and find(0x502, 4, true) never give the same one.
    const Recording* find(uint32_t version, int channels = 0, bool damaged = false) const
    {
        for (const Recording& r : recordings_) {
            const bool isDamaged = r.files[0].durationField == 0;
            if (r.version() == version && (channels == 0 || r.channels() == channels) && isDamaged == damaged)
                return &r;
        }
        return nullptr;
    }
};

TEST_F(SampleCard, NamesFollowBothSchemesOverSeveralDays)
{
    std::set<QString> days;
    int split = 0, hay = 0, singleFixed = 0;
    for (const QString& name : names_) {
        const NameInfo info = parseName(name);
        ASSERT_TRUE(info.ok) << name.toStdString();
        ASSERT_TRUE(startOf(info).isValid()) << name.toStdString();
        // The catalogue entry reads its start from the "_"-separated fields 1 and 2.
        const QStringList fields = name.split('_');
        ASSERT_GE(fields.size(), 5) << name.toStdString();
        EXPECT_EQ(fields[1], info.date) << name.toStdString();
        EXPECT_EQ(fields[2], info.time) << name.toStdString();
        days.insert(info.date);
        split += info.splitField;
        hay += info.hay;
        // The tag N0 marks a single file among the fixed-width names; split names have no tag and
        // are counted separately.
        singleFixed += !info.splitField && info.tag == "N0";
    }
    EXPECT_GE(days.size(), 3u);
    // The set sorts yyyyMMdd text in date order, so its ends are the first and last day. With
    // three distinct days the last must be the first plus two; a gap would push it further.
    const QDate first = QDate::fromString(*days.begin(), "yyyyMMdd");
    EXPECT_EQ(QDate::fromString(*days.rbegin(), "yyyyMMdd"), first.addDays(int(days.size()) - 1))
        << "the days follow each other";
    EXPECT_GE(split, 1);
    EXPECT_GE(hay, 1);
    EXPECT_GE(singleFixed, 1);
}

TEST_F(SampleCard, FileSetsAndSingleFilesMatchTheirNames)
{
    std::set<std::pair<bool, int>> kinds;  // (single file, channels)
    for (const Recording& r : recordings_) {
        if (r.files.size() == 1) {
            const NameInfo info = parseName(QFileInfo(r.files[0].path).fileName());
            EXPECT_TRUE(info.splitField || info.tag == "N0");
            EXPECT_TRUE(CardFile::isSingleFileVersion(r.version()));
        } else {
            for (size_t i = 0; i < r.files.size(); ++i) {
                const NameInfo info = parseName(QFileInfo(r.files[i].path).fileName());
                // Tags count channels from 1 in upper-case hexadecimal: index 0 is N1 and index 9
                // is NA. This also checks that sorting by name gave channel order, which
                // channelFrames relies on when it picks files[channel - 1].
                EXPECT_EQ(info.tag, "N" + QString::number(i + 1, 16).toUpper());
                EXPECT_EQ(r.files[i].version, r.version());
                EXPECT_GE(r.files[i].version, 0x700u);
            }
        }
        // Collects each combination met, so that the loop below can demand both file kinds with 4
        // and with 8 channels.
        kinds.insert({r.single(), r.channels()});
    }
    for (const auto& kind : {std::make_pair(true, 4), std::make_pair(true, 8), std::make_pair(false, 4),
                             std::make_pair(false, 8)})
        EXPECT_EQ(kinds.count(kind), 1u) << "single " << kind.first << " channels " << kind.second;
}

TEST_F(SampleCard, HoldsEveryPlannedFormat)
{
    std::set<uint32_t> versions;
    for (const Recording& r : recordings_)
        versions.insert(r.version());
    for (uint32_t v : {0x502u, 0x600u, 0x710u, 0x720u, 0x730u, 0x740u, 0x800u})
        EXPECT_EQ(versions.count(v), 1u) << std::hex << v;
    for (const Recording& r : recordings_) {
        // The end marker belongs to single files only; the frames of a per-channel file run to the
        // end of the file.
        if (r.single()) {
            EXPECT_TRUE(r.files[0].endMarker) << r.files[0].path.toStdString();
        }
    }
}

// Checks the stored video frame by frame without decoding it: the count, the key flag, the start
// code, the first NAL unit and the timestamp have to agree with the channel's rate.
TEST_F(SampleCard, EveryChannelHasItsFrameRateAndOneKeyFramePerSecond)
{
    std::set<int> rates;
    for (const Recording& r : recordings_) {
        const int seconds = gpsSeconds(r);
        ASSERT_GT(seconds, 0);
        for (int c = 1; c <= r.channels(); ++c) {
            const int fps = channelFrameRate(r, c);
            rates.insert(fps);
            const std::vector<CardFrame> video = channelFrames(r, c, 1);
            // Fatal, because the loop reads each frame's first payload bytes and compares
            // timestamps with video[0].
            ASSERT_EQ(video.size(), size_t(fps) * seconds) << r.files[0].path.toStdString() << " ch " << c;
            const bool h265 = r.version() == 0x720;
            for (size_t i = 0; i < video.size(); ++i) {
                // Each second opens with its key frame: at 12 frames a second these are frames 0,
                // 12, 24 and so on.
                const bool key = i % fps == 0;
                EXPECT_EQ(video[i].kind, key ? 1 : 0) << "frame " << i;
                // The length is passed explicitly because the start code begins with zero bytes,
                // which would end a plain string.
                EXPECT_TRUE(video[i].payload.startsWith(QByteArray("\0\0\0\1", 4)));
                // Key frames carry the parameter sets: an H.264 SPS or an H.265 VPS.
                const int firstNal =
                    h265 ? (uint8_t(video[i].payload[4]) >> 1) & 0x3F : video[i].payload[4] & 0x1F;
                // H.264 keeps the NAL type in the low five bits, so 0x67 gives 7; H.265 keeps it
                // in the six bits after the first, so 0x40 gives 32. Comparing with key checks
                // both directions: other frames must not begin with a parameter set.
                EXPECT_EQ(firstNal == (h265 ? 32 : 7), key) << "frame " << i;
                // Milliseconds restart from a whole second each time, so rounding does not add up.
                // At 12 frames a second, frame 13 is at 1000 + 1 * 1000 / 12 = 1083.
                EXPECT_EQ(video[i].timestamp - video[0].timestamp,
                          uint64_t(i / fps * 1000 + (i % fps) * 1000 / fps));
            }
        }
    }
    // Compares the whole set, so a rate other than 12 and 25 fails just as a missing one does.
    EXPECT_EQ(rates, (std::set<int>{12, 25}));
}

// Decodes the first two seconds of each channel and reads every picture back.
class SampleCardVideo : public SampleCard, public ::testing::WithParamInterface<std::pair<uint32_t, int>> { };

// Follows the video from the file to the picture. The stamp drawn into each picture proves the
// order and that none is lost, and the dominant colour proves that the frames belong to this
// channel and not to another.
TEST_P(SampleCardVideo, DecodesToEachChannelsOwnPicture)
{
    const Recording* r = find(GetParam().first, GetParam().second);
    ASSERT_NE(r, nullptr);
    const bool h265 = r->version() == 0x720;
    for (int c = 1; c <= r->channels(); ++c) {
        const int fps = channelFrameRate(*r, c);
        const std::vector<CardFrame> video = channelFrames(*r, c, 1);
        // A new decoder for each channel, so no reference picture carries over from the previous
        // one.
        VideoDecoder decoder;
        ASSERT_TRUE(decoder.open(h265));
        std::vector<DecodedPicture> pictures;
        const size_t sent = std::min(video.size(), size_t(2 * fps));
        // Frames go in stored order from the first key frame, since the others build on earlier
        // pictures.
        for (size_t i = 0; i < sent; ++i)
            ASSERT_TRUE(decoder.decode(video[i].payload, pictures)) << "ch " << c << " frame " << i;
        // Pictures the decoder still holds come out only now; without this the count below could
        // fall short.
        decoder.flush(pictures);
        ASSERT_EQ(pictures.size(), sent) << "one picture per access unit, ch " << c;
        for (size_t i = 0; i < pictures.size(); ++i) {
            const DecodedPicture& p = pictures[i];
            samplegen::PatternStamp stamp;
            ASSERT_TRUE(samplegen::TestPattern::readStamp(p.luma.data(), p.width, p.width, p.height, &stamp));
            // At 12 frames a second, picture 13 must be stamped second 1, frame 1.
            EXPECT_EQ(stamp.second, int(i) / fps);
            EXPECT_EQ(stamp.frame, int(i) % fps);
        }
        int distance = 0;
        const QColor dominant = samplegen::dominantColour(pictures.back().image);
        EXPECT_EQ(samplegen::nearestChannelColour(dominant, &distance), c);
        EXPECT_LT(distance, 30 * 30) << "dominant colour of channel " << c << " is "
                                     << dominant.name().toStdString();
    }
}

// Each pair is a version and a channel count. Together they cover single files and per-channel
// sets, 4 and 8 channels, and both codecs, with 0x720 as the H.265 case.
INSTANTIATE_TEST_SUITE_P(Recordings, SampleCardVideo,
                         ::testing::Values(std::make_pair(0x502u, 4), std::make_pair(0x600u, 8),
                                           std::make_pair(0x720u, 4), std::make_pair(0x800u, 8)));

// Takes a key frame from the middle of a recording and gives it to a decoder that has seen nothing
// else. It decodes only if the frame brings its own parameter sets and refers to no earlier
// picture, which is what seeking depends on.
TEST_F(SampleCard, KeyFrameDecodesOnItsOwn)
{
    for (uint32_t version : {0x502u, 0x720u}) {
        const Recording* r = find(version, 4);
        ASSERT_NE(r, nullptr);
        const int fps = channelFrameRate(*r, 2);
        const std::vector<CardFrame> video = channelFrames(*r, 2, 1);
        const int second = gpsSeconds(*r) / 2;
        VideoDecoder decoder;
        ASSERT_TRUE(decoder.open(version == 0x720u));
        std::vector<DecodedPicture> pictures;
        // Frame second * fps is the key frame of that second; at() throws if the recording has
        // fewer frames.
        ASSERT_TRUE(decoder.decode(video.at(size_t(second) * fps).payload, pictures));
        // Draining brings the picture out without waiting for another frame.
        decoder.flush(pictures);
        ASSERT_EQ(pictures.size(), 1u);
        samplegen::PatternStamp stamp;
        ASSERT_TRUE(samplegen::TestPattern::readStamp(pictures[0].luma.data(), pictures[0].width,
                                                      pictures[0].width, pictures[0].height, &stamp));
        EXPECT_EQ(stamp.second, second);
        EXPECT_EQ(stamp.frame, 0);
    }
}

// Zero crossings per second of decoded A-law: twice the tone's frequency.
double aLawToneFrequency(const std::vector<CardFrame>& audio, int headerBytes)
{
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_PCM_ALAW);
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    // Raw A-law carries no description of itself, so the rate and the channel layout have to be
    // set before the codec is opened.
    ctx->sample_rate = 8000;
    av_channel_layout_default(&ctx->ch_layout, 1);
    avcodec_open2(ctx, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<int16_t> samples;
    // 25 frames of 320 one-byte samples make 8000 samples, one second of sound, which is enough to
    // measure the tone.
    for (size_t i = 0; i < audio.size() && i < 25; ++i) {
        // Skips the voice-frame header; decoded as sound, it would add false samples to each
        // frame.
        const QByteArray payload = audio[i].payload.mid(headerBytes);
        av_new_packet(packet, payload.size());
        std::copy(payload.begin(), payload.end(), packet->data);
        avcodec_send_packet(ctx, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(ctx, frame) == 0) {
            const auto* s = reinterpret_cast<const int16_t*>(frame->data[0]);
            samples.insert(samples.end(), s, s + frame->nb_samples);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&ctx);
    int crossings = 0;
    // A sample of zero counts as positive, so touching zero from above is no crossing.
    for (size_t i = 1; i < samples.size(); ++i)
        crossings += (samples[i - 1] < 0) != (samples[i] < 0);
    // Two crossings make one period: 1000 crossings in 8000 samples give 500 periods in one
    // second, so 500 Hz. Without samples the result is 0, which also avoids dividing by zero.
    return samples.empty() ? 0 : crossings / 2.0 * 8000.0 / samples.size();
}

// Checks the stored form of the voice frames and then their content, by measuring each channel's
// tone.
TEST_F(SampleCard, VoiceFramesCarryEachChannelsTone)
{
    for (const Recording& r : recordings_) {
        // Byte 41 of the header holds the audio code in single and per-channel files alike.
        const uint8_t audioCode = static_cast<uint8_t>(r.files[0].header[41]);
        EXPECT_EQ(audioCode, samplegen::audioCodeOf(samplegen::VoiceCodec::ALaw));
        const bool bare = r.version() == 0x740;  // stored without the voice-frame header
        std::set<int> tones;
        for (int c = 1; c <= r.channels(); ++c) {
            const std::vector<CardFrame> audio = channelFrames(r, c, 2);
            ASSERT_EQ(audio.size(), size_t(25 * gpsSeconds(r)));
            for (const CardFrame& f : audio) {
                if (bare) {
                    ASSERT_EQ(f.payload.size(), 320);
                    // A voice-frame header starts with the bytes 00 01. Here neither byte may
                    // match its counterpart, so bare sound cannot be mistaken for a header.
                    EXPECT_FALSE(f.payload.at(0) == char(0) || f.payload.at(1) == char(1))
                        << "reads as a header";
                } else {
                    ASSERT_EQ(f.payload.size(), 324);
                    // Read little-endian, the bytes 00 01 give 0x0100. The second word counts the
                    // sound in 16-bit units: 160 * 2 = 320 bytes, which with the 4 header bytes
                    // makes 324.
                    EXPECT_EQ(readU16(f.payload, 0), 0x0100);
                    EXPECT_EQ(readU16(f.payload, 2), 160);
                }
            }
            const double tone = aLawToneFrequency(audio, bare ? 0 : 4);
            EXPECT_NEAR(tone, samplegen::toneFrequency(c), samplegen::toneFrequency(c) * 0.03) << "ch " << c;
            // Tones are sorted into steps of 50 Hz, so 500 gives 10 and 610 gives 12. Small
            // measuring errors vanish, and two channels with nearly the same tone fall into one
            // step and fail the count below.
            tones.insert(int(std::lround(tone / 50)));
        }
        EXPECT_EQ(tones.size(), size_t(r.channels())) << "every channel has its own tone";
    }
}

struct Fix {
    // Latitude and longitude in degrees, speed in kilometres per hour.
    double lat = 0, lon = 0, speed = 0;
    QDateTime time;  // text fixes only
};

// The text writes degrees and minutes in one number: 3954.5 is 39 degrees and 54.5 minutes, so 39
// + 54.5 / 60 = 39.908.
double degreesFromText(const QByteArray& text)
{
    const double v = text.toDouble();
    const int d = int(v / 100);
    return d + (v - 100 * d) / 60;
}

// The same degrees-and-minutes number as an integer in millionths: 3954500000 becomes 3954.5 and
// then 39.908.
double degreesFromPacked(uint64_t v)
{
    const double x = v / 1000000.0;
    const int d = int(x / 100);
    return d + (x - 100 * d) / 60;
}

// The packed form holds little-endian integers at fixed offsets, with the speed in tenths, and
// leaves time unset. The text form holds zero-terminated strings at fixed offsets. The caller
// checks the payload size first, because the offsets are not checked here.
Fix parseFix(const QByteArray& p, bool packed)
{
    Fix fix;
    if (packed) {
        fix.speed = readU16(p, 1) / 10.0;
        fix.lat = degreesFromPacked(readU64(p, 6));
        fix.lon = degreesFromPacked(readU64(p, 15));
        return fix;
    }
    // Reads from the offset up to the next zero byte, so each field ends at its own terminator.
    auto field = [&](int at) { return QByteArray(p.constData() + at); };
    // The hemisphere letters are only compared, not turned into a sign, so the coordinates are
    // right for north and east alone.
    EXPECT_EQ(p[17], 'N');
    EXPECT_EQ(p[28], 'E');
    EXPECT_EQ(p[40], 'A');
    fix.lat = degreesFromText(field(18));
    fix.lon = degreesFromText(field(29));
    fix.speed = field(41).toDouble();
    // Qt places a two-digit year in the 1900s: 26 is read as 1926 and moved to 2026.
    const QDate date = QDate::fromString(QString::fromLatin1(field(0)), "ddMMyy").addYears(100);
    fix.time = QDateTime(date, QTime::fromString(QString::fromLatin1(field(7)), "HHmmss"), Qt::UTC);
    return fix;
}

// Treats the ground as flat, which is close enough for the few metres between two fixes. A degree
// of latitude is about 111 km; a degree of longitude shrinks with the cosine of the latitude, to
// about 85 km at 39.9 degrees.
double metresBetween(const Fix& a, const Fix& b)
{
    const double kDegree = 6371000.0 * 3.14159265358979 / 180;
    const double dy = (b.lat - a.lat) * kDegree;
    const double dx = (b.lon - a.lon) * kDegree * std::cos(a.lat * 3.14159265358979 / 180);
    return std::sqrt(dx * dx + dy * dy);
}

// Checks that position, speed and time tell the same story: the distance between neighbouring
// fixes has to fit the speeds they report.
TEST_F(SampleCard, GpsFixesFollowADriveOncePerSecond)
{
    for (const Recording& r : recordings_) {
        const bool packed = r.version() == 0x730 || r.version() == 0x740;
        // Fixes are stored under channel 0, so a set yields those of its first file.
        const std::vector<CardFrame> gps = channelFrames(r, 0, 4);
        ASSERT_GE(gps.size(), 10u);
        std::vector<Fix> fixes;
        for (const CardFrame& f : gps) {
            // Fatal, since parseFix reads fixed offsets within these sizes.
            ASSERT_EQ(f.payload.size(), packed ? 33 : 64);
            fixes.push_back(parseFix(f.payload, packed));
        }
        for (size_t s = 0; s < fixes.size(); ++s) {
            // Inside Beijing's Second Ring Road.
            EXPECT_GT(fixes[s].lat, 39.90);
            EXPECT_LT(fixes[s].lat, 39.95);
            EXPECT_GT(fixes[s].lon, 116.35);
            EXPECT_LT(fixes[s].lon, 116.44);
            EXPECT_LE(fixes[s].speed, 80);
            EXPECT_EQ(gps[s].timestamp - gps[0].timestamp, s * 1000);
            if (!packed) {  // receiver time is UTC, eight hours behind the recorder's Beijing clock
                EXPECT_EQ(fixes[s].time, r.start.addSecs(qint64(s) - 8 * 3600)) << s;
            }
            if (s == 0)
                continue;
            // The mean speed divided by 3.6 is metres per second, and so the metres driven in one
            // second. For 36 and 54 km/h that is 45 / 3.6 = 12.5 m, with a tolerance of 2 + 3.125
            // m. The fixed part matters near standstill, where a quarter of the distance is almost
            // nothing.
            const double expected = (fixes[s - 1].speed + fixes[s].speed) / 2 / 3.6;
            EXPECT_NEAR(metresBetween(fixes[s - 1], fixes[s]), expected, 2 + expected * 0.25)
                << "second " << s;
        }
        // A vehicle that stands still with speed 0 would pass each check above, so the total
        // distance is tested as well.
        double driven = 0;
        for (size_t s = 1; s < fixes.size(); ++s)
            driven += metresBetween(fixes[s - 1], fixes[s]);
        EXPECT_GT(driven, 0) << "the vehicle moves during " << r.files[0].path.toStdString();
    }
}

TEST_F(SampleCard, AlarmTablesHoldRecordsOnlyInAlarmRecordings)
{
    int withAlarms = 0, without = 0;
    for (const Recording& r : recordings_) {
        // Only these two versions of the card have an alarm table.
        if (r.version() != 0x502 && r.version() != 0x600)
            continue;
        const QByteArray& table = r.files[0].alarmTable;
        ASSERT_EQ(table.size(), 43200);
        // Looks at the first record alone; both of its first two words have to be set for the
        // table to count as filled.
        if (readU32(table, 0) != 0 && readU32(table, 4) != 0) {
            ++withAlarms;
            // The second word of a record is a second of the day. A 60-second recording that
            // starts at 09:00:00 allows 32400 up to, but not including, 32460.
            const uint32_t firstSecond = uint32_t(QTime(0, 0).secsTo(r.start.time()));
            EXPECT_GE(readU32(table, 4), firstSecond);
            EXPECT_LT(readU32(table, 4), firstSecond + uint32_t(gpsSeconds(r)));
        } else {
            ++without;
            // A table without a record must be zero throughout, so one that is only partly filled
            // fails here.
            EXPECT_EQ(table.count('\0'), table.size());
        }
    }
    EXPECT_EQ(withAlarms, 1);
    EXPECT_GE(without, 2);
}

TEST_F(SampleCard, OneRecordingHasAZeroedIndexAndTheOthersPointAtKeyFrames)
{
    int damaged = 0;
    for (const Recording& r : recordings_) {
        if (r.files[0].durationField == 0) {
            // The damaged recording has lost its stored duration and its index together, and the
            // tests recognise it by the zero duration.
            ++damaged;
            EXPECT_TRUE(r.single());
            EXPECT_EQ(r.files[0].index.count('\0'), r.files[0].index.size());
            continue;
        }
        for (int c = 1; c <= r.channels(); ++c) {
            const CardFile& file = r.single() ? r.files[0] : r.files[c - 1];
            // A single file stores the index blocks of its channels one after another, 28800 bytes
            // each, so channel 3 starts at 57600. A file of a set has just its own.
            const int block = r.single() ? (c - 1) * 28800 : 0;
            const std::vector<CardFrame> video = channelFrames(r, c, 1);
            const int fps = channelFrameRate(r, c);
            const int seconds = gpsSeconds(r);
            EXPECT_EQ(file.durationField, uint32_t(seconds)) << file.path.toStdString();
            for (int s = 0; s < seconds; ++s) {
                // An entry takes 8 bytes per second: first the time in milliseconds, then the file
                // offset of the frame header where that second's key frame starts. For second 2
                // they are at bytes 16 and 20 of the block, and the time is 2000.
                EXPECT_EQ(readU32(file.index, block + 8 * s + 4), video[size_t(s) * fps].offset)
                    << "second " << s;
                EXPECT_EQ(readU32(file.index, block + 8 * s), uint32_t(s * 1000));
            }
        }
    }
    EXPECT_EQ(damaged, 1);
}

// The reader class the player must pick for each version of the card.
const std::type_info& readerClassOf(uint32_t version)
{
    switch (version) {
    case 0x502:
        return typeid(QFileReaderV502);
    case 0x600:
        return typeid(QFileReaderV600);
    case 0x710:
        return typeid(QFileReaderV710);
    case 0x720:
        return typeid(QFileReaderV720);
    case 0x730:
        return typeid(QFileReaderV730);
    case 0x740:
        return typeid(QFileReaderV740);
    case 0x800:
        return typeid(QFileReaderV800);
    }
    // No reader has this type, so an unlisted version fails the comparison instead of passing
    // unnoticed.
    return typeid(void);
}

// What one channel's reader delivers when read to the end.
struct ReadCounts {
    // Key frames are counted in video as well as in keys.
    int video = 0, keys = 0, audio = 0, gps = 0;
    bool voiceHeaders = true;  // every audio payload begins with the voice-frame header
};

// Reads until readFrame fails or hands over no unit. Each unit belongs to the caller, who deletes
// it, and the pointer is reset so that a deleted unit is never seen again.
ReadCounts readToEnd(QFileReader& reader)
{
    ReadCounts counts;
    QMemUnit* unit = nullptr;
    while (reader.readFrame(0, &unit, false) && unit) {
        // Copies the bytes, so record does not depend on the unit.
        const QByteArray record(reinterpret_cast<const char*>(unit->data), int(unit->length));
        // A delivered record has the type in the upper half of byte 8, the key flag in byte 9 and
        // the payload from byte 22, whatever layout the file used.
        const int type = uint8_t(record[8]) >> 4;
        counts.video += type == 1;
        counts.keys += type == 1 && record[9] == 1;
        counts.audio += type == 2;
        counts.gps += type == 4;
        // These four bytes are the words 0x0100 and 160 in little-endian order. Version 0x740
        // stores its voice frames without them, so its reader has to supply them for this to hold.
        if (type == 2 && !record.mid(22).startsWith(QByteArray("\x00\x01\xA0\x00", 4)))
            counts.voiceHeaders = false;
        delete unit;
        unit = nullptr;
    }
    return counts;
}

// A reader's recording length: the multi-channel files measure it from the first to the last
// second of their index, the per-channel files keep the stored number of seconds.
int expectedDuration(const Recording& r)
{
    // With fixes for seconds 0 to 59, a single file measures 59 and a per-channel file reports 60.
    return r.single() ? gpsSeconds(r) - 1 : gpsSeconds(r);
}

// Runs the player's own readers over the card and compares them with what the plain parser found,
// so the two have to agree on each recording and channel.
TEST_F(SampleCard, ReadersOpenEveryRecordingWithItsShape)
{
    for (const Recording& r : recordings_) {
        if (r.files[0].durationField == 0)
            continue;  // the damaged one, below
        const int seconds = gpsSeconds(r);
        for (int c = 1; c <= r.channels(); ++c) {
            const QString path = r.single() ? r.files[0].path : r.files[c - 1].path;
            // For a single file the number selects the channel inside it and counts from 1. For a
            // set the path already selects the channel, and the number counts from 0.
            std::unique_ptr<QFileReader> reader(createFileReader(path, r.single() ? c : c - 1, false));
            ASSERT_NE(reader, nullptr) << path.toStdString();
            // typeid on the object gives its actual class, so a reader derived from the expected
            // one does not match.
            EXPECT_TRUE(typeid(*reader) == readerClassOf(r.version())) << path.toStdString();
            EXPECT_EQ(reader->duration(), expectedDuration(r)) << path.toStdString();
            EXPECT_EQ(reader->frameRate(), channelFrameRate(r, c));
            EXPECT_EQ(reader->videoWidth(), 352);
            EXPECT_EQ(reader->videoHeight(), 288);
            EXPECT_TRUE(reader->hasAudio());
            EXPECT_EQ(reader->audioType(), samplegen::audioCodeOf(samplegen::VoiceCodec::ALaw));
            EXPECT_EQ(reader->isH265(), r.version() == 0x720);
            EXPECT_EQ(reader->name(), "BJ-A12345");
            if (r.single()) {
                EXPECT_EQ(reader->channelCount(), r.channels());
                EXPECT_EQ(reader->channelAt(r.channels() - 1), r.channels());
            }
            const ReadCounts counts = readToEnd(*reader);
            // For 60 seconds at 25 frames a second this means 1500 video frames, 60 of them key
            // frames, 1500 voice frames and 60 fixes. Each channel's reader delivers the fixes
            // too, although they are tied to no channel.
            EXPECT_EQ(counts.video, channelFrameRate(r, c) * seconds) << path.toStdString() << " ch " << c;
            EXPECT_EQ(counts.keys, seconds);
            EXPECT_EQ(counts.audio, 25 * seconds);
            EXPECT_EQ(counts.gps, seconds);
            EXPECT_TRUE(counts.voiceHeaders) << "voice frames reach the engine with their header";
        }
    }
}

// A seek must land on the key frame of the wanted second, so that the first video frame read
// afterwards can be decoded without anything before it.
TEST_F(SampleCard, ReaderSeeksToSecond120OfTheLongRecording)
{
    const Recording* longest = nullptr;
    for (const Recording& r : recordings_) {
        if (!longest || gpsSeconds(r) > gpsSeconds(*longest))
            longest = &r;
    }
    ASSERT_NE(longest, nullptr);
    // Seconds count from 0, so second 120 exists only with at least 121 fixes.
    ASSERT_GT(gpsSeconds(*longest), 120);
    for (int c = 1; c <= longest->channels(); ++c) {
        std::unique_ptr<QFileReader> reader(createFileReader(longest->files[0].path, c, false));
        ASSERT_NE(reader, nullptr);
        reader->seekToSecond(120);
        EXPECT_EQ(reader->elapsedSeconds(), 120);
        VideoDecoder decoder;
        ASSERT_TRUE(decoder.open(reader->isH265()));
        std::vector<DecodedPicture> pictures;
        QMemUnit* unit = nullptr;
        // Passes over voice and GPS records and ends once a picture has come out.
        while (pictures.empty() && reader->readFrame(0, &unit, false) && unit) {
            if ((uint8_t(unit->data[8]) >> 4) == 1) {
                EXPECT_TRUE(decoder.decode(
                    QByteArray(reinterpret_cast<const char*>(unit->data) + 22, int(unit->length) - 22),
                    pictures));
                // Flushing right after the first video frame brings out its picture alone; the
                // decoder takes no more frames after that.
                decoder.flush(pictures);
            }
            delete unit;
            unit = nullptr;
        }
        ASSERT_EQ(pictures.size(), 1u) << "the first frame after the seek decodes on its own, ch " << c;
        samplegen::PatternStamp stamp;
        ASSERT_TRUE(samplegen::TestPattern::readStamp(pictures[0].luma.data(), pictures[0].width,
                                                      pictures[0].width, pictures[0].height, &stamp));
        // Frame 0 shows that reading resumed at the start of second 120 and not somewhere inside
        // it.
        EXPECT_EQ(stamp.second, 120);
        EXPECT_EQ(stamp.frame, 0);
    }
}

// Goes through the repair in order: open the damaged file, repair it, open it again, then check
// the result with the plain parser.
TEST_F(SampleCard, DamagedRecordingIsRepairedByItsReader)
{
    const Recording* damaged = find(0x502, 4, true);
    ASSERT_NE(damaged, nullptr);
    QTemporaryDir work;
    // Repairing rewrites the file, and the card is shared by the other tests, so the work is done
    // on a copy.
    const QString copy = work.filePath(QFileInfo(damaged->files[0].path).fileName());
    ASSERT_TRUE(QFile::copy(damaged->files[0].path, copy));
    {
        // The inner scopes destroy each reader before the next one opens the same file.
        std::unique_ptr<QFileReader> reader(createFileReader(copy, 0, false));
        ASSERT_NE(reader, nullptr);
        EXPECT_LT(reader->duration(), 2) << "short enough to be offered for repair";
    }
    {
        std::unique_ptr<QFileReader> reader(createFileReader(copy, 0, true));
        ASSERT_NE(reader, nullptr);
        // The reader is closed before fixFile is called on it.
        reader->close();
        reader->fixFile();
    }
    std::unique_ptr<QFileReader> reader(createFileReader(copy, 0, false));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->duration(), expectedDuration(*damaged));
    CardFile repaired;
    ASSERT_TRUE(repaired.load(copy));
    // The stored field counts all seconds, while the reader of a single file reports one less: 60
    // fixes give 60 here and a duration of 59 above.
    EXPECT_EQ(repaired.durationField, uint32_t(gpsSeconds(*damaged)));
}

// Recordings in each voice codec, decoded by the player's voice engine in the mode the player
// picks for the recording's audio code (G.726 mode setting off).
class SampleAudio : public ::testing::TestWithParam<const char*> { };

// Several codes lead to the same mode, and a code that is not listed ends in DVI4.
int voiceModeForAudioCode(int code)
{
    switch (code) {
    case 0:
        return HI_VOICE_MODE_G726_40K;
    case 4:
    case 242:
        return HI_VOICE_MODE_G711A;
    case 5:
    case 243:
        return HI_VOICE_MODE_G711U;
    case 6:
    case 241:
        return HI_VOICE_MODE_G726_40K_MSB;
    default:
        return HI_VOICE_MODE_DVI4;
    }
}

TEST_P(SampleAudio, VoiceEngineHearsEachChannelsTone)
{
    // Installed here as well, because this test does not use Card and may run without it.
    qInstallMessageHandler(dropDebugMessages);
    QTemporaryDir dir;
    // A single small file with two channels, so one path serves both passes of the loop.
    const testsupport::VexaRun run =
        testsupport::runVexa({"sample", dir.path(), "--quiet", "--only", "V502", "--seconds", "2",
                              "--channels", "2", "--width", "160", "--height", "120", "--audio", GetParam()});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
    ASSERT_TRUE(it.hasNext());
    const QString path = it.next();
    for (int c = 1; c <= 2; ++c) {
        std::unique_ptr<QFileReader> reader(createFileReader(path, c, false));
        ASSERT_NE(reader, nullptr);
        // Each channel starts from a fresh state, because the adaptive codecs carry their
        // prediction from frame to frame.
        HiVoiceState state;
        ASSERT_EQ(HI_VOICE_DecReset(&state, voiceModeForAudioCode(reader->audioType())), HI_VOICE_OK);
        std::vector<int16_t> samples;
        QMemUnit* unit = nullptr;
        while (reader->readFrame(0, &unit, false) && unit) {
            if ((uint8_t(unit->data[8]) >> 4) == 2) {
                std::vector<int16_t> out(HI_VOICE_MAX_SAMPLES);
                // Goes in as the number of bytes after the 22-byte record header and comes back as
                // the number of decoded samples.
                uint16_t length = static_cast<uint16_t>(unit->length - 22);
                ASSERT_EQ(HI_VOICE_DecodeFrame(&state, unit->data + 22, out.data(), &length), HI_VOICE_OK);
                EXPECT_EQ(length, samplegen::kVoiceFrameSamples);
                samples.insert(samples.end(), out.begin(), out.begin() + length);
            }
            delete unit;
            unit = nullptr;
        }
        // Two seconds at 8000 samples a second; a lost or short frame shows up here.
        ASSERT_EQ(samples.size(), size_t(2 * 8000));
        int crossings = 0;
        for (size_t i = 1000; i < samples.size(); ++i)  // after the adaptive codecs settle
            crossings += (samples[i - 1] < 0) != (samples[i] < 0);
        // Only the samples after the first 1000 are counted, so the divisor leaves those out too:
        // 1875 crossings in 15000 samples give 500 Hz.
        const double tone = crossings / 2.0 * 8000.0 / (samples.size() - 1000);
        EXPECT_NEAR(tone, samplegen::toneFrequency(c), samplegen::toneFrequency(c) * 0.03) << "ch " << c;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, SampleAudio, ::testing::Values("alaw", "mulaw", "g726", "g726le", "dvi4"));

// A refused command line ends with exit code 2, a request for help with 0.
struct UsageCase {
    QStringList arguments;
    int exitCode;
};

// Each refused case breaks one rule: a missing folder, a value out of range or unknown, an option
// without its value, a codec that contradicts the format, or a surplus argument.
TEST(SampleCommand, RefusesBadUsage)
{
    QTemporaryDir dir;
    const UsageCase cases[] = {
        {{"sample"}, 2},
        {{"sample", dir.path(), "--width", "351"}, 2},
        {{"sample", dir.path(), "--channels", "16"}, 2},
        {{"sample", dir.path(), "--only", "V999"}, 2},
        {{"sample", dir.path(), "--audio", "mp3"}, 2},
        {{"sample", dir.path(), "--recordings", "0"}, 2},
        {{"sample", dir.path(), "--recordings", "86401"}, 2},
        {{"sample", dir.path(), "--seconds"}, 2},
        {{"sample", dir.path(), "--only", "V502", "--codec", "h265"}, 2},
        {{"sample", dir.path(), "--only", "V720", "--codec", "h264"}, 2},
        {{"sample", dir.path(), "other"}, 2},
        {{"sample", "--help"}, 0},
    };
    for (const UsageCase& c : cases) {
        EXPECT_EQ(testsupport::runVexa(c.arguments).exitCode, c.exitCode)
            << c.arguments.join(' ').toStdString();
    }
    // The cases share one folder, so this single check covers them all.
    EXPECT_TRUE(QDir(dir.path()).isEmpty()) << "nothing is written on bad usage";
}

struct ShapeCase {
    QStringList options;
    uint32_t version;
    // The number of files expected: one per channel for a per-channel format, one in all for a
    // single file.
    int files;
    int fps, width, height;
    // Seconds times frames per second: 3 seconds at 10 frames a second make 30.
    int videoFramesPerFile;
};

TEST(SampleCommand, OptionsShapeTheRecordings)
{
    // The second case names no format: asking for h265 alone has to lead to version 0x720.
    const ShapeCase cases[] = {
        {{"--only", "V710", "--seconds", "3", "--channels", "2", "--fps", "10", "--width", "160", "--height",
          "120"},
         0x710,
         2,
         10,
         160,
         120,
         30},
        {{"--codec", "h265", "--seconds", "1", "--channels", "3", "--fps", "5", "--width", "64", "--height",
          "64"},
         0x720,
         3,
         5,
         64,
         64,
         5},
        {{"--only", "V510", "--seconds", "2", "--channels", "12", "--fps", "4", "--width", "32", "--height",
          "32"},
         0x510,
         1,
         4,
         32,
         32,
         0 /* frames not parsed here */},
    };
    for (const ShapeCase& c : cases) {
        QTemporaryDir dir;
        const testsupport::VexaRun run =
            testsupport::runVexa(QStringList{"sample", dir.path(), "--quiet"} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err.constData();
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        int files = 0;
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // 64 bytes hold the 48-byte header and the first channel entry, at 48 to 55.
            const QByteArray head = file.read(64);
            ++files;
            EXPECT_EQ(readU32(head, 4), c.version) << c.options.join(' ').toStdString();
            if (c.version == 0x510) {  // the channel table of a single file
                EXPECT_EQ(uint8_t(head[42]), 12);
                // Within an entry, byte 1 is the frame rate, the word at 4 the width and the word
                // at 6 the height.
                EXPECT_EQ(uint8_t(head[48 + 1]), c.fps);
                EXPECT_EQ(readU16(head, 48 + 4), c.width);
                continue;
            }
            CardFile parsed;
            ASSERT_TRUE(parsed.load(file.fileName()));
            EXPECT_EQ(static_cast<uint8_t>(parsed.channelTable[1]), c.fps);
            EXPECT_EQ(readU16(parsed.channelTable, 4), c.width);
            EXPECT_EQ(readU16(parsed.channelTable, 6), c.height);
            int video = 0;
            for (const CardFrame& f : parsed.frames)
                video += f.type == 1;
            EXPECT_EQ(video, c.videoFramesPerFile);
        }
        // Checked after the loop, so a folder without files fails instead of passing with nothing
        // tested.
        EXPECT_EQ(files, c.files) << c.options.join(' ').toStdString();
    }
}

// A big day: one folder of recordings whose starts are spread over the day, one recording per
// start, the card's formats taken in turn, without voice frames when asked.
TEST(SampleCommand, RecordingsOptionWritesOneBigDay)
{
    // Over 24 hours this gives one recording an hour, which the first and last start below rely
    // on.
    constexpr int kRecordings = 24;
    QTemporaryDir dir;
    const testsupport::VexaRun run =
        testsupport::runVexa({"sample", dir.path(), "--quiet", "--recordings", QString::number(kRecordings),
                              "--seconds", "3", "--channels", "1", "--fps", "2", "--width", "16", "--height",
                              "16", "--audio", "none", "--codec", "h264"});
    ASSERT_EQ(run.exitCode, 0) << run.err.constData();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"20261212"});

    std::set<QString> starts;
    std::set<uint32_t> versions;
    QDirIterator it(dir.path() + "/20261212", QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        // Every naming scheme carries the date and time as 20261212_hhmmss or 20261212hhmmss.
        const int at = name.indexOf("20261212");
        ASSERT_GE(at, 0) << name.toStdString();
        // Removing the underscores makes both forms alike: the text after the date, "_230000_..."
        // or "230000_...", gives 230000.
        starts.insert(name.mid(at + 8).remove('_').left(6));
        CardFile parsed;
        ASSERT_TRUE(parsed.load(path)) << name.toStdString();
        versions.insert(readU32(parsed.header, 4));
        for (const CardFrame& f : parsed.frames)
            EXPECT_NE(f.type, 2) << "a voice frame in " << name.toStdString();
    }
    // The set drops duplicates, so two recordings with the same start would leave fewer than 24.
    ASSERT_EQ(int(starts.size()), kRecordings);
    // Spread over the day: one an hour.
    EXPECT_EQ(*starts.begin(), "000000");
    EXPECT_EQ(*starts.rbegin(), "230000");
    EXPECT_GE(versions.size(), 5u);
}

}  // namespace
