// The device store's view of the plug-in host over real managers: zrwavout
// as the output-device plug-in, copies of the test decoder and the test
// player that play ".mid" files, and port A of a MIDI template naming them.
#include "playback/host_device_plugins.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "gix/host/config_store.h"
#include "gix/host/converter_manager.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/player_manager.h"
#include "gix/host/unarc_manager.h"
#include "playback/midi_out_settings.h"
#include "playback/output_devices.h"
#include "tests/gix/host/host_test_support.h"

namespace {

// Checks that the device store and the MIDI settings see real plug-ins correctly through the
// host's managers. The fixture copies plug-in binaries into scratch folders, writes a recipe
// beside each to shape its behaviour, and only then loads three managers, which the tests wrap in
// a ZrHostDevicePlugIns. Its tests go through output devices and their settings sections, accepted
// depths, and the choice of a MIDI-playing plug-in. The last test uses no fixture: it starts and
// ends the process-wide plug-in system itself. The binaries' locations come from environment
// variables, and an unset one gives an empty string here.
std::wstring FromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + strlen(value)) : std::wstring();
}

// Keeps the reported devices in call order as copies, so the name and id pointers need not outlive
// the call.
class RecordingEnumerator : public ZrGixUnknownImpl<IGixDeviceEnumerator> {
public:
    uint32_t GIX_CALL AddDevice(const wchar_t* name, const wchar_t* id) override {
        devices.emplace_back(name, id);
        return 1;
    }
    std::vector<std::pair<std::wstring, std::wstring>> devices;
};

class HostPlugIns : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring plugins = FromEnv("ORVAN_TEST_PLUGINS");
        // The recipe limits the second device to 16 bits and leaves the first unrestricted, which
        // the depth test relies on.
        Copy(FromEnv("ORVAN_ZRWAVOUT"), L"Device\\zrwavout\\zrwavout.gix", "depths2=16");
        Copy(plugins + L"\\gix_test_decoder.gix", L"Plugins\\mididec.gix", "exts=.mid");
        // Plays no ".mid", so it must stay out of the MIDI list.
        Copy(plugins + L"\\gix_test_decoder.gix", L"Plugins\\other.gix", "exts=.tdx");
        Copy(plugins + L"\\gix_test_player.gix", L"Player\\midiply.gix", "exts=.mid/.tply");
        Copy(plugins + L"\\gix_test_player.gix", L"Player\\off.gix", "exts=.mid");
        devices.Load(nullptr, nullptr, nullptr);
        decoders.Load(nullptr, nullptr, nullptr);
        players.Load(nullptr, nullptr, nullptr);
        // Switched off only after loading: it claims ".mid" as midiply.gix does, so its absence
        // from the MIDI list can only come from this flag.
        players.FindByPath(L"..\\x64\\Player\\off.gix")->Enabled = 0;
    }
    void Copy(const std::wstring& source, const std::wstring& relative, const std::string& recipe) {
        const std::wstring target = folders.program() + relative;
        // The folder is everything before the last backslash, so "Plugins\other.gix" creates
        // Plugins before the copy, which would fail without it.
        ZrCreateFolders(target.substr(0, target.rfind(L'\\')).c_str(), true);
        ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
        WriteBytes(target + L".recipe", recipe + "\n");
    }

    // Declared before the managers so that it is destroyed after them, once they are done with the
    // plug-ins loaded from these folders.
    HostFolders folders;
    ZrDevGixManager devices;
    ZrDecGixManager decoders;
    ZrPlyGixManager players;
};

TEST_F(HostPlugIns, OutputPluginsTheirDevicesAndTheirSettingsSections) {
    ZrHostDevicePlugIns host(&devices, &decoders, &players);
    ASSERT_EQ(host.OutputCount(), 1);
    EXPECT_STREQ(host.OutputPath(0), L"..\\x64\\Device\\zrwavout\\zrwavout.gix");
    EXPECT_STREQ(host.OutputDisplayName(0), L"WAV file");
    EXPECT_TRUE(host.OutputIs64Bit(0));
    // One past the only plug-in: an index out of range gives an empty path, not a null pointer.
    EXPECT_STREQ(host.OutputPath(1), L"");
    RecordingEnumerator* list = new RecordingEnumerator;
    host.EnumDevices(0, list);
    // An index without a plug-in adds nothing, so the list below still holds exactly two devices.
    host.EnumDevices(5, list);
    EXPECT_EQ(list->devices, (std::vector<std::pair<std::wstring, std::wstring>>{
                                 {L"WAV file 1", L"wav1"}, {L"WAV file 2", L"wav2"}}));
    list->Release();

    ZrGixConfig* config = devices.GetAt(0)->GetConfig();
    ASSERT_NE(config, nullptr);
    // A device's section is named by its name, a hyphen and its id. The 7 written here is followed
    // through the copy and the delete below.
    config->SetInt(L"WAV file 1-wav1", L"Gain", 7);
    host.CopyDeviceSettings(0, L"WAV file 2", L"wav2", L"WAV file 1", L"wav1");
    EXPECT_EQ(config->GetInt(L"WAV file 2-wav2", L"Gain", 0), 7);
    host.CopyDeviceSettings(0, L"", L"wav3", L"WAV file 1", L"wav1");  // no device's section
    // Had the copy gone through, this would read 7; the 0 is the default passed in.
    EXPECT_EQ(config->GetInt(L"-wav3", L"Gain", 0), 0);
    host.DeleteDeviceSettings(0, L"WAV file 1", L"wav1");
    EXPECT_EQ(config->GetInt(L"WAV file 1-wav1", L"Gain", 0), 0);
    // The copy is independent: deleting the source section leaves it in place.
    EXPECT_EQ(config->GetInt(L"WAV file 2-wav2", L"Gain", 0), 7);
    config->Release();
}

TEST_F(HostPlugIns, TheDeviceListHoldsZrwavoutsDevicesWithTheDepthsTheyAccept) {
    ZrHostDevicePlugIns host(&devices, &decoders, &players);
    ZrOutputDevices* list = new ZrOutputDevices(host.OutputPath(0), &host);
    list->Enumerate();
    ASSERT_EQ(list->Count(), 2);
    ZrDevGix* plugin = devices.FindByPath(host.OutputPath(0));
    for (int i = 0; i < 2; ++i) {
        ZrDeviceRecord* record = list->At(i);
        EXPECT_EQ(record->deviceNumber, i);
        EXPECT_EQ(std::wstring(record->deviceName), L"WAV file " + std::to_wstring(i + 1));
        // The record's six flags are in the order the plug-in is probed in.
        plugin->ProbeFormats(record->deviceName, record->deviceId, record->allowed);
        // Device 0 must have all six flags at 1, device 1 only the one at ZrDepthInt16.
        for (int depth = 0; depth < ZrDepthCount; ++depth)
            EXPECT_EQ(record->allowed[depth], i == 0 || depth == ZrDepthInt16 ? 1 : 0) << depth;
    }
    list->Release();
}

TEST_F(HostPlugIns, MidiPlayingPluginsAreListedDescribedAndChosenByPortA) {
    ZrHostDevicePlugIns host(&devices, &decoders, &players);
    // The stale entry shows that ListMidiPlugIns replaces the contents of the vector instead of
    // appending to them.
    std::vector<std::wstring> paths = {L"stale"};
    host.ListMidiPlugIns(&paths);
    // Decoders come before players, and neither other.gix nor the disabled off.gix appears.
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"..\\x64\\Plugins\\mididec.gix",
                                                L"..\\x64\\Player\\midiply.gix"}));
    std::wstring fileName;
    bool is64Bit = false;
    ASSERT_TRUE(host.DescribePlayingPlugIn(L"..\\x64\\Player\\midiply.gix", &fileName, &is64Bit));
    EXPECT_EQ(fileName, L"midiply.gix");
    EXPECT_TRUE(is64Bit);
    EXPECT_FALSE(host.DescribePlayingPlugIn(L"Microsoft GS Wavetable Synth", &fileName, &is64Bit));

    // Port A names a plug-in of the process-wide managers.
    ZrDecoderManager = &decoders;
    // These globals now point at fixture members, so they must be cleared before the fixture is
    // destroyed.
    ZrPlayerManager = &players;
    struct Case {
        const wchar_t* port;
        int choice;
    };
    // The choice is 1 for a decoder, 2 for a player and 0 when neither manager knows the port. The
    // path of gone.gix is well formed but matches nothing installed, so it counts like a
    // synthesizer's name.
    const Case cases[] = {
        {L"..\\x64\\Plugins\\mididec.gix", 1},
        {L"..\\x64\\Player\\midiply.gix", 2},
        {L"Microsoft GS Wavetable Synth", 0},
        {L"..\\x64\\Player\\gone.gix", 0},  // no longer installed
        {L"", 0},
    };
    for (const Case& c : cases) {
        ZrMidiOutSettings settings;
        settings.SetPort(0, c.port);
        EXPECT_EQ(settings.PlayerChoice(), c.choice)
            << std::string(c.port, c.port + wcslen(c.port));
    }
    ZrDecoderManager = nullptr;
    ZrPlayerManager = nullptr;
    ZrMidiOutSettings settings;
    settings.SetPort(0, L"..\\x64\\Plugins\\mididec.gix");
    // The same port gave 1 above; with both managers null it falls back to 0.
    EXPECT_EQ(settings.PlayerChoice(), 0);  // before the plug-in system starts
}

TEST(PluginSystem, StartsTheManagersInOrderLoadsTheirFoldersAndWritesTheirCaches) {
    ZrAppInit();  // before the scratch folders, which the first start-up would replace
    {
        // This block ends before ZrAppDone, so the scratch folders are given up while the
        // application is still initialised.
        HostFolders folders;
        auto copy = [&](const std::wstring& source, const std::wstring& relative) {
            const std::wstring target = folders.program() + relative;
            ZrCreateFolders(target.substr(0, target.rfind(L'\\')).c_str(), true);
            ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
        };
        copy(FromEnv("ORVAN_ZRWAVOUT"), L"Device\\zrwavout\\zrwavout.gix");
        // No recipe is written here, so the ".tply" lookup further down relies on what the test
        // player supports by default.
        copy(FromEnv("ORVAN_TEST_PLUGINS") + L"\\gix_test_player.gix", L"Player\\p\\p.gix");
        ZrGixSystemInit();
        ASSERT_NE(ZrDecoderManager, nullptr);
        // The table holds the same objects as the typed globals, in a fixed order: decoder,
        // player, converter, device, archive, then a null that ends it.
        EXPECT_EQ(ZrGixManagers[0], ZrDecoderManager);
        EXPECT_EQ(ZrGixManagers[1], static_cast<ZrGixManager*>(ZrPlayerManager));
        EXPECT_EQ(ZrGixManagers[2], static_cast<ZrGixManager*>(ZrConverterManager));
        EXPECT_EQ(ZrGixManagers[3], static_cast<ZrGixManager*>(ZrDeviceManager));
        EXPECT_EQ(ZrGixManagers[4], static_cast<ZrGixManager*>(ZrArchiveManager));
        EXPECT_EQ(ZrGixManagers[5], nullptr);
        // Loading is a separate step after the start: the managers exist already, and this call
        // fills them from the folders prepared above.
        ZrGixSystemLoadPlugins(nullptr, nullptr);
        EXPECT_EQ(ZrDeviceManager->GetCount(), 1);
        EXPECT_EQ(ZrPlayerManager->GetCount(), 1);
        EXPECT_NE(ZrPlayerManager->FindForFile(L".tply"), nullptr);
        ZrHostDevicePlugIns host(ZrDeviceManager, ZrDecoderManager, ZrPlayerManager);
        EXPECT_STREQ(host.OutputDisplayName(0), L"WAV file");
        // Ending the system clears the globals and the table, so host above must not be used past
        // this point. The cache files are looked for only afterwards.
        ZrGixSystemDone(true);
        EXPECT_EQ(ZrDecoderManager, nullptr);
        EXPECT_EQ(ZrPlayerManager, nullptr);
        EXPECT_EQ(ZrDeviceManager, nullptr);
        EXPECT_EQ(ZrGixManagers[0], nullptr);
        for (const wchar_t* name :
             {L"x64_cache_gix_device_{54010E41-E2CF-452C-BA58-C07A593E45AF}.ini",
              L"x64_cache_gix_player_{8EE4D82C-CC81-429C-AC88-5798A9E14106}.ini"})
            EXPECT_TRUE(FileExists(folders.settings() + L"cache\\" + name));
    }
    ZrAppDone();
}

}  // namespace
