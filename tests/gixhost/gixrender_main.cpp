// gixrender PLUGIN.gix INPUT OUTPUT.wav [FRAMES_PER_CALL]
// Plays INPUT through a gix decoder plug-in the way a host does (one song,
// Render until it returns fewer frames than asked) and writes what the plug-in
// rendered, unchanged, as a WAVE file. Exit code 0 on success.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "tests/gixhost/gix_test_files.h"
#include "tests/gixhost/gix_plugin_library.h"
#include "tests/gixhost/gix_render.h"

namespace {

// Returns the exit code 1, so that a caller can report and leave in one statement.
int Fail(const std::wstring& message) {
    std::fwprintf(stderr, L"gixrender: %ls\n", message.c_str());
    return 1;
}

// Takes the song from plug-in to WAVE file. Failures before a decoder exists return at once, while
// later ones only set status, so that the decoder is still released at the end.
int Run(int argc, wchar_t** argv) {
    if (argc < 4 || argc > 5) {
        return Fail(L"usage: gixrender PLUGIN.gix INPUT OUTPUT.wav [FRAMES_PER_CALL]");
    }
    uint32_t chunk = 4096;
    if (argc == 5) {
        // Text that does not start with a number gives 0 and is refused below. Trailing text is
        // ignored, so "512x" counts as 512.
        chunk = static_cast<uint32_t>(std::wcstoul(argv[4], nullptr, 10));
        if (chunk == 0 || chunk > 262144)
            return Fail(L"frames per call must be 1 to 262144");
    }
    // Declared ahead of the decoder so that its destructor, which unloads the plug-in's code, runs
    // after the decoder's Release.
    ZrTestPluginLibrary library;
    if (!library.Load(argv[1]))
        return Fail(library.Error());
    ZrGixLocalFile* file = ZrOpenLocalFile(argv[2]);
    if (!file)
        return Fail(std::wstring(L"cannot open ") + argv[2]);
    GixOpenRequest request{};
    request.size = sizeof(request);
    IGixDecoder* decoder = nullptr;
    uint32_t songs = library.Module()->Open(&request, file, nullptr, &decoder);
    // The host's own reference ends here whether or not Open succeeded, so a decoder that goes on
    // reading the file needs a reference of its own.
    file->Release();
    if (songs == 0 || !decoder)
        return Fail(std::wstring(L"the plug-in does not decode ") + argv[2]);

    int status = 0;
    const GixSoundInfo* info = nullptr;
    // Song numbers start at 1, and success means getting that same number back together with a
    // sound description.
    if (decoder->Select(1, &info, nullptr, 0) != 1 || !info) {
        status = Fail(L"Select(1) failed");
    } else if (info->sampleFormat != GixSampleFloat64) {
        // ZrRenderRest hands Render a buffer of doubles, so another sample format must be turned
        // away before rendering.
        status = Fail(L"only 64-bit float output is written");
    } else {
        std::vector<double> samples;
        // No frame limit is passed, so tooLong cannot be set and only overrun is checked.
        ZrRenderResult result = ZrRenderRest(decoder, info->channels, chunk, &samples);
        if (result.overrun) {
            status = Fail(L"Render returned more frames than asked");
        } else if (!ZrWriteFloatWave(argv[3], info->sampleRate, info->channels, samples)) {
            status = Fail(std::wstring(L"cannot write ") + argv[3]);
        } else {
            std::wprintf(L"%llu frames, %u Hz, %u channels\n",
                         static_cast<unsigned long long>(result.frames), info->sampleRate,
                         info->channels);
        }
    }
    // The last use of info is above, so nothing from the decoder is touched after this.
    decoder->Release();
    return status;
}

}  // namespace

int main() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return 1;
    int status = Run(argc, argv);
    // CommandLineToArgvW returns the array and its strings as one block, which may be freed only
    // once Run is done with argv.
    LocalFree(argv);
    return status;
}
