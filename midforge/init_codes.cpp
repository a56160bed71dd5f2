/*
 * Writes a channel's reset and default messages into a track chunk as delta time, status and data
 * bytes. `putInitCodes` picks the messages, and `InitCodeWriter` spaces them and drops controllers
 * whose value `ccCache` already holds.
 */
#include "midforge/init_codes.h"

#include "midforge/smf_writer.h"
#include "midforge/switch_table.h"

namespace {

class InitCodeWriter {
public:
    InitCodeWriter(TrackBuffer& out, int32_t spacing, int32_t firstDelta, uint32_t flatChannel)
        : out_(out), spacing_(spacing), nextDelta_(firstDelta + spacing),
          channel_(flatChannel & 0xFF) {}

    void message(uint8_t kind, uint8_t data1, uint8_t data2) {
        uint8_t status = static_cast<uint8_t>(kind | (channel_ & 15));
        out_.putVarLen(nextDelta_);
        // A skipped controller does not get here, so its delta passes to the next message written.
        nextDelta_ = spacing_;
        out_.reserve(3);
        // Running status omits a repeated status byte; the start value -1 makes the first message
        // carry its own.
        if (status != lastStatus_ || runningStatusOff == 255)
            out_.put(status);
        lastStatus_ = status;
        out_.put(data1);
        out_.put(data2);
    }

    void controller(uint8_t number, uint8_t value, bool onlyWhenChanged) {
        uint8_t* cache = ccCache[channel_];
        if (onlyWhenChanged && cache[number] == value)
            return;
        cache[number] = value;
        // Controllers 98 to 101 select another parameter, so the cached data entry values no
        // longer apply; 255 equals no 7-bit value.
        if (number >= 98 && number <= 101) {
            cache[6] = 255;
            cache[38] = 255;
        }
        message(0xB0, number, value);
    }

private:
    TrackBuffer& out_;
    int32_t spacing_;
    int32_t nextDelta_;
    uint32_t channel_;
    int lastStatus_ = -1;
};

}  // namespace

void putInitCodes(TrackBuffer& out, int32_t spacing, int32_t firstDelta, uint32_t flatChannel) {
    InitCodeWriter writer(out, spacing, firstDelta, flatChannel);
    int32_t i = switchValue('i');
    if (i == -2 || i > 0) {
        writer.controller(0x79, 0x00, true);
        writer.controller(0x7C, 0x00, true);
        writer.controller(0x7F, 0x00, true);
        writer.controller(0x7A, 0x7F, true);
        writer.controller(0x65, 0x00, true);
        writer.controller(0x64, 0x01, true);
        writer.controller(0x06, 0x40, false);
        writer.controller(0x26, 0x00, false);
        writer.controller(0x65, 0x00, true);
        writer.controller(0x64, 0x02, true);
        writer.controller(0x06, 0x40, false);
        writer.controller(0x07, 0x3F, true);
        writer.controller(0x0A, 0x40, true);
        writer.message(0xE0, 0x00, 0x40);
    }
    // Parameter 0 is the pitch bend range, set to 12 semitones whatever -I says. The select must
    // precede the data entry.
    writer.controller(0x65, 0x00, true);
    writer.controller(0x64, 0x00, true);
    writer.controller(0x06, 0x0C, false);
}
