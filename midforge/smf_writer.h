// Byte-level writer of the Standard MIDI File: channel messages with running
// status and a controller cache, meta events, tempo, Roland exclusives, the
// derived writers that work on a track's state, and the final file image.
#pragma once

#include <stdint.h>

#include "midforge/song_state.h"

// Controller cache: the value of the last control change written per flat
// channel (0..255) and controller (0..128).
extern uint8_t ccCache[256][129];
// 255 turns running status off (switch -S), 254 leaves it on.
extern uint8_t runningStatusOff;
// Per flat channel: the bend, detune and slide offset last written.
extern int16_t channelBend[256];
extern int16_t channelDetune[256];
extern int16_t channelSlide[256];
// Set with switch -U: tempo values are rounded instead of truncated.
extern bool roundTempo;

// Fills the controller cache and sets runningStatusOff to `value` (254 or 255).
void resetControllerCache(uint8_t value);

// Low-level writers: they write at the buffer's write position and return the
// number of bytes written.
uint32_t putChannelEvent(TrackBuffer& out, int32_t delta, uint8_t& runningStatus, uint32_t channel,
                         uint32_t kind, uint32_t data1, uint32_t data2);
uint32_t putChannelEvent2(TrackBuffer& out, int32_t delta, uint8_t& runningStatus, uint32_t channel,
                          uint32_t kind, uint32_t data);
uint32_t putMetaText(TrackBuffer& out, int32_t delta, uint8_t type, const uint8_t* text,
                     uint32_t length);
// Writes the tempo event (microseconds per quarter note) and stores the tempo.
// A tempo of 0 is warned about and writes nothing.
uint32_t putTempo(TrackBuffer& out, int32_t delta, uint32_t tempo, SongState& song);
// The same tempo event's bytes (FF 51 03 and the microseconds); 0 when there is none.
uint32_t tempoEvent(uint32_t tempo, SongState& song, uint8_t event[6]);
// Microseconds per quarter note of a tempo (truncated, or rounded with -U).
uint32_t tempoMicroseconds(uint32_t tempo);

// Track writers: delta from the track's lastEventTick, which takes the tick
// whenever something was written.
void putTrackChannelEvent(Conversion& conv, TrackWork& track, uint32_t tick, uint32_t kind,
                          uint32_t data1, uint32_t data2);
void putTrackChannelEvent2(Conversion& conv, TrackWork& track, uint32_t tick, uint32_t kind,
                           uint32_t data);
void putTrackMeta(Conversion& conv, TrackWork& track, uint32_t tick, uint8_t type,
                  const uint8_t* text, uint32_t length);
void putPitchBend(Conversion& conv, TrackWork& track, uint32_t tick, int16_t bend);
void putVolume(Conversion& conv, TrackWork& track, uint32_t tick, uint32_t volume);
void putBankSelect(Conversion& conv, TrackWork& track, uint32_t tick, uint8_t msb, uint8_t lsb,
                   bool withProgram);
void putProgram(Conversion& conv, TrackWork& track, uint32_t tick, uint16_t program);
// Reads the exclusive block at the track's readPos and writes its comment and
// the Roland DT1 message.
void putRolandExclusive(Conversion& conv, TrackWork& track, uint32_t tick);

// Joins the 14-byte MThd header, the conductor chunk and every used track
// chunk into a plain heap block (the caller frees it).
uint8_t* makeSMF(const uint8_t header[14], const Conversion& conv, uint32_t& size);
