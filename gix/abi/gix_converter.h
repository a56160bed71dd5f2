// Converter plug-ins: turn a file into another file (such as a Standard MIDI
// File made from a MIDI variant) and report its tags.
#pragma once

#include "gix/abi/gix_ids.h"
#include "gix/abi/gix_unknown.h"

struct IGixConfigEnumerator;
struct IGixConverter;
struct IGixFile;
struct IGixFolder;
struct IGixTagInfo;

// The one interface version a converter module may report.
enum : uint32_t {
    GixConverterInterfaceVersion = 0,
};

// Bits of GixConverterModuleInfo::tagFlags.
enum : uint32_t {
    GixConverterReadsTags = 1u << 0,  // Convert with no output file writes the tags
};

#pragma pack(push, 4)
// Returned by IGixConverterModule::GetModuleInfo; owned by the module; the
// decoder's layout. A null text reads as empty. 104 bytes; 80 in a 32-bit build.
struct GixConverterModuleInfo {
    uint32_t size;              // not checked by the host
    uint32_t interfaceVersion;  // GixConverterInterfaceVersion
    uint32_t pluginVersion;
    int32_t instanceLimit;  // as GixDecoderModuleInfo's
    GUID pluginId;
    const wchar_t* description;
    const wchar_t* credits;
    const wchar_t* extensions;        // what it converts, '/'-separated
    const wchar_t* secondExtensions;  // a second '/'-separated list, indexed alike
    const wchar_t* reserved1;
    const wchar_t* reserved2;
    uint32_t tagFlags;  // GixConverterReadsTags
    uint32_t hasConfig;
    uint64_t reserved3;
    uint64_t reserved4;
};
#pragma pack(pop)

static_assert(sizeof(GixConverterModuleInfo) == GixLayout(104, 80));
static_assert(offsetof(GixConverterModuleInfo, interfaceVersion) == 4);
static_assert(offsetof(GixConverterModuleInfo, pluginVersion) == 8);
static_assert(offsetof(GixConverterModuleInfo, instanceLimit) == 12);
static_assert(offsetof(GixConverterModuleInfo, pluginId) == 16);
static_assert(offsetof(GixConverterModuleInfo, description) == 32);
static_assert(offsetof(GixConverterModuleInfo, credits) == GixLayout(40, 36));
static_assert(offsetof(GixConverterModuleInfo, extensions) == GixLayout(48, 40));
static_assert(offsetof(GixConverterModuleInfo, secondExtensions) == GixLayout(56, 44));
static_assert(offsetof(GixConverterModuleInfo, reserved1) == GixLayout(64, 48));
static_assert(offsetof(GixConverterModuleInfo, reserved2) == GixLayout(72, 52));
static_assert(offsetof(GixConverterModuleInfo, tagFlags) == GixLayout(80, 56));
static_assert(offsetof(GixConverterModuleInfo, hasConfig) == GixLayout(84, 60));
static_assert(offsetof(GixConverterModuleInfo, reserved3) == GixLayout(88, 64));
static_assert(offsetof(GixConverterModuleInfo, reserved4) == GixLayout(96, 72));

struct IGixConverterModule : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixConverterModule;
    // 3: stores the module's record, valid while the module lives.
    virtual uint32_t GIX_CALL GetModuleInfo(const GixConverterModuleInfo** info) = 0;
    // 4: non-zero with a converter for file; outputFolder is a temporary folder
    // the host created for the results.
    virtual uint32_t GIX_CALL Open(IGixFile* file, IGixFolder* folder, const wchar_t* outputFolder,
                                   IGixConverter** out) = 0;
    virtual uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) = 0;  // 5
    // 6: as IGixDecoderModule::ApplyConfig.
    virtual int32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key,
                                         int64_t intValue, double floatValue,
                                         const wchar_t* strValue) = 0;
};

struct IGixConverter : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixConverter;
    // 3: non-zero on success; with out null only the tags are written.
    // flags are GixTagRequest bits.
    virtual uint32_t GIX_CALL Convert(IGixFile** out, IGixTagInfo* tags, uint32_t flags) = 0;
    // 4: as IGixDecoder::UpdateConfig.
    virtual uint64_t GIX_CALL UpdateConfig(void* reserved) = 0;
};
