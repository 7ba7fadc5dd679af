// The looping sound buffer on real SDL audio drivers: the disk driver writes what it plays to a
// file, so the bytes played can be checked against what was written into the ring; the dummy
// driver plays to nowhere; a driver that does not exist leaves no device.
#include "platform/LoopingSoundBuffer.h"
#include "platform/SoundVolume.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kWaitMs = 10000;  // far beyond a block's time: only a stuck device waits this long

// Chooses the SDL audio driver (and the disk driver's file) for buffers created afterwards.
void useDriver(const char* driver, const QString& diskFile = QString())
{
    // SDL reads this variable when it opens its audio subsystem, so the call has to come before
    // create() in each test.
    qputenv("SDL_AUDIODRIVER", driver);
    // Without a path, an earlier file name stays in the environment; the dummy driver does not use
    // it.
    if (!diskFile.isEmpty())
        qputenv("SDL_DISKAUDIOFILE", diskFile.toLocal8Bit());
}

// Block k of a test stream: samples no other block has, and never zero (the silence before play).
std::vector<int16_t> blockSamples(int k, uint32_t blockBytes)
{
    std::vector<int16_t> samples(blockBytes / 2);
    // Block 0 holds 1500 to 2199, block 1 holds 3000 to 3699, and so on: the steps of 1500 exceed
    // the 700 values within a block, so blocks never share a sample. The largest k that still fits
    // 16 bits is 20, which ends at 32199.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((k + 1) * 1500 + static_cast<int>(i % 700));
    return samples;
}

// Copies the samples into the ring at a byte offset through one lock and unlock pair. The span may
// run past the ring's end, in which case its tail goes to the second region. False means that the
// lock or the unlock was refused.
bool writeBlock(LoopingSoundBuffer& buffer, uint32_t offset, const std::vector<int16_t>& samples)
{
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    const auto bytes = static_cast<uint32_t>(samples.size() * 2);
    if (!buffer.lock(offset, bytes, &first, &firstBytes, &second, &secondBytes))
        return false;
    const auto* source = reinterpret_cast<const uint8_t*>(samples.data());
    std::memcpy(first, source, firstBytes);
    // The second region exists only when the span wraps, and memcpy must not be given a null
    // pointer even for zero bytes.
    if (secondBytes)
        std::memcpy(second, source + firstBytes, secondBytes);
    return buffer.unlock(first, firstBytes, second, secondBytes);
}

// Reads the raw file as 16-bit samples in host byte order. A file that can't be opened gives an
// empty vector, which the caller's length check then reports.
std::vector<int16_t> readSamples(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<int16_t> samples(static_cast<size_t>(bytes.size()) / 2);
    std::memcpy(samples.data(), bytes.constData(), samples.size() * 2);
    return samples;
}

// A streaming writer on the disk driver, as the audio thread works: keep up to three blocks
// queued ahead of the device's write cursor, topping up at each notification.
class DiskSoundTest : public ::testing::TestWithParam<int32_t> {
protected:
    static constexpr uint32_t kBlockBytes = 4096;  // 256 ms at 8000 Hz, 16-bit mono
    // More blocks than the ring's four, so the writer has to wrap: blocks 4 and 5 reuse the places
    // of blocks 0 and 1.
    static constexpr int kBlocksToPlay = 6;

    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("played.raw");
        useDriver("disk", path_);
    }

    // Deletes the folder when the fixture is destroyed, so the played file has to be read within
    // the test body.
    QTemporaryDir dir_;
    QString path_;
};

TEST_P(DiskSoundTest, PlaysWhatWasWrittenInOrderAndNotifies)
{
    const int32_t volume = GetParam();
    // Declared before the buffer and so destroyed after it, because the buffer is handed its
    // address.
    AutoResetEvent notified;
    LoopingSoundBuffer buffer;
    ASSERT_TRUE(buffer.create(WaveFormat(), kBlockBytes, &notified)) << buffer.errorText();
    ASSERT_EQ(buffer.bufferBytes(), 4 * kBlockBytes);
    ASSERT_TRUE(buffer.setVolume(volume));
    EXPECT_FALSE(buffer.isPlaying());

    std::vector<int16_t> written;
    uint32_t writePosition = 0;
    int nextBlock = 0;
    // Bytes from the device's write cursor forward to where the next block goes. Adding the ring
    // size keeps the difference from going below zero: position 4096 with the cursor at 12288
    // gives (4096 + 16384 - 12288) % 16384 = 8192. A completely full ring would read as 0, the
    // same as an empty one.
    const auto queued = [&] {
        uint32_t writeCursor = 0;
        buffer.getCurrentPosition(nullptr, &writeCursor);
        return (writePosition + buffer.bufferBytes() - writeCursor) % buffer.bufferBytes();
    };
    const auto topUp = [&] {
        // Writing only below three queued blocks keeps the total under four, so queued() can't
        // mistake a full ring for an empty one.
        while (nextBlock < kBlocksToPlay && queued() < 3 * kBlockBytes) {
            const std::vector<int16_t> block = blockSamples(nextBlock++, kBlockBytes);
            // A failed fatal assertion returns from this lambda only. The block number has already
            // advanced, so the caller's loop still comes to its end.
            ASSERT_TRUE(writeBlock(buffer, writePosition, block));
            written.insert(written.end(), block.begin(), block.end());
            writePosition = (writePosition + kBlockBytes) % buffer.bufferBytes();
        }
    };
    // With nothing playing the cursor stays put, so this queues blocks 0 to 2 and the device has
    // data from its first chunk.
    topUp();
    ASSERT_TRUE(buffer.setCurrentPosition(0));
    ASSERT_TRUE(buffer.play());
    EXPECT_TRUE(buffer.isPlaying());
    int notifications = 0;
    while (nextBlock < kBlocksToPlay) {
        ASSERT_EQ(notified.wait(kWaitMs), AutoResetEvent::WaitResult::Signalled) << "no notification";
        ++notifications;
        // Looks at the cursor again, so a wake-up that finds three blocks still queued writes
        // nothing.
        topUp();
    }
    // Let the device take the last queued blocks.
    while (queued() != 0) {
        // Six blocks leave the write position at 24576 % 16384 = 8192, and the loop ends once the
        // write cursor stands there.
        ASSERT_EQ(notified.wait(kWaitMs), AutoResetEvent::WaitResult::Signalled);
        ++notifications;
    }
    // Three blocks were queued before play, leaving three to be written after notifications. This
    // is a lower bound because an auto-reset event merges signals that arrive before the wait.
    EXPECT_GE(notifications, kBlocksToPlay - 3);
    ASSERT_TRUE(buffer.stop());
    EXPECT_FALSE(buffer.isPlaying());
    buffer.destroy();  // closes the disk driver's file

    const std::vector<int16_t> played = readSamples(path_);
    // The comparison below is exact, so this must round as the buffer does: to the nearest
    // integer, with halves away from zero.
    const double gain = volumeGain(volume);
    std::vector<int16_t> expected(written.size());
    for (size_t i = 0; i < written.size(); ++i)
        expected[i] = static_cast<int16_t>(std::lround(written[i] * gain));
    const auto start = std::find_if(played.begin(), played.end(), [](int16_t s) { return s != 0; });
    // Checked before the copy below, which would otherwise read past the end of the played
    // samples. Anything played after the expected length is not compared.
    ASSERT_GE(played.end() - start, static_cast<std::ptrdiff_t>(expected.size())) << "too little played";
    EXPECT_TRUE(std::all_of(played.begin(), start, [](int16_t s) { return s == 0; }));
    const std::vector<int16_t> heard(start, start + static_cast<std::ptrdiff_t>(expected.size()));
    EXPECT_EQ(heard, expected) << "the device must play the blocks in the order written, at the volume set";
}

// The label function is needed because gtest accepts only letters, digits and underscores in these
// names, and -2000 has a minus sign.
INSTANTIATE_TEST_SUITE_P(Volumes, DiskSoundTest, ::testing::Values(kFullVolume, -2000),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             return info.param == 0 ? std::string("FullVolume") : std::string("Minus20dB");
                         });

TEST(LoopingSoundBuffer, DummyDriverPlaysAndStops)
{
    useDriver("dummy");
    AutoResetEvent notified;
    LoopingSoundBuffer buffer;
    ASSERT_TRUE(buffer.create(WaveFormat(), 320, &notified)) << buffer.errorText();
    EXPECT_EQ(buffer.bufferBytes(), 1280u);
    ASSERT_TRUE(buffer.play());
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(notified.wait(kWaitMs), AutoResetEvent::WaitResult::Signalled);
    uint32_t playCursor = 0;
    uint32_t writeCursor = 0;
    ASSERT_TRUE(buffer.getCurrentPosition(&playCursor, &writeCursor));
    EXPECT_LT(playCursor, 1280u);
    EXPECT_LT(writeCursor, 1280u);
    EXPECT_NE(playCursor, writeCursor) << "the device holds the bytes between the cursors";
    ASSERT_TRUE(buffer.stop());
    EXPECT_FALSE(buffer.isPlaying());
    ASSERT_TRUE(buffer.getCurrentPosition(&playCursor, &writeCursor));
    // Takes a signal that may be left from before the stop; otherwise the next wait would return
    // at once and look like a late notification.
    notified.wait(0);
    EXPECT_EQ(notified.wait(200), AutoResetEvent::WaitResult::TimedOut)
        << "a stopped buffer notifies nothing";
    uint32_t stillPlay = 0;
    uint32_t stillWrite = 0;
    // The 200 ms spent waiting above gives a device that was still running time to move the
    // cursors.
    ASSERT_TRUE(buffer.getCurrentPosition(&stillPlay, &stillWrite));
    EXPECT_EQ(stillPlay, playCursor);
    EXPECT_EQ(stillWrite, writeCursor);
}

// Walks one object through its states: not created, refused creations, created, destroyed. Each
// refusal has to leave it usable for the step that follows.
TEST(LoopingSoundBuffer, RefusesBadArgumentsAndWorksOnlyWhenCreated)
{
    useDriver("dummy");
    LoopingSoundBuffer buffer;
    EXPECT_FALSE(buffer.play());
    EXPECT_FALSE(buffer.setVolume(0));
    EXPECT_FALSE(buffer.getCurrentPosition(nullptr, nullptr));

    WaveFormat badRate;
    badRate.bytesPerSecond = 8000;  // disagrees with 8000 Hz × 2 bytes
    WaveFormat compressed;
    compressed.formatTag = 2;
    EXPECT_FALSE(buffer.create(badRate, 320, nullptr));
    EXPECT_FALSE(buffer.create(compressed, 320, nullptr));
    EXPECT_FALSE(buffer.create(WaveFormat(), 0, nullptr));
    EXPECT_FALSE(buffer.create(WaveFormat(), 321, nullptr)) << "not whole sample frames";
    // Adding 2 rather than 1 keeps an even limit even, so the size is refused for its length and
    // not for splitting a sample frame.
    EXPECT_FALSE(buffer.create(WaveFormat(), LoopingSoundBuffer::kMaxBlockBytes + 2, nullptr));
    EXPECT_FALSE(buffer.isCreated());

    ASSERT_TRUE(buffer.create(WaveFormat(), 640, nullptr)) << buffer.errorText();
    EXPECT_FALSE(buffer.create(WaveFormat(), 640, nullptr)) << "already created";
    // Starts at a value that setVolume refuses, so the check shows that getVolume really wrote its
    // result.
    int32_t volume = 1;
    ASSERT_TRUE(buffer.getVolume(&volume));
    EXPECT_EQ(volume, kFullVolume);
    EXPECT_FALSE(buffer.setVolume(1));
    EXPECT_FALSE(buffer.setVolume(kSilentVolume - 1));
    EXPECT_TRUE(buffer.setVolume(-1393));
    ASSERT_TRUE(buffer.getVolume(&volume));
    EXPECT_EQ(volume, -1393);
    // Four blocks of 640 bytes make a ring of 2560, so 2559 is the last valid offset.
    EXPECT_FALSE(buffer.setCurrentPosition(2560));
    EXPECT_TRUE(buffer.setCurrentPosition(2559));
    uint32_t playCursor = 0;
    uint32_t writeCursor = 0;
    ASSERT_TRUE(buffer.getCurrentPosition(&playCursor, &writeCursor));
    // Before play both cursors stand at the position set, and the odd offset is kept without
    // rounding to a whole sample.
    EXPECT_EQ(playCursor, 2559u);
    EXPECT_EQ(writeCursor, 2559u);
    buffer.destroy();
    EXPECT_FALSE(buffer.isCreated());
    EXPECT_FALSE(buffer.play());
}

TEST(LoopingSoundBuffer, NoDeviceMeansNoBuffer)
{
    useDriver("no_such_audio_driver");
    LoopingSoundBuffer buffer;
    EXPECT_FALSE(buffer.create(WaveFormat(), 320, nullptr));
    EXPECT_FALSE(buffer.isCreated());
    EXPECT_FALSE(buffer.errorText().empty());
    EXPECT_FALSE(buffer.play());

    // The failure leaves nothing behind: a working driver opens afterwards.
    useDriver("dummy");
    // The same object is used again, so a failed create must also leave the buffer itself ready
    // for another try.
    EXPECT_TRUE(buffer.create(WaveFormat(), 320, nullptr)) << buffer.errorText();
}

}  // namespace
