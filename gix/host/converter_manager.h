// The converter plug-ins' manager: folder "Converter\", the cache file
// "x64_cache_gix_converter_{...}.ini", and the choice of a converter for a
// file by its extension.
#pragma once

#include "gix/host/converter_record.h"
#include "gix/host/plugin_manager.h"

class ZrCnvGixManager : public ZrGixManager {
public:
    explicit ZrCnvGixManager(const wchar_t* baseFolder = nullptr);

    ZrCnvGix* GetAt(int index) const;
    ZrCnvGix* FindForFile(const wchar_t* extension);
    ZrCnvGix* FindByPath(const wchar_t* relativePath) const;

    // Links the extension to the built-in tag reader of the same extension.
    void LinkBuiltin(ZrGix* record, ZrGixExtEntry* entry) override;
    void GetFolder(wchar_t* buffer, int bytes, int bits) override;
    ZrGix* CreateRecord(const wchar_t* relativePath, const wchar_t* base) override;
    void LoadExtra(ZrIniFile& ini, ZrGix* record) override;
    void GetCacheFileName(wchar_t* buffer, int bytes, int bits) override;
    const wchar_t* KindName() const override { return L"Converter"; }
};
