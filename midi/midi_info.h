// Media information of a MIDI song: the tags plus the MIDI facts that the
// player, the LCD and the information panel show.
#pragma once

#include <cstdint>

#include "media/media_info.h"

// The module facts that a player copies into its status block as they stand:
// whether the song plays notes on port B, and the module code.
struct ZrMidiModuleInfo {
    int8_t secondPort;  // port B's flag: 1 notes, -1 other events only, 0 unused
    uint8_t reserved[3];
    int32_t module;  // ZrMidiModule code, 255 none
};
static_assert(sizeof(ZrMidiModuleInfo) == 8, "copied into the status block's eight bytes");

class ZrMidiInfo : public ZrMediaInfo {
public:
    ZrMidiInfo();
    // Public, unlike the reference-counted base's: the parser and the
    // sequencer embed their record. Holders that hand it to a plug-in keep it
    // alive beyond the plug-in's references.
    ~ZrMidiInfo() override;
    void Clear() override;

    int32_t timeBase;
    int32_t length;    // ms of the last played event
    int32_t endTime;   // ms of the last cell
    int32_t loopTime;  // ms, -1 when there is no loop point
    int32_t trackCount;
    int32_t format;  // 0, 1, 2, 7 (RIFF MIDS stream), 255 none
    uint8_t macBinary;
    uint8_t damaged;
    uint8_t hasLyrics;
    uint8_t xf;
    // Per port A..H: 0 not used, 1 used by note-on events, 0xFF only by other events.
    uint8_t portFlags[8];
    ZrMidiModuleInfo moduleInfo;

private:
    void ResetMidiFields();

    // The base's string pool starts here; longer texts spill to the heap.
    alignas(8) unsigned char scratch[512];
};
