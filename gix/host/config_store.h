// A plug-in's settings store: typed values by section and key, kept in one
// ini file per plug-in under the settings folder's "config\0001\". Every
// store object of one plug-in shares one in-memory copy of the file, so a
// value written through one is read through the others at once; changes
// reach the file only through Save.
#pragma once

#include <windows.h>

#include "base/settings/ini_file.h"
#include "gix/abi/gix_config.h"
#include "gix/abi/gix_unknown_impl.h"

// The host's own section in every plug-in's settings file.
inline constexpr wchar_t ZrGixHostSection[] = L"%ORVANPLAY%";

struct ZrGixConfigRecord;

class ZrGixConfig : public ZrGixUnknownImpl<IGixConfig> {
public:
    // guid null (or all zero): the store is named by path, the plug-in's path
    // relative to the program's folder. The file is read when no other
    // object of the same plug-in holds the store; a missing or unreadable
    // file gives an empty store.
    ZrGixConfig(const GUID* guid, const wchar_t* path);

    uint32_t GIX_CALL SetInt(const wchar_t* section, const wchar_t* key, int64_t value) override;
    int64_t GIX_CALL GetInt(const wchar_t* section, const wchar_t* key,
                            int64_t defaultValue) override;
    uint32_t GIX_CALL SetFloat(const wchar_t* section, const wchar_t* key, double value) override;
    double GIX_CALL GetFloat(const wchar_t* section, const wchar_t* key,
                             double defaultValue) override;
    uint32_t GIX_CALL SetStr(const wchar_t* section, const wchar_t* key,
                             const wchar_t* value) override;
    uint32_t GIX_CALL GetStr(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                             uint32_t bytes, const wchar_t* defaultValue) override;
    uint32_t GIX_CALL SetBin(const wchar_t* section, const wchar_t* key, const void* data,
                             uint32_t bytes) override;
    uint32_t GIX_CALL GetBin(const wchar_t* section, const wchar_t* key, void* buffer,
                             uint32_t bytes) override;

    // Writes the file (UTF-16 with a byte-order mark, sorted; a store without
    // sections deletes it). False when it could not be written; the file then
    // stays as it was.
    bool Save();
    // Deletes the file and empties the store (the user reset the plug-in).
    void DeleteFile();
    void CopySection(const wchar_t* target, const wchar_t* source);
    void DeleteSection(const wchar_t* section);
    // Moves this object to the store of guid (or of path without one), as
    // when it was made for a plug-in whose GUID was not known yet. When it
    // was written to since its last save, its values go with it, over the
    // ones the other store holds.
    void Rebind(const GUID* guid, const wchar_t* path);
    // Whether a setter ran since the last Save or DeleteFile.
    bool IsDirty();
    // Whether the file existed but could not be read when the store was made.
    bool LoadFailed();
    // The file's path (empty when it would not fit a path).
    void GetFilePath(wchar_t* buffer, int bytes);

protected:
    ~ZrGixConfig() override;

private:
    ZrGixConfigRecord* record;
};
