// The device lists and the device store against a scripted plug-in host and
// the registry of the test prefix (the "Device" subkey is removed around
// every test).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/settings/reg_key.h"
#include "playback/device_plugins.h"
#include "playback/device_store.h"
#include "playback/output_devices.h"
#include "virtual_clock.h"

namespace {

struct FakePlugIn {
    std::wstring path;
    std::wstring displayName;
    bool is64Bit;
    std::vector<std::pair<std::wstring, std::wstring>> devices;  // reported (name, id)
};

// Stands in for the plug-in host: the tests script what is installed and what each plug-in
// reports, then check how often devices were listed and which settings were copied or deleted.
class FakePlugIns : public ZrDevicePlugIns {
public:
    std::vector<FakePlugIn> outputs;
    std::vector<std::wstring> midiPlugIns;
    // Copy and delete requests in the order they came, as text. Tests compare the whole list, so
    // the order and the absence of further requests are checked too.
    std::vector<std::wstring> calls;
    // Counts EnumDevices calls over all plug-ins; tests set it back to 0 before the step they
    // measure.
    int listings = 0;

    int OutputCount() override { return static_cast<int>(outputs.size()); }
    // The pointer refers to the string inside outputs and stays valid only while that element is
    // left in place. Tests may replace an element's devices under a live store, but not outputs
    // itself.
    const wchar_t* OutputPath(int index) override { return outputs[index].path.c_str(); }
    const wchar_t* OutputDisplayName(int index) override {
        return outputs[index].displayName.c_str();
    }
    bool OutputIs64Bit(int index) override { return outputs[index].is64Bit; }
    void EnumDevices(int index, IGixDeviceEnumerator* list) override {
        ++listings;
        for (auto& device : outputs[index].devices)
            list->AddDevice(device.first.c_str(), device.second.c_str());
    }
    void CopyDeviceSettings(int index, const wchar_t* name, const wchar_t* id,
                            const wchar_t* fromName, const wchar_t* fromId) override {
        calls.push_back(L"copy " + std::to_wstring(index) + L" " + name + L"-" + id + L" from " +
                        fromName + L"-" + fromId);
    }
    void DeleteDeviceSettings(int index, const wchar_t* name, const wchar_t* id) override {
        calls.push_back(L"delete " + std::to_wstring(index) + L" " + name + L"-" + id);
    }
    void ListMidiPlugIns(std::vector<std::wstring>* paths) override { *paths = midiPlugIns; }
    // Matches the path exactly, case included. For "Plugins\x86\midi.gix" the file name is what
    // follows the last backslash, "midi.gix", and the "x86" in the path makes it a 32-bit plug-in.
    // For an unknown path both results stay untouched.
    bool DescribePlayingPlugIn(const wchar_t* path, std::wstring* fileName,
                               bool* is64Bit) override {
        for (const std::wstring& known : midiPlugIns) {
            if (known == path) {
                *fileName = known.substr(known.rfind(L'\\') + 1);
                *is64Bit = known.find(L"x86") == std::wstring::npos;
                return true;
            }
        }
        return false;
    }
};

// Gives each test an empty "Device" key, its own host and its own clock. The stores are locals of
// the test bodies, so the host outlives them.
class DeviceStoreTest : public ::testing::Test {
protected:
    void SetUp() override { RemoveDeviceKey(); }
    void TearDown() override { RemoveDeviceKey(); }
    static void RemoveDeviceKey() {
        ZrRegKey root;
        if (root.Open(L"", false))
            root.DeleteSubKey(L"Device");
    }
    // A missing key and a missing value both come back as an empty string, because the buffer
    // starts zeroed. An expected "" therefore means that nothing is stored there, whichever of the
    // two is absent.
    static std::wstring ReadString(const wchar_t* key, const wchar_t* value) {
        ZrRegKey reg;
        wchar_t text[512] = {};
        if (reg.Open(key, false))
            reg.GetStr(value, text, sizeof(text));
        return text;
    }
    // A null record reads as "(none)", so a missing device shows up as a text mismatch instead of
    // a crash. The result is a string of its own, since the buffer ends with the call.
    static std::wstring DisplayName(const ZrDeviceRecord* record) {
        wchar_t name[300];
        return record ? record->GetDisplayName(name, sizeof(name)) : L"(none)";
    }

    FakePlugIns host;
    VirtualClock clock;
};

// Init has to come first: it clears the name and sets the buffer to 1000, so it would wipe values
// assigned before it.
ZrDeviceRecord Remembered(const wchar_t* path, const wchar_t* name, const wchar_t* id, int buffer) {
    ZrDeviceRecord record;
    record.Init(path);
    wcscpy(record.deviceName, name);
    wcscpy(record.deviceId, id);
    record.bufferMs = buffer;
    return record;
}

}  // namespace

TEST_F(DeviceStoreTest, ListNumbersReportedDevicesAndDuplicateNames) {
    host.outputs = {{L"Device\\zrDSound.gix",
                     L"DirectSound",
                     true,
                     {{L"Speakers", L"{1}"}, {L"Headphones", L"{2}"}, {L"Speakers", L"{3}"}}}};
    // The path differs in case from the host's entry, so the list must find its plug-in without
    // regard to case.
    ZrOutputDevices* list = new ZrOutputDevices(L"device\\ZRDSOUND.gix", &host);
    // Remembered records go in before Enumerate, which matches them against the reported devices.
    // This one is not reported, so it moves behind the others and gets number -1.
    list->AddRemembered(Remembered(L"Device\\zrDSound.gix", L"Old card", L"{9}", 500));
    list->Enumerate();
    ASSERT_EQ(list->Count(), 4);
    std::vector<std::wstring> shown;
    for (int i = 0; i < list->Count(); ++i)
        shown.push_back(DisplayName(list->At(i)) + L" #" +
                        std::to_wstring(list->At(i)->deviceNumber));
    // The number after # is the position in the plug-in's report, counted from 0. The number in
    // brackets counts equal names from 1, so the unique "Headphones" has none.
    EXPECT_EQ(shown, (std::vector<std::wstring>{L"Speakers(1) #0", L"Headphones #1",
                                                L"Speakers(2) #2", L"Old card #-1"}));
    EXPECT_EQ(list->At(3)->bufferMs, 500) << "an unreported device stays remembered";

    // Listing again keeps the numbers; a device reported twice is listed once.
    host.outputs[0].devices.push_back({L"Headphones", L"{2}"});
    list->Enumerate();
    EXPECT_EQ(list->Count(), 4);
    // ByNumber looks for the reported number, not the place in the list: place 3 exists and holds
    // "Old card", but its number is -1, so asking for 3 finds nothing.
    EXPECT_EQ(list->ByNumber(2)->deviceId, std::wstring(L"{3}"));
    EXPECT_EQ(list->ByNumber(3), nullptr);
    EXPECT_TRUE(host.calls.empty());
    list->Release();
}

TEST_F(DeviceStoreTest, ChangedIdKeepsTheSettingsButAnAbsentTwinKeepsItsOwn) {
    const wchar_t path[] = L"Device\\zrDSound.gix";
    host.outputs = {{path, L"DirectSound", true, {{L"Speakers", L"{new}"}}}};
    ZrOutputDevices* list = new ZrOutputDevices(path, &host);
    // The remembered name is reported only with another id, and the old id is not reported at all.
    // The list takes this as the same device under a new id and carries the 300 ms buffer over.
    list->AddRemembered(Remembered(path, L"Speakers", L"{old}", 300));
    list->Enumerate();
    ASSERT_EQ(list->Count(), 1);
    EXPECT_STREQ(list->At(0)->deviceId, L"{new}");
    EXPECT_EQ(list->At(0)->bufferMs, 300);
    // The copy has to come before the delete, or the settings stored under the old id would be
    // gone before they could be taken over.
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"copy 0 Speakers-{new} from Speakers-{old}",
                                                     L"delete 0 Speakers-{old}"}));
    list->Release();

    // Two cards of one model, both known; one is unplugged. The present one is
    // no new id of the absent one: both keep their settings.
    host.calls.clear();
    host.outputs[0].devices = {{L"Speakers", L"{a}"}};
    list = new ZrOutputDevices(path, &host);
    // Here the reported {a} matches a remembered record exactly, so it is not free to take over
    // {b}, although the names are equal. Without that rule {b} would lose its buffer of 4000.
    list->AddRemembered(Remembered(path, L"Speakers", L"{a}", 200));
    list->AddRemembered(Remembered(path, L"Speakers", L"{b}", 4000));
    list->Enumerate();
    ASSERT_EQ(list->Count(), 2);
    EXPECT_STREQ(list->At(0)->deviceId, L"{a}");
    EXPECT_EQ(list->At(0)->bufferMs, 200);
    EXPECT_STREQ(list->At(1)->deviceId, L"{b}");
    EXPECT_EQ(list->At(1)->bufferMs, 4000);
    EXPECT_EQ(list->At(1)->deviceNumber, -1);
    EXPECT_TRUE(host.calls.empty());

    list->RemoveDevice(*list->At(1));
    EXPECT_EQ(list->Count(), 1);
    // Removing a device also has the plug-in drop its own settings for it, and only for that id.
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"delete 0 Speakers-{b}"}));
    list->Release();
}

TEST_F(DeviceStoreTest, FirstStartPicksTheDirectSoundPlugIn) {
    // In the first row the name matches "directsound" in any case, but not "DirectSound(x86)". In
    // the second a 32-bit DirectSound loses to a 64-bit plug-in of another name. In the third a
    // lone 32-bit plug-in is still taken.
    struct Case {
        std::vector<FakePlugIn> outputs;
        int chosen;
    } cases[] = {
        {{{L"Device\\x86\\ds.gix", L"DirectSound(x86)", false, {}},
          {L"Device\\asio.gix", L"ASIO", true, {}},
          {L"Device\\ds.gix", L"directsound", true, {{L"Speakers", L"{1}"}}}},
         2},
        {{{L"Device\\x86\\ds.gix", L"DirectSound", false, {}},
          {L"Device\\wav.gix", L"Wave file", true, {{L"File", L""}}}},
         1},
        {{{L"Device\\x86\\ds.gix", L"WaveOut", false, {{L"Speakers", L""}}}}, 0},
    };
    for (Case& c : cases) {
        // SetUp runs once for the whole test, so the key is removed again to make every row a
        // first start.
        RemoveDeviceKey();
        host.outputs = c.outputs;
        host.listings = 0;
        ZrDeviceStore store(&host);
        store.Load();
        EXPECT_EQ(store.currentPlugin, c.chosen);
        EXPECT_EQ(store.currentDevice, 0);
        // One listing in total also shows that the choice rests on name and bitness: a plug-in
        // passed over was never asked whether it has devices.
        EXPECT_EQ(host.listings, 1) << "only the chosen plug-in is listed";
        ZrDeviceRecord current;
        ASSERT_NE(store.GetCurrent(&current), nullptr);
        EXPECT_EQ(std::wstring(current.pluginPath), c.outputs[c.chosen].path);
    }
}

TEST_F(DeviceStoreTest, SaveAndLoadRememberDevicesAndTheCurrentOne) {
    host.outputs = {{L"Device\\wav.gix", L"Wave file", true, {}},
                    {L"Device\\ds.gix", L"DirectSound", true, {}}};
    for (int i = 0; i < 17; ++i)
        host.outputs[1].devices.push_back(
            {L"Out " + std::to_wstring(i), L"{" + std::to_wstring(i) + L"}"});
    {
        // This store ends with the block, so the one loaded further down can know the devices only
        // from the registry.
        ZrDeviceStore store(&host);
        store.Load();
        ASSERT_EQ(store.currentPlugin, 1);
        ASSERT_EQ(store.List(1)->Count(), 17) << "a 17th device is listed";
        // At gives the list's own record, so changes made through it are what Save writes.
        store.List(1)->At(3)->bufferMs = 250;
        store.List(1)->At(3)->sampleRate = 48000;
        store.currentDevice = 3;
        store.deviceChangeAction = 2;
        store.Save();
    }
    // Device 3 is saved under the fourth letter, D. The text reads version 3, rate 48000, bits 0,
    // buffer 250 and the default flags with slot 4 alone. Bits are written as 0 here but read back
    // as -64, which the check after loading expects.
    EXPECT_EQ(ReadString(L"Device\\DirectSound", L"D_Option"), L"3,48000,0,250,0,0,0,0,1,0");
    // P is the sixteenth letter and so holds index 15. "Out 16" has no letter left and is dropped,
    // which is why the list has 16 entries after loading.
    EXPECT_EQ(ReadString(L"Device\\DirectSound", L"P_Name"), L"Out 15");
    EXPECT_EQ(ReadString(L"Device\\DirectSound", L"Q_Name"), L"") << "only A..P are saved";
    EXPECT_EQ(ReadString(L"Device", L"WaveDeviceName_x64"), L"Out 3");
    EXPECT_EQ(ReadString(L"Device", L"WaveDevicePath_x64"), L"Device\\ds.gix");

    host.outputs[1].devices.clear();  // nothing reported: all remembered
    host.listings = 0;
    ZrDeviceStore store(&host);
    store.Load();
    EXPECT_EQ(host.listings, 0) << "a known current device needs no listing";
    EXPECT_EQ(store.deviceChangeAction, 2);
    EXPECT_EQ(store.currentPlugin, 1);
    EXPECT_EQ(store.currentDevice, 3);
    ZrDeviceRecord current;
    ASSERT_NE(store.GetCurrent(&current), nullptr);
    EXPECT_STREQ(current.deviceName, L"Out 3");
    EXPECT_EQ(current.bufferMs, 250);
    EXPECT_EQ(current.bits, -64);
    EXPECT_EQ(store.List(1)->Count(), 16);

    ZrDeviceRecord* found = nullptr;
    // Name and id must both match, while the plug-in path may differ in case; the next call fails
    // on the id alone.
    EXPECT_EQ(store.FindDevice(L"Out 5", L"{5}", L"DEVICE\\DS.GIX", &found), 5);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(store.FindDevice(L"Out 5", L"{6}", L"Device\\ds.gix", &found), -1);
    // An empty name and id with a known plug-in give index 0 but no record. A caller must
    // therefore check the record and not take an index of 0 or more as a device found.
    EXPECT_EQ(store.FindDevice(L"", L"", L"Device\\ds.gix", &found), 0);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(store.FindDevice(L"Out 5", L"{5}", L"Device\\none.gix", &found), -1);
    EXPECT_EQ(store.IndexOfDevice(L"Out 7", L"{7}", L"Device\\ds.gix"), 7);

    // Removing a device and saving deletes its values.
    store.RemoveDevice(*store.List(1)->At(15));
    store.Save();
    EXPECT_EQ(ReadString(L"Device\\DirectSound", L"P_Name"), L"");
}

// A device named in the registry before the player ever listed its plug-in's
// devices (a set-up script choosing the output before the first start) is
// found among what the plug-in reports, not lost.
TEST_F(DeviceStoreTest, ADeviceNamedBeforeTheFirstListingIsFound) {
    host.outputs = {
        {L"Device\\ds.gix", L"DirectSound", true, {{L"Speakers", L"{1}"}}},
        {L"Device\\wav.gix", L"Wave file", true, {{L"File 1", L"w1"}, {L"File 2", L"w2"}}}};
    {
        // The key is closed at the end of this block, before the store reads it. Only the choice
        // is written, with no remembered device, so Load must list the wave plug-in to find "File
        // 2".
        ZrRegKey key;
        ASSERT_TRUE(key.Open(L"Device", true));
        key.SetStr(L"WaveDevicePath_x64", L"Device\\wav.gix");
        key.SetStr(L"WaveDeviceName_x64", L"File 2");
        key.SetStr(L"WaveDeviceId_x64", L"w2");
    }
    ZrDeviceStore store(&host);
    store.Load();
    ZrDeviceRecord current;
    ASSERT_NE(store.GetCurrent(&current), nullptr);
    // DirectSound is installed as well and would win on a first start; the choice named in the
    // registry has to come before that default.
    EXPECT_EQ(std::wstring(current.pluginPath), L"Device\\wav.gix");
    EXPECT_STREQ(current.deviceName, L"File 2");
    store.Save();
    EXPECT_EQ(ReadString(L"Device", L"WaveDeviceName_x64"), L"File 2");
}

// The longest name, id, template name and port the store keeps come back
// whole after a save (a value that filled its buffer with its terminator
// once came back empty, and the next save lost it for good).
TEST_F(DeviceStoreTest, TheLongestSavedNamesReadBack) {
    // With its terminator the name fills 256 characters and the id 128. The host reports both with
    // "cut" added, so the checks after Load show that the excess is dropped and exactly these
    // lengths remain.
    const std::wstring name(255, L'n');
    const std::wstring id(127, L'i');
    const std::wstring templateName(255, L'T');
    const std::wstring port(ZrMidiOutSettings::LongestPort, L'p');
    host.outputs = {{L"Device\\ds.gix", L"DirectSound", true, {{name + L"cut", id + L"cut"}}}};
    {
        ZrDeviceStore store(&host);
        store.Load();
        ASSERT_STREQ(store.List(0)->At(0)->deviceName, name.c_str()) << "cut when reported";
        ASSERT_STREQ(store.List(0)->At(0)->deviceId, id.c_str());
        store.currentDevice = 0;
        // With a null second argument the result is the store's own template, so the name and
        // ports set through it are what Save writes.
        ZrMidiOutSettings* studio = store.GetMidiTemplate(1, nullptr);
        ASSERT_NE(studio, nullptr);
        wcscpy(studio->TemplateName, templateName.c_str());
        // The port is three characters longer than LongestPort allows. SetPort has to cut it,
        // since the plain port is expected back after loading.
        studio->SetPort(0, (port + L"cut").c_str());
        studio->SetPort(1, L"Synth");
        store.currentTemplate = 1;
        store.Save();
    }
    // With nothing reported, the name and id can only come from the registry.
    host.outputs[0].devices.clear();
    for (int round = 0; round < 2; ++round) {  // a second save keeps them too
        SCOPED_TRACE(round);
        // Each round starts with a new store, so the second one reads what the first one wrote. A
        // value lost on reading would be saved as empty and fail there at the latest.
        ZrDeviceStore store(&host);
        store.Load();
        ZrDeviceRecord current;
        ASSERT_NE(store.GetCurrent(&current), nullptr);
        EXPECT_EQ(std::wstring(current.deviceName), name);
        EXPECT_EQ(std::wstring(current.deviceId), id);
        EXPECT_EQ(store.currentTemplate, 1);
        const ZrMidiOutSettings* studio = store.GetMidiTemplate(1, nullptr);
        EXPECT_EQ(std::wstring(studio->TemplateName), templateName);
        EXPECT_EQ(std::wstring(studio->GetPort(0)), port);
        EXPECT_STREQ(studio->GetPort(1), L"Synth");
        store.Save();
    }
}

TEST_F(DeviceStoreTest, RefreshListsAtMostOnceASecondAndFindsTheDeviceAgain) {
    host.outputs = {{L"Device\\ds.gix", L"DirectSound", true, {{L"A", L"1"}, {L"B", L"2"}}}};
    ZrDeviceStore store(&host);
    store.Load();
    store.currentDevice = 1;
    // Load may have listed devices already, so the count starts again here. The first Refresh
    // lists at once although no time has passed since Load; the second falls within the same
    // second and does nothing.
    host.listings = 0;
    store.Refresh();
    store.Refresh();
    EXPECT_EQ(host.listings, 1);
    // 999 ms after the listing is still too early; the further 1 ms below makes it 1000, and the
    // next Refresh lists again.
    clock.Advance(999);
    store.Refresh();
    EXPECT_EQ(host.listings, 1);

    host.outputs[0].devices = {{L"C", L"3"}, {L"B", L"2"}};
    clock.Advance(1);
    store.Refresh();
    EXPECT_EQ(host.listings, 2);
    // B has index 1 before and after, so this check alone would also pass if the index were merely
    // left as it was. The next step, where B moves to 2, shows that Refresh follows the device and
    // not its place.
    EXPECT_EQ(store.currentDevice, 1) << "C first, B second, the absent A last";
    EXPECT_STREQ(store.GetCurrent(nullptr)->deviceName, L"B");

    host.outputs[0].devices = {{L"C", L"3"}};
    clock.Advance(1000);
    store.Refresh();
    EXPECT_EQ(store.currentDevice, 2) << "B is remembered, listed after C and A";
    // The current device is kept although it is no longer reported; the number -1 is the sign that
    // it is absent.
    EXPECT_EQ(store.GetCurrent(nullptr)->deviceNumber, -1);
}

TEST_F(DeviceStoreTest, MidiTemplatesFromTheRegistryAndThePlugIns) {
    {
        ZrRegKey key;
        // Templates are numbered by letter from 0, so TemplateB is index 1, TemplateC 2 and
        // TemplateD 3.
        ASSERT_TRUE(key.Open(L"Device\\Midi\\TemplateB", true));
        key.SetStr(L"TemplateName", L"Studio");
        key.SetStr(L"Port-A", L"Synth");
        key.SetStr(L"Port-B", L"Synth");
        key.SetStr(L"Port-C", L"Other");
        // Offset 3000 and NumDevice 3 are not accepted and come back as 0 and 1, which are
        // defaults and not the nearest limits. TemplateD holds the accepted counterparts, 2000 and
        // 4.
        key.SetInt(L"Offset", 3000);
        key.SetInt(L"NumDevice", 3);
        key.SetInt(L"Reset", 5);
        ASSERT_TRUE(key.Open(L"Device\\Midi\\TemplateC", true));
        key.SetStr(L"Port-A", L"Unnamed");
        key.SetInt(L"NumDevice", 4);
        ASSERT_TRUE(key.Open(L"Device\\Midi\\TemplateD", true));
        key.SetStr(L"TemplateName", L"Four");
        key.SetInt(L"NumDevice", 4);
        key.SetInt(L"Offset", 2000);
        ASSERT_TRUE(key.Open(L"Device", true));
        // The current template is stored by name, and "STUDIO" must find "Studio" without regard
        // to case.
        key.SetStr(L"MidiTemplateName_x64", L"STUDIO");
    }
    host.midiPlugIns = {L"Plugins\\x64\\midi.gix", L"Plugins\\x86\\midi.gix"};
    ZrDeviceStore store(&host);
    store.Load();
    // Ten templates come from the registry, whether their keys exist or not, and the two MIDI
    // plug-ins follow as 10 and 11.
    EXPECT_EQ(store.templateCount, 12);
    EXPECT_EQ(store.currentTemplate, 1);

    ZrMidiOutSettings studio;
    ASSERT_NE(store.GetMidiTemplate(1, &studio), nullptr);
    EXPECT_STREQ(studio.TemplateName, L"Studio");
    EXPECT_STREQ(studio.GetPort(0), L"Synth");
    // Port-B repeats the device of Port-A and is emptied on loading, while Port-C keeps its place
    // and does not move up.
    EXPECT_STREQ(studio.GetPort(1), L"") << "a device named by an earlier port";
    EXPECT_STREQ(studio.GetPort(2), L"Other");
    EXPECT_EQ(studio.Offset, 0);
    EXPECT_EQ(studio.NumDevice, 1);
    EXPECT_EQ(studio.Reset, 5);

    const ZrMidiOutSettings* unnamed = store.GetMidiTemplate(2, nullptr);
    // The key's own name stands in for the missing TemplateName. The other values under that key
    // are ignored, so the stored port "Unnamed" and NumDevice 4 do not appear.
    EXPECT_STREQ(unnamed->TemplateName, L"TemplateC");
    EXPECT_STREQ(unnamed->GetPort(0), L"") << "a template without a name gets the defaults";
    EXPECT_EQ(unnamed->NumDevice, 1);
    EXPECT_EQ(store.GetMidiTemplate(3, nullptr)->NumDevice, 4);
    EXPECT_EQ(store.GetMidiTemplate(3, nullptr)->Offset, 2000);
    EXPECT_STREQ(store.GetMidiTemplate(0, nullptr)->TemplateName, L"TemplateA");

    wchar_t name[300];
    EXPECT_STREQ(store.GetMidiTemplateName(10, name, sizeof(name)), L"midi.gix");
    // Both plug-ins have the same file name, so the 32-bit one is marked in the shown name. Its
    // full path is kept in port 0.
    EXPECT_STREQ(store.GetMidiTemplateName(11, name, sizeof(name)), L"midi.gix(x86)");
    EXPECT_STREQ(store.GetMidiTemplate(11, nullptr)->GetPort(0), L"Plugins\\x86\\midi.gix");
    EXPECT_STREQ(store.GetMidiTemplateName(1, name, sizeof(name)), L"Studio");
    // An index past the end gives an empty name, and a negative one gives no template; neither may
    // reach into the array.
    EXPECT_STREQ(store.GetMidiTemplateName(12, name, sizeof(name)), L"");
    EXPECT_EQ(store.GetMidiTemplate(-1, nullptr), nullptr);

    // A plug-in more: the plug-in templates are rebuilt, the choice kept by name.
    store.currentTemplate = 11;
    host.midiPlugIns.insert(host.midiPlugIns.begin(), L"Plugins\\x64\\first.gix");
    store.Reload();
    EXPECT_EQ(store.templateCount, 13);
    EXPECT_EQ(store.currentTemplate, 12);

    store.Save();
    // Save writes the templates as loaded, so the repeated port is now empty in the registry too.
    // The key is spelled "MIDI" here, which finds the same key because registry key names ignore
    // case.
    EXPECT_EQ(ReadString(L"Device\\MIDI\\TemplateB", L"Port-B"), L"");
    EXPECT_EQ(ReadString(L"Device\\Midi\\TemplateC", L"TemplateName"), L"TemplateC");
    // A plug-in template is saved by its full path and not by the shown "midi.gix(x86)", so the
    // stored choice names one plug-in without doubt.
    EXPECT_EQ(ReadString(L"Device", L"MidiTemplateName_x64"), L"Plugins\\x86\\midi.gix");
}
