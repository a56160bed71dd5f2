// Shared pieces of the runner tests: the process start-up the channel needs,
// a plug-in tree of test-decoder copies, and small host objects.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/settings/app_init.h"
#include "gix/abi/gix_folder.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/files/memory_file.h"
#include "gix/remote/dpx_runner_seam.h"
#include "gix/remote/remote_channel.h"
#include "gix/remote/remote_pool.h"
#include "tests/gix/host/host_test_support.h"

// Random channel names need the start-up's generator.
class RunnerStartUp : public ::testing::Environment {
public:
    void SetUp() override {
        ZrAppInit();
        ZrRemoteInit();
    }
    void TearDown() override {
        ZrRemoteDone();
        ZrAppDone();
    }
};

// A folder of memory files, named "<name>" with entries "<entry i>".
class TestFolder : public ZrGixUnknownImpl<IGixFolder> {
public:
    TestFolder(std::wstring name, std::vector<std::pair<std::wstring, std::string>> files)
        : name(std::move(name)), files(std::move(files)) {}

    uint32_t GIX_CALL GetName(wchar_t* buffer, uint32_t bytes) override {
        return Copy(name, buffer, bytes);
    }
    uint32_t GIX_CALL EnumEntries(uint32_t index, wchar_t* buffer, uint32_t bytes,
                                  uint32_t) override {
        if (buffer && bytes >= 2)
            buffer[0] = 0;
        return index < files.size() ? Copy(files[index].first, buffer, bytes) : 0;
    }
    uint32_t GIX_CALL OpenFile(const wchar_t* entry, IGixFile** out) override {
        *out = nullptr;
        for (auto& file : files) {
            if (file.first == entry) {
                *out = new ZrGixMemoryFile(file.second.data(), file.second.size(), entry);
                return 1;
            }
        }
        return 0;
    }
    uint32_t GIX_CALL OpenFolder(const wchar_t* entry, IGixFolder** out) override {
        *out = nullptr;
        if (std::wstring(entry) != L"sub")
            return 0;
        *out = new TestFolder(L"sub", {{L"inner.bin", "inner"}});
        return 1;
    }

private:
    static uint32_t Copy(const std::wstring& text, wchar_t* buffer, uint32_t bytes) {
        const uint32_t needed = static_cast<uint32_t>((text.size() + 1) * 2);
        if (buffer && needed <= bytes)
            memcpy(buffer, text.c_str(), needed);
        return needed;
    }

    std::wstring name;
    std::vector<std::pair<std::wstring, std::string>> files;
};

// While it lives, the WRD viewer's channel starts the x64 runner as the
// viewer's host, whose test viewer writes every call it receives into log.
class TestDpxViewerHost {
public:
    explicit TestDpxViewerHost(const std::wstring& log) {
        ZrDpxRunnerBits = 64;
        SetEnvironmentVariableW(L"ORVAN_TEST_DPX_HOST", L"1");
        SetEnvironmentVariableW(L"ORVAN_TEST_DPX_LOG", log.c_str());
    }
    ~TestDpxViewerHost() {
        ZrShutdownRemotePool();
        ZrDpxRunnerBits = 32;
        SetEnvironmentVariableW(L"ORVAN_TEST_DPX_HOST", nullptr);
        SetEnvironmentVariableW(L"ORVAN_TEST_DPX_LOG", nullptr);
    }
    TestDpxViewerHost(const TestDpxViewerHost&) = delete;
    TestDpxViewerHost& operator=(const TestDpxViewerHost&) = delete;
};

inline std::wstring TestPluginsFolder() {
    const char* folder = std::getenv("ORVAN_TEST_PLUGINS");
    return folder ? std::wstring(folder, folder + strlen(folder)) : std::wstring();
}
