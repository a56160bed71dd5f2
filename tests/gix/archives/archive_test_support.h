// Doubles and a sandbox for the tests of the host's archive objects: a
// temporary work folder of the test's own a few levels down a sandbox folder
// (so that every file made outside the work folder, also by names that climb
// out of it, shows in a listing of the sandbox), a stream file with
// switchable limits, and an in-test archive over a table of entries.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "gix/files/file_impl.h"
#include "gix/abi/gix_unarc.h"
#include "gix/abi/gix_unknown_impl.h"

// Every file and folder below folder (relative names, folders with '\').
std::set<std::wstring> ZrListTree(const std::wstring& folder);

// Runs body(argument) on a thread of its own and waits up to 60 s; a body
// that has not ended by then (an extraction waiting for good) fails the test
// and ends the process, since its thread cannot be taken back.
void RunBoundedExtraction(LPTHREAD_START_ROUTINE body, void* argument);

class WorkFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The work folder's place in the sandbox.
    static constexpr const wchar_t* WorkInSandbox = L"l1\\l2\\work\\";
    // %TEMP%\OrvanSandbox<pid>\ and the work folder inside it.
    std::wstring sandbox;
    std::wstring work;
    // Listings taken at SetUp (or again by TakeSnapshot once a test made its
    // inputs); ExpectNothingOutsideWork compares.
    void TakeSnapshot();
    std::set<std::wstring> sandboxBefore;
    void ExpectNothingOutsideWork();
    // Files (not folders) below the work folder, without its readme.
    std::set<std::wstring> WorkFiles();
};

// A file over bytes that a test shapes: it may refuse every seek, or every
// seek but to its current position; claim a size larger than its data; give
// no buffer; and it counts its reads.
class ZrStreamFile : public ZrGixFileImpl {
public:
    ZrStreamFile(std::string bytes, std::wstring name) : data(std::move(bytes)), name(name) {}

    enum SeekRule {
        SeekAny,
        SeekNever,
        SeekForwardOnly
    };
    SeekRule seekRule = SeekAny;
    int64_t claimedSize = -2;  // -2: the data's size
    int reads = 0;
    int aborts = 0;

    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override {
        ++reads;
        const size_t left = position < data.size() ? data.size() - position : 0;
        const uint32_t n = bytes < left ? bytes : uint32_t(left);
        memcpy(buffer, data.data() + position, n);
        position += n;
        return n;
    }
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override {
        int64_t target = origin == 0   ? offset
                         : origin == 1 ? int64_t(position) + offset
                                       : int64_t(data.size()) + offset;
        if (seekRule == SeekNever || target < 0 ||
            (seekRule == SeekForwardOnly && target < int64_t(position)))
            return -1;
        if (seekRule == SeekForwardOnly) {
            while (position < uint64_t(target) && position < data.size())
                ++position;
            return int64_t(position);
        }
        position = uint64_t(target);
        return target;
    }
    int64_t GIX_CALL GetSize() override {
        return claimedSize == -2 ? int64_t(data.size()) : claimedSize;
    }
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override {
        return CopyName(name.c_str(), buffer, bytes);
    }
    uint32_t GIX_CALL GetRealFileW(const wchar_t** path) override {
        *path = realPath.empty() ? nullptr : realPath.c_str();
        return realPath.empty() ? 0 : 1;
    }
    uint32_t GIX_CALL GetBuffer(const void** out, uint64_t* size) override {
        *out = nullptr;
        *size = 0;
        return 0;
    }
    uint32_t GIX_CALL Abort() override {
        ++aborts;
        return 1;
    }

    std::string data;
    std::wstring name;
    std::wstring realPath;  // empty: the stream has no copy on disk
    uint64_t position = 0;
};

// An archive over a table of entries; OpenEntry gives a ZrStreamFile over the
// entry's bytes named by the entry's path (as archive plug-ins name members).
class ZrTableArchive : public ZrGixUnknownImpl<IGixUnArc> {
public:
    struct Item {
        std::wstring path;
        std::string bytes;
    };
    explicit ZrTableArchive(std::vector<Item> items, int32_t claimedCount = -1);

    uint32_t GIX_CALL GetInfo(const GixArchiveInfo** out) override {
        *out = &info;
        return 1;
    }
    uint32_t GIX_CALL GetEntry(uint32_t index, const GixArchiveEntry** out) override {
        ++entryCalls;
        if (index >= entries.size())
            return 0;
        *out = &entries[index];
        return 1;
    }
    uint32_t GIX_CALL OpenEntry(uint32_t index, IGixFile** out, uint64_t bytesWanted) override;
    uint64_t GIX_CALL UpdateConfig(void*) override { return 0; }

    std::vector<Item> items;
    std::vector<GixArchiveEntry> entries;
    GixArchiveInfo info = {};
    int entryCalls = 0;
    uint64_t lastBytesWanted = 0;
    ZrStreamFile::SeekRule memberSeekRule = ZrStreamFile::SeekAny;
};
