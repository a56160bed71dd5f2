/*
 * Brings the five plug-in managers up, loads them and takes them down again. ZrGixSystemInit
 * creates the managers and lists them in ZrGixManagers, which the loading and cache-writing loops
 * walk until the null entry. ZrGixSystemLoadPlugins therefore has to come after it, and
 * ZrGixSystemDone last.
 */
#include "gix/gix_system.h"

#include <objbase.h>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/settings/app_init.h"
#include "base/settings/product_names.h"
#include "base/text/zr_string.h"
#include "base/threads/thread_pool.h"
#include "gix/converter_manager.h"
#include "gix/decoder_manager.h"
#include "gix/out_device_manager.h"
#include "gix/player_manager.h"
#include "gix/unarc_manager.h"
#include "gix/remote_channel.h"
#include "gix/remote_help_client.h"

ZrDecGixManager* ZrDecoderManager = nullptr;
ZrPlyGixManager* ZrPlayerManager = nullptr;
ZrCnvGixManager* ZrConverterManager = nullptr;
ZrDevGixManager* ZrDeviceManager = nullptr;
ZrArcGixManager* ZrArchiveManager = nullptr;
ZrGixManager* ZrGixManagers[6] = {};

namespace {

// Leaves path empty when the full name cannot be formatted; loading then passes null and saving
// skips that manager. The format puts no separator before "cache", so ZrSettingsFolder has to end
// with one.
void CachePath(ZrGixManager* manager, wchar_t* path, int bytes) {
    wchar_t name[MAX_PATH];
    manager->GetCacheFileName(name, sizeof(name), 64);
    if (ZrSPrintf(path, bytes, L"%scache\\%s", ZrSettingsFolder, name) < 0)
        path[0] = 0;
}

}  // namespace

void ZrGixSystemInit() {
    // Paired with the CoUninitialize that ends ZrGixSystemDone, which has to run on this same
    // thread.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ZrAppInit();
    ZrInitTempFolder(L"Orvanplay", ZR_PRODUCT_NAME);
    ZrThreadPoolAddRef();
    ZrDecoderManager = new ZrDecGixManager;
    ZrDecoderManager->SetKeepLoaded(5);
    ZrPlayerManager = new ZrPlyGixManager;
    ZrPlayerManager->SetKeepLoaded(3);
    ZrConverterManager = new ZrCnvGixManager;
    ZrConverterManager->SetKeepLoaded(3);
    ZrDeviceManager = new ZrDevGixManager;
    ZrDeviceManager->SetKeepLoaded(1);
    ZrArchiveManager = new ZrArcGixManager;
    ZrArchiveManager->SetKeepLoaded(2);
    ZrGixManagers[0] = ZrDecoderManager;
    ZrGixManagers[1] = ZrPlayerManager;
    ZrGixManagers[2] = ZrConverterManager;
    ZrGixManagers[3] = ZrDeviceManager;
    ZrGixManagers[4] = ZrArchiveManager;
    // The loops have no count and stop at this entry, so another manager needs a larger array and
    // the null after it.
    ZrGixManagers[5] = nullptr;
}

void ZrGixSystemLoadPlugins(ZrGixProgress progress, void* form) {
    // Comes before the first Load and is undone by ZrRemoteDone.
    ZrRemoteInit();
    for (int i = 0; ZrGixManagers[i]; ++i) {
        wchar_t path[MAX_PATH];
        CachePath(ZrGixManagers[i], path, sizeof(path));
        ZrGixManagers[i]->Load(path[0] ? path : nullptr, progress, form);
    }
}

void ZrGixSystemDone(bool writeCaches) {
    if (writeCaches) {
        wchar_t folder[MAX_PATH];
        // The folder is created before the loop because SaveCache is given paths inside it. Saving
        // also has to precede the deletes below, as it calls the managers.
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
    delete ZrConverterManager;
    delete ZrArchiveManager;
    delete ZrDeviceManager;
    // These entries point to the objects just deleted through the typed globals, so they are only
    // cleared here, never deleted.
    for (ZrGixManager*& manager : ZrGixManagers)
        manager = nullptr;
    ZrDecoderManager = nullptr;
    ZrPlayerManager = nullptr;
    ZrConverterManager = nullptr;
    ZrDeviceManager = nullptr;
    ZrArchiveManager = nullptr;
    // The help viewer closes; every pooled runner connection closes, which
    // lets its runner end.
    ZrReleaseHelpClient();
    ZrRemoteDone();
    // From here on the start-up steps are undone in reverse: the thread pool reference, the
    // application set-up, then COM.
    ZrThreadPoolRelease();
    ZrAppDone();
    CoUninitialize();
}
