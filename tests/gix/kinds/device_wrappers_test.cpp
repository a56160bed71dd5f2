// The output-device kind over copies of zrwavout through both wrappers: in
// process and in the runner the devices are listed alike and receive the
// same calls, answers and frames; through the runner a blocked Wait ends at
// calls from other threads and at the runner's end, and an Open whose
// objects the runner did not make fails with nothing left open.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/files/folders.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/output_device_lock.h"
#include "gix/remote/remote_device_client.h"
#include "gix/remote/remote_pool.h"
#include "tests/gix/host/wav_file_reader.h"
#include "tests/gix/kinds/kind_test_support.h"

namespace {

// Runs an output-device plug-in through both wrappers and judges it by what its calls return, the
// log it writes and the WAV file it leaves. The fixture puts a copy with its recipe into a fresh
// tree and has a manager load it; a test picks the wrapper through the record's setting, creates
// it, opens it and calls its device. The output-device lock is held around a wrapper's Open and
// around writes, but a Wait that may block runs without it, so that other threads can reach the
// device.
class RecordingEnumerator : public ZrGixUnknownImpl<IGixDeviceEnumerator> {
public:
    uint32_t GIX_CALL AddDevice(const wchar_t* name, const wchar_t* id) override {
        devices.emplace_back(name, id);
        return 1;
    }
    std::vector<std::pair<std::wstring, std::wstring>> devices;
};

// Cuts each character to one byte, which keeps ASCII text only; the paths written into recipes
// have to be of that kind.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Blocks of a counter: sample s of the stream is (s * 37) as 16 bits.
std::vector<int16_t> CounterBlock(uint32_t block, uint32_t frames) {
    std::vector<int16_t> samples(frames * 2);
    // The index runs on from block to block, so a lost, doubled or swapped block shows in the
    // file. With 441 frames block 1 starts at sample 882, value 32634; sample 886 gives 32782,
    // which wraps to -32754.
    for (uint32_t i = 0; i < frames * 2; ++i)
        samples[i] = static_cast<int16_t>((block * frames * 2 + i) * 37);
    return samples;
}

class DeviceWrappers : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Add(EnvironmentFolder("ORVAN_ZRWAVOUT"), L"Device\\w\\w.gix",
                 "clock=virtual\nfolder=" + Narrow(Out()) + "\nlog=" + Narrow(Log()));
        manager.Load(nullptr, nullptr, nullptr);
        record = manager.FindByPath(L"..\\x64\\Device\\w\\w.gix");
    }
    // The variable belongs to the whole process; clearing it here also covers a test that an
    // ASSERT ended early, so later tests start their runners without it.
    void TearDown() override { SetEnvironmentVariableW(L"ORVAN_TEST_DEVICE_EVENTS", nullptr); }

    std::wstring Out() const { return tree.Root(L"out"); }
    std::wstring Log() const { return tree.Root(L"w.log"); }
    // The device's calls in the log, without time, device number and file path.
    std::vector<std::string> DeviceCalls() const {
        std::vector<std::string> calls;
        const std::string text = ReadBytes(Log());
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            std::string line = text.substr(at, end - at);
            at = end + 1;
            const size_t first = line.find(' ');
            const size_t second = line.find(' ', first + 1);
            // A line reads time, device number, call. From "12 1 Pause -> 1" the spaces at 2 and 4
            // enclose the number 1 and "Pause -> 1" is kept; lines for number 0 or with fewer than
            // two spaces are dropped.
            if (first == std::string::npos || second == std::string::npos ||
                line.compare(first + 1, second - first - 1, "0") == 0)
                continue;
            line = line.substr(second + 1);
            const size_t file = line.find(" file=\"");
            // The 7 skips the field's opening, up to and with its first quote, so the search finds
            // the closing one: in "Open file="a" x" the field starts at 4 and closes at 12, and 9
            // characters go, leaving "Open x".
            if (file != std::string::npos)
                line.erase(file, line.find('"', file + 7) + 1 - file);
            calls.push_back(line);
        }
        return calls;
    }
    // Answers null after releasing the wrapper when Open fails; otherwise the caller owns the
    // wrapper and has to release it. The choice comes before CreateWrapper because the record's
    // setting decides which wrapper that makes.
    IGixOutDeviceWrapper* Open(int32_t format, uint32_t block, bool viaRunner) {
        ChooseWrapper(record, viaRunner);
        IGixOutDeviceWrapper* wrapper = record->CreateWrapper();
        if (!wrapper)
            return nullptr;
        ZrOutputDeviceGuard lock;
        if (!wrapper->Open(L"WAV file 2", L"wav2", 0, 44100, 2, format, block)) {
            wrapper->Release();
            return nullptr;
        }
        return wrapper;
    }

    // Declared first so that it is built before the manager and destroyed after it: the tree
    // starts and ends the runner layer and owns the folders the manager loads from.
    KindTree tree;
    ZrDevGixManager manager;
    ZrDevGix* record = nullptr;
};

TEST_F(DeviceWrappers, BothWrappersListOpenAndFeedTheDeviceAlike) {
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->GetDisplayName(), L"WAV file");
    constexpr uint32_t Frames = 441;
    std::vector<std::vector<std::string>> calls;
    std::vector<std::vector<uint64_t>> answers;
    for (const WrapperChoice& choice : BothWrappers) {
        SCOPED_TRACE(choice.name);
        // Both passes use the same log and the same WAV file name, so whatever the first left
        // would be taken for the second's.
        DeleteFileW(Log().c_str());
        ZrDeleteFolderTree(Out().c_str(), true);
        ChooseWrapper(record, choice.viaRunner);
        IGixOutDeviceWrapper* wrapper = record->CreateWrapper();
        ASSERT_NE(wrapper, nullptr);
        ASSERT_EQ(wrapper->IsViaRunner(), choice.viaRunner);
        RecordingEnumerator* devices = new RecordingEnumerator;
        if (choice.viaRunner)
            static_cast<ZrGixOutDeviceWrapperViaExe*>(wrapper)->EnumDevices(devices);
        else
            record->EnumDevices(devices);
        EXPECT_EQ(devices->devices, (std::vector<std::pair<std::wstring, std::wstring>>{
                                        {L"WAV file 1", L"wav1"}, {L"WAV file 2", L"wav2"}}));
        devices->Release();

        // Collects 28 values for each wrapper: one from Open, two for each of the ten blocks and
        // seven from the calls after them. What Wait returns is left out.
        std::vector<uint64_t> answer;
        {
            ZrOutputDeviceGuard lock;
            answer.push_back(wrapper->Open(L"WAV file 2", L"wav2", 0, 44100, 2, 16, Frames));
        }
        IGixOutDevice* device = wrapper->GetDevice();
        ASSERT_NE(device, nullptr);
        EXPECT_EQ(manager.CountOpenDevices(), 1u);
        for (uint32_t block = 0; block < 10; ++block) {
            device->Wait();  // without the lock, as the play thread
            ZrOutputDeviceGuard lock;
            answer.push_back(device->Write(CounterBlock(block, Frames).data(), Frames));
            answer.push_back(device->GetPosition());
        }
        {
            ZrOutputDeviceGuard lock;
            answer.push_back(device->SetVolume(50));
            answer.push_back(device->SetSpeed(120));
            answer.push_back(device->Pause());
            answer.push_back(device->Resume());
            answer.push_back(device->Reset());
            answer.push_back(device->GetPosition());
            // Block 10 carries the counter on after the Reset, so the file is expected to hold
            // eleven blocks without a gap: 11 * 441 frames * 4 bytes = 19404 bytes.
            answer.push_back(device->Write(CounterBlock(10, Frames).data(), Frames));
            // More frames than a block: the runner's block could not hold them.
            if (choice.viaRunner) {
                EXPECT_EQ(device->Write(CounterBlock(0, 2 * Frames).data(), 2 * Frames), 0u);
            }
        }
        wrapper->Release();
        EXPECT_EQ(manager.CountOpenDevices(), 0u);
        answers.push_back(answer);
        calls.push_back(DeviceCalls());

        std::string expected;
        for (uint32_t block = 0; block <= 10; ++block) {
            const std::vector<int16_t> samples = CounterBlock(block, Frames);
            expected.append(reinterpret_cast<const char*>(samples.data()), samples.size() * 2);
        }
        const WavContents wav = ParseWav(ReadBytes(Out() + L"\\zrwavout-1.wav"));
        ASSERT_TRUE(wav.valid);
        EXPECT_EQ(wav.bits, 16);
        EXPECT_TRUE(wav.data == expected);
    }
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], answers[1]);
    EXPECT_EQ(calls[0], calls[1]);
    // Two empty logs would be equal too; the ten turns of Wait, Write and GetPosition alone make
    // 30 calls. It also guards the index below.
    ASSERT_GT(calls[0].size(), 30u);
    EXPECT_EQ(calls[0][0], "Open name=\"WAV file 2\" id=\"wav2\" kind=0 rate=44100 format=16 "
                           "channels=2 block=441 -> 1");
}

// Reset, Pause and Resume through the runner say whether the call got
// through, not what the device answered: a device that refuses them was
// still reached (a runner that is gone gives false, below).
TEST_F(DeviceWrappers, ResetPauseAndResumeThroughTheRunnerSayWhetherTheCallGotThrough) {
    tree.Add(EnvironmentFolder("ORVAN_ZRWAVOUT"), L"Device\\w\\w.gix",
             "clock=virtual\nfolder=" + Narrow(Out()) + "\nlog=" + Narrow(Log()) +
                 "\nfail=Pause:1,Resume:1,Reset:1");
    IGixOutDeviceWrapper* wrapper = Open(16, 441, true);
    ASSERT_NE(wrapper, nullptr);
    IGixOutDevice* device = wrapper->GetDevice();
    {
        ZrOutputDeviceGuard lock;
        EXPECT_EQ(device->Pause(), 1u);
        EXPECT_EQ(device->Resume(), 1u);
        EXPECT_EQ(device->Reset(), 1u);
    }
    wrapper->Release();
    std::vector<std::string> refused;
    for (const std::string& call : DeviceCalls()) {
        // The size test keeps the subtraction from going below zero. "Pause -> 0" has 10
        // characters, its last 5 match, and the part before the first space, "Pause", is kept.
        if (call.size() > 5 && call.compare(call.size() - 5, 5, " -> 0") == 0)
            refused.push_back(call.substr(0, call.find(' ')));
    }
    EXPECT_EQ(refused, (std::vector<std::string>{"Pause", "Resume", "Reset"}));
}

TEST_F(DeviceWrappers, ProbingThroughEitherWrapperFindsTheSameDepths) {
    tree.Add(EnvironmentFolder("ORVAN_ZRWAVOUT"), L"Device\\p\\p.gix",
             "depths1=16\ndepths2=-32,24,8");
    ZrDevGixManager probed;
    probed.Load(nullptr, nullptr, nullptr);
    ZrDevGix* device = probed.FindByPath(L"..\\x64\\Device\\p\\p.gix");
    ASSERT_NE(device, nullptr);
    struct Case {
        const wchar_t* name;
        std::vector<uint8_t> accepted;  // -64, -32, 32, 24, 16, 8
    };
    // The rows follow from the recipe: depths2=-32,24,8 sets places 1, 3 and 5 in the order given
    // above, and a name that no device has gets zeros throughout.
    const Case cases[] = {
        {L"WAV file 1", {0, 0, 0, 0, 1, 0}},
        {L"WAV file 2", {0, 1, 0, 1, 0, 1}},
        {L"no such device", {0, 0, 0, 0, 0, 0}},
    };
    for (const WrapperChoice& choice : BothWrappers) {
        SCOPED_TRACE(choice.name);
        ChooseWrapper(device, choice.viaRunner);
        for (const Case& c : cases) {
            SCOPED_TRACE(Narrow(c.name));
            // Filled with 7, which is neither answer, so a place that ProbeFormats leaves
            // unwritten fails the comparison.
            std::vector<uint8_t> accepted(ZrProbedDepthCount, 7);
            device->ProbeFormats(c.name, L"", accepted.data());
            EXPECT_EQ(accepted, c.accepted);
        }
        EXPECT_EQ(probed.CountOpenDevices(), 0u);
    }
}

TEST_F(DeviceWrappers, AFloatBlockCrossesTheRunnerAsFourBytesAChannel) {
    const struct {
        int32_t format;
        uint32_t channels;
        uint32_t bytes;
    } cases[] = {
        {-64, 1, 8}, {-32, 2, 8}, {32, 2, 8}, {24, 6, 18}, {16, 2, 4},
        {8, 1, 1},   {12, 2, 0},  {4, 2, 0},  {0, 2, 0},   {16, 0, 0},
    };
    // A frame is the depth in bytes, without its sign, times the channels: 24 bits on six channels
    // make 3 * 6 = 18. Depths of 12, 4 or 0, and no channels at all, give 0.
    for (const auto& c : cases)
        EXPECT_EQ(ZrDeviceFrameBytes(c.format, c.channels), c.bytes)
            << c.format << " " << c.channels;
    IGixOutDeviceWrapper* wrapper = Open(-32, 100, true);
    ASSERT_NE(wrapper, nullptr);
    std::vector<float> frames(200);
    // Division by 256 is exact in a float and gives 200 different values from 0 up to 199 / 256,
    // so a sample that is moved or lost on the way shows in the bytes.
    for (size_t i = 0; i < frames.size(); ++i)
        frames[i] = static_cast<float>(i) / 256.0f;
    {
        ZrOutputDeviceGuard lock;
        EXPECT_EQ(wrapper->GetDevice()->Write(frames.data(), 100), 1u);
    }
    wrapper->Release();
    const WavContents wav = ParseWav(ReadBytes(Out() + L"\\zrwavout-1.wav"));
    ASSERT_TRUE(wav.valid);
    EXPECT_EQ(wav.bits, 32);
    EXPECT_TRUE(wav.data == std::string(reinterpret_cast<const char*>(frames.data()), 800));
}

// Runs a single Wait on a thread of its own, so the test can go on while it blocks. The thread
// writes into this object, which therefore has to outlive it; the destructor waits for it, up to
// 30 seconds.
struct WaitThread {
    explicit WaitThread(IGixOutDevice* device) : device(device) {
        // The thread may run before CreateThread returns. Run can start that early because device
        // and result are set by then and it does not touch handle.
        handle = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
    }
    ~WaitThread() {
        WaitForSingleObject(handle, 30000);
        CloseHandle(handle);
    }
    static DWORD WINAPI Run(void* self) {
        WaitThread* thread = static_cast<WaitThread*>(self);
        thread->result = thread->device->Wait();
        return 0;
    }
    bool Ended(DWORD ms) const { return WaitForSingleObject(handle, ms) == WAIT_OBJECT_0; }
    IGixOutDevice* device;
    HANDLE handle;
    uint32_t result = 99;
};

TEST_F(DeviceWrappers, AWaitInTheRunnerEndsAtCallsFromOtherThreadsAndAtTheRunnersEnd) {
    struct Case {
        const char* release;  // what ends the blocked Wait
        uint32_t result;      // the index Wait answers
    };
    const Case cases[] = {{"Resume", 0}, {"Reset", 0}, {"runner ends", 1}, {"device closes", 2}};
    constexpr uint32_t Block = 600;
    std::vector<int16_t> silence(Block * 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        IGixOutDeviceWrapper* wrapper = Open(16, Block, true);
        ASSERT_NE(wrapper, nullptr);
        IGixOutDevice* device = wrapper->GetDevice();
        ZrRemoteDeviceClient* client = static_cast<ZrRemoteDeviceClient*>(device);
        {
            ZrOutputDeviceGuard lock;
            ASSERT_EQ(device->Write(silence.data(), Block), 1u);
            ASSERT_EQ(device->Pause(), 1u);  // a paused device's Wait blocks
        }
        WaitThread waiting(device);
        // Still blocked after 300 ms, so the end seen below comes from the release and not from a
        // Wait that returned by itself.
        EXPECT_FALSE(waiting.Ended(300));
        const std::string release = c.release;
        if (release == "runner ends") {
            TerminateProcess(client->PeerProcess(), 9);
        } else if (release == "device closes") {
            // The runner drops what it holds for the client, the device first.
            client->UnloadModule();
        } else {
            ZrOutputDeviceGuard lock;
            EXPECT_EQ(release == "Reset" ? device->Reset() : device->Resume(), 1u);
        }
        EXPECT_TRUE(waiting.Ended(20000));
        EXPECT_EQ(waiting.result, c.result);
        if (release == "runner ends") {
            // Every later call fails; a listing adds nothing.
            ZrOutputDeviceGuard lock;
            EXPECT_EQ(device->Write(silence.data(), Block), 0u);
            EXPECT_EQ(device->Reset(), 0u);
            EXPECT_EQ(device->SetVolume(50), 0u);
            RecordingEnumerator* devices = new RecordingEnumerator;
            client->EnumDevices(devices);
            EXPECT_TRUE(devices->devices.empty());
            devices->Release();
            EXPECT_EQ(device->Wait(), 1u);
        }
        wrapper->Release();
    }
}

TEST_F(DeviceWrappers, AnOpenWithoutAllFourEventsFailsWithNothingLeftAndTheNextOpenConnectsAgain) {
    // Has to be set before the first runner starts, since a process gets its environment when it
    // is created.
    SetEnvironmentVariableW(L"ORVAN_TEST_DEVICE_EVENTS", L"3");
    ZrRemoteDeviceClient* client = ZrRemoteDeviceClient::Create();
    ASSERT_TRUE(client->Load(nullptr, record->GetFullPath(), 64, record));
    GixOutDeviceFormat format = {};
    format.size = sizeof(format);
    format.sampleRate = 44100;
    format.sampleFormat = 16;
    format.channels = 2;
    EXPECT_FALSE(client->Open(L"WAV file 1", L"wav1", format, 441));
    EXPECT_FALSE(client->HasBlock());
    // With no device open Wait has to fail at once; if it blocked here, the test would hang.
    EXPECT_EQ(client->Wait(), 1u);
    client->Release();
    ZrShutdownRemotePool();

    // Through a wrapper: the failed Open leaves it unconnected ...
    ChooseWrapper(record, true);
    IGixOutDeviceWrapper* wrapper = record->CreateWrapper();
    ASSERT_NE(wrapper, nullptr);
    {
        ZrOutputDeviceGuard lock;
        EXPECT_EQ(wrapper->Open(L"WAV file 1", L"wav1", 0, 44100, 2, 16, 441), 0u);
    }
    EXPECT_EQ(wrapper->GetDevice(), nullptr);
    EXPECT_EQ(manager.CountOpenDevices(), 0u);
    // ... and its next Open connects again, here to a runner that makes all four.
    SetEnvironmentVariableW(L"ORVAN_TEST_DEVICE_EVENTS", nullptr);
    // A pooled runner would still carry the old environment, so it is ended and the next Open
    // starts a new one.
    ZrShutdownRemotePool();
    {
        ZrOutputDeviceGuard lock;
        EXPECT_EQ(wrapper->Open(L"WAV file 1", L"wav1", 0, 44100, 2, 16, 441), 1u);
    }
    EXPECT_NE(wrapper->GetDevice(), nullptr);
    EXPECT_EQ(manager.CountOpenDevices(), 1u);
    wrapper->Release();
}

}  // namespace
