// A program folder with a tree of test-decoder copies under Plugins\, each
// with a recipe of its own and a shared log of library loads.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/gix/host/host_test_support.h"

class PluginTree : public ::testing::Test {
protected:
    // Copies the test decoder to Plugins\<relative> with the recipe lines.
    std::wstring Add(const std::wstring& relative, const std::string& recipe) {
        const char* folder = std::getenv("ORVAN_TEST_PLUGINS");
        std::wstring source =
            std::wstring(folder, folder + strlen(folder)) + L"\\gix_test_decoder.gix";
        std::wstring target = folders.root() + L"x64\\Plugins\\" + relative;
        std::wstring parent = target.substr(0, target.rfind(L'\\'));
        ZrCreateFolders(parent.c_str(), true);
        EXPECT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
        const std::wstring logPath = LogPath();
        std::string log(logPath.begin(), logPath.end());
        WriteBytes(target + L".recipe", recipe + "\nloadlog=" + log + "\n");
        return target;
    }
    std::wstring LogPath() const { return folders.root() + L"loads.log"; }
    int Loads() const {
        std::string text = ReadBytes(LogPath());
        int count = 0;
        for (size_t at = 0; (at = text.find("load", at)) != std::string::npos; at += 4)
            ++count;
        return count;
    }
    std::wstring CachePath() const { return folders.settings() + L"cache\\decoder.ini"; }

    HostFolders folders;
};
