// The ring of a looping sound buffer: locks that wrap around its end, the cursors as the device
// takes chunks, and the notifications each chunk reaches.
#include "platform/SoundRing.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

constexpr uint32_t kRingBytes = 1280;  // four 320-byte blocks

// A lock request and the split expected from it. The two parts add up to the bytes asked for: 1280
// bytes from offset 1000 give 280 up to the end and 1000 from the start.
struct LockCase {
    uint32_t offset;
    uint32_t bytes;
    uint32_t firstBytes;
    uint32_t secondBytes;
};

TEST(SoundRing, LocksSplitWhereTheSpanWraps)
{
    const LockCase cases[] = {
        {0, 640, 640, 0},      // within the ring
        {640, 640, 640, 0},    // up to the end exactly
        {960, 640, 320, 320},  // wraps in the middle of the span
        {1279, 2, 1, 1},       // wraps after one byte
        {0, kRingBytes, kRingBytes, 0},
        {1000, kRingBytes, 280, 1000},  // the whole ring from an offset
    };
    for (const LockCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.bytes);
        // A new ring for each case, since bytes left by an earlier one would upset the check for
        // zero past the span.
        SoundRing ring;
        ring.allocate(kRingBytes, 0);
        uint8_t* first = nullptr;
        uint8_t* second = nullptr;
        uint32_t firstBytes = 0;
        uint32_t secondBytes = 0;
        ASSERT_TRUE(ring.lock(c.offset, c.bytes, &first, &firstBytes, &second, &secondBytes));
        EXPECT_EQ(firstBytes, c.firstBytes);
        EXPECT_EQ(secondBytes, c.secondBytes);
        EXPECT_EQ(second == nullptr, c.secondBytes == 0);
        // Write a count into the span, store it, and read the ring back through the device.
        for (uint32_t i = 0; i < firstBytes; ++i)
            first[i] = static_cast<uint8_t>(i + 1);
        // The count carries on across the split, modulo 256. For 640 bytes at 960 the second
        // region starts at 321, stored as 65, so swapped or misplaced regions show up.
        for (uint32_t i = 0; i < secondBytes; ++i)
            second[i] = static_cast<uint8_t>(firstBytes + i + 1);
        ASSERT_TRUE(ring.unlock(first, firstBytes, second, secondBytes));
        std::vector<uint8_t> played(kRingBytes);
        // Rendering one whole lap from position 0 makes each index in the output equal to its
        // offset in the ring.
        ring.render(played.data(), played.size());
        for (uint32_t i = 0; i < c.bytes; ++i)
            ASSERT_EQ(played[(c.offset + i) % kRingBytes], static_cast<uint8_t>(i + 1)) << i;
        // A span as long as the ring has no byte outside it; the index below would come round to
        // its first byte, which holds 1.
        if (c.bytes < kRingBytes) {
            EXPECT_EQ(played[(c.offset + c.bytes) % kRingBytes], 0) << "nothing past the span";
        }
    }
}

TEST(SoundRing, RefusesBadLocksAndUnlocks)
{
    SoundRing ring;
    ring.allocate(kRingBytes, 0);
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    // Offsets end at 1279, and a length has to be from 1 to the ring size.
    EXPECT_FALSE(ring.lock(kRingBytes, 10, &first, &firstBytes, &second, &secondBytes));
    EXPECT_FALSE(ring.lock(0, 0, &first, &firstBytes, &second, &secondBytes));
    EXPECT_FALSE(ring.lock(0, kRingBytes + 1, &first, &firstBytes, &second, &secondBytes));
    EXPECT_FALSE(ring.unlock(first, 0, second, 0)) << "nothing is locked";

    // Splits into 80 bytes up to the end and 120 from the start, the sizes that the unlocks below
    // are measured against.
    ASSERT_TRUE(ring.lock(1200, 200, &first, &firstBytes, &second, &secondBytes));
    uint8_t* otherFirst = nullptr;
    uint8_t* otherSecond = nullptr;
    // This call is given the same size variables as the lock still held, so the unlocks below use
    // literal sizes.
    EXPECT_FALSE(ring.lock(0, 10, &otherFirst, &firstBytes, &otherSecond, &secondBytes))
        << "one lock at a time";
    EXPECT_FALSE(ring.unlock(first, 81, second, 120)) << "more than was locked";
    EXPECT_FALSE(ring.unlock(first + 1, 80, second, 120)) << "not the locked region";
    EXPECT_FALSE(ring.unlock(first, 80, first, 120)) << "second region misplaced";
    // Refused unlocks must keep the lock, or the correct one that follows would fail.
    EXPECT_TRUE(ring.isLocked());
    EXPECT_TRUE(ring.unlock(first, 80, second, 100));  // less than locked is fine
    EXPECT_FALSE(ring.isLocked());
}

TEST(SoundRing, RenderLoopsAndMovesTheCursors)
{
    SoundRing ring;
    ring.allocate(kRingBytes, 0);
    std::vector<uint8_t> content(kRingBytes);
    // The stored count wraps at 256, so byte i of the content holds i % 256.
    std::iota(content.begin(), content.end(), 0);
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    ASSERT_TRUE(ring.lock(0, kRingBytes, &first, &firstBytes, &second, &secondBytes));
    // A lock of the whole ring from offset 0 does not wrap, so the first region takes all of the
    // content.
    std::copy(content.begin(), content.end(), first);
    ASSERT_TRUE(ring.unlock(first, firstBytes, second, secondBytes));

    ASSERT_TRUE(ring.setPosition(1200));
    EXPECT_EQ(ring.playCursor(), 1200u);
    EXPECT_EQ(ring.writeCursor(), 1200u);
    std::vector<uint8_t> chunk(256);
    // Takes 80 bytes up to the end and 176 from the start, leaving the write cursor at 176.
    ring.render(chunk.data(), chunk.size());
    for (size_t i = 0; i < chunk.size(); ++i)
        ASSERT_EQ(chunk[i], content[(1200 + i) % kRingBytes]) << i;
    // The play cursor marks the start of the chunk just taken and the write cursor its end, so the
    // gap between them is what the device holds.
    EXPECT_EQ(ring.playCursor(), 1200u);
    EXPECT_EQ(ring.writeCursor(), (1200u + 256u) % kRingBytes);

    // A chunk larger than the ring plays it round more than once.
    std::vector<uint8_t> big(kRingBytes * 2 + 100);
    // 2660 bytes from 176 go round twice and stop at 2836 % 1280 = 276.
    ring.render(big.data(), big.size());
    for (size_t i = 0; i < big.size(); ++i)
        ASSERT_EQ(big[i], content[(176 + i) % kRingBytes]) << i;
    EXPECT_EQ(ring.writeCursor(), (176u + big.size()) % kRingBytes);
    EXPECT_FALSE(ring.setPosition(kRingBytes));
}

// Compares the mask that render returns, where bit n stands for offset n, with a separate
// calculation of which offsets each chunk covers.
TEST(SoundRing, NotificationsFireAsChunksReachThem)
{
    SoundRing ring;
    ring.allocate(kRingBytes, 0);
    const uint32_t offsets[] = {0, 320, 640, 960};
    ASSERT_TRUE(ring.setNotifications(offsets, 4));
    std::vector<uint8_t> chunk(128);
    std::vector<int> hits(4, 0);
    uint32_t rendered = 0;
    for (int i = 0; i < 40; ++i) {  // four laps
        const uint32_t reached = ring.render(chunk.data(), chunk.size());
        for (int n = 0; n < 4; ++n) {
            // Measures the way forward from the chunk's start to the offset. Chunk 2 starts at
            // 256, so 320 is 64 bytes ahead and covered. Chunk 4 starts at 512, so 640 is 128
            // ahead and belongs to chunk 5: the start counts, the end does not.
            const bool covered =
                (offsets[n] + kRingBytes - rendered % kRingBytes) % kRingBytes < chunk.size();
            EXPECT_EQ((reached >> n) & 1u, covered ? 1u : 0u) << "chunk " << i << " offset " << offsets[n];
            hits[n] += (reached >> n) & 1u;
        }
        rendered += chunk.size();
    }
    // 40 chunks of 128 bytes are 5120 bytes, exactly four laps of 1280.
    EXPECT_EQ(hits, std::vector<int>(4, 4)) << "each position once per lap";

    const uint32_t outside[] = {0, kRingBytes};
    // One offset beyond the ring is enough to refuse the whole set, although 0 is valid.
    EXPECT_FALSE(ring.setNotifications(outside, 2));
}

}  // namespace
