// The buffers of a RIFF "MIDS" stream file, each a platform MIDI output
// header followed by room for the largest buffer.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

class ZrMidsBuffers {
public:
    ZrMidsBuffers() = default;
    ~ZrMidsBuffers() { Free(); }
    ZrMidsBuffers(const ZrMidsBuffers&) = delete;
    ZrMidsBuffers& operator=(const ZrMidsBuffers&) = delete;

    bool Load(const uint8_t* data, uint32_t size);
    void Free();

    uint32_t Count() const { return count; }
    uint32_t TimeFormat() const { return timeFormat; }
    uint32_t Capacity() const { return maxBytes; }
    MIDIHDR* Header(uint32_t index) const {
        return reinterpret_cast<MIDIHDR*>(block + size_t(index) * (sizeof(MIDIHDR) + maxBytes));
    }

private:
    uint8_t* block = nullptr;
    uint32_t count = 0;
    uint32_t timeFormat = 0;
    uint32_t maxBytes = 0;
};
