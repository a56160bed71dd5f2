// The output device record: defaults by plug-in, display names, comparison,
// the option text and the current record.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "playback/device_record.h"

namespace {

// Copies the ZrDepthCount flags into a vector, so that a test can compare the whole set in one
// expectation and a failure prints all the flags.
std::vector<int> Allowed(const ZrDeviceRecord& record) {
    return std::vector<int>(record.allowed, record.allowed + ZrDepthCount);
}

}  // namespace

TEST(DeviceRecord, DefaultDepthsFollowThePlugInPath) {
    // Two rows are named by folder and two by file name: a path under Device\ASIO allows only slot
    // 0, while zrDSound.gix and a path under WaveOut allow every slot but 0. The WaveOut row
    // starts with a lower-case "device", so matching must ignore case. zrwavout.gix and the empty
    // path both get slot 4 alone.
    struct Case {
        const wchar_t* path;
        std::vector<int> allowed;
    } cases[] = {
        {L"Device\\ASIO\\zrasio.gix", {1, 0, 0, 0, 0, 0}},
        {L"Device\\zrDSound.gix", {0, 1, 1, 1, 1, 1}},
        {L"device\\WaveOut\\out.gix", {0, 1, 1, 1, 1, 1}},
        {L"Device\\zrwavout.gix", {0, 0, 0, 0, 1, 0}},
        {L"", {0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        ZrDeviceRecord record;
        // A value other than 0 is set first so that the check for 0 below proves that Init resets
        // the number.
        record.deviceNumber = 7;
        record.Init(c.path);
        // The path length labels the failing row, because a number prints on the narrow test
        // stream where a wide string would not read as text; 0 is the empty path.
        EXPECT_EQ(Allowed(record), c.allowed) << std::wstring(c.path).size();
        EXPECT_STREQ(record.pluginPath, c.path);
        EXPECT_EQ(record.deviceNumber, 0);
        EXPECT_EQ(record.bufferMs, 1000);
        EXPECT_EQ(record.sampleRate, 0);
        EXPECT_EQ(record.deviceName[0], 0);
    }
}

TEST(DeviceRecord, DisplayNameShowsTheDuplicateNumber) {
    ZrDeviceRecord record;
    wcscpy(record.deviceName, L"Speakers");
    wchar_t name[64];
    EXPECT_STREQ(record.GetDisplayName(name, sizeof(name)), L"Speakers");
    record.duplicate = 2;
    EXPECT_STREQ(record.GetDisplayName(name, sizeof(name)), L"Speakers(2)");
    // Sizes are passed in bytes, not characters. Six wide characters hold five letters and the
    // terminator, so "Speakers(2)" is cut to "Speak".
    wchar_t small[6];
    EXPECT_STREQ(record.GetDisplayName(small, sizeof(small)), L"Speak");
}

TEST(DeviceRecord, CompareLeavesOutTheNumbers) {
    ZrDeviceRecord a;
    a.Init(L"Device\\zrDSound.gix");
    wcscpy(a.deviceName, L"Speakers");
    wcscpy(a.deviceId, L"{id}");
    ZrDeviceRecord b = a;
    b.deviceNumber = 5;
    b.duplicate = 2;
    // The plug-in path is compared without regard to case, unlike the device name, where the "name
    // case" row below must count as a difference.
    wcscpy(b.pluginPath, L"DEVICE\\ZRDSOUND.GIX");
    EXPECT_EQ(a.Compare(b), 0);

    // Each row changes one field on a fresh copy of the base record, so a field dropped from
    // Compare fails under its own label. The "flag" row works only because the zrDSound default
    // allows that depth; clearing a flag that is already 0 would change nothing.
    struct Change {
        const char* name;
        void (*apply)(ZrDeviceRecord&);
    } changes[] = {
        {"name case", [](ZrDeviceRecord& r) { wcscpy(r.deviceName, L"speakers"); }},
        {"id", [](ZrDeviceRecord& r) { wcscpy(r.deviceId, L"{other}"); }},
        {"path", [](ZrDeviceRecord& r) { wcscpy(r.pluginPath, L"Device\\x.gix"); }},
        {"rate", [](ZrDeviceRecord& r) { r.sampleRate = 48000; }},
        {"bits", [](ZrDeviceRecord& r) { r.bits = -64; }},
        {"buffer", [](ZrDeviceRecord& r) { r.bufferMs = 500; }},
        {"flag", [](ZrDeviceRecord& r) { r.allowed[ZrDepthUInt8] = 0; }},
    };
    for (const Change& change : changes) {
        ZrDeviceRecord changed = a;
        change.apply(changed);
        EXPECT_EQ(a.Compare(changed), 1) << change.name;
    }

    ZrDeviceRecord settings;
    settings.CopySettings(b);
    EXPECT_EQ(settings.bufferMs, b.bufferMs);
    EXPECT_EQ(Allowed(settings), Allowed(b));
    EXPECT_EQ(settings.deviceName[0], 0);
}

TEST(DeviceRecord, OptionTextIsReadClampedAndWrittenBack) {
    // The fields are version, rate, bits, buffer and six depth flags. In the first row 250000 is
    // clamped to 192000 and 10 to 25, and bits read as -64 whatever the text says. A negative rate
    // or buffer goes to the upper limit, not the lower, and flags such as 5 or -1 become 1. Flags
    // left out at the end take the defaults.
    struct Case {
        const wchar_t* text;
        int rate, bits, buffer;
        std::vector<int> allowed;
    } cases[] = {
        {L"3,250000,16,10,0,0,0,0,1,0", 192000, -64, 25, {0, 0, 0, 0, 1, 0}},
        {L"3,0,-64,1000,0,1,1,1,1,1", 0, -64, 1000, {0, 1, 1, 1, 1, 1}},
        {L"3,44100,32,9000,5,0,0,0,0,-1", 44100, -64, 5000, {1, 0, 0, 0, 0, 1}},
        {L"3,-1,0,-1", 192000, -64, 5000, {0, 0, 0, 0, 1, 0}},
        {L"2,48000,16,500,1,1,1,1,1,1", 0, 0, 1000, {0, 0, 0, 0, 1, 0}},  // not version 3
        {L"", 0, 0, 1000, {0, 0, 0, 0, 1, 0}},
        // A field that is no number keeps its own default, not 0.
        {L"3,48000,16,1x0,1,0,0,0,0,0", 48000, -64, 1000, {1, 0, 0, 0, 0, 0}},
        {L"3,fast,16, 500 ,0,1,0,0,?,0", 0, -64, 500, {0, 1, 0, 0, 1, 0}},
        {L"3,99999999999,16,500,0,1,0,0,0,0", 0, -64, 500, {0, 1, 0, 0, 0, 0}},
        {L"x3,48000,16,500,1,1,1,1,1,1", 0, 0, 1000, {0, 0, 0, 0, 1, 0}},
        // No depth allowed: the chain would have no format; the defaults.
        {L"3,44100,16,500,0,0,0,0,0,0", 44100, -64, 500, {0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        ZrDeviceRecord record;
        // Init with this path allows five depths, yet rows with a rejected text expect slot 4
        // alone. ParseOptions therefore falls back to its own defaults, not to what the plug-in
        // path had set.
        record.Init(L"Device\\zrDSound.gix");
        wcscpy(record.deviceName, L"Speakers");
        wcscpy(record.deviceId, L"{id}");
        record.deviceNumber = 4;
        record.ParseOptions(c.text);
        EXPECT_EQ(record.sampleRate, c.rate) << c.text;
        EXPECT_EQ(record.bits, c.bits) << c.text;
        EXPECT_EQ(record.bufferMs, c.buffer) << c.text;
        EXPECT_EQ(Allowed(record), c.allowed) << c.text;
        EXPECT_STREQ(record.pluginPath, L"Device\\zrDSound.gix");
        EXPECT_STREQ(record.deviceName, L"Speakers");
        EXPECT_STREQ(record.deviceId, L"{id}");
        EXPECT_EQ(record.deviceNumber, 0);
    }

    ZrDeviceRecord record;
    record.Init(L"Device\\zrDSound.gix");
    // Reading a version 3 text gives bits of -64, so the record must hold that value beforehand or
    // the comparison after the round trip would differ.
    record.bits = -64;
    wchar_t text[64];
    EXPECT_STREQ(record.FormatOptions(text, sizeof(text)), L"3,0,-64,1000,0,1,1,1,1,1");
    ZrDeviceRecord back;
    back.ParseOptions(text);
    // Name, id and path are not part of the option text. The copy takes them from the original and
    // only the settings from the parsed record, so Compare judges just what went through the text.
    ZrDeviceRecord same = record;
    same.CopySettings(back);
    EXPECT_EQ(same.Compare(record), 0);
}

TEST(DeviceRecord, MakeCurrentDerivesRateAndBuffer) {
    struct Case {
        int rate, buffer, currentRate, currentBuffer;
    } cases[] = {
        {0, 1000, 0, 1000},         {48000, 25, 48000, 25},   {192001, 5000, 192000, 5000},
        {-1, 20, 192000, 25},  // a short buffer is clamped up, never made the longest
        {44100, 5001, 44100, 5000}, {44100, -1, 44100, 5000},
    };
    for (const Case& c : cases) {
        ZrDeviceRecord record;
        record.Init(L"Device\\zrwavout.gix");
        wcscpy(record.deviceName, L"File");
        record.sampleRate = c.rate;
        record.bufferMs = c.buffer;
        record.MakeCurrent();
        EXPECT_EQ(ZrGetDeviceSampleRate(), c.currentRate) << c.rate;
        EXPECT_EQ(ZrGetDeviceBufferMs(), c.currentBuffer) << c.buffer;
        ZrDeviceRecord current;
        ZrGetCurrentDeviceRecord(&current);
        EXPECT_EQ(current.Compare(record), 0);
        // Clamping applies to the derived values only. With a buffer of 20 the device buffer reads
        // 25, but the current record still holds 20.
        EXPECT_EQ(current.bufferMs, c.buffer);
    }
}
