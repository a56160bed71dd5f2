/*
 * Gives the base manager its player parts: folder, cache file name, record factory and the
 * extensions for the index. Looked-up records can be downcast because CreateRecord makes ZrPlyGix
 * objects.
 */
#include "gix/host/player_manager.h"

#include "base/text/zr_string.h"
#include "media/builtin_tag_readers.h"

ZrPlyGixManager::ZrPlyGixManager(const wchar_t* baseFolder) : ZrGixManager(baseFolder) {}

ZrPlyGix* ZrPlyGixManager::GetAt(int index) const {
    return static_cast<ZrPlyGix*>(ZrGixManager::GetAt(index));
}

ZrPlyGix* ZrPlyGixManager::FindByPath(const wchar_t* relativePath) const {
    return static_cast<ZrPlyGix*>(ZrGixManager::FindByPath(relativePath));
}

ZrPlyGix* ZrPlyGixManager::FindForFile(const wchar_t* extension) {
    return static_cast<ZrPlyGix*>(ZrGixManager::FindForFile(extension));
}

void ZrPlyGixManager::GetFolder(wchar_t* buffer, int bytes, int bits) {
    BuildKindFolder(buffer, bytes, bits, L"Player\\");
}

ZrGix* ZrPlyGixManager::CreateRecord(const wchar_t* relativePath, const wchar_t* base) {
    return new ZrPlyGix(this, relativePath, base);
}

void ZrPlyGixManager::LoadExtra(ZrIniFile&, ZrGix* record) {
    // The ini file is not read here: the extensions come from the record's module information,
    // which must therefore be filled before this call.
    AddExts(record->GetModuleInfo().ExtensionList(), record->GetModuleInfo().MultiExtensionList(),
            record);
}

void ZrPlyGixManager::GetCacheFileName(wchar_t* buffer, int bytes, int bits) {
    // Any bitness other than 32 gets the x64 name.
    ZrSPrintf(buffer, bytes, L"%s_cache_gix_player_%s.ini", bits == 32 ? L"x86" : L"x64",
              L"{8EE4D82C-CC81-429C-AC88-5798A9E14106}");
}

void ZrPlyGixManager::LinkBuiltin(ZrGix*, ZrGixExtEntry* entry) {
    // Only the extension text decides, so entries with the same extension get the same row
    // whichever plug-in they belong to.
    entry->builtin = ZrFindBuiltinTagRow(entry->extension.c_str());
}
