// Runs on zrwavout's real clock, where a device plays what it holds at the
// sample rate, and what a listener heard of them (heard_timeline.h): a play
// list through the song-to-song logic to its end, and a cross-fade through
// the controller. Shared by the tests and the controller benchmark.
#pragma once

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/play_control.h"
#include "playback/media_player.h"
#include "tests/playback/controller_rig.h"
#include "tests/playback/heard_timeline.h"
#include "tests/playback/list_host.h"

// Starts the rig with zrwavout on its real clock (two blocks held), its call
// log in the tree and the device record's buffer; more recipe lines after.
inline void StartRealClockRig(ControllerRig& rig, int32_t bufferMs, const std::string& more = "") {
    rig.Start("clock=real\nbuffer=2\nlog=" + rig.tree.RootNarrow(L"device.log") + "\n" + more);
    rig.record.bufferMs = bufferMs;
    rig.record.MakeCurrent();
}

inline HeardTimeline ReadRigTimeline(ControllerRig& rig) {
    return ReadHeardTimeline(ReadBytes(rig.tree.Root(L"device.log")));
}

// Opens the list's first entry and turns the window until playback stopped
// by itself; false after 30 s.
inline bool PlayListToEnd(ListHost& host) {
    ZrMediaPlayer controller;
    ZrPlayControl control(&controller, &host);
    host.control = &control;
    bool ended = false;
    const bool opened = control.OpenEntry(host.entries[0], true, true, false);
    for (int turn = 0; opened && turn < 30000 && !ended; ++turn) {
        host.Turn();
        ended = host.Idle() && controller.GetState() == 3;
        Sleep(1);
    }
    controller.Close(false);
    host.control = nullptr;
    return ended;
}

// A cross-fade from a long song (".cnt", whose right channel is 0.5) to a
// new one (".cnb") 300 ms into the old song, with the controller's fade
// settings; what the old song's file and the devices' log show.
struct HeardCrossFade {
    bool played = false;
    int64_t fadeStart = -1;   // the old song's first frame of its fade-out
    int64_t fadeLength = -1;  // frames from there to its first silent frame or its end
    double overlapUs = 0.0;   // the fade's start heard after the new song's first frame
    std::string problem;
};

inline HeardCrossFade RunHeardCrossFade(ControllerRig& rig, int32_t fadeInMs, int32_t fadeOutMs,
                                        int32_t overlapMs) {
    HeardCrossFade result;
    {
        ZrMediaPlayer controller;
        controller.SetDeviceRecord(rig.record);
        controller.crossFadeIn = fadeInMs;
        controller.crossFadeOut = fadeOutMs;
        controller.crossFadeOverlap = overlapMs;
        if (!controller.Open(rig.Song(L"old.cnt"), nullptr, false, nullptr) ||
            !controller.Play(0, false, -1)) {
            result.problem = "the old song did not play";
            return result;
        }
        Sleep(300);
        if (!controller.Open(rig.Song(L"new.cnb"), nullptr, true, nullptr) ||
            !controller.Play(0, false, -1)) {
            result.problem = "the new song did not play";
            return result;
        }
        for (int waited = 0; waited < 20000 && controller.GetState() != 3; ++waited)
            Sleep(1);
        result.played = controller.GetState() == 3;
        controller.Close(false);
    }
    // The old song's right channel holds 0.5 until its fade: the fade's
    // first frame keeps the level, the next one is the first below it.
    const WavContents old = rig.Wav(1);
    std::vector<double> right(old.data.size() / 16);
    for (size_t f = 0; f < right.size(); ++f)
        memcpy(&right[f], old.data.data() + f * 16 + 8, 8);
    size_t below = 0;
    while (below < right.size() && right[below] == 0.5)
        ++below;
    size_t silent = below;
    while (silent < right.size() && right[silent] != 0.0)
        ++silent;
    // A fade that ends with the song's last block leaves no silent frame.
    if (below == 0 || below >= right.size()) {
        result.problem = "the old song's file holds no fade-out";
        return result;
    }
    result.fadeStart = static_cast<int64_t>(below - 1);
    result.fadeLength = static_cast<int64_t>(silent - (below - 1));

    const HeardTimeline heard = ReadRigTimeline(rig);
    if (heard.writes.empty()) {
        result.problem = "nothing was written";
        return result;
    }
    const uint32_t oldDevice = heard.writes.front().device;
    const auto next =
        std::find_if(heard.writes.begin(), heard.writes.end(),
                     [&](const HeardTimeline::Write& w) { return w.device != oldDevice; });
    if (next == heard.writes.end()) {
        result.problem = "the new song had no device of its own";
        return result;
    }
    result.overlapUs = heard.HeardAt(oldDevice, static_cast<uint64_t>(result.fadeStart)) -
                       heard.HeardAt(next->device, 0);
    return result;
}
