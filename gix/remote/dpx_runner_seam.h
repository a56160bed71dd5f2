// Test seam of the WRD viewer client: the bitness of the runner it starts.
// The viewer is a 32-bit library hosted by the 32-bit runner (32, the
// default); a test that cannot run 32-bit programs starts the 64-bit runner
// as the viewer's host instead (64), with ORVAN_TEST_DPX_HOST=1 in the
// runner's environment so that it takes the kind.
#pragma once

#include <cstdint>

extern uint32_t ZrDpxRunnerBits;
