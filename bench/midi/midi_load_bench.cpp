// Loading crafted songs that are large in the ways a merge or a tempo map
// could take long over: 65,535 tracks of one note each, and 120,000 tempo
// changes interleaved between two tracks. Prints the median of three loads.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/bench_clock.h"
#include "midi/midi_parser.h"
#include "smf_builder.h"

namespace {

Bytes ManyTracks() {
    std::vector<TrackBuilder> tracks(65535);
    for (size_t i = 0; i < tracks.size(); ++i)
        tracks[i].Event(uint32_t(i % 97), {uint8_t(0x90 | i % 16), uint8_t(i % 128), 100}).End(1);
    return Smf(1, 96, tracks);
}

Bytes ManyTempos() {
    std::vector<TrackBuilder> tracks(2);
    for (int t = 0; t < 2; ++t) {
        for (int i = 0; i < 60000; ++i)
            tracks[t].Tempo(i ? 2 : uint32_t(t), 400000 + uint32_t(i % 1000));
        tracks[t].Event(0, {0x90, 60, 100}).End(1);
    }
    return Smf(1, 96, tracks);
}

double MedianLoadMs(const Bytes& song, uint32_t* cells) {
    std::vector<double> times;
    for (int run = 0; run < 3; ++run) {
        double start = NowMs();
        ZrMidiParser parser;
        if (!parser.Open(song.data(), uint32_t(song.size()), 0) || !parser.BuildEvents())
            return -1;
        times.push_back(NowMs() - start);
        *cells = parser.EventCount();
    }
    std::sort(times.begin(), times.end());
    return times[1];
}

}  // namespace

int main() {
    uint32_t cells = 0;
    double tracks = MedianLoadMs(ManyTracks(), &cells);
    std::printf("midi load 65535 tracks: %.1f ms\n", tracks);
    std::printf("midi load 65535 tracks cells: %u cells\n", cells);
    double tempos = MedianLoadMs(ManyTempos(), &cells);
    std::printf("midi load 120000 tempos: %.1f ms\n", tempos);
    return tracks >= 0 && tempos >= 0 ? 0 : 1;
}
