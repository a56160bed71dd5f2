/*
 * Builds test paths from environment variables, keeps one loaded plug-in for the whole run, and
 * produces the two decodings that a test compares. A path goes through OpenOnDisk or OpenAndSelect
 * to a plug-in decoder, a file's bytes go through DecodeWithLibrary, and FirstDifference sets the
 * two sample lists side by side. Failures come back as null, an empty list or a false flag.
 */
#include "tests/zrmpc/zrmpc_test_support.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/gixhost/gix_test_files.h"

std::wstring EnvironmentPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value)
        return L"";
    std::string narrow(value);
    return std::wstring(narrow.begin(), narrow.end());
}

std::wstring PluginPath() {
    return EnvironmentPath("ORVAN_DIST_DIR") + L"\\Plugins\\zrmpc\\zrmpc.gix";
}

std::wstring FixturePath(const std::wstring& name) {
    return EnvironmentPath("ORVAN_BINARY_DIR") + L"\\fixtures\\" + name;
}

std::vector<std::wstring> SharedSv7Paths() {
    std::vector<std::wstring> paths;
    const std::wstring folder = EnvironmentPath("ORVAN_SHARED_DATA") + L"\\musepack\\sv7\\";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*.mpc").c_str(), &found);
    // A missing folder and a folder without a match both end here, with an empty list.
    if (search == INVALID_HANDLE_VALUE) {
        std::printf("no shared version-7 files in %ls: their cases are skipped\n", folder.c_str());
        return paths;
    }
    do {
        paths.push_back(folder + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The search returns names in the file system's order; sorting keeps the order of cases the
    // same between runs.
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::wstring FileNameOf(const std::wstring& path) {
    // Either separator counts, so "a\b/c.mpc" gives "c.mpc"; a path that ends in a separator gives
    // an empty name.
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

namespace {

ZrTestPluginLibrary& Library() {
    // Never unloaded: decoders of tests that failed half-way may still live.
    static ZrTestPluginLibrary* library = [] {
        auto* loaded = new ZrTestPluginLibrary();
        loaded->Load(PluginPath());
        return loaded;
    }();
    return *library;
}

}  // namespace

IGixDecoderModule* ZrmpcModule() {
    return Library().Module();
}
HMODULE ZrmpcLibrary() {
    return Library().Handle();
}

IGixDecoder* OpenOnDisk(const std::wstring& path) {
    // This reference is released on every return, so a decoder that reads on needs one of its own.
    GixRef<ZrGixLocalFile> file(ZrOpenLocalFile(path));
    if (!file || !ZrmpcModule())
        return nullptr;
    GixOpenRequest request{};
    request.size = sizeof(request);
    IGixDecoder* decoder = nullptr;
    if (ZrmpcModule()->Open(&request, file.get(), nullptr, &decoder) != 1)
        return nullptr;
    return decoder;
}

IGixDecoder* OpenAndSelect(const std::wstring& path, const GixSoundInfo** info) {
    IGixDecoder* decoder = OpenOnDisk(path);
    // Success needs both the answer 1 and a sound information pointer. Otherwise the decoder is
    // released here, so the caller owns only a non-null result.
    if (decoder && (decoder->Select(1, info, nullptr, 0) != 1 || !*info)) {
        decoder->Release();
        return nullptr;
    }
    return decoder;
}

ReferenceDecoding DecodeWithLibrary(const std::vector<unsigned char>& bytes) {
    ReferenceDecoding result;
    MpcReferenceDecoder decoder;
    result.opened = decoder.Open(bytes.data(), bytes.size());
    if (!result.opened)
        return result;
    result.info = decoder.Info();
    result.frames = decoder.DecodeRest(&result.samples);
    return result;
}

int64_t FirstDifference(const std::vector<double>& rendered, const std::vector<float>& reference) {
    const size_t common = std::min(rendered.size(), reference.size());
    for (size_t i = 0; i < common; ++i) {
        const double widened = reference[i];
        // Bit for bit, so that a NaN or a negative zero counts as itself.
        if (std::memcmp(&rendered[i], &widened, sizeof(double)) != 0)
            return static_cast<int64_t>(i);
    }
    // When one list is a prefix of the other, the shorter length is the answer: 5 samples against
    // 3 equal ones give 3.
    return rendered.size() == reference.size() ? -1 : static_cast<int64_t>(common);
}
