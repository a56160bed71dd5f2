#include "tests/e2e/pause_seek_item.h"

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/files/zr_file_name.h"
#include "playback/media_player.h"
#include "tests/e2e/installed_tree.h"
#include "tests/e2e/item_support.h"

namespace {

constexpr uint32_t Rate = 44100;
constexpr uint32_t BlockFrames = 2205;  // half of the device's 100-ms buffer
constexpr uint32_t SeekMs = 12000;
constexpr uint32_t SeekFrame = static_cast<uint32_t>(uint64_t{SeekMs} * Rate / 1000);
// A seek without a fade-in of its own starts with one of 100 ms.
constexpr uint32_t SeekFadeFrames = Rate / 10;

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
        ZrMediaPlayer controller;
        UseMixingDevice(&controller);
        if (!controller.Open(song, nullptr, false, nullptr) || !controller.Play(0, false, -1) ||
            !WaitFor([&] { return controller.GetPosition() >= 1000; })) {
            note = "did not play";
        } else if (!controller.Pause() || controller.GetState() != 2) {
            note = "did not pause";
        } else {
            // Nothing is played while paused.
            pausedAt = controller.GetPosition();
            Sleep(200);
            const uint32_t later = controller.GetPosition();
            if (later != pausedAt)
                note = "the position moved from " + std::to_string(pausedAt) + " to " +
                       std::to_string(later) + " ms while paused";
            else if (!controller.Resume() ||
                     !WaitFor([&] { return controller.GetPosition() >= pausedAt + 500; }))
                note = "did not resume";
            else if (!controller.PlayFrom(SeekMs, 0) ||
                     !WaitFor([&] { return controller.GetPosition() >= SeekMs; }))
                note = "did not seek";
        }
        controller.SetEndWait(false);
        if (note.empty() && !WaitFor([&] { return controller.GetState() == 3; }))
            note = "did not end";
        controller.Close(false);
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
