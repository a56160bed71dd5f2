// Where the chunks of a Standard MIDI File lie: its header in the forms the
// player reads, and its tracks among chunks of other kinds.
#pragma once

#include <cstdint>

// The offset of the "MThd" chunk of a plain, RIFF RMID or MacBinary-wrapped
// Standard MIDI File among size bytes; -1 when there is none. An RMID's
// "data" chunk is found among its other chunks. macBinary is set for the
// MacBinary form.
int64_t ZrSmfFindHeader(const uint8_t* data, uint32_t size, bool* macBinary);

// The offset of the first "MTrk" chunk at or after pos, or size when there
// is none. Chunks of other kinds are passed by their lengths; where no chunk
// starts (an id that is not ASCII, or a length past the data), the bytes are
// searched one by one and searched is set.
uint32_t ZrSmfFindTrack(const uint8_t* data, uint32_t size, uint32_t pos, bool* searched);
