// The output-device plug-ins' manager: folder "Device\", the cache file
// "x64_cache_gix_device_{...}.ini", records ordered 64-bit first and then by
// display name. Its lock is the program's output-device lock.
#pragma once

#include <cstdint>

#include "gix/host/out_device_record.h"
#include "gix/host/plugin_manager.h"

class ZrDevGixManager : public ZrGixManager {
public:
    explicit ZrDevGixManager(const wchar_t* baseFolder = nullptr);

    ZrDevGix* GetAt(int index) const;
    ZrDevGix* FindByPath(const wchar_t* relativePath) const;
    // Under the output-device lock: the live wrappers of every record, so
    // whether any output device is still open.
    uint32_t CountOpenDevices();
    // The record's display name bounded to bytes; empty when there is no record.
    wchar_t* GetDisplayNameAt(int index, wchar_t* buffer, int bytes) const;
    wchar_t* GetDisplayNameByPath(const wchar_t* relativePath, wchar_t* buffer, int bytes) const;

    int Compare(const ZrGix* a, const ZrGix* b) const override;
    void LinkBuiltin(ZrGix*, ZrGixExtEntry*) override {}
    void GetFolder(wchar_t* buffer, int bytes, int bits) override;
    ZrGix* CreateRecord(const wchar_t* relativePath, const wchar_t* base) override;
    void SaveExtra(ZrIniFile&, ZrGix*) override {}
    void LoadExtra(ZrIniFile&, ZrGix*) override {}
    void GetCacheFileName(wchar_t* buffer, int bytes, int bits) override;
    const wchar_t* KindName() const override { return L"Device"; }
};
