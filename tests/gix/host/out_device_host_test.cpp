// The output-device kind over copies of zrwavout with recipes of their own:
// listing, naming and order of device plug-ins, format probing, instance
// limits, the wrapper, calls from other threads while Wait blocks, and what
// reaches the WAV file.
#include "gix/host/out_device_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "gix/host/config_store.h"
#include "gix/host/decoder_manager.h"
#include "gix/abi/gix_file.h"
#include "gix/files/memory_file.h"
#include "gix/host/output_device_lock.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/gix/host/wav_file_reader.h"

namespace {

// Runs copies of the WAV-writing output plug-in through the host's device kind. A test puts copies
// with recipes into the device folder, loads a manager, has a record make a wrapper and opens a
// device through it; it then judges the host's answers, the call log of the copy and the WAV files
// it wrote. Open, Write and the other device calls are made under the output-device lock, but Wait
// is made without it, because it may block while another thread needs the lock. A WAV file is read
// after the wrapper's release, which closes the device.
std::wstring FromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + strlen(value)) : std::wstring();
}

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

class RecordingEnumerator : public ZrGixUnknownImpl<IGixDeviceEnumerator> {
public:
    uint32_t GIX_CALL AddDevice(const wchar_t* name, const wchar_t* id) override {
        devices.emplace_back(name, id);
        return 1;
    }
    std::vector<std::pair<std::wstring, std::wstring>> devices;
};

class DeviceTree : public ::testing::Test {
protected:
    // Copies zrwavout to Device\<relative> with the recipe lines; its files
    // go to Out() and its log to Log(relative).
    void AddDevice(const std::wstring& relative, const std::string& recipe) {
        const std::wstring target = folders.root() + L"x64\\Device\\" + relative;
        ZrCreateFolders(target.substr(0, target.rfind(L'\\')).c_str(), true);
        // ASSERT_TRUE returns from this helper only, and the calling test goes on; a missing copy
        // then shows up there as a missing record.
        ASSERT_TRUE(CopyFileW(FromEnv("ORVAN_ZRWAVOUT").c_str(), target.c_str(), FALSE));
        WriteBytes(target + L".recipe",
                   recipe + "\nfolder=" + Narrow(Out()) + "\nlog=" + Narrow(Log(relative)) + "\n");
    }
    // The test decoder as Plugins\counter.gix: 64-bit floating-point frames.
    void AddCounterDecoder(uint64_t frames) {
        const std::wstring target = folders.root() + L"x64\\Plugins\\counter.gix";
        ZrCreateFolders((folders.root() + L"x64\\Plugins").c_str(), true);
        ASSERT_TRUE(CopyFileW((FromEnv("ORVAN_TEST_PLUGINS") + L"\\gix_test_decoder.gix").c_str(),
                              target.c_str(), FALSE));
        WriteBytes(target + L".recipe",
                   "exts=.cnt\nformat=-64\nframes=" + std::to_string(frames) + "\n");
    }
    std::wstring Out() const { return folders.root() + L"out"; }
    std::wstring Log(std::wstring relative) const {
        for (wchar_t& c : relative) {
            if (c == L'\\')
                c = L'_';
        }
        return folders.root() + relative + L".log";
    }
    std::vector<std::string> LogLines(const std::wstring& relative) const {
        std::vector<std::string> lines;
        const std::string text = ReadBytes(Log(relative));
        // A last line without a line break counts as well: find then gives npos, substr takes all
        // that is left and at moves to the end. An empty log gives no lines.
        for (size_t at = 0; at < text.size();) {
            const size_t end = text.find('\n', at);
            lines.push_back(text.substr(at, end - at));
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return lines;
    }
    std::vector<std::string> LogLinesWith(const std::wstring& relative,
                                          const std::string& call) const {
        std::vector<std::string> found;
        for (const std::string& line : LogLines(relative)) {
            if (line.find(" " + call) != std::string::npos)
                found.push_back(line);
        }
        return found;
    }

    HostFolders folders;
};

// One wrapper with the device opened, or null.
IGixOutDeviceWrapper* OpenDevice(ZrDevGix* record, int32_t format, uint32_t block,
                                 const wchar_t* name = L"WAV file 1", uint32_t rate = 44100) {
    IGixOutDeviceWrapper* wrapper = record->CreateWrapper();
    if (!wrapper)
        return nullptr;
    // CreateWrapper may give null when the instance limit is reached. From here the lock is held
    // until the function returns, as Open needs it; a wrapper whose Open failed is released here,
    // so null leaves the caller nothing to free.
    ZrOutputDeviceGuard lock;
    if (!wrapper->Open(name, L"", 0, rate, 2, format, block)) {
        wrapper->Release();
        return nullptr;
    }
    return wrapper;
}

TEST_F(DeviceTree, TenSecondsOfTheCounterAtEachDepthReachTheWavFileExactlyAndInOrder) {
    // The counter: left = frame / 2^20, right = 0.5, converted by the host's
    // format rules (integers truncate, 8 bits rounds to even around 128).
    struct Depth {
        // Negative codes are floating point, positive ones integers, and the number is the bit
        // depth. In the file, tag 1 is plain PCM and 0xFFFE the extensible header, whose
        // sub-format is then 1 for integers and 3 for floating point; 0 stands for a header
        // without one.
        int32_t code;
        uint16_t tag;
        uint32_t subFormat;
        std::function<void(std::string&, uint32_t frame, int channel)> put;
    };
    auto little = [](std::string& out, uint64_t value, int width) {
        for (int i = 0; i < width; ++i)
            out.push_back(static_cast<char>(value >> (8 * i)));
    };
    // Full scale 1.0 is 2^(bits-1) steps, and the counter divides by 2^20, so a frame is worth
    // 2^31 / 2^20 = 2048 steps at 32 bits, 8 at 24 and 1/32 at 16: frame 100 becomes 3. The last
    // frame, 440999, stays below 2^20, so the left channel never reaches full scale.
    const Depth depths[] = {
        {-64, 0xFFFE, 3,
         [&](std::string& out, uint32_t f, int c) {
             const double v = c == 0 ? f / 1048576.0 : 0.5;
             out.append(reinterpret_cast<const char*>(&v), 8);
         }},
        {-32, 0xFFFE, 3,
         [&](std::string& out, uint32_t f, int c) {
             const float v = c == 0 ? static_cast<float>(f / 1048576.0) : 0.5f;
             out.append(reinterpret_cast<const char*>(&v), 4);
         }},
        {32, 0xFFFE, 1,
         [&](std::string& out, uint32_t f, int c) {
             little(out, c == 0 ? uint64_t{f} * 2048 : 0x40000000u, 4);
         }},
        {24, 0xFFFE, 1,
         [&](std::string& out, uint32_t f, int c) {
             little(out, c == 0 ? uint64_t{f} * 8 : 0x400000u, 3);
         }},
        {16, 1, 0,
         [&](std::string& out, uint32_t f, int c) { little(out, c == 0 ? f / 32 : 16384u, 2); }},
        {8, 1, 0,
         [&](std::string& out, uint32_t f, int c) {
             // Halves go to the even neighbour: frame 4096 gives 128.5 and becomes 128, frame
             // 12288 gives 129.5 and becomes 130.
             little(out, c == 0 ? static_cast<uint64_t>(std::lrint(128.0 + f / 8192.0)) : 192u, 1);
         }},
    };
    constexpr uint32_t Rate = 44100;
    constexpr uint32_t Block = 4410;
    constexpr uint32_t Frames = 10 * Rate;
    AddCounterDecoder(Frames);
    AddDevice(L"zrwavout\\zrwavout.gix", "clock=virtual");
    ZrDecGixManager decoders;
    decoders.Load(nullptr, nullptr, nullptr);
    ZrDevGixManager devices;
    devices.Load(nullptr, nullptr, nullptr);
    ZrDecGix* counter = decoders.FindForFile(L".cnt");
    ZrDevGix* wavout = devices.GetAt(0);
    ASSERT_NE(counter, nullptr);
    ASSERT_NE(wavout, nullptr);
    ASSERT_TRUE(counter->Load());

    int opened = 0;
    for (const Depth& depth : depths) {
        SCOPED_TRACE(depth.code);
        // The host's converting decoder turns the counter into the depth.
        IGixDecoderWrapper* source = counter->CreateWrapper();
        ASSERT_NE(source, nullptr);
        static const char empty[4] = {};
        IGixFile* file = new ZrGixMemoryFile(empty, sizeof(empty), L"ten.cnt");
        ASSERT_EQ(source->Open(nullptr, file, nullptr), 1u);
        file->Release();
        // The converting decoder takes the wrapper over: the test releases the decoder alone,
        // never source.
        IGixDecoder* decoder = new ZrGixDec(source, depth.code, -1);
        const GixSoundInfo* info = nullptr;
        ASSERT_EQ(decoder->Select(1, &info, nullptr, 0), 1u);

        IGixOutDeviceWrapper* wrapper = OpenDevice(wavout, depth.code, Block);
        ASSERT_NE(wrapper, nullptr);
        ++opened;
        IGixOutDevice* device = wrapper->GetDevice();
        std::string sent;
        std::vector<char> block(Block * 2 * 8);
        uint32_t got;
        while ((got = decoder->Render(block.data(), Block)) > 0) {
            // Wait comes before each Write and plays the block queued the round before. The guard
            // begins after it and ends with the round, so the lock is free while Wait blocks.
            device->Wait();
            ZrOutputDeviceGuard lock;
            ASSERT_EQ(device->Write(block.data(), got), 1u);
        }
        decoder->Release();
        {
            ZrOutputDeviceGuard lock;
            // One block played per Wait, the first Wait before anything was queued.
            EXPECT_EQ(device->GetPosition(), Frames - Block);
        }
        // The 101st Wait plays the last block and takes the position from 436590 to 441000.
        device->Wait();
        {
            ZrOutputDeviceGuard lock;
            EXPECT_EQ(device->GetPosition(), Frames);
        }
        wrapper->Release();

        std::string expected;
        for (uint32_t f = 0; f < Frames; ++f) {
            depth.put(expected, f, 0);
            depth.put(expected, f, 1);
        }
        const WavContents wav =
            ParseWav(ReadBytes(Out() + L"\\zrwavout-" + std::to_wstring(opened) + L".wav"));
        ASSERT_TRUE(wav.valid);
        EXPECT_EQ(wav.formatTag, depth.tag);
        EXPECT_EQ(wav.subFormat, depth.subFormat);
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.rate, Rate);
        EXPECT_EQ(wav.bits, depth.code < 0 ? -depth.code : depth.code);
        EXPECT_EQ(wav.data.size(), expected.size());
        // Compared as a truth value, since EXPECT_EQ would print both strings on a mismatch, up to
        // 7056000 bytes each (441000 frames of 16 bytes).
        EXPECT_TRUE(wav.data == expected);
    }
    // Each Wait of the virtual clock is one block period: 101 per open.
    const std::vector<std::string> waits = LogLinesWith(L"zrwavout\\zrwavout.gix", "Wait");
    ASSERT_EQ(waits.size(), 6u * 101);
    // The log's time is in microseconds: 101 waits of 4410 frames at 44100 Hz are 10.1 seconds,
    // the end of the first open.
    EXPECT_EQ(waits[100].substr(0, waits[100].find(' ')), "10100000");
}

// The order ignores case: by character codes, WAV file would come before aaa output. An empty
// plug-in name is replaced by the file name, for showing and for sorting.
TEST_F(DeviceTree, PluginsListTheirDevicesAndAreShownAndOrderedByName) {
    AddDevice(L"b\\wav.gix", "name=WAV file\nflags=8");
    AddDevice(L"a\\unnamed.gix", "name=");
    AddDevice(L"c\\aaa.gix", "name=aaa output");
    AddDevice(L"broken.gix", "interface=8");
    ZrDevGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    ASSERT_EQ(manager.GetCount(), 4);
    std::vector<std::wstring> names;
    for (int i = 0; i < manager.GetCount(); ++i) {
        wchar_t name[64];
        names.push_back(manager.GetDisplayNameAt(i, name, sizeof(name)));
    }
    // Broken: never loaded, shown under its file name, after the others by the base order.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"aaa output", L"unnamed.gix", L"WAV file",
                                                L"broken.gix"}));
    // The size is passed in bytes, and 8 characters hold 7 and the terminator, so the name is cut
    // to WAV fil. An index past the end gives an empty text.
    wchar_t name[8];
    EXPECT_STREQ(manager.GetDisplayNameAt(9, name, sizeof(name)), L"");
    EXPECT_STREQ(manager.GetDisplayNameByPath(L"..\\x64\\Device\\b\\wav.gix", name, sizeof(name)),
                 L"WAV fil");
    EXPECT_EQ(manager.GetExtEntryCount(), 0);  // device names are no extensions
    EXPECT_EQ(manager.FindByPath(L"..\\x64\\Device\\b\\wav.gix")->GetDeviceFlags(),
              GixOutDeviceNoOverlap);

    RecordingEnumerator* list = new RecordingEnumerator;
    manager.FindByPath(L"..\\x64\\Device\\b\\wav.gix")->EnumDevices(list);
    EXPECT_EQ(list->devices, (std::vector<std::pair<std::wstring, std::wstring>>{
                                 {L"WAV file 1", L"wav1"}, {L"WAV file 2", L"wav2"}}));
    // The list is cleared once and then offered to both a broken and a disabled record, so staying
    // empty proves that neither adds a device.
    list->devices.clear();
    manager.FindByPath(L"..\\x64\\Device\\broken.gix")->EnumDevices(list);
    ZrDevGix* disabled = manager.FindByPath(L"..\\x64\\Device\\c\\aaa.gix");
    disabled->Enabled = 0;
    disabled->EnumDevices(list);
    EXPECT_TRUE(list->devices.empty());
    list->Release();
}

TEST_F(DeviceTree, ThirtyTwoBitPluginsAreMarkedAndFollowTheSixtyFourBitOnes) {
    ZrDevGixManager manager;
    // Builds a record by hand, with module information set directly, so that 32-bit plug-ins can
    // be compared without a file to load. The test owns the records and releases them at the end.
    auto make = [&](const wchar_t* path, uint32_t bits, const wchar_t* deviceName) {
        ZrDevGix* record = new ZrDevGix(&manager, path, folders.program().c_str());
        ZrGixModuleInfo info;
        info.Set(bits, 9, 1, 0, GUID{}, 0, 0, L"", L"", deviceName, nullptr);
        record->UpdateModuleInfo(info);
        return record;
    };
    ZrDevGix* native = make(L"..\\x64\\Device\\ds\\ds.gix", 64, L"DirectSound");
    ZrDevGix* old = make(L"..\\x86\\Device\\ds\\ds.gix", 32, L"DirectSound");
    ZrDevGix* unnamed = make(L"..\\x86\\Device\\q\\quiet.gix", 32, L"");
    ZrDevGix* lower = make(L"..\\x64\\Device\\z\\z.gix", 64, L"directsound");
    EXPECT_STREQ(native->GetDisplayName(), L"DirectSound");
    EXPECT_STREQ(old->GetDisplayName(), L"DirectSound(x86)");
    // The (x86) mark belongs to a name given by the plug-in; a file name shown in its place has
    // none.
    EXPECT_STREQ(unnamed->GetDisplayName(), L"quiet.gix");
    EXPECT_LT(manager.Compare(native, old), 0);
    EXPECT_GT(manager.Compare(old, native), 0);
    EXPECT_LT(manager.Compare(native, unnamed), 0);
    // Names equal but for the case of A-Z: the base order decides (file name).
    EXPECT_LT(manager.Compare(native, lower), 0);
    for (ZrDevGix* record : {native, old, unnamed, lower})
        record->Release();
}

TEST_F(DeviceTree, ProbingFindsTheDepthsEachDeviceAccepts) {
    AddDevice(L"w\\w.gix", "depths1=16\ndepths2=-32,24,8");
    AddDevice(L"broken.gix", "interface=8");
    ZrDevGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    struct Case {
        const wchar_t* path;
        const wchar_t* device;
        std::vector<uint8_t> accepted;  // -64, -32, 32, 24, 16, 8
    };
    // The columns follow the order in the struct. The recipe gives the first device 16 bits alone,
    // column five, and the second -32, 24 and 8, columns two, four and six. An unknown name and a
    // library that does not load must give zeros, not an untouched array.
    const Case cases[] = {
        {L"..\\x64\\Device\\w\\w.gix", L"WAV file 1", {0, 0, 0, 0, 1, 0}},
        {L"..\\x64\\Device\\w\\w.gix", L"WAV file 2", {0, 1, 0, 1, 0, 1}},
        {L"..\\x64\\Device\\w\\w.gix", L"no such device", {0, 0, 0, 0, 0, 0}},
        {L"..\\x64\\Device\\broken.gix", L"WAV file 1", {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << Narrow(c.device));
        // Filled with 7, which is no valid answer, so an entry the probe does not write is
        // noticed.
        std::vector<uint8_t> accepted(ZrProbedDepthCount, 7);
        manager.FindByPath(c.path)->ProbeFormats(c.device, L"", accepted.data());
        EXPECT_EQ(accepted, c.accepted);
    }
    // Every probe opened a device of its own at 44100 Hz, two channels, one
    // second a block; none wrote, so no file was made.
    const std::vector<std::string> opens = LogLinesWith(L"w\\w.gix", "Open");
    // Three cases reach the plug-in with six depths each, the unknown device among them; the
    // broken library logs nothing. Entry 4 is the fifth probe of the first case, 16 bits, on the
    // fifth device object.
    ASSERT_EQ(opens.size(), 18u);
    EXPECT_NE(opens[4].find(" 5 Open name=\"WAV file 1\" id=\"\" kind=0 rate=44100 format=16 "
                            "channels=2 block=44100 -> 1"),
              std::string::npos)
        << opens[4];
    EXPECT_FALSE(FileExists(Out() + L"\\zrwavout-1.wav"));
    EXPECT_EQ(manager.CountOpenDevices(), 0u);
}

// In these cases a limit of n above 0 allows n - 1 wrappers in process (3 gives 2, 1 gives 0) and
// sends the rest to the runner. With 0 there is no bound, unless the setting sends all to the
// runner; -1 allows a single wrapper in process and is not moved by the setting.
TEST_F(DeviceTree, InstanceLimitsDecideHowManyDevicesOpenInProcess) {
    struct Case {
        const char* recipe;
        bool alwaysViaExe;
        int made;       // wrappers made (at most 8) before the next is refused
        int inProcess;  // of those, the first ones in process; the rest go to the runner
    };
    const Case cases[] = {
        {"limit=0", false, 8, 8},  // never the runner: as many as asked for
        {"limit=0", true, 8, 0},   // the setting sends every one to the runner
        {"limit=1", false, 8, 0},  // always the runner
        {"limit=3", false, 8, 2}, {"limit=-1", false, 1, 1},  // one at a time, never the runner
        {"limit=-1", true, 1, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recipe << " " << c.alwaysViaExe);
        // Copies of earlier cases stay in the folder and are loaded by each new manager too, so
        // the record is looked up by path and not by index.
        const std::wstring relative = L"l" + std::to_wstring(++n) + L"\\l.gix";
        AddDevice(relative, c.recipe);
        ZrDevGixManager manager;
        manager.Load(nullptr, nullptr, nullptr);
        ZrDevGix* record = manager.FindByPath((L"..\\x64\\Device\\" + relative).c_str());
        ASSERT_NE(record, nullptr);
        record->ApplyConfig(ZrGixHostSection, L"AlwaysViaExe", c.alwaysViaExe ? 1 : 0, 0.0,
                            nullptr);
        std::vector<IGixOutDeviceWrapper*> made;
        int inProcess = 0;
        while (made.size() < 8) {
            IGixOutDeviceWrapper* wrapper = record->CreateWrapper();
            if (!wrapper)
                break;
            // In process first, then only the runner.
            EXPECT_EQ(wrapper->IsViaRunner(), static_cast<int>(made.size()) >= c.inProcess);
            inProcess += wrapper->IsViaRunner() ? 0 : 1;
            made.push_back(wrapper);
        }
        EXPECT_EQ(static_cast<int>(made.size()), c.made);
        EXPECT_EQ(inProcess, c.inProcess);
        // A runner wrapper counts as an open device once its Open succeeded.
        EXPECT_EQ(manager.CountOpenDevices(), static_cast<uint32_t>(inProcess));
        for (IGixOutDeviceWrapper* wrapper : made)
            wrapper->Release();
        EXPECT_EQ(manager.CountOpenDevices(), 0u);
    }
}

TEST_F(DeviceTree, TheManagersLockIsTheOutputDeviceLockAndAnEmptyTreeHasNoOpenDevice) {
    ZrDevGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    // The guards used in these tests and the manager must share one lock object, or they would not
    // keep each other out.
    EXPECT_EQ(&manager.GetLock(), ZrOutputDeviceLock());
    EXPECT_EQ(manager.GetCount(), 0);
    EXPECT_EQ(manager.CountOpenDevices(), 0u);
    wchar_t folder[MAX_PATH];
    manager.GetFolder(folder, sizeof(folder), 64);
    EXPECT_EQ(std::wstring(folder), folders.program() + L"..\\x64\\Device\\");
    wchar_t cache[MAX_PATH];
    manager.GetCacheFileName(cache, sizeof(cache), 64);
    EXPECT_STREQ(cache, L"x64_cache_gix_device_{54010E41-E2CF-452C-BA58-C07A593E45AF}.ini");
    EXPECT_STREQ(manager.KindName(), L"Device");
}

TEST_F(DeviceTree, AWrapperOpensOneDeviceAndPassesTheFormatOn) {
    AddDevice(L"w\\w.gix", "clock=virtual\ndsd=1");
    ZrDevGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    IGixOutDeviceWrapper* wrapper = manager.GetAt(0)->CreateWrapper();
    ASSERT_NE(wrapper, nullptr);
    {
        ZrOutputDeviceGuard lock;
        // Open takes the channels before the format, while the log prints the format first: 6 and
        // -32 here appear as format=-32 channels=6.
        EXPECT_EQ(wrapper->Open(L"WAV file 2", L"wav2", 1, 352800, 6, -32, 4096), 1u);
        IGixOutDevice* first = wrapper->GetDevice();
        // A second Open would lose the first device: refused, the first stays.
        EXPECT_EQ(wrapper->Open(L"WAV file 1", L"wav1", 0, 44100, 2, 16, 441), 0u);
        EXPECT_EQ(wrapper->GetDevice(), first);
    }
    EXPECT_EQ(manager.CountOpenDevices(), 1u);
    wrapper->RequestConfigUpdate();
    EXPECT_TRUE(wrapper->TakeConfigUpdate());
    EXPECT_FALSE(wrapper->TakeConfigUpdate());
    wrapper->Release();
    const std::vector<std::string> opens = LogLinesWith(L"w\\w.gix", "Open");
    // One Open in the log shows that the wrapper refused the second itself and did not pass it to
    // the plug-in.
    ASSERT_EQ(opens.size(), 1u);
    EXPECT_NE(opens[0].find("Open name=\"WAV file 2\" id=\"wav2\" kind=1 rate=352800 format=-32 "
                            "channels=6 block=4096 -> 1"),
              std::string::npos)
        << opens[0];
    EXPECT_EQ(LogLinesWith(L"w\\w.gix", "Close").size(), 1u);
}

// Runs one Wait on a thread of its own. The device is borrowed and must outlive the thread. The
// destructor closes the handle and neither stops nor joins the thread, so a test has to see Ended
// before the object goes; result is valid from then on.
struct WaitThread {
    explicit WaitThread(IGixOutDevice* device) : device(device) {
        handle = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
    }
    ~WaitThread() { CloseHandle(handle); }
    static DWORD WINAPI Run(void* self) {
        WaitThread* thread = static_cast<WaitThread*>(self);
        thread->result = thread->device->Wait();  // without any lock, as the play thread
        return 0;
    }
    bool Ended(DWORD ms) const { return WaitForSingleObject(handle, ms) == WAIT_OBJECT_0; }
    IGixOutDevice* device;
    HANDLE handle;
    uint32_t result = 0;
};

TEST_F(DeviceTree, PauseResumeAndResetFromAnotherThreadReachAWaitThatBlocks) {
    AddDevice(L"v\\v.gix", "clock=virtual");
    AddDevice(L"r\\r.gix", "clock=real\nbuffer=1");
    ZrDevGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    struct Case {
        const wchar_t* path;
        const char* release;  // the call that ends the blocked Wait
        bool pauseFirst;
    };
    // On the virtual clock Wait blocks while the device is paused; on the real one also while the
    // queue is full, here with a single block. Reset ends the Wait on both clocks, Resume only on
    // the virtual one.
    const Case cases[] = {
        {L"..\\x64\\Device\\v\\v.gix", "Resume", true},
        {L"..\\x64\\Device\\v\\v.gix", "Reset", true},
        {L"..\\x64\\Device\\r\\r.gix", "Reset", false},  // ten minutes of queued sound
        {L"..\\x64\\Device\\r\\r.gix", "Reset", true},
        {L"..\\x64\\Device\\r\\r.gix", "Resume", true},
    };
    // One frame a second: a block of ten minutes.
    constexpr uint32_t Rate = 1;
    constexpr uint32_t Block = 600;
    std::vector<char> silence(Block * 2 * 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << Narrow(c.path) << " " << c.release << " " << c.pauseFirst);
        IGixOutDeviceWrapper* wrapper =
            OpenDevice(manager.FindByPath(c.path), 16, Block, L"WAV file 1", Rate);
        ASSERT_NE(wrapper, nullptr);
        IGixOutDevice* device = wrapper->GetDevice();
        {
            ZrOutputDeviceGuard lock;
            ASSERT_EQ(device->Write(silence.data(), Block), 1u);
            if (c.pauseFirst)
                device->Pause();
        }
        WaitThread waiting(device);
        EXPECT_FALSE(waiting.Ended(200));  // blocked
        {
            // Getting the lock while the other thread sits in Wait works because that thread does
            // not hold it.
            ZrOutputDeviceGuard lock;
            if (std::string(c.release) == "Reset")
                EXPECT_EQ(device->Reset(), 1u);
            else
                EXPECT_EQ(device->Resume(), 1u);
        }
        if (std::string(c.release) == "Resume" &&
            std::wstring(c.path).find(L"\\r\\") != std::wstring::npos) {
            // Playing again, the real clock still has minutes to go: a Reset ends it.
            EXPECT_FALSE(waiting.Ended(200));
            ZrOutputDeviceGuard lock;
            device->Reset();
        }
        EXPECT_TRUE(waiting.Ended(20000));
        EXPECT_EQ(waiting.result, 1u);
        {
            ZrOutputDeviceGuard lock;
            if (std::string(c.release) == "Reset") {
                EXPECT_EQ(device->GetPosition(), 0u);
            }
        }
        wrapper->Release();
    }
}

// The recipe makes the second Write and the second Open fail, the Opens being counted over the
// library, so the failed one is that of another wrapper. The host must pass the failures on, and
// the first device must play on after them.
TEST_F(DeviceTree, ARecipeFailsTheNthCallAndTheLogShowsEveryCallOnTheVirtualClock) {
    AddDevice(L"f\\f.gix", "clock=virtual\nfail=Write:2,Open:2");
    ZrDevGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    ZrDevGix* record = manager.GetAt(0);
    constexpr uint32_t Block = 441;  // 10 ms at 44100 Hz
    IGixOutDeviceWrapper* wrapper = OpenDevice(record, 16, Block);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(OpenDevice(record, 16, Block), nullptr);  // the second Open fails
    IGixOutDevice* device = wrapper->GetDevice();
    std::vector<int16_t> samples(Block * 2);
    for (int block = 0; block < 3; ++block) {
        for (int16_t& sample : samples)
            sample = static_cast<int16_t>(block + 1);
        device->Wait();
        ZrOutputDeviceGuard lock;
        EXPECT_EQ(device->Write(samples.data(), Block), block == 1 ? 0u : 1u);
    }
    {
        ZrOutputDeviceGuard lock;
        // One block has played although three waits are over: the first found nothing queued and
        // the third nothing new, as the second Write was refused. The third block is still
        // waiting.
        EXPECT_EQ(device->GetPosition(), Block);
        device->SetVolume(40);
    }
    wrapper->Release();

    const WavContents wav = ParseWav(ReadBytes(Out() + L"\\zrwavout-1.wav"));
    ASSERT_TRUE(wav.valid);
    ASSERT_EQ(wav.data.size(), 2u * Block * 4);
    EXPECT_EQ(wav.data[0], 1);
    // A stereo 16-bit block is 441 * 4 = 1764 bytes, so this is the first byte of the second block
    // in the file, the low byte of a sample of 3.
    EXPECT_EQ(wav.data[Block * 4], 3);  // the refused block is not in the file
    EXPECT_EQ(wav.riffSize, 36u + wav.data.size());

    std::vector<std::string> device1;  // the first device's lines after its Open
    for (const std::string& line : LogLines(L"f\\f.gix")) {
        const size_t device = line.find(' ') + 1;
        // Comparing "1 " with its space keeps numbers such as 10 out, and the call follows two
        // characters later.
        if (line.compare(device, 2, "1 ") == 0 && line.compare(device + 2, 4, "Open") != 0)
            device1.push_back(line);
    }
    const std::string file = Narrow(Out()) + "\\zrwavout-1.wav";
    // Time moves by 10000 microseconds with each Wait and not with the other calls. The file name
    // appears at the first Write, and Close counts the 882 frames accepted, not the 1323 offered.
    const std::vector<std::string> expected = {
        "10000 1 Wait played=0 -> 1",    "10000 1 Write frames=441 file=\"" + file + "\" -> 1",
        "20000 1 Wait played=441 -> 1",  "20000 1 Write frames=441 -> 0",
        "30000 1 Wait played=441 -> 1",  "30000 1 Write frames=441 -> 1",
        "30000 1 GetPosition -> 441",    "30000 1 SetVolume percent=40 -> 0",
        "30000 1 Close frames=882 -> 1",
    };
    EXPECT_EQ(device1, expected);
    EXPECT_EQ(LogLinesWith(L"f\\f.gix", "Open").size(), 2u);
    EXPECT_NE(LogLinesWith(L"f\\f.gix", "Open")[1].find(" 2 Open "), std::string::npos);
    EXPECT_NE(LogLinesWith(L"f\\f.gix", "Open")[1].find("-> 0"), std::string::npos);
}

TEST_F(DeviceTree, OnTheRealClockWaitReturnsWhenABlockHasPlayed) {
    AddDevice(L"r\\r.gix", "clock=real\nbuffer=2");
    ZrDevGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    constexpr uint32_t Block = 20;  // 20 ms at 1000 Hz
    IGixOutDeviceWrapper* wrapper = OpenDevice(manager.GetAt(0), 16, Block, L"WAV file 1", 1000);
    ASSERT_NE(wrapper, nullptr);
    IGixOutDevice* device = wrapper->GetDevice();
    std::vector<int16_t> samples(Block * 2);
    // Write takes a third block although the buffer has room for two; it is Wait that holds the
    // caller back.
    for (int block = 0; block < 3; ++block) {
        ZrOutputDeviceGuard lock;
        ASSERT_EQ(device->Write(samples.data(), Block), 1u);
    }
    // Three blocks queued, room for two: Wait ends once one has played.
    WaitThread waiting(device);
    ASSERT_TRUE(waiting.Ended(20000));
    ZrOutputDeviceGuard lock;
    // The real clock runs on between the calls, so the position can be given as a range only: 20
    // to 60 frames.
    EXPECT_GE(device->GetPosition(), Block);
    EXPECT_LE(device->GetPosition(), 3 * Block);
    wrapper->Release();
}

TEST_F(DeviceTree, TheWavHeaderFollowsDepthAndChannelsAndPadsAnOddDataChunk) {
    AddDevice(L"h\\h.gix", "clock=virtual");
    ZrDevGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    struct Case {
        int32_t format;
        uint32_t channels;
        uint32_t frames;
        uint16_t tag;
        uint32_t subFormat;
        uint32_t riffSize;  // 4 + fmt chunk + data chunk (padded)
    };
    // A fmt chunk takes 8 + 16 = 24 bytes, or 8 + 40 = 48 in the extensible form, which is used
    // for more than two channels, more than 16 bits and floating point. The first case comes to 4
    // + 24 + 8 + 4 = 40, and the whole file to 48 bytes with the 8 bytes of the RIFF header.
    const Case cases[] = {
        {8, 1, 3, 1, 0, 4 + 24 + 8 + 4},         // 3 bytes of data and a pad byte
        {16, 2, 3, 1, 0, 4 + 24 + 8 + 12},       //
        {16, 6, 1, 0xFFFE, 1, 4 + 48 + 8 + 12},  // more than two channels
        {24, 1, 1, 0xFFFE, 1, 4 + 48 + 8 + 4},   // 3 bytes and a pad byte
        {-64, 1, 1, 0xFFFE, 3, 4 + 48 + 8 + 8},
    };
    int opened = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.channels);
        IGixOutDeviceWrapper* wrapper = manager.GetAt(0)->CreateWrapper();
        ASSERT_NE(wrapper, nullptr);
        std::vector<char> data(c.frames * c.channels * 8, 0x11);
        {
            ZrOutputDeviceGuard lock;
            ASSERT_EQ(wrapper->Open(L"", L"", 0, 48000, c.channels, c.format, 64), 1u);
            ASSERT_EQ(wrapper->GetDevice()->Write(data.data(), c.frames), 1u);
        }
        wrapper->Release();
        const std::string bytes =
            ReadBytes(Out() + L"\\zrwavout-" + std::to_wstring(++opened) + L".wav");
        const WavContents wav = ParseWav(bytes);
        ASSERT_TRUE(wav.valid);
        EXPECT_EQ(wav.formatTag, c.tag);
        EXPECT_EQ(wav.subFormat, c.subFormat);
        EXPECT_EQ(wav.channels, c.channels);
        EXPECT_EQ(wav.rate, 48000u);
        EXPECT_EQ(wav.blockAlign, c.channels * (c.format < 0 ? -c.format : c.format) / 8);
        // The data size leaves out the pad byte, which the RIFF size and the file size include: 3
        // against 4 in the first case.
        EXPECT_EQ(wav.data.size(), c.frames * wav.blockAlign);
        EXPECT_EQ(wav.riffSize, c.riffSize);
        EXPECT_EQ(bytes.size(), 8 + c.riffSize);
    }
}

// The size is in bytes: 64 is the whole buffer of 32 characters, and 8 holds 4, too few for
// Speakers. The separator stays when the suffix is empty.
TEST(ZrJoinDeviceName, JoinsNameAndSuffixOrGivesNothingForAnEmptyName) {
    struct Case {
        const wchar_t* name;
        const wchar_t* suffix;
        int bytes;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {L"Speakers", L"{0.0.0}", 64, L"Speakers-{0.0.0}"},
        {L"Speakers", L"", 64, L"Speakers-"},
        {L"", L"{0.0.0}", 64, L""},
        {nullptr, L"x", 64, L""},
        {L"Speakers", L"{0.0.0}", 8, L""},  // does not fit: nothing, never a cut key
    };
    for (const Case& c : cases) {
        // Starts with old text, so an empty result must have been written.
        wchar_t buffer[32] = L"old";
        EXPECT_STREQ(ZrJoinDeviceName(buffer, c.bytes, c.name, c.suffix), c.expected);
    }
}

}  // namespace
