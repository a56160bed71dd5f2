/*
 * Adapts the general plug-in manager to converters. Lookups run in ZrGixManager and their results
 * are cast to ZrCnvGix, which holds because CreateRecord makes records of that type.
 */
#include "gix/host/converter_manager.h"

#include "base/text/zr_string.h"
#include "media/builtin_tag_readers.h"

ZrCnvGixManager::ZrCnvGixManager(const wchar_t* baseFolder) : ZrGixManager(baseFolder) {}

ZrCnvGix* ZrCnvGixManager::GetAt(int index) const {
    return static_cast<ZrCnvGix*>(ZrGixManager::GetAt(index));
}

ZrCnvGix* ZrCnvGixManager::FindForFile(const wchar_t* extension) {
    return static_cast<ZrCnvGix*>(ZrGixManager::FindForFile(extension));
}

ZrCnvGix* ZrCnvGixManager::FindByPath(const wchar_t* relativePath) const {
    return static_cast<ZrCnvGix*>(ZrGixManager::FindByPath(relativePath));
}

void ZrCnvGixManager::GetFolder(wchar_t* buffer, int bytes, int bits) {
    BuildKindFolder(buffer, bytes, bits, L"Converter\\");
}

ZrGix* ZrCnvGixManager::CreateRecord(const wchar_t* relativePath, const wchar_t* base) {
    return new ZrCnvGix(this, relativePath, base);
}

void ZrCnvGixManager::LoadExtra(ZrIniFile&, ZrGix* record) {
    // The extensions come from the record's module information, so that must be filled before this
    // runs. Nothing is read from the ini for a converter.
    AddExts(record->GetModuleInfo().ExtensionList(), record->GetModuleInfo().MultiExtensionList(),
            record);
}

void ZrCnvGixManager::GetCacheFileName(wchar_t* buffer, int bytes, int bits) {
    // A bits value of 32 gives a name starting with x86, any other value x64, so the two bitnesses
    // keep separate caches.
    ZrSPrintf(buffer, bytes, L"%s_cache_gix_converter_%s.ini", bits == 32 ? L"x86" : L"x64",
              L"{5EAEBADD-4F0F-4058-98AE-EAB3BD32965D}");
}

void ZrCnvGixManager::LinkBuiltin(ZrGix*, ZrGixExtEntry* entry) {
    entry->builtin = ZrFindBuiltinTagRow(entry->extension.c_str());
}
