// Opening a file as an archive through the archive plug-in chosen for its
// extension, with a fresh unique extraction folder in the work folder.
#pragma once

struct IGixFile;
struct IGixFolder;
class ZrArcIndex;

// The entry index over the opened archive (one reference, the caller's), or
// null when no plug-in takes the file's extension or it cannot open it.
// folder: the folder the plug-in receives for the archive's companion files.
ZrArcIndex* ZrOpenArchiveIndex(IGixFile* file, IGixFolder* folder);
