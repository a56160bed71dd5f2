// The decoder plug-ins' manager: folder "Plugins\", the cache file
// "x64_cache_gix_decoder_{...}.ini", the records' volume and sample rate,
// and the extensions the player plays itself.
#pragma once

#include "gix/decoder_record.h"
#include "gix/plugin_manager.h"

class ZrDecGixManager : public ZrGixManager {
public:
    explicit ZrDecGixManager(const wchar_t* baseFolder = nullptr);

    ZrDecGix* GetAt(int index) const;
    ZrDecGix* FindForFile(const wchar_t* extension);
    ZrDecGix* FindByPath(const wchar_t* relativePath) const;

    void GetFolder(wchar_t* buffer, int bytes, int bits) override;
    ZrGix* CreateRecord(const wchar_t* relativePath, const wchar_t* base) override;
    void SaveExtra(ZrIniFile& ini, ZrGix* record) override;
    void LoadExtra(ZrIniFile& ini, ZrGix* record) override;
    void GetCacheFileName(wchar_t* buffer, int bytes, int bits) override;
    const wchar_t* KindName() const override { return L"Decoder"; }
};
