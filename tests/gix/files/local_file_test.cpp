// The host's file on disk.
#include "gix/files/local_file.h"

#include <winioctl.h>

#include <gtest/gtest.h>

#include "tests/gix/files/host_file_test_support.h"

namespace {

// Runs the disk file object against real files that a ScratchFolder makes for each test and
// deletes afterwards. The tests follow one object through opening, reading, seeking, naming,
// mapping and handing out its path. The read position is shared by reads and seeks and carries
// over from call to call, so the order of the checks matters. Objects come from new and end with
// Release, where a result of 0 shows that no reference is left.
TEST(ZrGixLocalFile, ReadsSeeksAndNamesAFileWrittenWithEitherSeparator) {
    ScratchFolder folder;
    std::wstring path = folder.Write(L"song.bin", "0123456789");
    // Open gets the path with '/' only, while the real path expected at the end has '\' again.
    for (wchar_t& c : path) {
        if (c == L'\\')
            c = L'/';
    }
    ZrGixLocalFile* file = new ZrGixLocalFile;
    ASSERT_EQ(file->Open(path.c_str()), 1u);
    EXPECT_EQ(file->GetSize(), 10);
    EXPECT_EQ(ReadText(file, 4), "0123");

    struct Case {
        int64_t offset;
        uint32_t origin;
        int64_t position;
        const char* next;
    };
    // The rows depend on each other: every one-byte read moves the position on by one. The read of
    // "0123" leaves 4, so 4 + 2 = 6 reads "6"; the end gives 10 - 3 = 7. After "1" the position is
    // 2, and the two refused seeks leave it alone, so the reads go on with "2" and "3".
    const Case cases[] = {
        {2, GixSeekCurrent, 6, "6"},
        {-3, GixSeekEnd, 7, "7"},
        {1, GixSeekBegin, 1, "1"},
        {-1, GixSeekBegin, -1, "2"},  // refused: unchanged
        {5, 3, -1, "3"},              // unknown origin
        {0, GixSeekEnd, 10, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file->Seek(c.offset, c.origin), c.position) << c.offset << " " << c.origin;
        EXPECT_EQ(ReadText(file, 1), c.next) << c.offset << " " << c.origin;
    }

    wchar_t name[9];
    // Sizes are in bytes, not characters: eight characters and the final null take 9 * 2 = 18.
    EXPECT_EQ(file->GetFileName(name, sizeof(name)), 18u);
    EXPECT_STREQ(name, L"song.bin");
    wchar_t small[8] = L"xyz";
    EXPECT_EQ(file->GetFileName(small, 17), 18u);  // one byte short: an empty text
    EXPECT_STREQ(small, L"");

    const wchar_t* real = nullptr;
    ASSERT_EQ(file->GetRealFileW(&real), 1u);
    EXPECT_EQ(std::wstring(real), folder.path() + L"song.bin");
    EXPECT_EQ(file->Release(), 0u);
}

TEST(ZrGixLocalFile, GivesItsPathAwayAndGoesOnWhereItStopped) {
    ScratchFolder folder;
    const std::wstring path = folder.Write(L"a.bin", "abcdefgh");
    ZrGixLocalFile* file = new ZrGixLocalFile;
    ASSERT_EQ(file->Open(path.c_str()), 1u);
    EXPECT_EQ(ReadText(file, 3), "abc");
    const wchar_t* real = nullptr;
    ASSERT_EQ(file->GetRealFileW(&real), 1u);

    // Its handle is closed: the caller may open the file without sharing.
    HANDLE own =
        CreateFileW(real, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // A share mode of 0 conflicts with any other open handle, so success here is the proof.
    ASSERT_NE(own, INVALID_HANDLE_VALUE);
    // Must be closed before the next read, which has to open the file again and would be locked
    // out.
    CloseHandle(own);

    // The reopened file starts again at position 3, not at 0, so "def" follows "abc".
    EXPECT_EQ(ReadText(file, 3), "def");
    EXPECT_EQ(file->GetRealFileW(&real), 1u);
    // The position outlives the closed handle: 3 + 3 = 6.
    EXPECT_EQ(file->Seek(0, GixSeekCurrent), 6);

    // Reopening that fails forgets the file.
    ASSERT_EQ(file->GetRealFileW(&real), 1u);
    // The path was asked for just before, so no handle holds the file and it is gone at once.
    ASSERT_TRUE(DeleteFileW(path.c_str()));
    // The handle variable only serves as room for one byte here.
    EXPECT_EQ(file->Read(&own, 1), 0u);
    EXPECT_EQ(file->GetRealFileW(&real), 0u);
    EXPECT_EQ(real, nullptr);
    EXPECT_EQ(file->Seek(0, GixSeekBegin), -1);
    EXPECT_EQ(file->Release(), 0u);
}

TEST(ZrGixLocalFile, SharesTheFileWithWritersAndDeleters) {
    ScratchFolder folder;
    const std::wstring path = folder.Write(L"shared.bin", "xyz");
    ZrGixLocalFile* file = new ZrGixLocalFile;
    ASSERT_EQ(file->Open(path.c_str()), 1u);
    // Opens only if both sides agree: the object's handle must share writing, and this call must
    // share the reading the object does.
    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE);
    CloseHandle(writer);
    EXPECT_TRUE(DeleteFileW(path.c_str()));
    // Closes the last handle before the folder's destructor runs, which can only remove an empty
    // directory.
    file->Release();
}

TEST(ZrGixLocalFile, MapsWholeFilesOfOneByteUpToTwoGigabytesLessTwo) {
    ScratchFolder folder;
    ZrGixLocalFile* file = new ZrGixLocalFile;
    // Values other than null and 0, so that the checks below show a refused call clearing both.
    const void* data = reinterpret_cast<const void*>(1);
    uint64_t size = 5;

    ASSERT_EQ(file->Open(folder.Write(L"empty.bin", "").c_str()), 1u);
    // Windows cannot map a file of zero length.
    EXPECT_EQ(file->GetBuffer(&data, &size), 0u);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);

    // The same object takes the next file without a Close in between.
    ASSERT_EQ(file->Open(folder.Write(L"four.bin", "ABCD").c_str()), 1u);
    ASSERT_EQ(file->GetBuffer(&data, &size), 1u);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(std::string(static_cast<const char*>(data), 4), "ABCD");
    // While mapped the handle stays open and reading goes on.
    const wchar_t* real = nullptr;
    EXPECT_EQ(file->GetRealFileW(&real), 1u);
    // Mapping has not moved the read position, which is still 0.
    EXPECT_EQ(ReadText(file, 2), "AB");

    // 2,147,483,647 bytes (sparse): too large for one buffer.
    const std::wstring large = folder.path() + L"large.bin";
    HANDLE handle =
        CreateFileW(large.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD returned = 0;
    DeviceIoControl(handle, FSCTL_SET_SPARSE, nullptr, 0, nullptr, 0, &returned, nullptr);
    LARGE_INTEGER end;
    // One byte more than the largest size that is mapped, 2,147,483,646. As the file is sparse,
    // moving its end takes up hardly any disk space.
    end.QuadPart = 0x7FFFFFFF;
    ASSERT_TRUE(SetFilePointerEx(handle, end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(handle));
    CloseHandle(handle);
    ASSERT_EQ(file->Open(large.c_str()), 1u);
    EXPECT_EQ(file->GetSize(), 0x7FFFFFFF);
    EXPECT_EQ(file->GetBuffer(&data, &size), 0u);
    file->Close();
    EXPECT_EQ(file->Release(), 0u);
}

TEST(ZrGixLocalFile, RefusesMissingEmptyAndOverlongPaths) {
    ScratchFolder folder;
    ZrGixLocalFile* file = new ZrGixLocalFile;
    EXPECT_EQ(file->Open(nullptr), 0u);
    EXPECT_EQ(file->Open(L""), 0u);
    EXPECT_EQ(file->Open((folder.path() + L"missing.bin").c_str()), 0u);

    // A path one character over the limit names another file once cut: the
    // cut file exists, yet the long path is refused (a mended fault: paths
    // are never cut and then opened).
    std::wstring cut = folder.path();
    // Fills the path with 'n' to exactly MaxPathChars characters, the longest that is accepted.
    cut += std::wstring(ZrGixLocalFile::MaxPathChars - cut.size(), L'n');
    // One file name holds at most 255 characters, so under a short folder path the cut file could
    // not exist and this part is left out.
    if (cut.size() - folder.path().size() <= 255) {
        folder.Write(cut.substr(folder.path().size()).c_str(), "cut");
        ASSERT_EQ(file->Open(cut.c_str()), 1u);
        EXPECT_EQ(file->Open((cut + L"x").c_str()), 0u);
    }
    const wchar_t* real = reinterpret_cast<const wchar_t*>(1);
    // The refused Open has also dropped the file opened before it: no path, a null pointer and no
    // bytes.
    EXPECT_EQ(file->GetRealFileW(&real), 0u);
    EXPECT_EQ(real, nullptr);
    EXPECT_EQ(file->Read(&real, 1), 0u);
    EXPECT_EQ(file->Release(), 0u);
}

}  // namespace
