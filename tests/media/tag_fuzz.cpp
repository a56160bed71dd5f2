/*
 * Turns tag reader fixtures into damaged copies that can be made again from a seed and a number,
 * reads them in this process and keeps the largest single allocation seen on the way.
 * LoadTagFuzzSeeds supplies the files, MutateTagFuzzSeed damages one, and RunTagFuzz reads the
 * result inside LargestAllocationOf. The allocator wrappers report sizes through the shared
 * counter largest, which LargestAllocationOf clears before the work, so measurements must neither
 * nest nor overlap.
 */
#include "tag_fuzz.h"

#include <windows.h>

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "../tools/tag_dump.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/files/memory_file.h"
#include "media/builtin_tag_readers.h"
#include "media/file_types.h"
#include "media/video_info.h"

namespace {

std::atomic<size_t> largest{0};

// Raises largest without a lock. A failed exchange puts the current value in seen, so the loop
// ends once bytes is stored or another thread has noted as much. It must not allocate, since the
// wrappers call it.
void Note(size_t bytes) {
    size_t seen = largest.load();
    while (bytes > seen && !largest.compare_exchange_weak(seen, bytes)) {
    }
}

// A small generator of its own, so that copy n is the same on every run.
class Random {
public:
    // Xorshift stays at zero once its state is zero; the + 1 makes seed 0 start from state 1.
    explicit Random(uint64_t seed) : state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    uint32_t Next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return uint32_t(state >> 16);
    }
    // Gives 0 to n - 1; for n = 0 it gives 0 without a draw.
    uint32_t Below(uint32_t n) { return n ? Next() % n : 0; }

private:
    uint64_t state;
};

void Mutate(std::vector<unsigned char>& bytes, Random& random) {
    const uint32_t size = uint32_t(bytes.size());
    switch (random.Below(7)) {
    case 0:  // a few flipped bits
        for (uint32_t i = 1 + random.Below(8); i && size; --i)
            bytes[random.Below(size)] ^= uint8_t(1u << random.Below(8));
        break;
    case 1: {  // a boundary byte
        static const uint8_t kBytes[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
        if (size)
            bytes[random.Below(size)] = kBytes[random.Below(sizeof(kBytes))];
        break;
    }
    case 2: {  // a boundary number over what may be a size or an offset
        // For an empty input size - 1 wraps to 0xFFFFFFFF, but nothing is written into fewer than
        // 4 bytes.
        const uint32_t values[] = {0,           1,           2,      3,          4,
                                   7,           8,           16,     24,         0x7F,
                                   0xFF,        0x7FFF,      0xFFFF, 0x7FFFFFFF, 0x80000000u,
                                   0xFFFFFFFFu, 0xFFFFFFF8u, size,   size - 1,   size + 1};
        const uint32_t value = values[random.Below(sizeof(values) / sizeof(values[0]))];
        if (size >= 4) {
            // The last possible start is size - 4, so the four bytes stay inside: size 4 leaves
            // just offset 0.
            const uint32_t at = random.Below(size - 3);
            const bool big = random.Below(2) != 0;
            for (int i = 0; i < 4; ++i)
                bytes[at + i] = uint8_t(big ? value >> (24 - 8 * i) : value >> (8 * i));
        }
        break;
    }
    case 3:  // cut short
        bytes.resize(random.Below(size + 1));
        break;
    case 4: {  // a stretch repeated
        if (!size)
            break;
        const uint32_t at = random.Below(size);
        // At most 64 bytes and not past the end: with size 100 and at 90 the length is 1 to 10.
        const uint32_t length = 1 + random.Below(size - at < 64 ? size - at : 64);
        // insert may not take its source from the vector it changes, hence the copy.
        std::vector<unsigned char> copy(bytes.begin() + at, bytes.begin() + at + length);
        bytes.insert(bytes.begin() + random.Below(size + 1), copy.begin(), copy.end());
        break;
    }
    case 5: {  // random bytes inserted
        const uint32_t length = 1 + random.Below(16);
        std::vector<unsigned char> noise(length);
        for (unsigned char& byte : noise)
            byte = uint8_t(random.Next());
        bytes.insert(bytes.begin() + random.Below(size + 1), noise.begin(), noise.end());
        break;
    }
    default:  // a stretch removed
        if (size) {
            const uint32_t at = random.Below(size);
            const uint32_t length = 1 + random.Below(size - at < 64 ? size - at : 64);
            bytes.erase(bytes.begin() + at, bytes.begin() + at + length);
        }
        break;
    }
}

bool IsVideoName(const wchar_t* name) {
    const wchar_t* ext = ZrGetExt(name);
    return ZrStrCmpI(ext, L".avi") == 0 || ZrStrCmpI(ext, L".mov") == 0 ||
           ZrStrCmpI(ext, L".qt") == 0 || ZrStrCmpI(ext, L".rm") == 0;
}

}  // namespace

// The wrappers the linker puts in place of the run time's allocators
// (-Wl,--wrap=malloc and so on); operator new reaches them through malloc.
extern "C" {
void* __real_malloc(size_t bytes);
void* __real_calloc(size_t count, size_t bytes);
void* __real_realloc(void* block, size_t bytes);

void* __wrap_malloc(size_t bytes) {
    Note(bytes);
    return __real_malloc(bytes);
}
void* __wrap_calloc(size_t count, size_t bytes) {
    // An overflowing product is noted as SIZE_MAX, not as the small number it would wrap to; the
    // allocator still gets the arguments as given.
    Note(count && bytes > SIZE_MAX / count ? SIZE_MAX : count * bytes);
    return __real_calloc(count, bytes);
}
void* __wrap_realloc(void* block, size_t bytes) {
    Note(bytes);
    return __real_realloc(block, bytes);
}
}

size_t LargestAllocationOf(const std::function<void()>& work) {
    largest = 0;
    work();
    return largest;
}

std::vector<TagFuzzSeed> LoadTagFuzzSeeds(const std::wstring& folder) {
    std::vector<TagFuzzSeed> seeds;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return seeds;
    // continue in a do-while goes to the condition, so a skipped entry still moves the search on.
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (!ZrFindBuiltinTagRow(ZrGetExt(found.cFileName)) && !IsVideoName(found.cFileName))
            continue;
        TagFuzzSeed seed;
        seed.name = found.cFileName;
        HANDLE file = CreateFileW((folder + L"\\" + seed.name).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            continue;
        seed.bytes.resize(found.nFileSizeLow);
        DWORD read = 0;
        ReadFile(file, seed.bytes.data(), found.nFileSizeLow, &read, nullptr);
        CloseHandle(file);
        // A short read leaves just the bytes that arrived.
        seed.bytes.resize(read);
        seeds.push_back(std::move(seed));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return seeds;
}

std::vector<unsigned char> MutateTagFuzzSeed(const TagFuzzSeed& seed, uint32_t n) {
    std::vector<unsigned char> bytes = seed.bytes;
    // n sits above bit 19 and the size below it, so they don't mix for files under 1 MiB: n = 3
    // and 1000 bytes give 3145728 + 1000 = 3146728. Seeds of equal size are mutated by the same
    // draws.
    Random random(uint64_t(n) << 20 ^ seed.bytes.size());
    for (uint32_t steps = 1 + random.Below(4); steps; --steps)
        Mutate(bytes, random);
    return bytes;
}

TagFuzzResult RunTagFuzz(const std::vector<TagFuzzSeed>& seeds, uint32_t copies) {
    TagFuzzResult result;
    for (const TagFuzzSeed& seed : seeds) {
        for (uint32_t n = 0; n < copies; ++n) {
            std::vector<unsigned char> bytes = MutateTagFuzzSeed(seed, n);
            // The copy is made before the measurement, so its own vectors don't count; the dump's
            // output string does.
            const size_t allocation = LargestAllocationOf([&] {
                std::string out;
                DumpTagBytes(bytes.data(), bytes.size(), seed.name.c_str(), out);
                if (!IsVideoName(seed.name.c_str()))
                    return;
                ZrGixMemoryFile* file =
                    new ZrGixMemoryFile(bytes.data(), bytes.size(), seed.name.c_str());
                wchar_t codec[128];
                wchar_t format[128];
                ZrGetVideoInfo(file, codec, sizeof(codec), format);
                file->Release();
            });
            ++result.copies;
            // A strict comparison keeps the first copy that reached the largest size.
            if (allocation > result.largestAllocation) {
                result.largestAllocation = allocation;
                result.largestCopy = seed.name + L" #" + std::to_wstring(n);
            }
        }
    }
    return result;
}
