// The files beside a song that share its name: WRD screens and lyrics.
#pragma once

#include <cstdint>

// Companion flags (ZrCompanionFlags) of the song at path. With all, every WRD
// kind and the first lyric kind found; otherwise only the first kind found.
// Without lyrics beside it, the lyric folder is searched by the song's name.
// Songs inside archives need the archive chain and are not searched here.
uint32_t ZrFindCompanionFiles(const wchar_t* songPath, bool all);
