// The end-to-end item of a cross-fade: a song still playing when the next
// one is opened with cross-fade on keeps sounding in the finishing pool and
// fades out while the new song fades in, each on its own output device
// (zrwavout writes one WAV file per opened device).
#pragma once

#include <string>

class InstalledTree;

// Plays long.tlong and fade-in.tcv with the automatic cross-fade, once for
// each overlap setting (the old song fading later, the new song waiting);
// checks both files and the mix they make on one timeline, prints one line
// each; false when any is wrong. Needs the long-song decoder
// (AddLongSongDecoder).
bool RunCrossFadeItem(const InstalledTree& tree, const std::wstring& fixtures);
