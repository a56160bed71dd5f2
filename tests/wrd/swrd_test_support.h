// What the Sherry WRD tests share: script building, the fixture folder, a
// target that records what reaches the window, the thread's inner counters.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "gix/abi/gix_folder.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/files/memory_file.h"
#include "wrd/swrd_script.h"
#include "wrd/swrd_thread.h"

using Bytes = std::vector<uint8_t>;

// Builds scripts: a header, then event records.
class SwrdBuilder {
public:
    // By default a unit is one millisecond (mode 1, 1000 units a second) and the 0x01 record that
    // starts the clock is written at once. Pass start = false to put records before it.
    explicit SwrdBuilder(uint32_t version = 2, int16_t timeBase = 1000, uint8_t timeMode = 1,
                         bool start = true) {
        const char signature[12] = {'S', 'h', 'e', 'r', 'r', 'y', ' ', 'W', 'R', 'D', 0, 0};
        data.assign(signature, signature + 12);
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(version >> (8 * i)));
        // Low byte first; a negative base keeps its two's complement form, so -10 becomes F6 FF.
        HeaderRecord({0x21, uint8_t(timeBase), uint8_t(uint16_t(timeBase) >> 8)});
        HeaderRecord({0x22, timeMode});
        HeaderRecord({0x00});
        if (start)
            Record(0, {0x01});
    }
    // Writes seven bits a byte, highest group first, with the top bit set on each byte but the
    // last: 1500 becomes 8B 5C.
    static void Number(Bytes& out, uint32_t value) {
        uint8_t groups[5];
        int count = 0;
        // Runs at least once, so that 0 still takes one byte. Five groups are enough for 32 bits.
        do {
            groups[count++] = uint8_t(value & 0x7F);
            value >>= 7;
        } while (value);
        while (count > 1)
            out.push_back(uint8_t(groups[--count] | 0x80));
        out.push_back(groups[0]);
    }
    // Header records have a length but no delta, unlike event records.
    SwrdBuilder& HeaderRecord(const Bytes& body) {
        Number(data, uint32_t(body.size()));
        data.insert(data.end(), body.begin(), body.end());
        return *this;
    }
    // An empty body is allowed and writes a length of 0. Lengths and deltas are written as given,
    // so tests can append broken bytes to data afterwards.
    SwrdBuilder& Record(uint32_t delta, const Bytes& body) {
        Number(data, delta);
        Number(data, uint32_t(body.size()));
        data.insert(data.end(), body.begin(), body.end());
        return *this;
    }
    Bytes data;
};

// Little-endian 16-bit values as operand bytes.
inline Bytes U16(std::initializer_list<int> values) {
    Bytes out;
    // 640 becomes 80 02; negative values come out in two's complement.
    for (int v : values) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    }
    return out;
}
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline std::wstring EnvPath(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    // A variable that is not set gives an empty string, as a wstring must not be built from a null
    // pointer.
    return value ? value : L"";
}
// The folder the fixture script wrote (in the test's binary folder).
inline std::wstring FixtureFolder() {
    return EnvPath(L"ORVAN_BINARY_DIR") + L"\\fixtures";
}
inline Bytes ReadFileBytes(const std::wstring& path) {
    // A file that cannot be opened gives an empty result and no error, so callers have to check
    // for that.
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A memory file that counts the live ones.
class CountedFile : public ZrGixMemoryFile {
public:
    static IGixFile* Make(const Bytes& data, const wchar_t* name, std::atomic<int>* live) {
        void* block = nullptr;
        // The base constructor stores the address of its buffer in block, and the data is copied
        // there afterwards. The caller owns the returned reference.
        auto* file = new CountedFile(&block, data.size(), name, live);
        if (block)
            memcpy(block, data.data(), data.size());
        return file;
    }

protected:
    CountedFile(void** block, size_t size, const wchar_t* name, std::atomic<int>* live)
        : ZrGixMemoryFile(block, size, name), live(live) {
        ++*live;
    }
    ~CountedFile() override { --*live; }

private:
    // Must outlive the file, since the destructor still counts down through it.
    std::atomic<int>* live;
};

// A folder of memory files that logs every name it is asked to open.
class MemoryFolder : public ZrGixUnknownImpl<IGixFolder> {
public:
    MemoryFolder() = default;
    void Add(const std::wstring& name, const Bytes& data) { files.push_back({name, data}); }
    uint32_t GIX_CALL GetName(wchar_t* buffer, uint32_t bytes) override {
        // The size is in bytes, so two are needed for the terminating zero alone.
        if (bytes >= 2)
            buffer[0] = 0;
        return 0;
    }
    uint32_t GIX_CALL EnumEntries(uint32_t, wchar_t*, uint32_t, uint32_t) override { return 0; }
    uint32_t GIX_CALL OpenFile(const wchar_t* name, IGixFile** out) override {
        // Logged before the search, so names that are not found appear as well.
        asked.push_back(name);
        *out = nullptr;
        for (const auto& file : files) {
            // Case is ignored as in a Windows folder, and the first match wins. The file gets the
            // stored spelling of its name, not the one asked for.
            if (_wcsicmp(file.first.c_str(), name) == 0) {
                *out = CountedFile::Make(file.second, file.first.c_str(), &liveFiles);
                return 1;
            }
        }
        return 0;
    }
    uint32_t GIX_CALL OpenFolder(const wchar_t*, IGixFolder** out) override {
        *out = nullptr;
        return 0;
    }
    uint32_t References() {
        // Release returns the count that is left, so the pair reads it without changing it: 1 goes
        // to 2 and back to 1.
        AddRef();
        return Release();
    }

    std::vector<std::wstring> asked;
    std::atomic<int> liveFiles{0};

private:
    std::vector<std::pair<std::wstring, Bytes>> files;
};

// A MIDI file object that only has a name.
inline IGixFile* NamedFile(const wchar_t* name) {
    // Static, so the address passed on stays valid after the function returns; with a size of 0
    // the file has no content.
    static const uint8_t nothing = 0;
    return new ZrGixMemoryFile(&nothing, 0, name);
}

// Waits (real time) until the condition holds; false after timeoutMs.
template <class F>
bool WaitUntil(F condition, int timeoutMs = 20000) {
    // The steady clock is not moved by changes to the system time. The condition is tested before
    // the time, so it is tried at least once.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Records every presentation: the rectangle and, when a clock is given, the
// song position at that moment.
class RecordingTarget : public ZrSwrdTarget {
public:
    struct Shown {
        RECT rect;
        uint32_t position;
    };
    explicit RecordingTarget(const std::atomic<uint32_t>* position = nullptr)
        : position(position) {}
    void Present(HDC source, const RECT& rect) override {
        // The worker thread presents while the test may be in Take, so both hold the lock. Without
        // a clock the position is recorded as 0.
        std::lock_guard<std::mutex> hold(lock);
        shown.push_back({rect, position ? position->load() : 0});
        (void)source;
    }
    std::vector<Shown> Take() {
        std::lock_guard<std::mutex> hold(lock);
        // Moving the list out leaves it empty, so the next Take returns just what was shown since
        // this one.
        return std::move(shown);
    }

private:
    const std::atomic<uint32_t>* position;
    std::mutex lock;
    std::vector<Shown> shown;
};

// The worker thread's counters, for waiting on its progress.
class ZrSwrdThreadAccess {
public:
    // Tests poll this while the worker runs, to learn which record it has reached.
    static int64_t RecordIndex(const ZrSwrdThread& thread) { return thread.recordIndex; }
    // Refers to the thread's own live object, so pause the thread before looking into it.
    static const ZrSwrdCommands& Commands(const ZrSwrdThread& thread) { return thread.commands; }
};
