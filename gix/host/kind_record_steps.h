// The steps that the records of the plug-in kinds take alike, each over its
// kind's own module, module information and wrapper types: making and keeping
// the module, the runner wrapper prepared for a 32-bit plug-in, their release,
// and the choice between an in-process and a runner wrapper.
#pragma once

#include <cstdint>
#include <cstring>

#include "gix/abi/gix_api.h"
#include "gix/host/module_info.h"
#include "gix/host/plugin_record.h"

// Holds one reference of a plug-in's object and releases it when the holder
// goes, unless it was taken: also when a call of the plug-in throws.
template <typename Interface>
class ZrReleaseOnExit {
public:
    explicit ZrReleaseOnExit(Interface* object) : object(object) {}
    ~ZrReleaseOnExit() {
        if (object)
            object->Release();
    }
    ZrReleaseOnExit(const ZrReleaseOnExit&) = delete;
    ZrReleaseOnExit& operator=(const ZrReleaseOnExit&) = delete;
    Interface* Take() {
        Interface* taken = object;
        object = nullptr;
        return taken;
    }

private:
    Interface* object;
};

// The module's interface version, or ~0 when it gives no information. Read
// by bytes: the information is the plug-in's memory, not ours.
template <typename ModuleInfo, typename Module>
uint32_t ZrKindInterfaceVersion(Module* module) {
    const ModuleInfo* info = nullptr;
    uint32_t version = ~0u;
    if (module->GetModuleInfo(&info) && info)
        memcpy(&version, &info->interfaceVersion, sizeof(version));
    return version;
}

// Makes the kind's module through the plug-in's entry point with create
// (HRESULT create(entry point, host, Module**)) and keeps it in *module when
// it speaks interface version `version`; a module of another version is
// released.
template <typename ModuleInfo, typename Module, typename Create>
bool ZrLoadKindModule(Create create, GixCreateInstanceProc entryPoint, ZrGix* record,
                      uint32_t version, Module** module) {
    if (!entryPoint)
        return false;
    Module* created = nullptr;
    if (create(entryPoint, record, &created) != GixOk || !created)
        return false;
    ZrReleaseOnExit<Module> held(created);
    if (ZrKindInterfaceVersion<ModuleInfo>(created) != version)
        return false;
    *module = held.Take();
    return true;
}

// Loads a 32-bit plug-in in the runner through `wrapper` (taken over) and
// keeps the wrapper in *prepared for the next CreateWrapper when the plug-in
// there speaks interface version `version`.
template <typename RunnerWrapper>
bool ZrPrepareKindRunnerWrapper(RunnerWrapper* wrapper, uint32_t version,
                                RunnerWrapper** prepared) {
    ZrGixModuleInfo info;
    if (!wrapper->Connect(&info) || info.InterfaceVersion() != version) {
        wrapper->Release();
        return false;
    }
    *prepared = wrapper;
    return true;
}

// Unloads the plug-in from the runner and drops the prepared wrapper.
template <typename RunnerWrapper>
void ZrReleasePreparedWrapper(RunnerWrapper** prepared) {
    if (*prepared) {
        (*prepared)->Unload();
        (*prepared)->Release();
        *prepared = nullptr;
    }
}

template <typename Module>
void ZrReleaseKindModule(Module** module) {
    if (*module) {
        (*module)->Release();
        *module = nullptr;
    }
}

// A wrapper for one use of the plug-in. The wrapper prepared in the runner is
// handed out first. Otherwise the module's instance limit decides: -1 allows
// one live wrapper at all; another limit sends the wrapper that reaches it
// (or every wrapper, with "AlwaysViaExe") to the runner of the plug-in's
// bitness. Null when the plug-in does not load or its one instance lives.
template <typename Wrapper, typename InProcessWrapper, typename RunnerWrapper, typename ModuleInfo,
          typename Record, typename Module>
Wrapper* ZrCreateKindWrapper(Record* record, Module* const* loaded, RunnerWrapper** prepared) {
    if (!record->Load())
        return nullptr;
    if (*prepared) {
        Wrapper* handed = *prepared;
        *prepared = nullptr;
        return handed;
    }
    // Read after the load: the load makes the module.
    Module* module = *loaded;
    const ModuleInfo* info = nullptr;
    if (!module || !module->GetModuleInfo(&info) || !info)
        return nullptr;
    int32_t limit;
    memcpy(&limit, &info->instanceLimit, sizeof(limit));
    if (limit == -1) {
        if (record->GetLiveCount() > 0)
            return nullptr;
        return new InProcessWrapper(record, module);
    }
    if (record->AlwaysViaExe ||
        static_cast<uint32_t>(record->GetLiveCount()) >= static_cast<uint32_t>(limit) - 1u)
        return new RunnerWrapper(record, record->GetBits());
    return new InProcessWrapper(record, module);
}
