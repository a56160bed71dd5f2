// The module object that gix_CreateInstance hands out: it describes the
// plug-in and opens one ZrMpcDecoder per file.
#pragma once

#include "GIX_DECODER_HEADER"

class ZrMpcDecoderModule : public ZrGixUnknownImpl<IGixDecoderModule> {
 public:
  ZrMpcDecoderModule();

  uint32_t GetModuleInfo(const GixDecoderModuleInfo** out) override;
  uint32_t Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder,
                IGixDecoder** out) override;
  uint32_t EnumConfig(IGixConfigEnumerator* enumerator) override;
  uint32_t ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t intValue,
                       double floatValue, const wchar_t* strValue) override;

 private:
  ~ZrMpcDecoderModule() override = default;

  GixDecoderModuleInfo info_{};
};
