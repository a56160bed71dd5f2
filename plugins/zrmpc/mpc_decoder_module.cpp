/*
 * Describes the plug-in to the host and turns a host file into a decoder. The description is
 * filled once, in the constructor, and handed out by address, so it is valid only while the module
 * lives. Open stores nothing in the module, so its decoders do not depend on one another.
 */
#include "plugins/zrmpc/mpc_decoder_module.h"

#include "plugins/zrmpc/mpc_decoder.h"

namespace {

// {70471345-DDE6-432B-B340-37E7FCCC4166}
constexpr GUID kPluginGuid = {
    0x70471345, 0xDDE6, 0x432B, {0xB3, 0x40, 0x37, 0xE7, 0xFC, 0xCC, 0x41, 0x66}};

// The description text spells this version as v0.12; change the two together.
constexpr uint32_t kPluginVersion = 12;

}  // namespace

ZrMpcDecoderModule::ZrMpcDecoderModule() {
    info_.size = sizeof(GixDecoderModuleInfo);
    info_.interfaceVersion = GixDecoderInterfaceVersion200;
    info_.pluginVersion = kPluginVersion;
    info_.instanceLimit = 0;
    info_.pluginId = kPluginGuid;
    info_.description = L"Musepack Decoder v0.12 based on libmpcdec r475";
    info_.credits = L"zrmpc Musepack Decoder (C) 2026 Tesmer's Soft\r\n"
                    L"libmpcdec (C) 1999-2009 Andree Buschmann, Frank Klemm, Peter Pawlowski, "
                    L"Benoit Amiaux, Miles Egan and The Musepack Development Team";
    info_.extensions = L".mp+/.mpc";
    // Empty because a decoder reports exactly one song per file.
    info_.multiSongExtensions = L"";
    info_.tagFlags = GixModuleExtraTags;
    info_.hasConfig = 0;
}

uint32_t GIX_CALL ZrMpcDecoderModule::GetModuleInfo(const GixDecoderModuleInfo** out) {
    if (!out)
        return 0;
    *out = &info_;
    return 1;
}

uint32_t GIX_CALL ZrMpcDecoderModule::Open(const GixOpenRequest* /*request*/, IGixFile* file,
                                           IGixFolder* /*folder*/, IGixDecoder** out) {
    if (!out)
        return 0;
    *out = nullptr;
    if (!file)
        return 0;
    // The new decoder comes with one reference, which passes to the caller through out. On failure
    // out stays null.
    ZrMpcDecoder* decoder = ZrMpcDecoder::Open(file);
    if (!decoder)
        return 0;
    *out = decoder;
    return 1;
}

// There are no settings to list, in line with hasConfig being 0.
uint32_t GIX_CALL ZrMpcDecoderModule::EnumConfig(IGixConfigEnumerator* /*enumerator*/) {
    return 0;
}

int32_t GIX_CALL ZrMpcDecoderModule::ApplyConfig(const wchar_t*, const wchar_t*, int64_t, double,
                                                 const wchar_t*) {
    return 0;
}
