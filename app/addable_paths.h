// Whether paths chosen by the user (a drop, the explorer's selection) may go
// into the play list.
#pragma once

class ZrFileNameList;

// One path must at least be something the shell knows when it is neither an
// existing file, an existing folder, an archive member nor an audio CD track;
// such a path is reported to the user ("file not found") and the paths are
// refused. Any other number of paths passes (none: false).
bool ZrCheckAddablePaths(ZrFileNameList& paths);
