// What the zrmpc tests share: where the plug-in and the inputs are, the plug-in
// loaded once per run, and decoding a file through it and through libmpcdec.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_unknown_impl.h"
#include "tests/gixhost/gix_test_files.h"
#include "tests/gixhost/gix_plugin_library.h"
#include "tests/mpc_reference/mpc_reference_decoder.h"

std::wstring EnvironmentPath(const char* name);
std::wstring PluginPath();
std::wstring FixturePath(const std::wstring& name);
// The genuine stream-version-7 files of the shared data, empty when absent.
std::vector<std::wstring> SharedSv7Paths();
std::wstring FileNameOf(const std::wstring& path);

// The plug-in's module, loaded from the installed tree on first use and kept
// for the whole run (as a host keeps it while the library is loaded).
IGixDecoderModule* ZrmpcModule();
HMODULE ZrmpcLibrary();

// A decoder of the plug-in over a file on disk; null when Open refuses it.
IGixDecoder* OpenOnDisk(const std::wstring& path);
// The same with song 1 selected and its sound information in info.
IGixDecoder* OpenAndSelect(const std::wstring& path, const GixSoundInfo** info);

// Releases a gix object when it goes out of scope.
template <class T>
class GixRef {
public:
    explicit GixRef(T* object = nullptr) : object_(object) {}
    ~GixRef() {
        if (object_)
            object_->Release();
    }
    GixRef(const GixRef&) = delete;
    GixRef& operator=(const GixRef&) = delete;
    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T** out() { return &object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_;
};

// libmpcdec's own decoding of a whole file, the reference for every sample.
struct ReferenceDecoding {
    bool opened = false;
    mpc_streaminfo info{};
    std::vector<float> samples;
    uint64_t frames = 0;
};
ReferenceDecoding DecodeWithLibrary(const std::vector<unsigned char>& bytes);

// Index of the first sample where the plug-in's doubles differ from the
// library's floats widened, or -1 when they are identical (the lengths too).
int64_t FirstDifference(const std::vector<double>& rendered, const std::vector<float>& reference);
