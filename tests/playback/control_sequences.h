// Random control sequences on a playing decoder player, as a controller and
// the user's hands make them: play at random positions with and without a
// fade-in, stop, pause, resume, fade out, volume, loop, position queries and
// sub-song changes, with short random pauses between. Shared by the engine
// test (a few in CI) and the playback benchmark (a thousand).
#pragma once

#include <windows.h>

#include <chrono>
#include <random>

#include "playback/gix_player.h"

// Runs count operations from seed on a player that holds a song of two
// sub-songs; the longest single operation, in ms. *step receives the step
// at which it happened.
inline double RunControlSequences(ZrGixPlayer& player, unsigned seed, int count, int* step) {
    std::mt19937 random(seed);
    double longest = 0;
    *step = -1;
    for (int s = 0; s < count; ++s) {
        const int op = static_cast<int>(random() % 9);
        const auto began = std::chrono::steady_clock::now();
        switch (op) {
        case 0: player.Play(random() % 6000, random() % 2 ? 0 : 200, 0); break;
        case 1: player.Stop(); break;
        case 2: player.Pause(); break;
        case 3: player.Resume(); break;
        case 4: player.FadeOut(0, 100); break;
        case 5: player.SetVolume(static_cast<int>(random() % 200)); break;
        case 6: player.SetLoop(random() % 2 != 0); break;
        case 7: player.GetPosition(); break;
        default: player.SelectSong(1 + random() % 2, nullptr); break;
        }
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                .count();
        if (took > longest) {
            longest = took;
            *step = s;
        }
        Sleep(random() % 5);
    }
    return longest;
}
