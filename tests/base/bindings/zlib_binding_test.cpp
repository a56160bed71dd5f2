// The zlib binding over the real "zrzlib.dll" beside the test program, over
// stand-ins that it must refuse, and without any library beside the program.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/bindings/zlib_library.h"
#include "tests/base/bindings/fixture_files.h"

namespace {

// The array also holds a terminating zero as its tenth byte, so the calls below pass a length of 9
// to keep it out of the checksums.
const Bytef kCheck[] = "123456789";

// Runs first in its program: several threads race for the first use.
TEST(ZlibBinding, FirstUseFromManyThreadsLoadsOnce) {
    std::vector<std::thread> threads;
    // The start value -1 keeps a thread that never stored its result apart from one whose load
    // failed and stored 0.
    std::vector<int> results(8, -1);
    for (size_t i = 0; i < results.size(); ++i) {
        // The index is captured by value because the loop goes on changing it. Each thread writes
        // its own element, so the vector needs no lock, and its size must stay fixed while the
        // threads run.
        threads.emplace_back([&results, i] { results[i] = ZrZlibLoad() ? 1 : 0; });
    }
    // Every thread is joined before the results are read, which makes their writes visible here.
    // Destroying a thread that is still joinable would end the program.
    for (auto& thread : threads) {
        thread.join();
    }
    for (int result : results) {
        EXPECT_EQ(result, 1);
    }
    ZrZlibLibrary* binding = ZrZlib();
    ASSERT_NE(binding, nullptr);
    // Loaded from the program's folder, by its full path.
    wchar_t path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(binding->module, path, MAX_PATH), 0u);
    EXPECT_EQ(_wcsicmp(path, (ProgramFolder() + L"zrzlib.dll").c_str()), 0) << path;
}

TEST(ZlibBinding, InflatesAGzipPayload) {
    ASSERT_TRUE(ZrZlibLoad());
    std::vector<unsigned char> packed = ReadFixture(L"payload.gz");
    std::vector<unsigned char> text = ReadFixture(L"payload.txt");
    ASSERT_FALSE(packed.empty());
    ASSERT_FALSE(text.empty());

    z_stream stream;
    // Null allocator fields make zlib use its own allocation functions, and they must be set
    // before the init call reads them.
    memset(&stream, 0, sizeof(stream));
    // 47: a gzip or zlib header, detected, with a 32 KiB window.
    ASSERT_EQ(inflateInit2_(&stream, 47, ZLIB_VERSION, sizeof(z_stream)), Z_OK);
    // The 16 spare bytes let output that is longer than expected show up in total_out instead of
    // stopping at the end of the buffer.
    std::vector<unsigned char> out(text.size() + 16);
    stream.next_in = packed.data();
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    // The whole input and enough room are given at once, so one call must reach the end.
    // Z_STREAM_END also means that the checksum and length in the gzip trailer matched.
    EXPECT_EQ(inflate(&stream, Z_NO_FLUSH), Z_STREAM_END);
    EXPECT_EQ(stream.total_out, text.size());
    out.resize(stream.total_out);
    EXPECT_EQ(out, text);
    EXPECT_EQ(inflateEnd(&stream), Z_OK);
}

TEST(ZlibBinding, ForwardsEveryKindOfCall) {
    ASSERT_TRUE(ZrZlibLoad());
    EXPECT_STREQ(zlibVersion(), "1.2.13");
    // Bit 0x400 marks a build with the WINAPI calling convention, which the binding has to refuse.
    EXPECT_EQ(zlibCompileFlags() & 0x400, 0u);

    // One-shot inflation of a zlib stream, through both size types.
    std::vector<unsigned char> packed = ReadFixture(L"payload.z");
    std::vector<unsigned char> text = ReadFixture(L"payload.txt");
    ASSERT_FALSE(packed.empty());
    std::vector<unsigned char> out(text.size());
    // The length goes in as the room in the buffer and comes back as the number of bytes written.
    uLongf outLength = static_cast<uLongf>(out.size());
    EXPECT_EQ(uncompress(out.data(), &outLength, packed.data(), static_cast<uLong>(packed.size())),
              Z_OK);
    EXPECT_EQ(outLength, text.size());
    EXPECT_EQ(out, text);
    z_size_t outSize = out.size();
    // Clearing the buffer keeps the next comparison from passing on the bytes that the first call
    // left behind.
    std::fill(out.begin(), out.end(), 0);
    EXPECT_EQ(uncompress_z(out.data(), &outSize, packed.data(), packed.size()), Z_OK);
    EXPECT_EQ(out, text);
    // This size also works both ways: the bytes on offer go in, the bytes used come out. Equal
    // values show that the stream fills the whole fixture.
    z_size_t inSize = packed.size();
    outSize = out.size();
    EXPECT_EQ(uncompress2_z(out.data(), &outSize, packed.data(), &inSize), Z_OK);
    EXPECT_EQ(inSize, packed.size());

    // Checksums and their combination, against the standard check values.
    EXPECT_EQ(crc32(0, kCheck, 9), 0xCBF43926u);
    EXPECT_EQ(crc32_z(0, kCheck, 9), 0xCBF43926u);
    EXPECT_EQ(adler32(1, kCheck, 9), 0x091E01DEu);
    EXPECT_EQ(adler32_z(1, kCheck, 9), 0x091E01DEu);
    // The digits are split into "1234" and "56789". Combining needs only the two checksums and the
    // length of the second piece, hence the 5 in the calls below.
    uLong crcHead = crc32(0, kCheck, 4), crcTail = crc32(0, kCheck + 4, 5);
    EXPECT_EQ(crc32_combine(crcHead, crcTail, 5), 0xCBF43926u);
    EXPECT_EQ(crc32_combine64(crcHead, crcTail, 5), 0xCBF43926u);
    EXPECT_EQ(crc32_combine_op(crcHead, crcTail, crc32_combine_gen(5)), 0xCBF43926u);
    EXPECT_EQ(crc32_combine_op(crcHead, crcTail, crc32_combine_gen64(5)), 0xCBF43926u);
    // Adler-32 starts from 1 where CRC-32 starts from 0, and both pieces must start from that
    // value to be combined.
    uLong adlerHead = adler32(1, kCheck, 4), adlerTail = adler32(1, kCheck + 4, 5);
    EXPECT_EQ(adler32_combine(adlerHead, adlerTail, 5), 0x091E01DEu);
    EXPECT_EQ(adler32_combine64(adlerHead, adlerTail, 5), 0x091E01DEu);
}

// This has to stay behind the other tests that need the library in the same process, because after
// the release their ZrZlibLoad check would fail.
TEST(ZlibBinding, ReleaseClearsTheBindingForGood) {
    ASSERT_TRUE(ZrZlibLoad());
    ZrZlibRelease();
    EXPECT_EQ(ZrZlib(), nullptr);
    EXPECT_EQ(crc32(0, kCheck, 9), 0u);
    // Tried once per run: no second load after shut-down.
    EXPECT_FALSE(ZrZlibLoad());
}

// Run in a folder whose "zrzlib.dll" is a stand-in missing one export or
// reporting the WINAPI build.
TEST(ZlibStandIn, IsRefusedFreedAndNotTriedAgain) {
    EXPECT_EQ(StandInLoads(), 0);
    EXPECT_FALSE(ZrZlibLoad());
    EXPECT_EQ(StandInLoads(), 1);
    EXPECT_EQ(ZrZlib(), nullptr);
    // A null handle shows that the refused library was unloaded, not just left out of the binding.
    EXPECT_EQ(GetModuleHandleW(L"zrzlib.dll"), nullptr);
    EXPECT_FALSE(ZrZlibLoad());
    EXPECT_EQ(StandInLoads(), 1);
    EXPECT_STREQ(zlibVersion(), "");
}

// Run in a folder without the library; a complete stand-in waits in the
// current folder and must not be picked up.
TEST(ZlibAbsent, ThePlantedCopyInTheCurrentFolderIsNotLoaded) {
    std::wstring planted = ProgramFolder() + L"planted_zlib";
    ASSERT_TRUE(SetCurrentDirectoryW(planted.c_str()));
    // The relative name is looked up in the current folder. Without this check the test would also
    // pass if the planted copy were not there at all.
    ASSERT_NE(GetFileAttributesW(L"zrzlib.dll"), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(ZrZlibLoad());
    // A load followed by a quick free would leave no module handle, but it would still have raised
    // this count.
    EXPECT_EQ(StandInLoads(), 0);
    EXPECT_EQ(GetModuleHandleW(L"zrzlib.dll"), nullptr);
}

TEST(ZlibAbsent, ForwardersGiveNeutralValues) {
    EXPECT_FALSE(ZrZlibLoad());
    z_stream stream;
    memset(&stream, 0, sizeof(stream));
    Bytef buffer[16] = {};
    uLongf length = sizeof(buffer);
    uLong sourceLength = 4;
    z_size_t size = sizeof(buffer), sourceSize = 4;
    uInt dictionaryLength = 0;
    gz_header header = {};
    EXPECT_STREQ(zlibVersion(), "");
    // The list is evaluated from top to bottom, and the index printed on a failure names the call:
    // call 9, for example, is inflateMark, whose long result is cast to fit the array.
    const int streamErrors[] = {
        inflate(&stream, Z_NO_FLUSH),
        inflateEnd(&stream),
        inflateSetDictionary(&stream, buffer, 4),
        inflateGetDictionary(&stream, buffer, &dictionaryLength),
        inflateSync(&stream),
        inflateCopy(&stream, &stream),
        inflateReset(&stream),
        inflateReset2(&stream, 15),
        inflatePrime(&stream, 1, 1),
        static_cast<int>(inflateMark(&stream)),
        inflateGetHeader(&stream, &header),
        uncompress(buffer, &length, buffer, 4),
        uncompress_z(buffer, &size, buffer, 4),
        uncompress2(buffer, &length, buffer, &sourceLength),
        uncompress2_z(buffer, &size, buffer, &sourceSize),
        inflateInit_(&stream, ZLIB_VERSION, sizeof(z_stream)),
        inflateInit2_(&stream, 47, ZLIB_VERSION, sizeof(z_stream)),
    };
    for (size_t i = 0; i < sizeof(streamErrors) / sizeof(streamErrors[0]); ++i) {
        EXPECT_EQ(streamErrors[i], Z_STREAM_ERROR) << "call " << i;
    }
    EXPECT_EQ(zlibCompileFlags(), 0u);
    // The running value 5 is not handed back. The results are those for empty data, 1 for Adler-32
    // and 0 for CRC-32.
    EXPECT_EQ(adler32(5, kCheck, 9), 1u);
    EXPECT_EQ(adler32_z(5, kCheck, 9), 1u);
    // This is the value zlib itself returns from adler32_combine for an invalid length, so it
    // can't be taken for a real checksum.
    EXPECT_EQ(adler32_combine(5, 6, 7), 0xFFFFFFFFu);
    EXPECT_EQ(adler32_combine64(5, 6, 7), 0xFFFFFFFFu);
    EXPECT_EQ(crc32(5, kCheck, 9), 0u);
    EXPECT_EQ(crc32_z(5, kCheck, 9), 0u);
    EXPECT_EQ(crc32_combine(5, 6, 7), 0u);
    EXPECT_EQ(crc32_combine64(5, 6, 7), 0u);
    EXPECT_EQ(crc32_combine_gen(7), 0u);
    EXPECT_EQ(crc32_combine_gen64(7), 0u);
    EXPECT_EQ(crc32_combine_op(5, 6, 7), 0u);
}

}  // namespace
