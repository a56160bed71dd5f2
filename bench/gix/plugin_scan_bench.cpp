// The decoder manager's start-up over a tree of 200 copies of the test
// decoder, ten folders of twenty: cold, with no cache file (every library is
// loaded to read its module information), and warm, from the cache file the
// cold run wrote (no library may be loaded). Prints the median of a few rounds.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/files/folders.h"
#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "bench/bench_clock.h"
#include "gix/host/decoder_manager.h"

namespace {

constexpr int kPlugins = 200;
constexpr int kPerFolder = 20;
constexpr int kRounds = 5;

void WriteText(const std::wstring& path, const std::string& text) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
}

// Library loads so far: the test decoder appends a line per load to the log.
int Loads(const std::wstring& log) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(log.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return static_cast<int>(data.nFileSizeLow / 5);  // "load\n"
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring root =
        std::wstring(temp) + L"gix_scan_bench_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    const std::wstring log = root + L"loads.log";
    const std::string logText(log.begin(), log.end());
    ZrCreateFolders((root + L"settings").c_str(), true);
    const std::string plugin = GIX_SCAN_BENCH_PLUGIN;
    const std::wstring source(plugin.begin(), plugin.end());
    for (int i = 0; i < kPlugins; ++i) {
        const std::wstring folder =
            root + L"x64\\Plugins\\set" + std::to_wstring(i / kPerFolder) + L"\\";
        ZrCreateFolders(folder.c_str(), true);
        const std::wstring target = folder + L"p" + std::to_wstring(i) + L".gix";
        if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) {
            fprintf(stderr, "bench_gix_scan: cannot copy the test decoder\n");
            return 1;
        }
        WriteText(target + L".recipe",
                  "exts=.s" + std::to_string(i) + "\nloadlog=" + logText + "\n");
    }
    ZrStrCpy(ZrProgramFolder, (root + L"x64\\").c_str(), sizeof(ZrProgramFolder));
    ZrStrCpy(ZrSettingsFolder, (root + L"settings\\").c_str(), sizeof(ZrSettingsFolder));
    const std::wstring cache = root + L"settings\\decoder_cache.ini";

    std::vector<double> cold;
    std::vector<double> warm;
    int coldLoads = 0;
    int warmLoads = 0;
    int found = 0;
    for (int round = 0; round < kRounds; ++round) {
        DeleteFileW(cache.c_str());
        int before = Loads(log);
        double start = NowMs();
        ZrDecGixManager* manager = new ZrDecGixManager;
        manager->Load(cache.c_str(), nullptr, nullptr);
        cold.push_back(NowMs() - start);
        coldLoads = Loads(log) - before;
        manager->SaveCache(cache.c_str());
        delete manager;

        before = Loads(log);
        start = NowMs();
        manager = new ZrDecGixManager;
        manager->Load(cache.c_str(), nullptr, nullptr);
        warm.push_back(NowMs() - start);
        warmLoads = Loads(log) - before;
        found = manager->GetCount();
        delete manager;
    }
    ZrDeleteFolderTree(root.substr(0, root.size() - 1).c_str(), true);

    printf("gix_scan_200_cold: %.1f ms\n", Median(cold));
    printf("gix_scan_200_warm: %.1f ms\n", Median(warm));
    printf("gix_scan_200_cold_loads: %d libraries\n", coldLoads);
    printf("gix_scan_200_warm_loads: %d libraries\n", warmLoads);
    if (found != kPlugins || warmLoads != 0) {
        fprintf(stderr, "bench_gix_scan: the warm scan found %d plug-ins and loaded %d\n", found,
                warmLoads);
        return 1;
    }
    return 0;
}
