// The AVI writer byte for byte: the header block of a video-only and of a video-and-voice file
// (every field of the tables), padding, index offsets and flags, the file of an export without
// frames, and the channel writer's continuation into numbered files at a lowered size limit and
// where the streams change. Files are created new: an existing file or a link is never written
// through. A file that fills up keeps a valid index over what it holds. Also the MP4 time line's
// mapping of frame-record timestamps.
#include "export/AviChannelWriter.h"
#include "export/AviOutput.h"
#include "export/MediaClock.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A written file read back field by field (little-endian, decoded here on their own).
struct AviBytes {
    QByteArray d;

    explicit AviBytes(const QString& path)
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            d = f.readAll();
    }
    uint32_t u32(int at) const
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | uint8_t(d.at(at + i));
        return v;
    }
    uint16_t u16(int at) const { return uint16_t(uint8_t(d.at(at)) | uint8_t(d.at(at + 1)) << 8); }
    QByteArray code(int at) const { return d.mid(at, 4); }
    bool zero(int at, int count) const { return d.mid(at, count) == QByteArray(count, '\0'); }
};

struct IndexEntry {
    QByteArray id;
    uint32_t flags, offset, length;
};

// The idx1 entries of a file whose idx1 chunk starts at the movie list's end.
std::vector<IndexEntry> indexOf(const AviBytes& f)
{
    const int idx1 = int(f.u32(2040)) + 2044;
    std::vector<IndexEntry> entries;
    if (f.code(idx1) != "idx1")
        return entries;
    const int count = int(f.u32(idx1 + 4) / 16);
    for (int i = 0; i < count; ++i) {
        const int at = idx1 + 8 + 16 * i;
        entries.push_back({f.code(at), f.u32(at + 4), f.u32(at + 8), f.u32(at + 12)});
    }
    return entries;
}

std::unique_ptr<AviOutput> openVideo(const QString& path, double frameRate)
{
    QString why;
    auto out = openAviOutput(path, false, &why);
    if (out) {
        out->width = 352;
        out->height = 288;
        out->frameRate = frameRate;
        std::memcpy(out->compressor, "H264", 5);
        out->audioFormatTag = 1;
        out->audioChannels = 1;
        out->audioSampleRate = 8000;
        out->audioBitsPerSample = 16;
    }
    return out;
}

class AviWriterTest : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
    QTemporaryDir dir_;
};

TEST_F(AviWriterTest, VideoOnlyHeaderBlockHoldsEveryFieldOfTheTable)
{
    auto out = openVideo(path("video.avi"), 25);
    ASSERT_TRUE(out);
    const QByteArray a(100, 'a'), b(51, 'b'), c(20, 'c');
    ASSERT_EQ(appendAviChunk(out.get(), "00db", kAviKeyFrameFlag, a.constData(), 100), 0);
    ASSERT_EQ(appendAviChunk(out.get(), "00db", 0, b.constData(), 51), 0);
    ASSERT_EQ(appendAviChunk(out.get(), "00db", 0, c.constData(), 20), 0);
    ASSERT_EQ(closeAviOutput(out.get()), 0);
    out.reset();
    const AviBytes f(path("video.avi"));
    // 2048 + (8+100) + (8+52) + (8+20) = 2244 before idx1; idx1 holds 3 entries of 16 bytes.
    ASSERT_EQ(f.d.size(), 2244 + 8 + 48);
    const struct {
        int at;
        uint32_t value;
    } fields[] = {
        {4, 2300 - 8},
        {16, 200},
        {28, 56},
        {32, 40000},
        {36, 10000000},
        {40, 0},
        {44, 0x10010},
        {48, 3},
        {52, 0},
        {56, 1},
        {60, 0},
        {64, 352},
        {68, 288},
        {92, 124},
        {104, 64},
        {128, 40000},
        {132, 1000000},
        {136, 0},
        {140, 3},
        {144, 0},
        {148, 0xFFFFFFFF},
        {152, 0},
        {176, 40},
        {180, 40},
        {184, 352},
        {188, 288},
        {200, 352 * 288},
        {224, 1808},
        {2040, 2244 - 2044},
    };
    for (const auto& field : fields)
        EXPECT_EQ(f.u32(field.at), field.value) << "offset " << field.at;
    const struct {
        int at;
        const char* code;
    } codes[] = {
        {0, "RIFF"},   {8, "AVI "},    {12, "LIST"},   {20, "hdrl"},   {24, "avih"},   {88, "LIST"},
        {96, "strl"},  {100, "strh"},  {108, "vids"},  {112, "H264"},  {172, "strf"},  {196, "H264"},
        {220, "JUNK"}, {2036, "LIST"}, {2044, "movi"}, {2048, "00db"}, {2244, "idx1"},
    };
    for (const auto& code : codes)
        EXPECT_EQ(f.code(code.at), QByteArray(code.code)) << "offset " << code.at;
    EXPECT_EQ(f.u16(192), 1);
    EXPECT_EQ(f.u16(194), 24);
    const struct {
        int at, count;
    } zeros[] = {{72, 16}, {116, 12}, {156, 16}, {204, 16}, {228, 1808}};
    for (const auto& z : zeros)
        EXPECT_TRUE(f.zero(z.at, z.count)) << "offset " << z.at;
}

TEST_F(AviWriterTest, VoiceAddsTheSecondStreamList)
{
    auto out = openVideo(path("voice.avi"), 12.5);
    ASSERT_TRUE(out);
    const QByteArray picture(1000, 'v'), samples(320, 's');
    ASSERT_EQ(appendAviChunk(out.get(), "00db", kAviKeyFrameFlag, picture.constData(), 1000), 0);
    ASSERT_EQ(appendAviChunk(out.get(), "01wb", 0, samples.constData(), 320), 0);
    ASSERT_EQ(appendAviChunk(out.get(), "01wb", 0, samples.constData(), 320), 0);
    ASSERT_EQ(closeAviOutput(out.get()), 0);
    out.reset();
    const AviBytes f(path("voice.avi"));
    const struct {
        int at;
        uint32_t value;
    } fields[] = {
        {16, 308},         {32, 80000}, {56, 2},      {128, 80000}, {140, 1},     {224, 100},
        {236, 64},         {260, 2},    {264, 16000}, {268, 0},     {272, 320},   {276, 0},
        {280, 0xFFFFFFFF}, {284, 2},    {308, 16},    {316, 8000},  {320, 16000}, {332, 1700},
    };
    for (const auto& field : fields)
        EXPECT_EQ(f.u32(field.at), field.value) << "offset " << field.at;
    EXPECT_EQ(f.code(220), "LIST");
    EXPECT_EQ(f.code(228), "strl");
    EXPECT_EQ(f.code(232), "strh");
    EXPECT_EQ(f.code(240), "auds");
    EXPECT_EQ(f.code(304), "strf");
    EXPECT_EQ(f.code(328), "JUNK");
    EXPECT_TRUE(f.zero(244, 16));
    EXPECT_TRUE(f.zero(288, 16));
    EXPECT_EQ(f.u16(312), 1);   // PCM
    EXPECT_EQ(f.u16(314), 1);   // mono
    EXPECT_EQ(f.u16(324), 2);   // block align
    EXPECT_EQ(f.u16(326), 16);  // bits
    const std::vector<IndexEntry> index = indexOf(f);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[1].id, "01wb");
    EXPECT_EQ(index[1].flags, 0u);
    EXPECT_EQ(index[1].offset, 2048u + 8 + 1000);
}

TEST_F(AviWriterTest, OddLengthsArePaddedAndIndexedWithoutThePad)
{
    auto out = openVideo(path("odd.avi"), 25);
    ASSERT_TRUE(out);
    const QByteArray odd(7, 'o'), even(4, 'e');
    ASSERT_EQ(appendAviChunk(out.get(), "00db", kAviKeyFrameFlag, odd.constData(), 7), 0);
    ASSERT_EQ(appendAviChunk(out.get(), "00db", 0, even.constData(), 4), 0);
    ASSERT_EQ(closeAviOutput(out.get()), 0);
    out.reset();
    const AviBytes f(path("odd.avi"));
    EXPECT_EQ(f.u32(2052), 7u);
    EXPECT_EQ(f.d.at(2048 + 8 + 7), '\0');  // the pad byte
    EXPECT_EQ(f.code(2048 + 16), "00db");   // the next chunk starts on an even offset
    const std::vector<IndexEntry> index = indexOf(f);
    ASSERT_EQ(index.size(), 2u);
    EXPECT_EQ(index[0].offset, 2048u);
    EXPECT_EQ(index[0].length, 7u);
    EXPECT_EQ(index[1].offset, 2064u);
}

TEST_F(AviWriterTest, AnExportWithoutFramesIsAValidEmptyFile)
{
    auto out = openVideo(path("empty.avi"), 0);
    ASSERT_TRUE(out);
    ASSERT_EQ(closeAviOutput(out.get()), 0);
    out.reset();
    const AviBytes f(path("empty.avi"));
    ASSERT_EQ(f.d.size(), 2048 + 8);
    EXPECT_EQ(f.code(2048), "idx1");
    EXPECT_EQ(f.u32(2052), 0u);
    EXPECT_EQ(f.u32(32), 0u);  // frame rate 0: no time per frame
    EXPECT_EQ(f.u32(48), 0u);
    EXPECT_EQ(f.u32(56), 1u);    // no voice written: one stream
    EXPECT_EQ(f.u32(2040), 4u);  // the movie list holds only its type
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"),
                {QStringLiteral("-v"), QStringLiteral("error"), path("empty.avi")});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
}

// A file is created new: one there already is kept unless replacing was chosen, and a link is
// never written through, replacing or not. Each refusal gives the reason.
TEST_F(AviWriterTest, OnlyNewFilesAreWrittenAndLinksNeverFollowed)
{
    const QByteArray precious = "the user's own file";
    const auto writeFile = [](const QString& name, const QByteArray& bytes) {
        QFile f(name);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(writeFile(path("existing.avi"), precious));
    ASSERT_TRUE(writeFile(path("target.txt"), precious));
    ASSERT_TRUE(QFile::link(path("target.txt"), path("link.avi")));
    ASSERT_TRUE(QFile::link(path("nowhere.txt"), path("dangling.avi")));
    const struct {
        const char* name;
        bool replace;
        const char* reason;  // nullptr: the file is created
    } cases[] = {
        {"missing/folder.avi", false, "No such file or directory"},
        {"existing.avi", false, "exists already, left as it is"},
        {"link.avi", false, "is a link, left as it is"},
        {"link.avi", true, "is a link, left as it is"},
        {"dangling.avi", false, "is a link, left as it is"},
        {"dangling.avi", true, "is a link, left as it is"},
        {"existing.avi", true, nullptr},
        {"new.avi", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.replace ? " replace" : ""));
        QString why;
        auto out = openAviOutput(path(c.name), c.replace, &why);
        if (!c.reason) {
            ASSERT_TRUE(out) << why.toStdString();
            ASSERT_EQ(closeAviOutput(out.get()), 0);
            out.reset();
            EXPECT_EQ(AviBytes(path(c.name)).code(0), "RIFF");
            continue;
        }
        EXPECT_FALSE(out);
        EXPECT_EQ(why, path(c.name) + ": " + c.reason);
    }
    QFile target(path("target.txt"));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), precious);
    EXPECT_FALSE(QFile::exists(path("nowhere.txt")));
    EXPECT_TRUE(QFileInfo(path("link.avi")).isSymLink());
}

// A file that reaches the file size limit (RLIMIT_FSIZE, in a child process of its own) ends with
// the system's reason, and closing drops the last chunks to make room for a valid index.
TEST_F(AviWriterTest, AFileThatFillsUpKeepsAValidIndex)
{
    constexpr rlim_t kLimit = 60000;
    const QString name = path("full.avi");
    // One real H.264 picture (made by ffmpeg), so that ffprobe reads the file as a user's player;
    // small, so that the last failed chunk leaves no room for the index and chunks must go.
    QProcess encode;
    encode.start("ffmpeg",
                 {"-nostdin", "-v", "error", "-f", "lavfi", "-i", "color=c=gray:size=64x64:rate=1",
                  "-frames:v", "1", "-c:v", "libx264", "-bsf:v", "filter_units=remove_types=6", "-f", "h264",
                  path("picture.h264")});
    ASSERT_TRUE(encode.waitForFinished(60000));
    QFile pictureFile(path("picture.h264"));
    ASSERT_TRUE(pictureFile.open(QIODevice::ReadOnly));
    const QByteArray picture = pictureFile.readAll();
    ASSERT_GT(picture.size(), 20);
    ASSERT_LT(picture.size(), 500);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{kLimit, kLimit};
        setrlimit(RLIMIT_FSIZE, &limit);
        auto out = openVideo(name, 25);
        if (out) {
            out->width = 64;
            out->height = 64;
        }
        int written = 0;
        while (out &&
               appendAviChunk(out.get(), "00db", kAviKeyFrameFlag, picture.constData(),
                              uint32_t(picture.size())) == 0)
            ++written;
        const bool reason = out && out->writeError == EFBIG;
        const bool closed = out && closeAviOutput(out.get()) == -1 && out->videoFrameCount < written;
        _exit(reason && closed ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "EFBIG seen, chunks dropped for the index";
    const AviBytes f(name);
    EXPECT_LE(f.d.size(), int(kLimit));
    EXPECT_EQ(f.u32(4), uint32_t(f.d.size() - 8));
    EXPECT_EQ(f.u32(44), 0x10010u);  // the index is complete
    const std::vector<IndexEntry> index = indexOf(f);
    EXPECT_GT(index.size(), 100u);
    EXPECT_EQ(f.u32(48), index.size());
    QProcess probe;
    probe.start(
        "ffprobe",
        {"-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", name});
    ASSERT_TRUE(probe.waitForFinished(60000));
    EXPECT_EQ(probe.readAllStandardError(), QByteArray());
    EXPECT_EQ(probe.readAllStandardOutput().trimmed().toInt(), int(index.size()));
}

TEST_F(AviWriterTest, TimePerFrameRoundsToWholeMicroseconds)
{
    const struct {
        double rate;
        uint32_t micros;
    } cases[] = {{25, 40000}, {30, 33333}, {12, 83333}, {29.97, 33367}, {0.0005, 0}, {0, 0}};
    for (const auto& c : cases) {
        AviOutput out;
        out.frameRate = c.rate;
        std::memcpy(out.compressor, "H265", 5);
        uint8_t block[kAviHeaderBlockSize];
        buildAviHeader(out, kAviHeaderBlockSize, kAviHeaderBlockSize + 8, true, block);
        const uint32_t micros = uint32_t(block[32]) | uint32_t(block[33]) << 8 | uint32_t(block[34]) << 16 |
            uint32_t(block[35]) << 24;
        EXPECT_EQ(micros, c.micros) << c.rate;
    }
}

// ---- the channel writer ----

class AviChannelWriterTest : public AviWriterTest {
protected:
    void TearDown() override { AviChannelWriter::setSizeLimitForTesting(kAviSizeLimit); }

    ChannelDescription stream() const
    {
        ChannelDescription d;
        d.width = 176;
        d.height = 144;
        d.frameRate = 10;
        return d;
    }
};

TEST_F(AviChannelWriterTest, OnlyKeyFramesAreFlaggedAsKeyFrames)
{
    AviChannelWriter writer;
    ASSERT_TRUE(writer.open(path("keys.AVI"), stream(), false));
    const QByteArray picture(64, 'p');
    const int16_t samples[160] = {};
    const bool keys[] = {true, false, false, true, false};
    for (bool key : keys) {
        ASSERT_TRUE(writer.writeVideo(reinterpret_cast<const uint8_t*>(picture.constData()), 64, key, 0));
        ASSERT_TRUE(writer.writeAudio(samples, 160, 0));
    }
    ASSERT_TRUE(writer.close());
    const std::vector<IndexEntry> index = indexOf(AviBytes(path("keys.AVI")));
    ASSERT_EQ(index.size(), 10u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(index[size_t(2 * i)].flags, keys[i] ? kAviKeyFrameFlag : 0u) << i;
        EXPECT_EQ(index[size_t(2 * i + 1)].flags, 0u) << i;
        EXPECT_EQ(index[size_t(2 * i + 1)].length, 320u);
    }
}

TEST_F(AviChannelWriterTest, ContinuesInNumberedFilesAtTheSizeLimit)
{
    // Pictures of 10,000 bytes, a key frame every 12 (a group of about 120 KB, within the
    // margin of a 4 MB limit) for the first 1200, then 600 without any key frame.
    const int64_t limit = 4000000;
    const int keyedPictures = 1200;
    const int pictures = 1800;
    AviChannelWriter::setSizeLimitForTesting(limit);
    AviChannelWriter writer;
    ASSERT_TRUE(writer.open(path("long.AVI"), stream(), false));
    const QByteArray picture(10000, 'p');
    for (int i = 0; i < pictures; ++i) {
        const bool key = i < keyedPictures && i % 12 == 0;
        ASSERT_TRUE(writer.writeVideo(reinterpret_cast<const uint8_t*>(picture.constData()), 10000, key, 0));
    }
    ASSERT_TRUE(writer.close());
    int total = 0;
    int part = 1;
    for (;; ++part) {
        const QString name = AviChannelWriter::partPathOf(path("long.AVI"), part);
        if (!QFile::exists(name))
            break;
        const AviBytes f(name);
        SCOPED_TRACE(name.toStdString());
        EXPECT_LE(f.d.size(), limit);
        EXPECT_EQ(f.u32(4), uint32_t(f.d.size() - 8));
        EXPECT_EQ(f.u32(44), 0x10010u);  // closed with a complete index
        const std::vector<IndexEntry> index = indexOf(f);
        ASSERT_FALSE(index.empty());
        EXPECT_EQ(f.u32(48), index.size());
        // A part begun while key frames come begins with one; later ones at the hard limit.
        if (total < keyedPictures) {
            EXPECT_EQ(index.front().flags, kAviKeyFrameFlag);
        } else if (QFile::exists(AviChannelWriter::partPathOf(path("long.AVI"), part + 1))) {
            EXPECT_GT(f.d.size(), limit - 10000 - 100);  // filled up to the limit
        }
        total += int(index.size());
    }
    EXPECT_EQ(total, pictures);
    EXPECT_EQ(part - 1, 5);
    EXPECT_EQ(writer.currentPath(), path("long_5.AVI"));
}

// H.265 is stored under "H265", the code that ffmpeg, GStreamer and mediainfo all know.
TEST_F(AviChannelWriterTest, H265IsStoredUnderH265)
{
    AviChannelWriter writer;
    ChannelDescription d = stream();
    d.h265 = true;
    ASSERT_TRUE(writer.open(path("hevc.AVI"), d, false));
    const QByteArray picture(64, 'p');
    ASSERT_TRUE(writer.writeVideo(reinterpret_cast<const uint8_t*>(picture.constData()), 64, true, 0));
    ASSERT_TRUE(writer.close());
    const AviBytes f(path("hevc.AVI"));
    EXPECT_EQ(f.code(112), "H265");
    EXPECT_EQ(f.code(196), "H265");
}

// Another codec, picture size, voice layout or frame rate goes on in the next numbered file, and
// the size limit's continuation counts on from there; a file that never got a picture is removed.
TEST_F(AviChannelWriterTest, AChangeOfStreamsGoesOnInTheNextFile)
{
    const ChannelDescription first = stream();
    const struct {
        const char* change;
        ChannelDescription next;
        bool newFile;
    } changes[] = {
        {"same", first, false},
        {"codec",
         [&] {
             auto d = first;
             d.h265 = true;
             return d;
         }(),
         true},
        {"width",
         [&] {
             auto d = first;
             d.width = 352;
             return d;
         }(),
         true},
        {"height",
         [&] {
             auto d = first;
             d.height = 288;
             return d;
         }(),
         true},
        {"voice",
         [&] {
             auto d = first;
             d.audio = true;
             return d;
         }(),
         true},
        {"frame rate",
         [&] {
             auto d = first;
             d.frameRate = 25;
             return d;
         }(),
         true},
    };
    AviChannelWriter writer;
    ASSERT_TRUE(writer.open(path("streams.AVI"), first, false));
    for (const auto& c : changes)
        EXPECT_EQ(writer.needsNewFile(c.next), c.newFile) << c.change;
    const QByteArray picture(64, 'p');
    const auto* bytes = reinterpret_cast<const uint8_t*>(picture.constData());
    ASSERT_TRUE(writer.writeVideo(bytes, 64, true, 0));
    ASSERT_TRUE(writer.continueWith(changes[1].next));
    EXPECT_EQ(writer.currentPath(), path("streams_2.AVI"));
    EXPECT_FALSE(writer.needsNewFile(changes[1].next));
    ASSERT_TRUE(writer.writeVideo(bytes, 64, true, 0));
    ASSERT_TRUE(writer.continueWith(first));  // a file without a picture: removed
    ASSERT_TRUE(writer.continueWith(changes[2].next));
    ASSERT_TRUE(writer.writeVideo(bytes, 64, true, 0));
    ASSERT_TRUE(writer.close());
    EXPECT_EQ(writer.writtenFiles(),
              QStringList({path("streams.AVI"), path("streams_2.AVI"), path("streams_4.AVI")}));
    EXPECT_FALSE(QFile::exists(path("streams_3.AVI")));
    EXPECT_EQ(AviBytes(path("streams_2.AVI")).code(112), "H265");
    EXPECT_EQ(AviBytes(path("streams_4.AVI")).u32(64), 352u);
}

// ---- the MP4 time line ----

TEST(MediaClockTest, KeepsRealGapsAndContinuesOverBreaks)
{
    struct Step {
        uint64_t timestamp;
        bool newSegment;
        int64_t expected;
    };
    const uint64_t t = 1700000000000ull;
    const std::vector<Step> steps = {
        {t, false, 0},
        {t + 40, false, 40},
        {t + 2040, false, 2040},           // two seconds missing: kept
        {t + 2000, false, 2080},           // backwards: one frame on
        {t + 2000 + 600000, false, 2120},  // ten minutes ahead: one frame on
        {t + 900000, true, 2160},          // another recording: one frame on
        {t + 900040, false, 2200},
        {0, false, 2240},  // a broken timestamp
    };
    MediaClock clock(40);
    for (const Step& s : steps) {
        if (s.newSegment)
            clock.breakContinuity();
        EXPECT_EQ(clock.videoTime(s.timestamp), s.expected) << s.timestamp;
    }
    EXPECT_EQ(clock.audioTime(20), 2260);
    EXPECT_EQ(clock.audioTime(~0ull), 2240 + MediaClock::kMaxGapMs);
}

}  // namespace
