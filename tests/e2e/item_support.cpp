/*
 * Gives the steered-playback items their plug-ins, reads back what the device wrote and calculates
 * the samples to compare it with. AddLongSongDecoder and AddMixingDevice only register plug-ins,
 * so they must run before the tree's Start; MixingDevice then describes that same device for
 * playback. Afterwards an item lists the new WAV files, reads their frames and measures them with
 * LargestDifference. What the calls share is the tree's output folder and the mixing log in it.
 */
#include "tests/e2e/item_support.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "playback/device_record.h"
#include "tests/e2e/installed_tree.h"
#include "tests/gix/host/wav_file_reader.h"

bool ReadStereoFrames(const std::wstring& path, StereoFrames* out) {
    const WavContents wav = ParseWav(ReadBytes(path));
    if (!wav.valid || wav.bits != 16 || wav.channels != 2)
        return false;
    // An odd last byte is dropped: 7 bytes of data give 3 samples and a copy of 6 bytes, which
    // stays inside both buffers.
    out->samples.resize(wav.data.size() / 2);
    memcpy(out->samples.data(), wav.data.data(), out->samples.size() * 2);
    return true;
}

std::vector<std::wstring> WavFiles(const InstalledTree& tree) {
    std::vector<std::wstring> files;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((tree.Output() + L"zrwavout-*.wav").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return files;
    do {
        files.push_back(tree.Output() + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // zrwavout numbers its files 1, 2, ...: by length, then by name.
    std::sort(files.begin(), files.end(), [](const std::wstring& a, const std::wstring& b) {
        // By name alone zrwavout-10.wav would come before zrwavout-9.wav; the folder is the same
        // for all, so a shorter path means fewer digits.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return files;
}

std::vector<std::wstring> NewWavFiles(const InstalledTree& tree,
                                      const std::vector<std::wstring>& before) {
    std::vector<std::wstring> made;
    for (const std::wstring& file : WavFiles(tree)) {
        if (std::find(before.begin(), before.end(), file) == before.end())
            made.push_back(file);
    }
    return made;
}

int16_t To16(double sample) {
    // The clamp comes before the cast because converting an out-of-range double to int16_t is
    // undefined: 1.0 scales to 32768 and becomes 32767.
    return static_cast<int16_t>(std::clamp(sample * 32768.0, -32768.0, 32767.0));
}

void AddLongSongDecoder(InstalledTree* tree) {
    tree->AddPlugin(InstalledTree::TestPlugins() + L"gix_test_decoder.gix",
                    L"Plugins\\long\\testlong.gix",
                    "exts=.tlong\nframes=" + std::to_string(LongSongFrames) +
                        "\nstallat=" + std::to_string(LongSongStall) + "\nstallms=3000");
}

double CounterSample(uint64_t frame, int channel) {
    // Frame numbers of the long song stay below 2^20, so float holds the quotient exactly. At 16
    // bits 32 frames share one left value: frames 0 to 31 give 0, frame 32 gives 1.
    return channel == 0 ? static_cast<double>(static_cast<float>(frame / 1048576.0)) : 0.5;
}

int16_t ConverterSample(uint64_t frame, int channel) {
    // The remainder is made signed before the subtraction, which would wrap if unsigned. Frame 1
    // of channel 1 gives 1037 - 32768 = -31731.
    return static_cast<int16_t>(static_cast<long>((frame * 37 + channel * 1000) % 65536) - 32768);
}

double FadeOutFactor(uint32_t length, uint32_t k) {
    // Multiplying by the reciprocal can round differently from a single division, which may shift
    // a truncated sample by one. k must not exceed length, or the unsigned difference wraps; 1
    // frame into 4 gives 0.25 * 3 = 0.75.
    return (1.0 / length) * (length - k);
}

double FadeInFactor(uint32_t length, uint32_t k) {
    return (1.0 / length) * k;
}

void AddMixingDevice(InstalledTree* tree) {
    std::string output;
    for (wchar_t c : tree->Output())
        output += static_cast<char>(c);
    const char* zrwavout = std::getenv("ORVAN_ZRWAVOUT");
    // The log name must match the one MixingDeviceLog builds, since MixingDevicesEnded reads the
    // log through it.
    tree->AddPlugin(
        std::wstring(zrwavout, zrwavout + strlen(zrwavout)), L"Device\\zrwavmix\\zrwavmix.gix",
        "clock=virtual\ndepths=16\nfolder=" + output + "\nlog=" + output + "mixing.log");
}

std::wstring MixingDeviceLog(const InstalledTree& tree) {
    return tree.Output() + L"mixing.log";
}

namespace {

// The device appends each log line by opening the file anew: a reader that
// denied it writing would lose the device's lines, and a read refused while
// a line is written tells nothing. False when the log could not be read.
bool ReadGrowingLog(const std::wstring& path, std::string* bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes->clear();
    char chunk[65536];
    DWORD got = 0;
    bool read = true;
    // The end of the file is a successful read of 0 bytes, which leaves read true; only a failed
    // read makes it false.
    while ((read = ReadFile(file, chunk, sizeof(chunk), &got, nullptr) != FALSE) && got)
        bytes->append(chunk, got);
    CloseHandle(file);
    return read;
}

}  // namespace

bool MixingDevicesEnded(const InstalledTree& tree, size_t from) {
    std::string log;
    if (!ReadGrowingLog(MixingDeviceLog(tree), &log))
        return false;
    std::set<unsigned long> wrote, ended;
    // With nothing logged past from, the loop does not run and the answer is true, so a caller
    // must make sure that writing has begun before it relies on this.
    size_t at = std::min(from, log.size());
    while (at < log.size()) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos)
            end = log.size();
        unsigned long long time = 0;
        unsigned long device = 0;
        char call[32] = {};
        if (sscanf(log.substr(at, end - at).c_str(), "%llu %lu %31s", &time, &device, call) == 3) {
            if (strcmp(call, "Write") == 0)
                wrote.insert(device);
            else if (strcmp(call, "Reset") == 0 || strcmp(call, "Close") == 0)
                ended.insert(device);
        }
        at = end + 1;
    }
    // True when each device that wrote is also in ended: wrote {1, 2} with ended {1} is false, and
    // a device that ended without writing does not matter.
    return std::includes(ended.begin(), ended.end(), wrote.begin(), wrote.end());
}

void MixingDevice(ZrDeviceRecord* device) {
    device->Init(L"..\\x64\\Device\\zrwavmix\\zrwavmix.gix");
    device->bufferMs = 100;
    for (uint8_t& allowed : device->allowed)
        allowed = 0;
    device->allowed[ZrDepthInt16] = 1;
}

bool ReportItem(const char* name, const char* unit, size_t expected, size_t got, long worst,
                const char* worstUnit, bool right, const std::string& note) {
    printf("%-28s %s expected %zu, got %zu, largest difference %ld %s: %s%s%s\n", name, unit,
           expected, got, worst, worstUnit, right ? "ok" : "WRONG", note.empty() ? "" : " - ",
           note.c_str());
    return right;
}

// Offsets and the count are in frames, and both ranges must lie inside their songs. Zero frames
// give 0, so callers have to compare the lengths separately.
long LargestDifference(const StereoFrames& got, size_t gotFrom, const StereoFrames& expected,
                       size_t expectedFrom, size_t frames) {
    long worst = 0;
    for (size_t i = 0; i < frames * 2; ++i) {
        const long difference = std::labs(static_cast<long>(got.samples[gotFrom * 2 + i]) -
                                          expected.samples[expectedFrom * 2 + i]);
        worst = std::max(worst, difference);
    }
    return worst;
}
