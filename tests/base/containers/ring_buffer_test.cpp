/*
 * Checks a byte queue that reuses its storage in a circle, with text pieces whose order shows at
 * once when bytes are lost or moved. The helpers write and read whole strings, and most tests
 * first read a few bytes so that the next write wraps to the start of the storage. From there they
 * exercise growth, shrinking, removal of the newest bytes and direct access to the storage. Direct
 * writing takes two steps: the reserved pieces are filled first, and only the commit makes them
 * count as content.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/containers/ring_buffer.h"

namespace {

void Put(ZrRingBuffer& ring, const std::string& text) {
    ring.Write(text.data(), uint32_t(text.size()));
}

std::string Take(ZrRingBuffer& ring, uint32_t n) {
    // The string is cut to the number of bytes really read, so asking for more than is stored
    // empties the ring.
    std::string out(n, '\0');
    out.resize(ring.Read(out.data(), n));
    return out;
}

TEST(RingBuffer, WrapsWithoutGrowthAndGrowsKeepingTheOrder) {
    ZrRingBuffer ring;
    Put(ring, "0123456789");
    EXPECT_EQ(ring.Capacity(), 10u);
    EXPECT_EQ(Take(ring, 4), "0123");
    // The four bytes fit exactly into the room just freed, so they wrap. One more byte then grows
    // the storage to 11, just what is needed.
    Put(ring, "abcd");
    EXPECT_EQ(ring.Capacity(), 10u);
    EXPECT_EQ(ring.Count(), 10u);
    Put(ring, "X");
    EXPECT_EQ(ring.Capacity(), 11u);
    EXPECT_EQ(Take(ring, 100), "456789abcdX");
    EXPECT_EQ(ring.Count(), 0u);
}

TEST(RingBuffer, GrowthOfAFullRingWhoseWriteWrappedToTheStart) {
    ZrRingBuffer ring;
    Put(ring, "ABCD");
    Put(ring, "E");
    EXPECT_EQ(Take(ring, 5), "ABCDE");
    // Full ring with both positions at the same place.
    Put(ring, "12345");
    // Equal positions can mean an empty or a full ring, so growing has to go by the count to keep
    // the five bytes.
    ring.Resize(8);
    EXPECT_EQ(ring.Count(), 5u);
    Put(ring, "678");
    EXPECT_EQ(ring.Capacity(), 8u);
    EXPECT_EQ(Take(ring, 8), "12345678");
}

TEST(RingBuffer, ReadOfMoreThanTheCountReturnsTheCount) {
    ZrRingBuffer ring;
    char buffer[8];
    EXPECT_EQ(ring.Read(buffer, 8), 0u);
    Put(ring, "abc");
    EXPECT_EQ(ring.Read(buffer, 8), 3u);
}

TEST(RingBuffer, DropTailRemovesTheNewestBytes) {
    ZrRingBuffer ring;
    Put(ring, "ABCDE");
    EXPECT_EQ(ring.DropTail(3), 3u);
    EXPECT_EQ(Take(ring, 10), "AB");
    Put(ring, "xy");
    EXPECT_EQ(ring.DropTail(10), 2u);
    EXPECT_EQ(ring.Count(), 0u);
}

TEST(RingBuffer, DropTailAcrossTheStartOfTheStorage) {
    ZrRingBuffer ring;
    Put(ring, "ABCDEF");
    Take(ring, 4);
    Put(ring, "GHI");  // G H I at the start of the storage
    EXPECT_EQ(ring.DropTail(4), 4u);
    Put(ring, "Z");
    EXPECT_EQ(Take(ring, 10), "EZ");
}

TEST(RingBuffer, ResizeToASmallerSizeEmptiesIt) {
    ZrRingBuffer ring;
    Put(ring, "0123456789");
    // A size below the count discards everything; the newest four bytes are not kept.
    ring.Resize(4);
    EXPECT_EQ(ring.Count(), 0u);
    EXPECT_EQ(ring.Capacity(), 4u);
    Put(ring, "ab");
    EXPECT_EQ(Take(ring, 10), "ab");
}

TEST(RingBuffer, ResizeGrowingKeepsWrappedContents) {
    ZrRingBuffer ring;
    Put(ring, "012345");
    Take(ring, 3);
    Put(ring, "ab");
    ring.Resize(20);
    EXPECT_EQ(ring.Capacity(), 20u);
    Put(ring, "cdefgh");
    EXPECT_EQ(Take(ring, 20), "345abcdefgh");
}

TEST(RingBuffer, ReadDirectGivesOnlyUnwrappedPieces) {
    ZrRingBuffer ring;
    const uint8_t* piece = nullptr;
    Put(ring, "ABCDEF");
    EXPECT_EQ(ring.ReadDirect(&piece, 2), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), 2), "AB");
    Take(ring, 2);
    Put(ring, "GH");  // E F at the end, G H at the start
    // Only two bytes lie in one piece here, so a request for four gives nothing and consumes
    // nothing.
    EXPECT_EQ(ring.ReadDirect(&piece, 4), 0u);
    EXPECT_EQ(piece, nullptr);
    EXPECT_EQ(ring.Count(), 4u);
    EXPECT_EQ(ring.ReadDirect(&piece, 2), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), 2), "EF");

    // The request is limited to the two bytes left, which now lie in one piece, so it succeeds.
    EXPECT_EQ(ring.ReadDirect(&piece, 5), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(piece), 2), "GH");
    EXPECT_EQ(ring.ReadDirect(&piece, 0), 0u);
}

TEST(RingBuffer, ReserveAndCommitWriteInTwoPieces) {
    ZrRingBuffer ring;
    Put(ring, "ABCDEF");
    Take(ring, 6);
    Put(ring, "AB");
    Take(ring, 2);
    uint8_t* first;
    uint8_t* second;
    uint32_t firstSize, secondSize;
    // Both positions stand at offset 2 of six, which leaves four bytes up to the end and one at
    // the start.
    ASSERT_TRUE(ring.ReserveWrite(&first, &second, &firstSize, &secondSize, 5));
    EXPECT_EQ(ring.Capacity(), 6u);
    EXPECT_EQ(ring.Count(), 0u);
    EXPECT_EQ(firstSize, 4u);
    EXPECT_EQ(secondSize, 1u);
    memcpy(first, "vwxy", 4);
    memcpy(second, "z", 1);
    ring.CommitWrite(5);
    EXPECT_EQ(Take(ring, 10), "vwxyz");

    // Reserving more than the free room grows the storage first.
    Put(ring, "12");
    ASSERT_TRUE(ring.ReserveWrite(&first, &second, &firstSize, &secondSize, 7));
    EXPECT_EQ(ring.Capacity(), 9u);
    // The copies follow the returned sizes, so they hold wherever the ring splits the seven bytes.
    memcpy(first, "3456789", firstSize);
    memcpy(second, "3456789" + firstSize, secondSize);
    ring.CommitWrite(7);
    EXPECT_EQ(Take(ring, 20), "123456789");
}

}  // namespace
