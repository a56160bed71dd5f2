// Start and end of the plug-in system: the process-wide plug-in managers,
// loaded with their cache files and released at the end.
#pragma once

#include "gix/plugin_manager.h"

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

// Main thread, once, from the main form's constructor.
void ZrGixSystemInit();
// Main thread, once, from the deferred start-up: each manager loads its
// plug-ins with its cache file from the settings folder's "cache\".
void ZrGixSystemLoadPlugins(ZrGixProgress progress, void* form);
// Main thread, once, from the main form's destructor; with writeCaches every
// manager's cache file is written first.
void ZrGixSystemDone(bool writeCaches);
