// A decoder-manager with copies of the test decoder, each with its recipe,
// installed as the process-wide decoder manager for a test's lifetime; and
// the counter pattern that the test decoder renders.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/files/folders.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/files/memory_file.h"
#include "tests/gix/host/host_test_support.h"

// The left sample of frame f of the test decoder's output.
inline double CounterSample(uint64_t frame) {
    return static_cast<double>(frame) / 1048576.0;
}

class DecoderPlugins {
public:
    DecoderPlugins() = default;
    ~DecoderPlugins() {
        if (manager) {
            ZrDecoderManager = saved;
            delete manager;
        }
    }
    DecoderPlugins(const DecoderPlugins&) = delete;
    DecoderPlugins& operator=(const DecoderPlugins&) = delete;

    // Copies the test decoder to Plugins\<name> with the recipe lines.
    void Add(const std::wstring& name, const std::string& recipe) {
        const char* folder = std::getenv("ORVAN_TEST_PLUGINS");
        std::wstring source =
            std::wstring(folder, folder + strlen(folder)) + L"\\gix_test_decoder.gix";
        std::wstring target = folders.root() + L"x64\\Plugins\\" + name;
        ZrCreateFolders((folders.root() + L"x64\\Plugins").c_str(), true);
        CopyFileW(source.c_str(), target.c_str(), FALSE);
        WriteBytes(target + L".recipe", recipe + "\n");
    }
    // Loads the plug-ins and installs the manager.
    ZrDecGixManager* Load() {
        manager = new ZrDecGixManager;
        manager->Load(nullptr, nullptr, nullptr);
        saved = ZrDecoderManager;
        ZrDecoderManager = manager;
        return manager;
    }
    ZrDecGix* Find(const wchar_t* ext) { return manager->FindForFile(ext); }

    HostFolders folders;
    ZrDecGixManager* manager = nullptr;
    ZrDecGixManager* saved = nullptr;
};

// A small in-memory file of that name (the test decoder never reads it).
inline IGixFile* SongFile(const wchar_t* name) {
    static const char bytes[64] = {};
    return new ZrGixMemoryFile(bytes, sizeof(bytes), name);
}
