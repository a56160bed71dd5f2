#include "tests/e2e/pause_seek_item.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/files/zr_file_name.h"
#include "playback/device_record.h"
#include "playback/media_player.h"
#include "tests/e2e/installed_tree.h"
#include "tests/e2e/item_support.h"
#include "tests/e2e/play_list_window.h"

namespace {

constexpr uint32_t Rate = 44100;
constexpr uint32_t BlockFrames = 2205;  // half of the device's 100-ms buffer
constexpr uint32_t SeekMs = 12000;
// A drag of the position bar seeks with a fade-in of 1000 ms.
constexpr int32_t BarSeekFadeInMs = 1000;
constexpr uint32_t SeekFrame = static_cast<uint32_t>(uint64_t{SeekMs} * Rate / 1000);
constexpr uint32_t SeekFadeFrames = BarSeekFadeInMs * Rate / 1000;
// The song stands for seconds at the decoder's stall. On the virtual clock
// it gets there within a fraction of a second, so a loaded harness may see
// it first so late that 500 ms more would pass the stall: it then seeks
// once the song stands at the stall.
constexpr uint32_t StallMs = static_cast<uint32_t>(uint64_t{LongSongStall} * 1000 / Rate);

// What the device must have received: the counter up to the block at which
// the seek was taken up, then the counter from the seek's target on, faded
// in, to the song's end.
StereoFrames Heard(uint32_t seekTakenAt) {
    StereoFrames heard;
    heard.samples.resize((static_cast<size_t>(seekTakenAt) + LongSongFrames - SeekFrame) * 2);
    size_t at = 0;
    for (uint32_t f = 0; f < seekTakenAt; ++f, ++at)
        for (int c = 0; c < 2; ++c)
            heard.samples[at * 2 + c] = To16(CounterSample(f, c));
    for (uint32_t f = SeekFrame; f < LongSongFrames; ++f, ++at) {
        for (int c = 0; c < 2; ++c) {
            double sample = CounterSample(f, c);
            if (f - SeekFrame < SeekFadeFrames)
                sample *= FadeInFactor(SeekFadeFrames, f - SeekFrame);
            heard.samples[at * 2 + c] = To16(sample);
        }
    }
    return heard;
}

}  // namespace

bool RunPauseSeekItem(const InstalledTree& tree, const std::wstring& fixtures) {
    const char* name = "pause/resume, seek";
    ZrFileName song;
    song.FromFullName((fixtures + L"long.tlong").c_str());
    const std::vector<std::wstring> before = WavFiles(tree);

    std::string note;
    uint32_t pausedAt = 0;
    {
        ZrDeviceRecord device;
        MixingDevice(&device);
        PlayListWindow window(device);
        window.Add(song);
        ZrMediaPlayer& controller = window.controller;
        ZrPlayControl& control = window.control;
        // The user's clicks, each once the song has got far enough: pause,
        // and 200 ms later play on; then a drag of the position bar.
        enum {
            Playing,
            Paused,
            Resumed,
            Sought
        } step = Playing;
        DWORD pausedTick = 0;
        window.onTurn = [&] {
            if (!note.empty())
                return;
            switch (step) {
            case Playing:
                if (controller.GetState() != 1 || controller.GetPosition() < 1000)
                    return;
                control.TogglePause();
                if (controller.GetState() != 2) {
                    note = "did not pause";
                    return;
                }
                pausedAt = controller.GetPosition();
                pausedTick = GetTickCount();
                step = Paused;
                return;
            case Paused:
                if (GetTickCount() - pausedTick < 200)
                    return;
                // Nothing is played while paused.
                if (controller.GetPosition() != pausedAt) {
                    note = "the position moved from " + std::to_string(pausedAt) + " to " +
                           std::to_string(controller.GetPosition()) + " ms while paused";
                    return;
                }
                control.TogglePause();
                step = Resumed;
                return;
            case Resumed:
                if (controller.GetPosition() < std::min(pausedAt + 500, StallMs - 500))
                    return;
                control.PlayFrom(SeekMs, BarSeekFadeInMs);
                step = Sought;
                return;
            case Sought: return;
            }
        };
        if (!window.PlayAll(60000))
            note = "the play list did not end";
        else if (note.empty() && step != Sought)
            note = "the song ended before the pause, the resume and the seek were done";
    }
    const std::vector<std::wstring> made = NewWavFiles(tree, before);
    StereoFrames got;
    if (note.empty() && (made.size() != 1 || !ReadStereoFrames(made[0], &got)))
        note = std::to_string(made.size()) + " output files, expected one";

    // The frames before the seek are the song's own up to where the seek
    // was taken up, a block's start after the pause.
    uint32_t seekTakenAt = 0;
    if (note.empty()) {
        while (seekTakenAt < got.Count() &&
               got.samples[seekTakenAt * 2] == To16(CounterSample(seekTakenAt, 0)) &&
               got.samples[seekTakenAt * 2 + 1] == To16(CounterSample(seekTakenAt, 1)))
            ++seekTakenAt;
        const uint32_t pausedFrame = static_cast<uint32_t>(uint64_t{pausedAt} * Rate / 1000);
        if (seekTakenAt % BlockFrames != 0 || seekTakenAt < pausedFrame)
            note = "the song's own frames end at frame " + std::to_string(seekTakenAt) +
                   ", not at a block's start after the pause at frame " +
                   std::to_string(pausedFrame);
    }
    const StereoFrames expected = Heard(seekTakenAt);
    const size_t common = std::min(got.Count(), expected.Count());
    const long worst = LargestDifference(got, 0, expected, 0, common);
    const bool right = note.empty() && got.Count() == expected.Count() && worst == 0;
    if (note.empty())
        note = "paused at " + std::to_string(pausedAt) + " ms, seek taken up at frame " +
               std::to_string(seekTakenAt);
    return ReportItem(name, "frames", expected.Count(), got.Count(), worst, "LSB", right, note);
}
