#include "tests/e2e/cross_fade_item.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/files/zr_file_name.h"
#include "playback/device_record.h"
#include "tests/e2e/installed_tree.h"
#include "tests/e2e/item_support.h"
#include "tests/e2e/play_list_window.h"

namespace {

constexpr uint32_t Rate = 44100;
constexpr uint32_t BlockFrames = 2205;  // half of the device's 100-ms buffer
// The main window's fade settings, as it writes them into the controller.
constexpr int32_t FadeInMs = 300;
constexpr int32_t FadeOutMs = 500;
constexpr uint32_t NewSongFrames = 40000;

// The overlap setting: from 0 up the old song's fade-out starts that much
// after the switch; below 0 it starts at once and the new song waits.
struct Case {
    const char* name;
    int32_t overlapMs;
};
const Case Cases[] = {
    {"cross-fade, overlap 200 ms", 200},
    {"cross-fade, overlap -300 ms", -300},
};

uint32_t Frames(int32_t ms) {
    return static_cast<uint32_t>(static_cast<uint64_t>(ms > 0 ? ms : 0) * Rate / 1000);
}

// The old song as its device must have received it when the controller's
// fade-out reached its play thread at frame picked (a block's start): the
// counter, then, from picked + the fade's delay, the linear fade-out, then
// silence to the end of the block in which the fade ends.
StereoFrames OldSongHeard(uint32_t picked, uint32_t delay) {
    const uint32_t fadeStart = picked + delay;
    const uint32_t fadeEnd = fadeStart + Frames(FadeOutMs);
    const uint32_t end = (fadeEnd + BlockFrames - 1) / BlockFrames * BlockFrames;
    StereoFrames heard;
    heard.samples.resize(static_cast<size_t>(end) * 2);
    for (uint32_t f = 0; f < fadeEnd; ++f) {
        for (int c = 0; c < 2; ++c) {
            double sample = CounterSample(f, c);
            if (f >= fadeStart)
                sample *= FadeOutFactor(Frames(FadeOutMs), f - fadeStart);
            heard.samples[f * 2 + c] = To16(sample);
        }
    }
    return heard;
}

// The new song from its first frame: the converter's pattern, faded in.
StereoFrames NewSongHeard() {
    StereoFrames heard;
    heard.samples.resize(static_cast<size_t>(NewSongFrames) * 2);
    for (uint32_t f = 0; f < NewSongFrames; ++f) {
        for (int c = 0; c < 2; ++c) {
            double sample = ConverterSample(f, c) / 32768.0;
            if (f < Frames(FadeInMs))
                sample *= FadeInFactor(Frames(FadeInMs), f);
            heard.samples[f * 2 + c] = To16(sample);
        }
    }
    return heard;
}

// The two songs on one timeline, summed, the new one from frame start.
std::vector<long> Mix(const StereoFrames& old, const StereoFrames& next, uint32_t start) {
    const size_t length = std::max(old.Count(), start + next.Count());
    std::vector<long> mix(length * 2, 0);
    for (size_t i = 0; i < old.samples.size(); ++i)
        mix[i] += old.samples[i];
    for (size_t i = 0; i < next.samples.size(); ++i)
        mix[static_cast<size_t>(start) * 2 + i] += next.samples[i];
    return mix;
}

bool RunCase(const Case& c, const InstalledTree& tree, const ZrFileName& oldSong,
             const ZrFileName& newSong) {
    const std::vector<std::wstring> before = WavFiles(tree);
    std::string note;
    {
        ZrDeviceRecord device;
        MixingDevice(&device);
        PlayListWindow window(device);
        window.Add(oldSong);
        window.Add(newSong);
        // The main window's fade settings: the next song cross-fades in
        // automatically 6 s before the end of the playing one (its stall
        // holds it near 15 s, so the switch is never missed).
        window.control.settings.crossFade2 = true;
        window.control.settings.continuous = 6000;
        window.controller.crossFadeIn = FadeInMs;
        window.controller.crossFadeOut = FadeOutMs;
        window.controller.crossFadeOverlap = c.overlapMs;
        // The short new song may end while the old one still waits in the
        // decoder's stall, its fade unfinished: the list's end, which stops
        // every player, waits until both songs' devices have ended.
        const size_t logFrom = ReadBytes(MixingDeviceLog(tree)).size();
        window.holdSongEnd = [&] { return !MixingDevicesEnded(tree, logFrom); };
        if (!window.PlayAll(60000))
            note = "the play list did not end";
        else if (window.opened != std::vector<int>{0, 1})
            note = std::to_string(window.opened.size()) + " songs opened, expected 2";
    }
    const std::vector<std::wstring> made = NewWavFiles(tree, before);
    StereoFrames old, next;
    if (note.empty() &&
        (made.size() != 2 || !ReadStereoFrames(made[0], &old) || !ReadStereoFrames(made[1], &next)))
        note = std::to_string(made.size()) + " output files, expected one for each song";

    // Where the old song's play thread took the fade-out up: the fade's
    // first frame keeps its level, the next one is the first below it.
    const uint32_t delay = Frames(c.overlapMs);
    uint32_t picked = 0;
    if (note.empty()) {
        size_t differs = 0;
        while (differs < old.Count() &&
               old.samples[differs * 2] == To16(CounterSample(differs, 0)) &&
               old.samples[differs * 2 + 1] == To16(CounterSample(differs, 1)))
            ++differs;
        const size_t fadeStart = differs ? differs - 1 : 0;
        if (fadeStart < delay || (fadeStart - delay) % BlockFrames != 0)
            note = "the old song's fade-out starts at frame " + std::to_string(fadeStart) +
                   ", not the overlap after a block's start";
        else
            picked = static_cast<uint32_t>(fadeStart - delay);
    }
    // On the timeline the new song starts where the old one's play thread
    // took the fade-out up (its start waits for exactly that), or, with a
    // negative overlap, that much later. The devices' virtual clocks share
    // no time, so this placement is the settings' meaning, not measured.
    const uint32_t newStart = picked + Frames(-c.overlapMs);
    const StereoFrames oldHeard = OldSongHeard(picked, delay);
    const StereoFrames nextHeard = NewSongHeard();
    const std::vector<long> expected = Mix(oldHeard, nextHeard, newStart);
    if (note.empty() && old.Count() != oldHeard.Count())
        note = "the old song's file holds " + std::to_string(old.Count()) + " frames, expected " +
               std::to_string(oldHeard.Count());
    if (note.empty() && next.Count() != nextHeard.Count())
        note = "the new song's file holds " + std::to_string(next.Count()) + " frames, expected " +
               std::to_string(nextHeard.Count());
    const std::vector<long> got = note.empty() ? Mix(old, next, newStart) : std::vector<long>();
    long worst = 0;
    for (size_t i = 0; i < std::min(got.size(), expected.size()); ++i)
        worst = std::max(worst, std::labs(got[i] - expected[i]));
    const bool right = note.empty() && got.size() == expected.size() && worst == 0;
    if (note.empty())
        note = "old song's fade-out from frame " + std::to_string(picked + delay) +
               ", new song from frame " + std::to_string(newStart);
    return ReportItem(c.name, "frames", expected.size() / 2, got.size() / 2, worst, "LSB", right,
                      note);
}

}  // namespace

bool RunCrossFadeItem(const InstalledTree& tree, const std::wstring& fixtures) {
    ZrFileName oldSong, newSong;
    oldSong.FromFullName((fixtures + L"long.tlong").c_str());
    newSong.FromFullName((fixtures + L"fade-in.tcv").c_str());
    bool ok = true;
    for (const Case& c : Cases)
        ok = RunCase(c, tree, oldSong, newSong) && ok;
    return ok;
}
