// The Windows MIDI output devices a sequencer plays on: up to eight opened
// from a port template, laid out as copies x ports.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <cstdint>

class ZrMidiOutSettings;

// The device list: owned names ending with a null entry; entry 0 is the MIDI
// mapper, entry k is device k - 1. Returns the count (devices + 1), or 0 and
// no list. Free the list with ZrMidiOutFreeDeviceNames.
int ZrMidiOutGetDeviceNames(wchar_t*** list);
void ZrMidiOutFreeDeviceNames(wchar_t** list);
// The device's name (a negative id: the mapper), empty when it cannot be asked.
void ZrMidiOutGetDeviceName(wchar_t* buffer, int bytes, int id);

class ZrMidiOut {
public:
    static constexpr int Slots = 8;

    ZrMidiOut() = default;
    ~ZrMidiOut() { Close(); }
    ZrMidiOut(const ZrMidiOut&) = delete;
    ZrMidiOut& operator=(const ZrMidiOut&) = delete;

    bool Open(const ZrMidiOutSettings& settings, int32_t numDevice);
    void Close();
    HMIDIOUT GetHandle(int row, int column) const;
    HMIDIOUT GetHandleOrFirst(int row, int column) const;
    void SendShort(uint32_t message, int column);
    // One template slot's device alone, when it is open.
    void SendShortToSlot(uint32_t message, int slot);
    bool IsOpen(int slot) const { return slot >= 0 && slot < Slots && handles[slot]; }
    void SendLong(MIDIHDR* header, int column);
    void Silence(int column, bool full);

    int Copies() const { return copies; }
    int Ports() const { return ports; }

private:
    int Column(int column) const { return column >= 0 && column < ports ? column : 0; }

    HMIDIOUT handles[Slots] = {};
    int copies = 0;
    int ports = 0;
};
