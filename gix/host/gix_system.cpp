#include "gix/host/gix_system.h"

#include <objbase.h>

#include <cstdlib>

#include "base/bindings/png_library.h"
#include "base/bindings/zlib_library.h"
#include "base/files/folders.h"
#include "base/files/zr_path.h"
#include "base/files/temp_folder.h"
#include "base/settings/app_init.h"
#include "base/settings/product_names.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "base/threads/thread_pool.h"
#include "gix/host/converter_manager.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/nwrd_library.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/player_manager.h"
#include "gix/remote/remote_channel.h"
#include "gix/remote/remote_help_client.h"
#include "gix/host/unarc_manager.h"
#include "gix/files/write_file.h"
#include "media/file_types.h"
#include "media/lyric_searcher.h"
#include "playback/audio_tap_lock.h"
#include "playback/cd_toc_cache.h"
#include "playback/mmcss.h"
#include "playback/pitch_scaler.h"

ZrDecGixManager* ZrDecoderManager = nullptr;
ZrPlyGixManager* ZrPlayerManager = nullptr;
ZrCnvGixManager* ZrConverterManager = nullptr;
ZrDevGixManager* ZrDeviceManager = nullptr;
ZrArcGixManager* ZrArchiveManager = nullptr;
ZrGixManager* ZrGixManagers[6] = {};

namespace {

constexpr wchar_t LyricIndexId[] = L"{B07798CB-9028-400B-91BB-F22EEB550247}";

// Writes the lyric searcher's index to its cache file: into a file beside
// it, which then replaces it, so that a write that fails part way (or a
// crash) leaves the earlier index. Without an index (no searcher this run,
// no scan finished) the file is left as it is.
void SaveLyricIndex() {
    uint32_t size = 0;
    unsigned char* image = ZrGetLyricIndexSnapshot(&size);
    wchar_t path[MAX_PATH];
    ZrGetLyricIndexPath(path, sizeof(path));
    wchar_t next[MAX_PATH + 8];
    if (image && path[0] && ZrSPrintf(next, sizeof(next), L"%s.new", path) >= 0) {
        ZrGixWriteFile* file = new ZrGixWriteFile;
        bool whole = false;
        if (file->Open(next, GENERIC_WRITE)) {
            whole = file->Write(image, size) == size;
            file->Close();
        }
        file->Release();
        if (!whole || !MoveFileExW(next, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            DeleteFileW(next);
    }
    std::free(image);
}

}  // namespace

void ZrGetGixCacheFilePath(ZrGixManager* manager, wchar_t* buffer, int bytes, uint32_t bits) {
    wchar_t name[MAX_PATH];
    manager->GetCacheFileName(name, sizeof(name), bits);
    if (ZrSPrintf(buffer, bytes, L"%scache\\%s", ZrSettingsFolder, name) < 0)
        buffer[0] = 0;
}

void ZrGixSystemInit() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    ZrAppInit();
    ZrInitTempFolder(L"Orvanplay", ZR_PRODUCT_NAME);
    // What a killed run left in the work folder goes now.
    ZrClaimTempFolder();
    ZrThreadPoolAddRef();
    ZrInitPitchScaler();
    ZrAudioTapLock();
    ZrStringTableCreate();
    wchar_t lyricIndex[MAX_PATH];
    if (ZrSPrintf(lyricIndex, sizeof(lyricIndex), L"%scache\\cache_lyric_%s.bin", ZrSettingsFolder,
                  LyricIndexId) < 0)
        lyricIndex[0] = 0;
    ZrSetLyricIndexPath(lyricIndex);
    ZrDecoderManager = new ZrDecGixManager;
    ZrPlayerManager = new ZrPlyGixManager;
    ZrConverterManager = new ZrCnvGixManager;
    ZrDeviceManager = new ZrDevGixManager;
    ZrArchiveManager = new ZrArcGixManager;
    ZrDecoderManager->SetKeepLoaded(5);
    ZrPlayerManager->SetKeepLoaded(3);
    ZrConverterManager->SetKeepLoaded(3);
    ZrDeviceManager->SetKeepLoaded(1);
    ZrArchiveManager->SetKeepLoaded(2);
    ZrGixManagers[0] = ZrDecoderManager;
    ZrGixManagers[1] = ZrPlayerManager;
    ZrGixManagers[2] = ZrConverterManager;
    ZrGixManagers[3] = ZrDeviceManager;
    ZrGixManagers[4] = ZrArchiveManager;
    ZrGixManagers[5] = nullptr;
}

void ZrGixSystemLoadPlugins(ZrGixProgress progress, void* form) {
    ZrRemoteInit();
    for (int i = 0; ZrGixManagers[i]; ++i) {
        wchar_t path[MAX_PATH];
        ZrGetGixCacheFilePath(ZrGixManagers[i], path, sizeof(path), 64);
        ZrGixManagers[i]->Load(path[0] ? path : nullptr, progress, form);
    }
    ZrLoadAvrt();
}

void ZrGixSystemDone(bool writeCaches) {
    // First of all the external WRD engine is unloaded.
    ZrUnloadNwrdLibrary();
    ZrPngRelease();
    ZrZlibRelease();
    // The help viewer closes.
    ZrReleaseHelpClient();
    if (writeCaches && ZrDecoderManager) {
        for (int i = 0; ZrGixManagers[i]; ++i) {
            wchar_t path[MAX_PATH];
            ZrGetGixCacheFilePath(ZrGixManagers[i], path, sizeof(path), 64);
            if (!path[0])
                continue;
            // The folder is made anew for every file: the settings folder
            // may have been deleted while the program ran.
            wchar_t folder[MAX_PATH];
            ZrCreateFolders(ZrGetFolder(folder, path, sizeof(folder)), true);
            ZrGixManagers[i]->SaveCache(path);
        }
    }
    if (writeCaches)
        SaveLyricIndex();
    ZrStopLyricSearcher();
    // Released in the order decoder, player, converter, archive, output
    // device; the output-device lock outlives them all.
    delete ZrDecoderManager;
    delete ZrPlayerManager;
    delete ZrConverterManager;
    delete ZrArchiveManager;
    delete ZrDeviceManager;
    for (ZrGixManager*& manager : ZrGixManagers)
        manager = nullptr;
    ZrDecoderManager = nullptr;
    ZrPlayerManager = nullptr;
    ZrConverterManager = nullptr;
    ZrDeviceManager = nullptr;
    ZrArchiveManager = nullptr;
    ZrSetMultiSongExts(nullptr);
    ZrClearCdTocCache();
    // Every pooled runner connection closes, which lets its runner end.
    ZrRemoteDone();
    ZrFreePitchScaler();
    ZrStringTableDestroy();
    ZrFreeAvrt();
    ZrThreadPoolRelease();
    ZrAppDone();
    CoUninitialize();
}

ZrGixSystemGuard::ZrGixSystemGuard() {
    ZrAppInit();
    ZrGixSystemInit();
}

ZrGixSystemGuard::~ZrGixSystemGuard() {
    ZrGixSystemDone(writeCaches);
    ZrAppDone();
}
