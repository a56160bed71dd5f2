// What the end-to-end items that steer playback share: zrwavout's WAV files
// as 16-bit stereo frames, the samples the test decoder's counter and the
// fader must give at 16 bits, waiting on the play controller, and the
// one-line summary every item prints.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class InstalledTree;
class ZrDeviceRecord;

// 16-bit stereo frames.
struct StereoFrames {
    std::vector<int16_t> samples;
    size_t Count() const { return samples.size() / 2; }
};

// False when the file is missing or not 16-bit stereo.
bool ReadStereoFrames(const std::wstring& path, StereoFrames* out);

// The names of zrwavout's WAV files in the tree's output folder, oldest first.
std::vector<std::wstring> WavFiles(const InstalledTree& tree);
// The WAV files made since the listing before.
std::vector<std::wstring> NewWavFiles(const InstalledTree& tree,
                                      const std::vector<std::wstring>& before);

// A sample as the output chain writes it at 16 bits: scaled by 32768,
// clamped to -32768 .. 32767, truncated toward zero.
int16_t To16(double sample);

// The ".tlong" test decoder: a counter song of LongSongFrames frames whose
// left sample is the frame number / 2^20 and whose right sample is 0.5. It
// stalls once, for a few seconds, at LongSongStall: a brake that keeps the
// song from ending before the item has done its steps, however slowly the
// harness runs.
constexpr uint32_t LongSongFrames = 882000;  // 20 s at 44100 Hz
constexpr uint32_t LongSongStall = 661500;   // 15 s
void AddLongSongDecoder(InstalledTree* tree);
double CounterSample(uint64_t frame, int channel);

// What the test converter writes as a WAV song: sample c of frame f is
// ((f * 37 + c * 1000) mod 65536) - 32768.
int16_t ConverterSample(uint64_t frame, int channel);

// The fader's factor k frames into a fade of length frames: a fade-out
// starts at 1.0, a fade-in at 0.0.
double FadeOutFactor(uint32_t length, uint32_t k);
double FadeInFactor(uint32_t length, uint32_t k);

// The output device of the items: a copy of zrwavout on its virtual clock,
// 16-bit, writing into the tree's output folder, that may be open twice at
// once (two songs overlapping in a cross-fade each get their own device and
// file). MixingDevice describes it as the main window's device record, with
// a 100-ms buffer (blocks of 50 ms).
void AddMixingDevice(InstalledTree* tree);
// The mixing device's call log; whether every device that wrote to it after
// the log's first `from` bytes has been reset or closed since (its song has
// ended, also in the finishing pool); false while the log cannot be read.
std::wstring MixingDeviceLog(const InstalledTree& tree);
bool MixingDevicesEnded(const InstalledTree& tree, size_t from);
void MixingDevice(ZrDeviceRecord* device);
// Polls every 2 ms, up to timeoutMs; the condition's last answer.
template <class Condition>
bool WaitFor(Condition condition, int timeoutMs = 30000) {
    for (int waited = 0; waited < timeoutMs; waited += 2) {
        if (condition())
            return true;
        Sleep(2);
    }
    return condition();
}

// Prints "<name> frames expected E, got G, largest difference D LSB: ok"
// (or WRONG, and the note) and returns whether the item is right.
bool ReportItem(const char* name, const char* unit, size_t expected, size_t got, long worst,
                const char* worstUnit, bool right, const std::string& note = std::string());

// The largest difference of got from expected over their common frames.
long LargestDifference(const StereoFrames& got, size_t gotFrom, const StereoFrames& expected,
                       size_t expectedFrom, size_t frames);
