#include "gix/gix_system.h"

#include <objbase.h>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/settings/app_init.h"
#include "base/settings/product_names.h"
#include "base/text/zr_string.h"
#include "base/threads/thread_pool.h"
#include "gix/decoder_manager.h"
#include "gix/out_device_manager.h"
#include "gix/player_manager.h"

ZrDecGixManager* ZrDecoderManager = nullptr;
ZrPlyGixManager* ZrPlayerManager = nullptr;
ZrDevGixManager* ZrDeviceManager = nullptr;
ZrGixManager* ZrGixManagers[6] = {};

namespace {

void CachePath(ZrGixManager* manager, wchar_t* path, int bytes) {
    wchar_t name[MAX_PATH];
    manager->GetCacheFileName(name, sizeof(name), 64);
    if (ZrSPrintf(path, bytes, L"%scache\\%s", ZrSettingsFolder, name) < 0)
        path[0] = 0;
}

}  // namespace

void ZrGixSystemInit() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ZrAppInit();
    ZrInitTempFolder(L"Orvanplay", ZR_PRODUCT_NAME);
    ZrThreadPoolAddRef();
    // The converter and archive managers join the list (after the player and
    // after the output-device manager) once their kinds exist.
    ZrDecoderManager = new ZrDecGixManager;
    ZrDecoderManager->SetKeepLoaded(5);
    ZrPlayerManager = new ZrPlyGixManager;
    ZrPlayerManager->SetKeepLoaded(3);
    ZrDeviceManager = new ZrDevGixManager;
    ZrDeviceManager->SetKeepLoaded(1);
    ZrGixManagers[0] = ZrDecoderManager;
    ZrGixManagers[1] = ZrPlayerManager;
    ZrGixManagers[2] = ZrDeviceManager;
    ZrGixManagers[3] = nullptr;
}

void ZrGixSystemLoadPlugins(ZrGixProgress progress, void* form) {
    for (int i = 0; ZrGixManagers[i]; ++i) {
        wchar_t path[MAX_PATH];
        CachePath(ZrGixManagers[i], path, sizeof(path));
        ZrGixManagers[i]->Load(path[0] ? path : nullptr, progress, form);
    }
}

void ZrGixSystemDone(bool writeCaches) {
    if (writeCaches) {
        wchar_t folder[MAX_PATH];
        if (ZrSPrintf(folder, sizeof(folder), L"%scache", ZrSettingsFolder) >= 0)
            ZrCreateFolders(folder, true);
        for (int i = 0; ZrGixManagers[i]; ++i) {
            wchar_t path[MAX_PATH];
            CachePath(ZrGixManagers[i], path, sizeof(path));
            if (path[0])
                ZrGixManagers[i]->SaveCache(path);
        }
    }
    // Released in the order decoder, player, converter, archive, output
    // device; the output-device lock outlives them all.
    delete ZrDecoderManager;
    delete ZrPlayerManager;
    delete ZrDeviceManager;
    for (ZrGixManager*& manager : ZrGixManagers)
        manager = nullptr;
    ZrDecoderManager = nullptr;
    ZrPlayerManager = nullptr;
    ZrDeviceManager = nullptr;
    ZrThreadPoolRelease();
    ZrAppDone();
    CoUninitialize();
}
