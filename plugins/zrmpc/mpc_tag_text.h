// The texts of the extra tags that the decoder writes on Select, from the
// values libmpcdec reads out of the stream header.
#pragma once

#include <cstdint>

// Room for the longest text any of the functions below writes.
constexpr unsigned kMpcTagTextChars = 48;

// "Bitrate": the average bit rate in bits per second, truncated, as "%dbps(VBR)"
// below 10240 and "%dkbps(VBR)" in whole KiB/s from there on.
void MpcBitrateText(double averageBitrate, wchar_t (&text)[kMpcTagTextChars]);

// "Replaygain_*_Gain": a stored gain value v as "%+2.2f dB" of 64.82 - v / 256.
void MpcGainText(uint16_t stored, wchar_t (&text)[kMpcTagTextChars]);

// "Replaygain_*_Peak": a stored peak value v as "%2.6f" of 10^(v / 5120) / 32768.
void MpcPeakText(uint16_t stored, wchar_t (&text)[kMpcTagTextChars]);
