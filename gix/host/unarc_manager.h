// The archive plug-ins' manager: folder "UnArc\", the cache file
// "x64_cache_gix_unarc_{...}.ini", and the choice of an archive plug-in for
// an archive's extension.
#pragma once

#include "gix/host/plugin_manager.h"
#include "gix/host/unarc_record.h"

class ZrArcGixManager : public ZrGixManager {
public:
    explicit ZrArcGixManager(const wchar_t* baseFolder = nullptr);

    ZrArcGix* GetAt(int index) const;
    ZrArcGix* FindForFile(const wchar_t* extension);
    ZrArcGix* FindByPath(const wchar_t* relativePath) const;

    void GetFolder(wchar_t* buffer, int bytes, int bits) override;
    ZrGix* CreateRecord(const wchar_t* relativePath, const wchar_t* base) override;
    void LoadExtra(ZrIniFile& ini, ZrGix* record) override;
    void GetCacheFileName(wchar_t* buffer, int bytes, int bits) override;
    const wchar_t* KindName() const override { return L"Archive"; }
};
