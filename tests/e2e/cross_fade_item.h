// The end-to-end item of a cross-fade: a song still playing when the next
// one is opened with cross-fade on keeps sounding in the finishing pool and
// fades out while the new song fades in, each on its own output device
// (zrwavout writes one WAV file per opened device).
#pragma once

#include <string>

class InstalledTree;

// Plays long.tlong, opens fade-in.tcv with cross-fade on while it plays,
// checks both files and the mix they make on one timeline, prints one line;
// false when wrong. Needs the long-song decoder (AddLongSongDecoder).
bool RunCrossFadeItem(const InstalledTree& tree, const std::wstring& fixtures);
