// The GS and XG tone maps: for each tone the first sound-module model that
// has it. Generated data (scripts/make-tone-tables).
#pragma once

#include <cstdint>

extern const uint32_t ZrGsToneTable[];
extern const uint32_t ZrGsToneTableCount;
extern const uint32_t ZrXgToneTable[];
extern const uint32_t ZrXgToneTableCount;
