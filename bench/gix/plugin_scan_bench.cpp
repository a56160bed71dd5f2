// The decoder manager's start-up over a tree of 2,000 copies of the test
// decoder, a hundred folders of twenty: cold, with no cache file (every
// library is loaded to read its module information), and warm, from the
// cache file the cold run wrote (no library may be loaded); the cache save
// after each; beside the warm start, the same file queries done bare (its
// floor). Then one plug-in that lists 20,000 extensions, warm, and the
// manager's supported-extension list over it. Prints the median of a few
// rounds.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/files/folders.h"
#include "base/settings/app_init.h"
#include "base/text/zr_string.h"
#include "bench/bench_clock.h"
#include "gix/host/decoder_manager.h"

namespace {

constexpr int kPlugins = 2000;
constexpr int kPerFolder = 20;
constexpr int kRounds = 3;
constexpr int kManyExtensions = 20000;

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

// The file queries of a warm start done bare, the floor of its figure, as a
// trace of the start shows them: the cache file read whole, the full paths
// of the plug-in folders of both bitnesses, each cached plug-in's full path
// asked for its attributes, the file of plug-ins being loaded looked for (it
// is there only after a crash), and both plug-in folders walked five deep.
void WalkBare(const std::wstring& folder, int depth) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((folder + L"*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && depth > 0 &&
            wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
            WalkBare(folder + found.cFileName + L"\\", depth - 1);
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

double BareQueries(const std::wstring& programFolder, const std::wstring& cache) {
    const double start = NowMs();
    HANDLE file = CreateFileW(cache.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        LARGE_INTEGER size = {};
        GetFileSizeEx(file, &size);
        void* bytes = malloc(static_cast<size_t>(size.QuadPart) + 2);
        DWORD read = 0;
        ReadFile(file, bytes, static_cast<DWORD>(size.QuadPart), &read, nullptr);
        free(bytes);
        CloseHandle(file);
    }
    wchar_t full[MAX_PATH];
    for (const wchar_t* folder : {L"..\\x64\\Plugins\\", L"..\\x86\\Plugins\\"})
        GetFullPathNameW((programFolder + folder).c_str(), MAX_PATH, full, nullptr);
    for (int i = 0; i < kPlugins; ++i) {
        const std::wstring path = programFolder + L"..\\x64\\Plugins\\set" +
                                  std::to_wstring(i / kPerFolder) + L"\\p" + std::to_wstring(i) +
                                  L".gix";
        GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
        GetFileAttributesW(full);
    }
    const std::wstring marks = cache.substr(0, cache.rfind(L'.')) + L".loading";
    file = CreateFileW(marks.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                       nullptr);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    WalkBare(programFolder + L"..\\x64\\Plugins\\", 5);
    WalkBare(programFolder + L"..\\x86\\Plugins\\", 5);
    return NowMs() - start;
}

struct Timings {
    std::vector<double> cold, coldSave, warm, warmSave, bare, warmToBare;
    int coldLoads = 0;
    int warmLoads = 0;
    int found = 0;
};

// Rounds of a cold start, its save, a warm start and its save over the tree
// under programFolder.
Timings TimeStarts(const std::wstring& programFolder, const std::wstring& cache,
                   const std::wstring& log) {
    ZrStrCpy(ZrProgramFolder, programFolder.c_str(), sizeof(ZrProgramFolder));
    Timings t;
    for (int round = 0; round < kRounds; ++round) {
        DeleteFileW(cache.c_str());
        int before = Loads(log);
        double start = NowMs();
        ZrDecGixManager* manager = new ZrDecGixManager;
        manager->Load(cache.c_str(), nullptr, nullptr);
        t.cold.push_back(NowMs() - start);
        t.coldLoads = Loads(log) - before;
        start = NowMs();
        manager->SaveCache(cache.c_str());
        t.coldSave.push_back(NowMs() - start);
        delete manager;

        before = Loads(log);
        start = NowMs();
        manager = new ZrDecGixManager;
        manager->Load(cache.c_str(), nullptr, nullptr);
        t.warm.push_back(NowMs() - start);
        t.warmLoads = Loads(log) - before;
        t.found = manager->GetCount();
        start = NowMs();
        manager->SaveCache(cache.c_str());
        t.warmSave.push_back(NowMs() - start);
        delete manager;
        // The floor, just after the warm start it belongs to.
        t.bare.push_back(BareQueries(programFolder, cache));
        t.warmToBare.push_back(t.warm.back() / t.bare.back());
    }
    return t;
}

// The supported-extension list of the manager over the tree under
// programFolder, as an Open dialog and a DDE "SupportExt" ask for it, warm
// from the cache file; the median of a few rounds, and the count listed.
double TimeSupportedExts(const std::wstring& programFolder, const std::wstring& cache,
                         int* listed) {
    ZrStrCpy(ZrProgramFolder, programFolder.c_str(), sizeof(ZrProgramFolder));
    ZrDecGixManager* manager = new ZrDecGixManager;
    manager->Load(cache.c_str(), nullptr, nullptr);
    std::vector<double> times;
    *listed = 0;
    for (int round = 0; round < kRounds; ++round) {
        wchar_t* text = nullptr;
        const double start = NowMs();
        manager->GetSupportedExts(&text);
        times.push_back(NowMs() - start);
        *listed = 0;
        for (const wchar_t* at = text; at && *at; ++at)
            *listed += *at == L'.';
        free(text);
    }
    delete manager;
    return Median(times);
}

bool CopyPlugin(const std::wstring& source, const std::wstring& folder, const std::wstring& name,
                const std::string& recipe) {
    ZrCreateFolders(folder.c_str(), true);
    const std::wstring target = folder + name;
    if (!CopyFileW(source.c_str(), target.c_str(), FALSE))
        return false;
    WriteText(target + L".recipe", recipe);
    return true;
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
        if (!CopyPlugin(source,
                        root + L"tree\\x64\\Plugins\\set" + std::to_wstring(i / kPerFolder) + L"\\",
                        L"p" + std::to_wstring(i) + L".gix",
                        "exts=.s" + std::to_string(i) + "\nloadlog=" + logText + "\n")) {
            fprintf(stderr, "bench_gix_scan: cannot copy the test decoder\n");
            return 1;
        }
    }
    if (!CopyPlugin(source, root + L"many\\x64\\Plugins\\", L"many.gix",
                    "extcount=" + std::to_string(kManyExtensions) + "\nloadlog=" + logText +
                        "\n")) {
        fprintf(stderr, "bench_gix_scan: cannot copy the test decoder\n");
        return 1;
    }
    ZrStrCpy(ZrSettingsFolder, (root + L"settings\\").c_str(), sizeof(ZrSettingsFolder));
    const std::wstring cache = root + L"settings\\decoder_cache.ini";

    const Timings tree = TimeStarts(root + L"tree\\x64\\", cache, log);
    const Timings many = TimeStarts(root + L"many\\x64\\", cache, log);
    int manyListed = 0;
    const double manyExts = TimeSupportedExts(root + L"many\\x64\\", cache, &manyListed);
    ZrDeleteFolderTree(root.substr(0, root.size() - 1).c_str(), true);

    printf("gix_scan_2000_cold: %.1f ms\n", Median(tree.cold));
    printf("gix_scan_2000_warm: %.1f ms\n", Median(tree.warm));
    printf("gix_scan_2000_warm_bare_file_queries: %.1f ms\n", Median(tree.bare));
    printf("gix_scan_2000_warm_to_bare_file_queries: %.2f ratio\n", Median(tree.warmToBare));
    printf("gix_scan_2000_cold_save: %.1f ms\n", Median(tree.coldSave));
    printf("gix_scan_2000_warm_save: %.1f ms\n", Median(tree.warmSave));
    printf("gix_scan_2000_cold_loads: %d libraries\n", tree.coldLoads);
    printf("gix_scan_2000_warm_loads: %d libraries\n", tree.warmLoads);
    printf("gix_scan_20000_extensions_cold: %.1f ms\n", Median(many.cold));
    printf("gix_scan_20000_extensions_warm: %.1f ms\n", Median(many.warm));
    printf("gix_scan_20000_extensions_warm_save: %.1f ms\n", Median(many.warmSave));
    printf("gix_supported_exts_20000: %.1f ms\n", manyExts);
    if (manyListed < kManyExtensions) {
        fprintf(stderr, "bench_gix_scan: the supported-extension list holds %d extensions\n",
                manyListed);
        return 1;
    }
    if (tree.found != kPlugins || tree.warmLoads != 0 || many.found != 1 || many.warmLoads != 0) {
        fprintf(stderr,
                "bench_gix_scan: the warm scans found %d and %d plug-ins and loaded %d and %d\n",
                tree.found, many.found, tree.warmLoads, many.warmLoads);
        return 1;
    }
    return 0;
}
