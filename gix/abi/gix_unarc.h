// Archive plug-ins: the module, the opened archive and its records.
#pragma once

#include "gix/abi/gix_ids.h"
#include "gix/abi/gix_unknown.h"

struct IGixConfigEnumerator;
struct IGixFile;
struct IGixFolder;

// The one interface version an archive module may report.
enum : uint32_t {
    GixUnArcInterfaceVersion = 2,
};

#pragma pack(push, 4)
// Returned by IGixUnArcModule::GetModuleInfo; owned by the module. A null
// text reads as empty. 68 bytes; 52 in a 32-bit build.
struct GixUnArcModuleInfo {
    uint32_t size;              // not checked by the host
    uint32_t interfaceVersion;  // GixUnArcInterfaceVersion
    uint32_t pluginVersion;
    int32_t instanceLimit;  // as GixDecoderModuleInfo's
    GUID pluginId;
    const wchar_t* description;
    const wchar_t* credits;
    const wchar_t* extensions;        // archive extensions it opens, '/'-separated
    const wchar_t* secondExtensions;  // a second '/'-separated list, indexed alike
    uint32_t hasConfig;
};
#pragma pack(pop)

static_assert(sizeof(GixUnArcModuleInfo) == GixLayout(68, 52));
static_assert(offsetof(GixUnArcModuleInfo, interfaceVersion) == 4);
static_assert(offsetof(GixUnArcModuleInfo, pluginVersion) == 8);
static_assert(offsetof(GixUnArcModuleInfo, instanceLimit) == 12);
static_assert(offsetof(GixUnArcModuleInfo, pluginId) == 16);
static_assert(offsetof(GixUnArcModuleInfo, description) == 32);
static_assert(offsetof(GixUnArcModuleInfo, credits) == GixLayout(40, 36));
static_assert(offsetof(GixUnArcModuleInfo, extensions) == GixLayout(48, 40));
static_assert(offsetof(GixUnArcModuleInfo, secondExtensions) == GixLayout(56, 44));
static_assert(offsetof(GixUnArcModuleInfo, hasConfig) == GixLayout(64, 48));

// Returned by IGixUnArc::GetInfo; owned by the archive object. 64 bytes.
struct GixArchiveInfo {
    uint32_t size;  // 64
    uint32_t unused1;
    int32_t entryCount;  // -1 when the archive does not say
    uint32_t notSmall;   // 0 lets the host probe the archive as a small one
    uint8_t unused2[48];
};

static_assert(sizeof(GixArchiveInfo) == 64);
static_assert(offsetof(GixArchiveInfo, unused1) == 4);
static_assert(offsetof(GixArchiveInfo, entryCount) == 8);
static_assert(offsetof(GixArchiveInfo, notSmall) == 12);
static_assert(offsetof(GixArchiveInfo, unused2) == 16);

// Returned by IGixUnArc::GetEntry, followed by its texts; owned by the
// archive. The natural layout: 72 bytes; 64 in a 32-bit build.
struct GixArchiveEntry {
    uint32_t size;  // the record's size in the plug-in's build
    uint32_t unused1;
    const wchar_t* path;  // parts separated by '/'; a folder ends with '/'
    const wchar_t* text;  // a second text, empty when unused
    uint64_t unused2;
    uint64_t fileSize;
    uint8_t reserved1[8];
    FILETIME lastWriteTime;
    uint8_t reserved2[16];
};

static_assert(sizeof(GixArchiveEntry) == GixLayout(72, 64));
static_assert(offsetof(GixArchiveEntry, unused1) == 4);
static_assert(offsetof(GixArchiveEntry, path) == 8);
static_assert(offsetof(GixArchiveEntry, text) == GixLayout(16, 12));
static_assert(offsetof(GixArchiveEntry, unused2) == GixLayout(24, 16));
static_assert(offsetof(GixArchiveEntry, fileSize) == GixLayout(32, 24));
static_assert(offsetof(GixArchiveEntry, reserved1) == GixLayout(40, 32));
static_assert(offsetof(GixArchiveEntry, lastWriteTime) == GixLayout(48, 40));
static_assert(offsetof(GixArchiveEntry, reserved2) == GixLayout(56, 48));

struct IGixUnArc : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixUnArc;
    // 3: 1 with the archive's record.
    virtual uint32_t GIX_CALL GetInfo(const GixArchiveInfo** info) = 0;
    // 4: 1 with the record of entry index (from 0), 0 past the last.
    virtual uint32_t GIX_CALL GetEntry(uint32_t index, const GixArchiveEntry** entry) = 0;
    // 5: 1 with a file reading the entry; 0 for a folder or on failure.
    // bytesWanted: how much of the entry the caller means to read.
    virtual uint32_t GIX_CALL OpenEntry(uint32_t index, IGixFile** out, uint64_t bytesWanted) = 0;
    // 6: the settings changed since the archive was opened; as
    // IGixDecoder::UpdateConfig.
    virtual uint64_t GIX_CALL UpdateConfig(void* reserved) = 0;
};

struct IGixUnArcModule : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixUnArcModule;
    // 3: stores the module's record, valid while the module lives.
    virtual uint32_t GIX_CALL GetModuleInfo(const GixUnArcModuleInfo** info) = 0;
    // 4: non-zero with the opened archive; tempFolder ends with '\' and is not
    // created by the host.
    virtual uint32_t GIX_CALL Open(IGixFile* file, IGixFolder* folder, const wchar_t* tempFolder,
                                   IGixUnArc** out) = 0;
    virtual uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) = 0;  // 5
    // 6: as IGixDecoderModule::ApplyConfig.
    virtual int32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key,
                                         int64_t intValue, double floatValue,
                                         const wchar_t* strValue) = 0;
};
