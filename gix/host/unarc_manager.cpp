/*
 * Narrows the general manager to archive plug-ins by making their records, naming their folder and
 * cache file, and adding their extensions.
 */
#include "gix/host/unarc_manager.h"

#include "base/text/zr_string.h"

ZrArcGixManager::ZrArcGixManager(const wchar_t* baseFolder) : ZrGixManager(baseFolder) {}

ZrArcGix* ZrArcGixManager::GetAt(int index) const {
    // The cast is unchecked: it relies on the records held here being the ZrArcGix objects that
    // CreateRecord makes.
    return static_cast<ZrArcGix*>(ZrGixManager::GetAt(index));
}

ZrArcGix* ZrArcGixManager::FindForFile(const wchar_t* extension) {
    return static_cast<ZrArcGix*>(ZrGixManager::FindForFile(extension));
}

ZrArcGix* ZrArcGixManager::FindByPath(const wchar_t* relativePath) const {
    return static_cast<ZrArcGix*>(ZrGixManager::FindByPath(relativePath));
}

void ZrArcGixManager::GetFolder(wchar_t* buffer, int bytes, int bits) {
    BuildKindFolder(buffer, bytes, bits, L"UnArc\\");
}

ZrGix* ZrArcGixManager::CreateRecord(const wchar_t* relativePath, const wchar_t* base) {
    return new ZrArcGix(this, relativePath, base);
}

void ZrArcGixManager::LoadExtra(ZrIniFile&, ZrGix* record) {
    AddExts(record->GetModuleInfo().ExtensionList(), record->GetModuleInfo().MultiExtensionList(),
            record);
}

void ZrArcGixManager::GetCacheFileName(wchar_t* buffer, int bytes, int bits) {
    // Any bits value other than 32 gives the x64 name, so the two bitnesses keep separate cache
    // files.
    ZrSPrintf(buffer, bytes, L"%s_cache_gix_unarc_%s.ini", bits == 32 ? L"x86" : L"x64",
              L"{1475B7D5-A36D-4F49-B5AE-3041BEFD5AC0}");
}
