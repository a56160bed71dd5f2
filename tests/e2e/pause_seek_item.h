// The end-to-end item of pause, resume and a seek in the middle of a song:
// the output device must receive the song without a frame lost or repeated
// across the pause, and after the seek the frames from its target on.
#pragma once

#include <string>

class InstalledTree;

// Plays long.tlong, pauses and resumes it, seeks forward, lets it end;
// checks the WAV file, prints one line; false when wrong. Needs the
// long-song decoder (AddLongSongDecoder).
bool RunPauseSeekItem(const InstalledTree& tree, const std::wstring& fixtures);
