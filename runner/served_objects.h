// What the runner's kinds do with served objects: attach to the file and
// folder the player serves for a call, and serve back a file a plug-in
// produced (a converter's output, an archive's member) on a channel of its
// own, which ends when the player closes its side.
#pragma once

#include <windows.h>

#include <memory>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"

class ZrFileBulkKeeper;

// Attaches to the served file (required) and folder (when named); false
// with nothing attached when the file cannot be reached. The file's bulk
// reads use the keeper's mapping when it is free.
bool ZrAttachServedFileAndFolder(const wchar_t* fileName, const wchar_t* folderName, DWORD playerId,
                                 DWORD runnerId, IGixFile** file, IGixFolder** folder,
                                 std::shared_ptr<ZrFileBulkKeeper> bulkKeeper = nullptr);
// Serves file from this runner to the player on a new channel whose name is
// written into nameField (ZrChannelNameBytes); false with the field empty.
bool ZrServeFileBack(IGixFile* file, DWORD runnerId, DWORD playerId, unsigned char* nameField);
