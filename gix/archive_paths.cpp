/*
 * Classifies extensions by asking the plug-in manager whose kind is "Archive", and paths by
 * looking for fixed text in them; a null argument gives false.
 */
#include "gix/archive_paths.h"

#include "base/text/zr_string.h"
#include "gix/gix_system.h"
#include "gix/plugin_manager.h"

namespace {

// ZrGixManagers ends with a null pointer; without an archive manager both extension tests answer
// false.
ZrGixManager* ArchiveManager() {
    for (int i = 0; ZrGixManagers[i]; ++i) {
        if (ZrStrCmp(ZrGixManagers[i]->KindName(), L"Archive") == 0)
            return ZrGixManagers[i];
    }
    return nullptr;
}

}  // namespace

bool ZrIsArchivePath(const wchar_t* extension) {
    ZrGixManager* manager = ArchiveManager();
    return manager && extension && *extension && manager->IsSupported(extension);
}

bool ZrIsArchiveMultiSongPath(const wchar_t* extension) {
    ZrGixManager* manager = ArchiveManager();
    return manager && extension && *extension && manager->IsMultiSong(extension);
}

bool ZrIsHttpPath(const wchar_t* path) {
    return path && ZrStrNCmp(path, L"http://", 7) == 0;
}

bool ZrIsStreamPath(const wchar_t* path) {
    return ZrIsHttpPath(path) && (ZrStrStrI(path, L"cgi") || ZrStrStrI(path, L"php"));
}

bool ZrIsCdTrackPath(const wchar_t* path) {
    return path && ZrStrStr(path, L"::AudioCD::") != nullptr;
}
