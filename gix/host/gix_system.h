// Start and end of the plug-in system: the process-wide plug-in managers,
// loaded with their cache files and released at the end, and the process-wide
// objects that live as long as they do (string table, audio tap lock, lyric
// index path, library bindings).
#pragma once

#include "gix/host/plugin_manager.h"

class ZrArcGixManager;
class ZrCnvGixManager;
class ZrDecGixManager;
class ZrDevGixManager;
class ZrPlyGixManager;

// The process-wide managers (null before ZrGixSystemInit and after
// ZrGixSystemDone); the list is null-terminated, in loading order.
extern ZrDecGixManager* ZrDecoderManager;
extern ZrPlyGixManager* ZrPlayerManager;
extern ZrCnvGixManager* ZrConverterManager;
extern ZrDevGixManager* ZrDeviceManager;
extern ZrArcGixManager* ZrArchiveManager;
extern ZrGixManager* ZrGixManagers[6];

// A manager's cache file for a bitness (64: the program's own, 32: the "x86_"
// names): the settings folder + "cache\" + the manager's cache file name.
void ZrGetGixCacheFilePath(ZrGixManager* manager, wchar_t* buffer, int bytes, uint32_t bits);

// Main thread, once, from the main form's constructor.
void ZrGixSystemInit();
// Main thread, once, from the deferred start-up: each manager loads its
// plug-ins with its cache file from the settings folder's "cache\".
void ZrGixSystemLoadPlugins(ZrGixProgress progress, void* form);
// Main thread, once, from the main form's destructor; with writeCaches every
// manager's cache file and the lyric searcher's index are written first.
void ZrGixSystemDone(bool writeCaches);

// The main form's first member: its construction starts the plug-in system
// (with a start-up reference of its own), its destruction ends it, writing
// the caches unless writeCaches was cleared (the uninstall exit clears it, so
// nothing is written into a deleted settings folder).
class ZrGixSystemGuard {
public:
    ZrGixSystemGuard();
    ~ZrGixSystemGuard();
    ZrGixSystemGuard(const ZrGixSystemGuard&) = delete;
    ZrGixSystemGuard& operator=(const ZrGixSystemGuard&) = delete;

    bool writeCaches = true;
};
