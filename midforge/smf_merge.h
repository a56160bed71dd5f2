// Turns the converter's format-1 image into a format-0 image with one track.
#pragma once

#include <stdint.h>

// Merges the tracks of `image` (a plain heap block, released here) in time
// order; returns the format-0 image (a plain heap block) and its size in `size`.
uint8_t* smf1to0(uint8_t* image, uint32_t& size);
