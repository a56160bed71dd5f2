// The plain pitch shifter behind pitchscaler.dll (see README.md).
#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "playback/pitch_scaler.h"

namespace {

// Writes the input into a ring of length frames and reads it back at a delay that drifts, which
// shifts the pitch while each input frame still gives one output frame. The write position and the
// delay carry over between calls, so consecutive blocks join up.
class PitchShifter final : public IZrPitchScaler {
public:
    PitchShifter(int32_t channelCount, int32_t window)
        : channels(channelCount), length(window), line(static_cast<size_t>(window) * channelCount) {
    }

    uint32_t ZR_SCALER_CALL Process(const double* input, uint32_t frames, double* output,
                                    uint32_t* produced) override {
        const double half = length / 2.0;
        for (uint32_t f = 0; f < frames; ++f) {
            const size_t at = static_cast<size_t>(f) * channels;
            for (int32_t c = 0; c < channels; ++c)
                line[static_cast<size_t>(write) * channels + c] = input[at + c];
            // Two heads half a line apart, each faded by its distance from
            // the write position, so that a head's wrap is silent.
            for (int32_t c = 0; c < channels; ++c) {
                double sum = 0.0;
                for (int head = 0; head < 2; ++head) {
                    // With a length of 1024 and an offset of 100, the heads lag by 100 and 612
                    // frames and get gains of 100/512 and 412/512. The two gains add up to 1.
                    double delay = std::fmod(offset + head * half, length);
                    const double gain = 1.0 - std::fabs(delay - half) / half;
                    double position = write - delay;
                    if (position < 0)
                        position += length;
                    sum += gain * Read(position, c);
                }
                output[at + c] = sum;
            }
            // The delay grows (ratio below 1) or shrinks (ratio above 1).
            offset = std::fmod(offset + (1.0 - ratio) + length, static_cast<double>(length));
            write = (write + 1) % length;
        }
        if (produced)
            *produced = frames;
        return frames;
    }

    // Other values leave the ratio as it was. Below 16, and with a ring of at least 64 frames, the
    // sum in Process stays positive, so its fmod cannot give a negative delay.
    void ZR_SCALER_CALL SetRatio(double value) override {
        if (value > 0.0 && value < 16.0)
            ratio = value;
    }

    void ZR_SCALER_CALL Release() override { delete this; }

private:
    // Interpolates linearly: position 10.25 takes three quarters of frame 10 and one quarter of
    // frame 11. The modulo on first covers a position that rounding lifted to length itself.
    double Read(double position, int32_t channel) const {
        const int32_t first = static_cast<int32_t>(position) % length;
        const int32_t second = (first + 1) % length;
        const double part = position - std::floor(position);
        return line[static_cast<size_t>(first) * channels + channel] * (1.0 - part) +
               line[static_cast<size_t>(second) * channels + channel] * part;
    }

    int32_t channels;
    int32_t length;
    std::vector<double> line;
    int32_t write = 0;
    double offset = 0.0;
    double ratio = 1.0;
};

}  // namespace

extern "C" IZrPitchScaler* ZR_SCALER_CALL CreatePitchScaler3(int32_t channels, int32_t rate,
                                                             int32_t quality,
                                                             int32_t windowFrames) {
    (void)rate;
    (void)quality;
    if (channels < 1 || channels > 8 || windowFrames < 64 || windowFrames > 65536)
        return nullptr;
    return new (std::nothrow) PitchShifter(channels, windowFrames);
}
