/*
 * Lays out a program folder from built and test plug-ins, starts the plug-in system on it inside
 * the test process and selects a file-writing output device with a virtual clock. AddPlugin only
 * queues, so additions have to come before Start, which copies the fixed set first and the queue
 * after it. Start then loads the plug-ins and looks up expected paths in the managers, failing if
 * one is absent. The started flag tells the destructor whether there is a plug-in system and a
 * work folder to take down.
 */
#include "tests/e2e/installed_tree.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/settings/app_init.h"
#include "gix/host/gix_system.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/plugin_record.h"
#include "playback/device_record.h"

namespace {

// An unset variable gives an empty string, so a path built on it fails later in Copy, which prints
// the path. Widening goes char by char and holds for ASCII values.
std::wstring FromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + strlen(value)) : std::wstring();
}

// Cuts each wide character to one byte, so just ASCII survives; the log and output paths written
// into recipes pass through here.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

}  // namespace

InstalledTree::StartReference::StartReference() {
    ZrAppInit();
}

InstalledTree::StartReference::~StartReference() {
    ZrAppDone();
}

InstalledTree::InstalledTree() = default;

InstalledTree::~InstalledTree() {
    if (started) {
        ZrGixSystemDone(false);
        ZrDeleteTempFolder();
    }
}

// The relative path has no leading backslash, and its folders are created first:
// Plugins\test\x.gix needs Plugins\test. An existing target is overwritten.
bool InstalledTree::Copy(const std::wstring& source, const std::wstring& relative,
                         const std::string& recipe) {
    const std::wstring target = folders.program() + relative;
    ZrCreateFolders(target.substr(0, target.rfind(L'\\')).c_str(), true);
    if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) {
        fprintf(stderr, "e2e: cannot copy %s\n", Narrow(source).c_str());
        return false;
    }
    // The recipe goes beside the plug-in, as testwav.gix.recipe. This lets one decoder binary,
    // copied under several names, take a different set of options in each place.
    if (!recipe.empty())
        WriteBytes(target + L".recipe", recipe + "\n");
    return true;
}

void InstalledTree::AddPlugin(const std::wstring& source, const std::wstring& relative,
                              const std::string& recipe) {
    added.push_back({source, relative, recipe});
}

std::wstring InstalledTree::TestPlugins() {
    return FromEnv("ORVAN_TEST_PLUGINS") + L"\\";
}

bool InstalledTree::Start() {
    const std::wstring testPlugins = TestPlugins();
    const std::wstring installed = FromEnv("ORVAN_DIST_DIR") + L"\\";
    ZrCreateFolders(Output().c_str(), true);
    // The chain stops at the first copy that fails; Copy has already named the source on stderr.
    const bool copied =
        Copy(installed + L"Plugins\\zrmpc\\zrmpc.gix", L"Plugins\\zrmpc\\zrmpc.gix", "") &&
        Copy(testPlugins + L"gix_test_decoder.gix", L"Plugins\\test\\gix_test_decoder.gix",
             "exts=.tdec") &&
        Copy(testPlugins + L"gix_test_decoder.gix", L"Plugins\\wav\\testwav.gix",
             "exts=.wav\nwav=1") &&
        Copy(testPlugins + L"gix_test_unarc.gix", L"UnArc\\test\\gix_test_unarc.gix", "") &&
        Copy(testPlugins + L"gix_test_converter.gix", L"Converter\\test\\gix_test_converter.gix",
             "") &&
        // Three songs; song 2 is 22050 frames long and loops its last 11025
        // by itself, as chip-tune decoders do.
        Copy(testPlugins + L"gix_test_decoder.gix", L"Plugins\\multi\\testmulti.gix",
             "exts=.tmul\nmulti=.tmul\nformat=-32\nrate=44100\nsongs=3\nframes=44100\n"
             "frames2=22050\nlooplen=11025") &&
        Copy(testPlugins + L"gix_test_player.gix", L"Player\\test\\gix_test_player.gix",
             "length=300\nlog=" + Narrow(PlayerLog())) &&
        // zrwavout plays a block the moment it is written; declaring that it
        // cannot overlap two streams keeps the play thread waiting at a
        // song's end for the next one, as a slow real device would.
        Copy(FromEnv("ORVAN_ZRWAVOUT"), L"Device\\zrwavout\\zrwavout.gix",
             "clock=virtual\ndepths=16\nflags=8\nfolder=" + Narrow(Output()));
    if (!copied)
        return false;
    for (const Plugin& plugin : added) {
        if (!Copy(plugin.source, plugin.relative, plugin.recipe))
            return false;
    }

    ZrGixSystemInit();
    // Set before loading and checking, so a Start that returns false further down is still shut
    // down by the destructor.
    started = true;
    // The work folder of its own: other tests of the same run start the
    // plug-in system too, and each removes its work folder at the end.
    ZrInitTempFolder((L"OrvanE2e" + std::to_wstring(GetCurrentProcessId())).c_str(),
                     L"Orvane Player");
    ZrGixSystemLoadPlugins(nullptr, nullptr);

    std::vector<std::wstring> expected = {L"..\\x64\\Plugins\\zrmpc\\zrmpc.gix",
                                          L"..\\x64\\Plugins\\test\\gix_test_decoder.gix",
                                          L"..\\x64\\Plugins\\multi\\testmulti.gix",
                                          L"..\\x64\\UnArc\\test\\gix_test_unarc.gix",
                                          L"..\\x64\\Converter\\test\\gix_test_converter.gix",
                                          L"..\\x64\\Player\\test\\gix_test_player.gix",
                                          L"..\\x64\\Device\\zrwavout\\zrwavout.gix"};
    for (const Plugin& plugin : added)
        expected.push_back(L"..\\x64\\" + plugin.relative);
    for (const std::wstring& path : expected) {
        ZrGix* record = nullptr;
        // The manager array ends with a null pointer; the search stops at the first manager that
        // knows the path.
        for (int i = 0; ZrGixManagers[i] && !record; ++i)
            record = ZrGixManagers[i]->FindByPath(path.c_str());
        if (!record) {
            fprintf(stderr, "e2e: the plug-in system did not find %s\n", Narrow(path).c_str());
            return false;
        }
    }

    device.Init(L"..\\x64\\Device\\zrwavout\\zrwavout.gix");
    device.bufferMs = 100;
    for (uint8_t& allowed : device.allowed)
        allowed = 0;
    // Leaves 16-bit integer as the one allowed depth, matching depths=16 in the device's recipe.
    device.allowed[ZrDepthInt16] = 1;
    device.MakeCurrent();
    return true;
}

// Only builds the name, in the folder given to the device's recipe: 2 gives zrwavout-2.wav.
std::wstring InstalledTree::WavFile(int n) const {
    return Output() + L"zrwavout-" + std::to_wstring(n) + L".wav";
}
