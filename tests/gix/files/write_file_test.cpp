// The host's write file, on disk and in memory.
#include "gix/files/write_file.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/gix/files/host_file_test_support.h"

namespace {

// Checks the file object that writes, first on disk and then in a growing block of memory. On disk
// the access flags decide whether a file is read, newly created or replaced; in memory OpenMemory
// takes a path and no file is needed. Reads, writes and seeks share one position, so what was
// written is read back only after a seek to the start or a reopening.
TEST(ZrGixWriteFile, OpensByAccessAsTheProgramNeedsIt) {
    ScratchFolder folder;
    const std::wstring existing = folder.Write(L"old.txt", "old content");
    const std::wstring fresh = folder.path() + L"new.txt";
    struct Case {
        const std::wstring& path;
        uint32_t access;
        uint32_t result;
        const char* name;
    };
    // The order matters: the missing file is read before a later row creates it, and the old file
    // is replaced last. Reading with writing only creates, so it fails on the existing file, while
    // writing alone replaces it.
    const Case cases[] = {
        {existing, GENERIC_READ, 1, "read an existing file"},
        {fresh, GENERIC_READ, 0, "read a missing file"},
        {existing, GENERIC_READ | GENERIC_WRITE, 0, "create a new file over an existing one"},
        {existing, 0, 0, "no access"},
        {fresh, GENERIC_READ | GENERIC_WRITE, 1, "create a new file"},
        {existing, GENERIC_WRITE, 1, "replace an existing file"},
    };
    for (const Case& c : cases) {
        ZrGixWriteFile* file = new ZrGixWriteFile;
        EXPECT_EQ(file->Open(c.path.c_str(), c.access), c.result) << c.name;
        file->Release();
    }

    // Replaced: empty, then written; read back through a second object.
    ZrGixWriteFile* writer = new ZrGixWriteFile;
    ASSERT_EQ(writer->Open(existing.c_str(), GENERIC_WRITE), 1u);
    EXPECT_EQ(writer->GetSize(), 0);
    EXPECT_EQ(writer->Write("new", 3), 3u);
    const void* data = reinterpret_cast<const void*>(1);
    uint64_t size = 1;
    EXPECT_EQ(writer->GetBuffer(&data, &size), 0u);  // never for a file on disk
    EXPECT_EQ(data, nullptr);
    writer->Close();
    // -1 means that nothing is open, as opposed to 0 for an empty file.
    EXPECT_EQ(writer->GetSize(), -1);
    // An object can be opened again after Close, here with other access.
    ASSERT_EQ(writer->Open(existing.c_str(), GENERIC_READ), 1u);
    EXPECT_EQ(writer->GetSize(), 3);
    EXPECT_EQ(ReadText(writer, 10), "new");
    wchar_t name[8];
    EXPECT_EQ(writer->GetFileName(name, sizeof(name)), 16u);
    EXPECT_STREQ(name, L"old.txt");
    EXPECT_EQ(writer->Release(), 0u);

    // A path longer than the name buffer is refused, never cut.
    ZrGixWriteFile* longer = new ZrGixWriteFile;
    const std::wstring overlong = folder.path() + std::wstring(300, L'n');
    EXPECT_EQ(longer->Open(overlong.c_str(), GENERIC_WRITE), 0u);
    EXPECT_EQ(longer->OpenMemory(overlong.c_str()), 0u);
    // Both refused calls left nothing open, so no byte is taken.
    EXPECT_EQ(longer->Write("x", 1), 0u);
    longer->Release();
}

TEST(ZrGixWriteFile, GrowsInMemoryAndReadsBackThroughTheSameObject) {
    ZrGixWriteFile* file = new ZrGixWriteFile;
    ASSERT_EQ(file->OpenMemory(L"X:\\made\\song.mid"), 1u);
    EXPECT_EQ(file->GetSize(), 0);
    const void* data = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(file->GetBuffer(&data, &size), 0u);  // nothing written yet

    // Past the first block and its growth several times over.
    std::string expected;
    // The pieces come to 10 * 2 + 90 * 3 + 600 * 4 = 2,690 bytes.
    for (int i = 0; i < 700; ++i) {
        const std::string piece = std::to_string(i) + ";";
        ASSERT_EQ(file->Write(piece.data(), static_cast<uint32_t>(piece.size())), piece.size());
        expected += piece;
    }
    EXPECT_EQ(file->GetSize(), static_cast<int64_t>(expected.size()));
    // The position is already at the end after the writes, so the ten digits are appended and make
    // 2,700 bytes.
    EXPECT_EQ(file->Seek(0, GixSeekEnd), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(file->Write("0123456789", 10), 10u);
    expected += "0123456789";
    EXPECT_EQ(file->Seek(0, GixSeekBegin), 0);
    // The buffer covers the whole content whatever the position is.
    ASSERT_EQ(file->GetBuffer(&data, &size), 1u);
    EXPECT_EQ(std::string(static_cast<const char*>(data), size), expected);
    // Asks for five bytes more than there are; only the real ones count.
    EXPECT_EQ(ReadText(file, static_cast<uint32_t>(expected.size() + 5)), expected);

    // At the end a read zero-fills the caller's buffer.
    char tail[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(file->Read(tail, sizeof(tail)), 0u);
    // The result is 0 only if the first and the last byte are both 0.
    EXPECT_EQ(tail[0] | tail[3], 0);

    // Overwriting in the middle keeps the size.
    EXPECT_EQ(file->Seek(2, GixSeekBegin), 2);
    // The text starts "0;1;2;", and positions 2 and 3 hold "1;", which becomes "##".
    EXPECT_EQ(file->Write("##", 2), 2u);
    EXPECT_EQ(file->GetSize(), static_cast<int64_t>(expected.size()));
    EXPECT_EQ(file->Seek(0, GixSeekBegin), 0);
    EXPECT_EQ(ReadText(file, 6), "0;##2;");

    wchar_t name[16];
    EXPECT_EQ(file->GetFileName(name, sizeof(name)), 18u);
    EXPECT_STREQ(name, L"song.mid");
    EXPECT_EQ(file->Release(), 0u);
}

}  // namespace
