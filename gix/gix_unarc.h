// Archive plug-ins: the module, the opened archive and its records.
#pragma once

#include <cstddef>

#include "gix/gix_ids.h"
#include "gix/gix_unknown.h"

struct IGixConfigEnumerator;
struct IGixFile;
struct IGixFolder;

// Returned by IGixUnArc::GetInfo; owned by the archive object.
struct GixArchiveInfo {
    uint32_t size;  // 64
    uint32_t unused1;
    int32_t entryCount;  // -1 when the archive does not say
    uint32_t notSmall;   // 0 lets the host probe the archive as a small one
    uint8_t unused2[48];
};

// Returned by IGixUnArc::GetEntry, followed by its texts; owned by the archive.
struct GixArchiveEntry {
    uint32_t size;  // 72
    uint32_t unused1;
    const wchar_t* path;  // parts separated by '/'; a folder ends with '/'
    const wchar_t* text;  // a second text, empty when unused
    uint64_t unused2;
    uint64_t fileSize;
    uint8_t reserved1[8];
    FILETIME lastWriteTime;
    uint8_t reserved2[16];
};

static_assert(sizeof(GixArchiveInfo) == 64);
static_assert(offsetof(GixArchiveInfo, entryCount) == 8);
static_assert(offsetof(GixArchiveInfo, notSmall) == 12);
static_assert(offsetof(GixArchiveEntry, path) == 8);
#if defined(_WIN64)
static_assert(sizeof(GixArchiveEntry) == 72);
static_assert(offsetof(GixArchiveEntry, text) == 16);
static_assert(offsetof(GixArchiveEntry, unused2) == 24);
static_assert(offsetof(GixArchiveEntry, fileSize) == 32);
static_assert(offsetof(GixArchiveEntry, reserved1) == 40);
static_assert(offsetof(GixArchiveEntry, lastWriteTime) == 48);
static_assert(offsetof(GixArchiveEntry, reserved2) == 56);
#endif

struct IGixUnArc : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixUnArc;
    // 3: 1 with the GixArchiveInfo record.
    virtual uint32_t GIX_CALL GetInfo(const void** info) = 0;
    // 4: 1 with the GixArchiveEntry of entry index (from 0), 0 past the last.
    virtual uint32_t GIX_CALL GetEntry(uint32_t index, const void** entry) = 0;
    // 5: 1 with a file reading the entry; 0 for a folder or on failure.
    // bytesWanted: how much of the entry the caller means to read.
    virtual uint32_t GIX_CALL OpenEntry(uint32_t index, IGixFile** out, uint64_t bytesWanted) = 0;
    // 6: the settings changed since the archive was opened.
    virtual uint32_t GIX_CALL UpdateConfig(void* reserved) = 0;
};

struct IGixUnArcModule : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixUnArcModule;
    // 3: the kind's own module-information record.
    virtual uint32_t GIX_CALL GetModuleInfo(const void** info) = 0;
    // 4: non-zero with the opened archive; tempFolder ends with '\' and is not
    // created by the host.
    virtual uint32_t GIX_CALL Open(IGixFile* file, IGixFolder* folder, const wchar_t* tempFolder,
                                   IGixUnArc** out) = 0;
    virtual uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) = 0;
    virtual uint32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key,
                                          int64_t intValue, double floatValue,
                                          const wchar_t* strValue) = 0;
};
