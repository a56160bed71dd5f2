// The archive chain's costs: listing an archive of 50,000 members, each in a
// folder of its own, through the host's entry index; and extracting a 1 GiB
// member that reads forward only to the work folder (the time, and the
// process's peak private bytes and working set while it runs).
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/files/temp_folder.h"
#include "base/settings/app_init.h"
#include "bench/bench_clock.h"
#include "gix/abi/gix_unarc.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/files/arc_index.h"
#include "gix/files/cloneable_file.h"
#include "gix/files/file_impl.h"

namespace {

constexpr uint32_t kMembers = 50000;
// 2 to the 30th is 1,073,741,824 bytes. The constant is 64 bits wide so that the positions and
// sizes compared with it below are not cut to 32.
constexpr uint64_t kExtracted = 1ull << 30;

// An archive of kMembers entries "fNNNNN/mNNNNN.mp3" that opens nothing.
class ListedArchive : public ZrGixUnknownImpl<IGixUnArc> {
public:
    ListedArchive() {
        info.size = sizeof(info);
        info.entryCount = int32_t(kMembers);
        names.reserve(kMembers);
        entries.resize(kMembers);
        for (uint32_t i = 0; i < kMembers; ++i) {
            names.push_back(L"f" + std::to_wstring(i) + L"/m" + std::to_wstring(i) + L".mp3");
            entries[i].size = sizeof(GixArchiveEntry);
            entries[i].text = L"";
            entries[i].fileSize = 1000;
        }
        // The paths point into the strings of names, so they are taken in a second pass, once that
        // vector has its final size. Were it to grow afterwards, the string objects would move,
        // and the characters of a short name can lie inside the object itself.
        for (uint32_t i = 0; i < kMembers; ++i)
            entries[i].path = names[i].c_str();
    }
    uint32_t GIX_CALL GetInfo(const GixArchiveInfo** out) override {
        *out = &info;
        return 1;
    }
    // The caller gets a pointer into entries, not a copy, so it holds only as long as the archive
    // does. An index past the end returns 0 and leaves out untouched.
    uint32_t GIX_CALL GetEntry(uint32_t index, const GixArchiveEntry** out) override {
        if (index >= kMembers)
            return 0;
        *out = &entries[index];
        return 1;
    }
    uint32_t GIX_CALL OpenEntry(uint32_t, IGixFile** out, uint64_t) override {
        *out = nullptr;
        return 0;
    }
    uint64_t GIX_CALL UpdateConfig(void*) override { return 0; }

private:
    GixArchiveInfo info = {};
    std::vector<std::wstring> names;
    std::vector<GixArchiveEntry> entries;
};

// kExtracted bytes of a pattern, read forward only, with no buffer.
class ForwardMember : public ZrGixFileImpl {
public:
    // Near the end the count is cut to what is left: with 10 bytes to go, a request for 4096
    // returns 10, and the next one returns 0.
    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override {
        const uint64_t left = kExtracted - position;
        const uint32_t n = left < bytes ? uint32_t(left) : bytes;
        unsigned char* out = static_cast<unsigned char*>(buffer);
        for (uint32_t i = 0; i < n; ++i)
            out[i] = static_cast<unsigned char>((position + i) * 7);
        position += n;
        return n;
    }
    // Takes only absolute offsets from the current position up to the end, both included. A
    // negative offset fails the second test before the unsigned cast could make it huge. A refused
    // seek leaves the position as it was.
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override {
        if (origin != GixSeekBegin || offset < int64_t(position) || uint64_t(offset) > kExtracted)
            return -1;
        position = uint64_t(offset);
        return offset;
    }
    int64_t GIX_CALL GetSize() override { return int64_t(kExtracted); }
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override {
        return CopyName(L"big.bin", buffer, bytes);
    }
    uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* size) override {
        *data = nullptr;
        *size = 0;
        return 0;
    }

private:
    uint64_t position = 0;
};

double ListMs() {
    ListedArchive* archive = new ListedArchive;
    // The clock starts after the archive has built its names, so the figure holds only the making
    // of the index and the walk over its slots.
    const double start = NowMs();
    ZrArcIndex* index = new ZrArcIndex(archive, nullptr);
    index->Lock();
    uint32_t slots = 0;
    for (ZrArcIndex::Slot* slot = nullptr; index->GetSlot(slots, &slot) && slot;)
        ++slots;
    index->Unlock();
    const double elapsed = NowMs() - start;
    // Each member should give two slots, one for its folder and one for itself: f0/m0.mp3 counts
    // as f0 and m0.mp3, 100,000 in all. A different count is printed but does not change the exit
    // code.
    if (slots != 2 * kMembers)
        std::printf("archive_list: %u slots, not %u\n", slots, 2 * kMembers);
    index->Release();
    archive->Release();
    return elapsed;
}

}  // namespace

int main() {
    ZrAppInit();
    ZrInitTempFolder((L"OrvanArchiveBench" + std::to_wstring(GetCurrentProcessId())).c_str(),
                     L"Orvane Player");
    std::printf("archive_list_50000_members_in_own_folders: %.1f ms\n", ListMs());

    wchar_t folder[MAX_PATH];
    ZrMakeTempName(folder, L"\\", sizeof(folder));
    ForwardMember* member = new ForwardMember;
    ZrGixCloneableFile* file = new ZrGixCloneableFile(nullptr, member, folder);
    // Gives up the bench's own reference; from here on the member is reached only through file.
    member->Release();
    const double start = BenchSeconds();
    const wchar_t* real = nullptr;
    // The member has no buffer to offer, so its bytes have to come through Read, and the whole
    // extraction falls within this call.
    const bool extracted = file->GetRealFileW(&real) == 1;
    const double seconds = BenchSeconds() - start;
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    // The peaks count from the start of the process, so the listing above is part of them.
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    // Released before the work folder is deleted, as a file still held open could keep the folder
    // from going.
    file->Release();
    if (!extracted)
        std::printf("archive_extract_1gib: failed\n");
    else
        std::printf("archive_extract_1gib: %.2f s\n", seconds);
    // Megabytes are decimal here: a member held whole in memory would add about 1073.7.
    std::printf("archive_extract_1gib_peak_private: %.1f MB\n", counters.PeakPagefileUsage / 1e6);
    std::printf("archive_extract_1gib_peak_working_set: %.1f MB\n",
                counters.PeakWorkingSetSize / 1e6);
    ZrDeleteTempFolder();
    ZrAppDone();
    return extracted ? 0 : 1;
}
