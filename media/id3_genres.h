// The ID3v1 genre names, also referenced as (n) from ID3v2 genre frames.
#pragma once

// The name of genre number n, or null when the number has none (147 to 247,
// 255 and anything above).
const wchar_t* ZrId3GenreName(unsigned n);
