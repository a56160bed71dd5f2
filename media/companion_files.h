// The files beside a song that share its name: WRD screens and lyrics.
#pragma once

#include <cstdint>

class ZrArcNode;
class ZrFolderNames;

// Companion flags (ZrCompanionFlags) of a song. With all, every WRD kind and
// the first lyric kind found; otherwise only the first kind found. Without
// lyrics beside it, the lyric folder is searched by the song's name.
// With a node, songPath is the song's member (or, on disk, its file name) in
// the node's folder, and the companions are members beside it; the node is
// left on the song's member. Without one, songPath is a file on disk; with a
// complete listing of its folder (listed), whether a companion is there is
// taken from the listing, not asked of the disk.
uint32_t ZrFindCompanionFiles(const wchar_t* songPath, ZrArcNode* node, bool all,
                              const ZrFolderNames* listed = nullptr);
