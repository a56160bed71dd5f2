// Paths of the host's temporary files: every extracted member, every ANSI-safe
// copy and every folder made for them lies inside the temporary work folder.
// Names and folders that come from an archive are checked here before a file
// is made from them, so a member name can never place a file elsewhere.
#pragma once

#include "gix/files/safe_name.h"

// True when path lies strictly inside the work folder and names the same
// place once made absolute and canonical (so no ".." part, no '/' and no
// dropped trailing dots); a folder path ends with '\'.
bool ZrIsWorkFolderPath(const wchar_t* path);

// Creates the folder (ending with '\') and every missing level between the
// work folder and it. A folder that exists already is fine; a folder outside
// the work folder is never created, and no level that is a link (checked as
// the removal walk checks entries) is created in. True when the folder
// exists afterwards as a plain folder at every level.
bool ZrCreateWorkFolderLevels(const wchar_t* folder);

// Removes the levels of folder (ending with '\') below the work folder, the
// deepest first, each only when it is empty; a missing level is skipped, the
// first that cannot be removed stops the walk. Nothing is removed when an
// existing level is a link. The work folder itself and anything outside it
// are never touched.
void ZrRemoveWorkFolderLevels(const wchar_t* folder);
