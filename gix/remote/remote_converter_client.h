// The IGixConverter of a converter plug-in that runs in a runner, and the
// converter kind's part of the module channel. The runner serves the
// converted file back on a channel of its own; the caller receives a file
// that reads it.
//
// Converter kind area (648 bytes): the output folder given to the module's
// Open at 0 (520 bytes), the channel name of the served output at 520.
#pragma once

#include "gix/abi/gix_converter.h"
#include "gix/remote/remote_kind_client.h"

enum : int32_t {
    ZrConverterOpen = 0,
    ZrConverterConvert = 1,
};

enum : uint32_t {
    ZrConverterFolderAt = 0,
    ZrConverterOutputAt = 520,
};

class ZrRemoteConverterClient : public ZrRemoteKindClient<ZrRemoteConverterClient, IGixConverter> {
public:
    static constexpr const GUID& ChannelKind = ZrChannelKindConverter;

    bool Load(ZrGixModuleInfo* info, const wchar_t* path, uint32_t bitness,
              IGixUnkProvider* provider);
    // Serves file and folder and opens the converter with outputFolder; the
    // module's answer, 0 without a channel.
    uint64_t Open(IGixFile* file, IGixFolder* folder, const wchar_t* outputFolder);

    uint32_t GIX_CALL Convert(IGixFile** out, IGixTagInfo* tags, uint32_t flags) override;
    uint64_t GIX_CALL UpdateConfig(void* reserved) override;

    void ResetKind() override {}

    ZrRemoteConverterClient();
};
