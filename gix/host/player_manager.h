// The player plug-ins' manager: folder "Player\", the cache file
// "x64_cache_gix_player_{...}.ini", and the extensions the plug-ins play in
// the manager's index.
#pragma once

#include "gix/host/player_record.h"
#include "gix/host/plugin_manager.h"

class ZrPlyGixManager : public ZrGixManager {
public:
    explicit ZrPlyGixManager(const wchar_t* baseFolder = nullptr);

    ZrPlyGix* GetAt(int index) const;
    ZrPlyGix* FindByPath(const wchar_t* relativePath) const;
    ZrPlyGix* FindForFile(const wchar_t* extension);

    // Links the extension to the built-in tag reader of the same extension.
    void LinkBuiltin(ZrGix* record, ZrGixExtEntry* entry) override;
    void GetFolder(wchar_t* buffer, int bytes, int bits) override;
    ZrGix* CreateRecord(const wchar_t* relativePath, const wchar_t* base) override;
    void LoadExtra(ZrIniFile& ini, ZrGix* record) override;
    void GetCacheFileName(wchar_t* buffer, int bytes, int bits) override;
    const wchar_t* KindName() const override { return L"Player"; }
};
