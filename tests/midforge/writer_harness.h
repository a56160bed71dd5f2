// In-process set-up for testing the converter's writers: a registry, one
// conversion with a conductor and one track, and a source image.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "midforge/song_state.h"
#include "midforge/tracked_memory.h"

class WriterHarness {
public:
    explicit WriterHarness(const std::vector<uint8_t>& source = {});
    ~WriterHarness();

    Conversion& conv() { return *conv_; }
    TrackWork& track() { return conv_->twall[1]; }
    TrackWork& secondTrack() { return conv_->twall[2]; }
    // The events written into a track's chunk (behind its 8-byte header).
    std::vector<uint8_t> events(uint32_t chunk = 1) const;

private:
    Conversion* conv_;
    std::vector<uint8_t> source_;
};

struct CapturedRun {
    int exitCode = -1000;  // the code `quit` was called with; -1000 when the action returned
    std::string err;       // standard error written meanwhile
};

template <typename Action>
CapturedRun captureRun(Action action);

#include "tests/midforge/writer_harness_inl.h"
