#include "midforge/modulators.h"

#include "midforge/messages.h"
#include "midforge/smf_writer.h"
#include "midforge/switch_table.h"
#include "midforge/track_notes.h"
#include "midforge/tracked_memory.h"

void restartModulatorsAtPhrase(Conversion&, TrackWork&, uint32_t) {}
void markModulatorsForNextNote(TrackWork&) {}
void stepArccsAtKeyOn(Conversion&, TrackWork&, uint32_t, bool) {}
void continuePhraseModulators(Conversion&, TrackWork&, uint32_t) {}
void setupAutoBend(TrackWork&, int32_t) {}
void tickModulators(Conversion&, TrackWork&, uint32_t) {}
void tickFades(Conversion&, TrackWork&, uint32_t) {}
void selectWave(Conversion& conv, uint16_t wave, WavePosition& position) {
    if (wave < 8) return;
    uint32_t number = wave - 8u;
    uint8_t slot = number < 32768 ? conv.waves->slotOf[number] : 255;
    if (slot == 255) fatal(9, MSG_UNKNOWN_WAVE, static_cast<int>(wave));
    const WaveSlot& w = conv.waves->slots[slot];
    position.start = w.dataPos;
    position.current = w.dataPos;
    position.end = w.dataPos + w.sampleCount * 2;
    position.loopKind = w.loopKind;
    position.direction = 1;
}
