// The module object that gix_CreateInstance hands out: it describes the
// plug-in and opens one ZrMpcDecoder per file.
#pragma once

#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_unknown_impl.h"

class ZrMpcDecoderModule : public ZrGixUnknownImpl<IGixDecoderModule> {
public:
    ZrMpcDecoderModule();

    uint32_t GIX_CALL GetModuleInfo(const GixDecoderModuleInfo** out) override;
    uint32_t GIX_CALL Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder,
                           IGixDecoder** out) override;
    uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) override;
    int32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                                 double floatValue, const wchar_t* strValue) override;

private:
    ~ZrMpcDecoderModule() override = default;

    GixDecoderModuleInfo info_{};
};
