// The MIDI choices of the user: a MIDI port template (the device of each of
// the ports A..H and the reset behaviour) and the internal sequencer's
// settings.
#pragma once

#include <cstddef>
#include <cstdint>

class ZrMidiOutSettings {
public:
    ZrMidiOutSettings();
    ~ZrMidiOutSettings();
    ZrMidiOutSettings(const ZrMidiOutSettings&) = delete;
    ZrMidiOutSettings& operator=(const ZrMidiOutSettings&) = delete;

    // Copies everything from other; nothing for null.
    void Assign(const ZrMidiOutSettings* other);
    // 1 when a port name (case-sensitive) or NumDevice differs, else 0.
    int Differs(const ZrMidiOutSettings* other) const;
    // The longest port name kept: a plug-in path (259 characters).
    static constexpr size_t LongestPort = 259;
    // Indexes above 7 are ignored; null or empty names become the shared
    // empty text; a name is cut to LongestPort characters.
    void SetPort(unsigned index, const wchar_t* name);
    const wchar_t* GetPort(unsigned index) const;
    // 1 when port A names a decoder plug-in, 2 a player plug-in, else 0 (the
    // ports are midiOut devices): port A as a relative path in the
    // process-wide decoder or player manager.
    int PlayerChoice() const;

    wchar_t TemplateName[256];
    int32_t Reset = 3;
    int32_t ResetWait = 200;
    int32_t Offset = 0;
    int32_t NumDevice = 1;
    int32_t midiOutReset = 1;

private:
    wchar_t* ports[8];
};

struct ZrSeqSettings {
    int32_t priority = 6;  // thread priority index, time critical
    int32_t mapMode = 0;   // GS map mode 0..10
    int32_t portMode = 0;  // 1: tracks 17 and up go to further ports
};
