#include "runner/runner_provider.h"

#include "gix/gix_config.h"
#include "gix/gix_file.h"
#include "gix/local_file.h"
#include "gix/memory_file.h"
#include "gix/remote_config.h"

ZrRunnerProvider::~ZrRunnerProvider() {
    SetConfig(nullptr);
}

void ZrRunnerProvider::SetConfig(ZrRemoteConfigClient* next) {
    if (next)
        next->AddRef();
    if (config)
        config->Release();
    config = next;
}

uint32_t ZrRunnerProvider::CreateInstance(const GUID* iid, void* p1, void* p2, void* p3, void* p4,
                                          void** out) {
    if (!out)
        return 0;
    *out = nullptr;
    if (!iid)
        return 0;
    if (GixIsEqualId(*iid, IID_IGixConfig)) {
        if (p2)
            *static_cast<int32_t*>(p2) = 0;
        if (!config)
            return 0;
        config->AddRef();
        *out = static_cast<IGixConfig*>(config);
        return 1;
    }
    if (!GixIsEqualId(*iid, IID_IGixFile) || !p1)
        return 0;
    const GUID& kind = *static_cast<const GUID*>(p1);
    if (GixIsEqualId(kind, CLSID_GixLocalFile)) {
        ZrGixLocalFile* file = new ZrGixLocalFile;
        if (!p2 || !file->Open(static_cast<const wchar_t*>(p2))) {
            file->Release();
            return 0;
        }
        *out = static_cast<IGixFile*>(file);
        return 1;
    }
    if (GixIsEqualId(kind, CLSID_GixMemoryFile)) {
        if (!p2 || !p3 || !p4)
            return 0;
        const uint64_t size = *static_cast<const uint64_t*>(p3);
        *out =
            static_cast<IGixFile*>(new ZrGixMemoryFile(p2, size, static_cast<const wchar_t*>(p4)));
        return 1;
    }
    return 0;
}
