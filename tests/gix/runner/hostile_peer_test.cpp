// A runner that works against the player: every reader of memory the runner
// writes, called while another thread keeps changing the fields it reads,
// must come back with a value it could have checked (no over-long copies, no
// record whose size disagrees with its block).
#include <gtest/gtest.h>

#include <malloc.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "gix/remote/remote_converter_client.h"
#include "gix/remote/remote_decoder_client.h"
#include "gix/remote/remote_device_client.h"
#include "gix/remote/remote_file.h"
#include "gix/remote/remote_player_client.h"
#include "gix/remote/remote_pool.h"
#include "gix/remote/remote_unarc_client.h"
#include "tests/gix/runner/runner_test_support.h"

namespace {

const DWORD self = GetCurrentProcessId();

// A serving side that answers 1 to every command and leaves its data area
// as the test wrote it.
class AnsweringServer : public ZrRemoteServerBase {
public:
    AnsweringServer(uint32_t size, const GUID& kind) : ZrRemoteServerBase(size, kind) {}

protected:
    void Dispatch() override { header->argument3 = 1; }
};

// Flips one 32-bit word of the peer's data area between two values until stopped.
class Flipper {
public:
    Flipper(unsigned char* word, uint32_t first, uint32_t second) {
        thread = std::thread([this, word, first, second] {
            volatile uint32_t* at = reinterpret_cast<volatile uint32_t*>(word);
            while (!stop.load(std::memory_order_relaxed)) {
                *at = first;
                *at = second;
                ++flips;
            }
        });
        while (flips.load() == 0)
            std::this_thread::yield();
    }
    ~Flipper() {
        stop = true;
        thread.join();
    }

private:
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> flips{0};
    std::thread thread;
};

// A module client that is deleted at its last release instead of being pooled.
class ProbeModuleClient : public ZrRemoteGixClient {
public:
    ProbeModuleClient() : ZrRemoteGixClient(ZrKindAreaDecoder, ZrChannelKindDecoder, L"probe") {}
    void ResetKind() override {}
    bool ReturnToPool() override { return true; }
};

// A record of module information of 58 bytes: the header and the texts
// "a", "b", "c" and "".
void PutModuleRecord(unsigned char* at) {
    memset(at, 0, 58);
    const uint32_t size = 58;
    memcpy(at, &size, 4);
    at[44] = 'a';
    at[48] = 'b';
    at[52] = 'c';
}

// The checks of a module record taken over from the runner: its size word
// is the size of its block, and a copy of it is whole.
std::string CheckModuleRecord(const ZrGixModuleInfo& info) {
    if (_msize(const_cast<void*>(info.Bytes())) != info.Size())
        return "a record of " + std::to_string(_msize(const_cast<void*>(info.Bytes()))) +
               " bytes claims " + std::to_string(info.Size());
    ZrGixModuleInfo copy;
    copy.CopyFrom(info);
    return copy.Size() == info.Size() ? "" : "the copy differs";
}

struct RaceCase {
    const char* reader;
    uint32_t dataSize;
    const GUID* kind;
    void (*prepare)(unsigned char* data);
    uint32_t flipAt;  // the word that changes during the call, and its two values
    uint32_t values[2];
    // Attaches to channel, makes the call and says what went wrong ("" for nothing).
    std::string (*call)(const wchar_t* channel);
};

std::string ReadRealPathA(const wchar_t* channel) {
    IGixFile* proxy = nullptr;
    if (!ZrRemoteFileClient::Attach(&proxy, channel, self, self))
        return "not attached";
    const char* path = nullptr;
    proxy->GetRealFileA(&path);
    std::string failure;
    if (path && strnlen(path, 4096) >= ZrFilePathBytes)
        failure = "a path of " + std::to_string(strnlen(path, 65536)) + " bytes";
    proxy->Release();
    return failure;
}

std::string ReadRealPathW(const wchar_t* channel) {
    IGixFile* proxy = nullptr;
    if (!ZrRemoteFileClient::Attach(&proxy, channel, self, self))
        return "not attached";
    const wchar_t* path = nullptr;
    proxy->GetRealFileW(&path);
    std::string failure;
    if (path && wcsnlen(path, 4096) >= ZrFilePathBytes / 2)
        failure = "a path of " + std::to_string(wcsnlen(path, 65536)) + " characters";
    proxy->Release();
    return failure;
}

std::string ReadFileName(const wchar_t* channel) {
    IGixFile* proxy = nullptr;
    if (!ZrRemoteFileClient::Attach(&proxy, channel, self, self))
        return "not attached";
    wchar_t name[ZrFilePathBytes];
    const uint32_t needed = proxy->GetFileName(name, sizeof(name));
    std::string failure;
    if (needed > ZrFilePathBytes || (needed && needed != (wcsnlen(name, 4096) + 1) * 2))
        failure = "a name of " + std::to_string(needed) + " bytes";
    proxy->Release();
    return failure;
}

std::string ReadModuleInfo(const wchar_t* channel) {
    ProbeModuleClient* client = new ProbeModuleClient;
    std::string failure = "not attached";
    if (client->OpenChannel(channel, self, self, false)) {
        ZrGixModuleInfo info;
        failure = client->GetModuleInfo(&info) ? CheckModuleRecord(info) : "";
    }
    client->Release();
    return failure;
}

std::string LoadPlayer(const wchar_t* channel) {
    ZrRemotePlayerClient* client = ZrRemotePlayerClient::Create();
    std::string failure = "not attached";
    if (client->OpenChannel(channel, self, self, false)) {
        ZrGixModuleInfo info;
        // Bitness 0 is the bitness of a channel this side did not start.
        failure = client->Load(&info, L"C:\\p.gix", 0, nullptr) ? CheckModuleRecord(info) : "";
    }
    client->Release();
    ZrShutdownRemotePool();
    return failure;
}

std::string SelectSong(const wchar_t* channel) {
    ZrRemoteDecoderClient* client = ZrRemoteDecoderClient::Create();
    std::string failure = "not attached";
    if (client->OpenChannel(channel, self, self, false)) {
        const GixSoundInfo* info = nullptr;
        failure = "";
        if (client->Select(1, &info, nullptr, 0) &&
            (!info || !ZrDecoderFrameBytes(info->sampleFormat, info->channels)))
            failure = "a song without a frame size";
    }
    client->Release();
    ZrShutdownRemotePool();
    return failure;
}

void PrepareFile(unsigned char* data) {
    // Paths and name without terminators but for the flipped word's, and a
    // transfer buffer of letters behind them.
    memset(data, 'a', ZrChannelDataFile);
    memset(data + ZrFileTransferAt, 'b', ZrFileBlockBytes);
}

void PrepareModule(unsigned char* data) {
    PutModuleRecord(data + ZrModuleInfoRecord);
}

void PreparePlayer(unsigned char* data) {
    PutModuleRecord(data + ZrModuleKindArea + ZrPlayerModuleInfoAt);
}

void PrepareSong(unsigned char* data) {
    GixSoundInfo info = {};
    info.size = sizeof(info);
    info.channels = 2;
    info.sampleFormat = 16;
    info.sampleRate = 44100;
    info.songCount = 1;
    memcpy(data + ZrModuleKindArea + ZrDecoderInfoAt, &info, sizeof(info));
}

TEST(HostilePeer, ReadersOfTheRunnersMemoryCopyOnceAndCheckTheCopy) {
    constexpr uint32_t moduleData = uint32_t{ZrModuleKindArea} + ZrKindAreaDecoder;
    const RaceCase cases[] = {
        {"served file's ANSI path",
         ZrChannelDataFile,
         &ZrChannelKindFile,
         PrepareFile,
         uint32_t{ZrFileRealAAt} + ZrFilePathBytes - 4,
         {0, 0x61616161},
         ReadRealPathA},
        {"served file's path",
         ZrChannelDataFile,
         &ZrChannelKindFile,
         PrepareFile,
         uint32_t{ZrFileRealWAt} + ZrFilePathBytes - 4,
         {0, 0x00610061},
         ReadRealPathW},
        {"served file's name",
         ZrChannelDataFile,
         &ZrChannelKindFile,
         PrepareFile,
         uint32_t{ZrFileNameAt} + ZrFilePathBytes - 4,
         {0, 0x00610061},
         ReadFileName},
        {"module information",
         moduleData,
         &ZrChannelKindDecoder,
         PrepareModule,
         ZrModuleInfoRecord,
         {58, ZrModuleInfoBytes},
         ReadModuleInfo},
        {"player's load",
         uint32_t{ZrModuleKindArea} + ZrKindAreaPlayer,
         &ZrChannelKindPlayer,
         PreparePlayer,
         uint32_t{ZrModuleKindArea} + ZrPlayerModuleInfoAt,
         {58, ZrModuleInfoBytes},
         LoadPlayer},
        {"decoder's sound information",
         moduleData,
         &ZrChannelKindDecoder,
         PrepareSong,
         uint32_t{ZrModuleKindArea} + ZrDecoderInfoAt + offsetof(GixSoundInfo, channels),
         {2, 0},
         SelectSong},
    };
    // A copy taken at the wrong moment shows within a few rounds when the
    // reader reads twice.
    constexpr int Rounds = 60;
    for (const RaceCase& c : cases) {
        SCOPED_TRACE(c.reader);
        for (int round = 0; round < Rounds; ++round) {
            wchar_t name[ZrChannelNameLetters + 1];
            ZrMakeChannelName(name, sizeof(name));
            AnsweringServer* server = new AnsweringServer(c.dataSize, *c.kind);
            ASSERT_TRUE(server->Open(name, self, self, true));
            c.prepare(server->Data());
            server->Start(false);
            std::string failure;
            {
                Flipper flipper(server->Data() + c.flipAt, c.values[0], c.values[1]);
                failure = c.call(name);
            }
            server->SignalExit();
            server->Release();
            ASSERT_EQ(failure, "") << "round " << round;
        }
    }
}

TEST(HostilePeer, NamesFromTheRunnerAreTakenOnlyInTheFormsItMakes) {
    const std::wstring pid = std::to_wstring(self);
    const std::wstring otherPid = std::to_wstring(self + 4);
    struct Case {
        std::wstring samples;  // a mapping of this name exists
        std::wstring status;
        uint32_t selected;  // Select's answer
        bool statusKept;
    };
    const std::wstring letters(ZrChannelNameLetters, L'Q');
    const Case cases[] = {
        {letters, L"hux_status_filemapping_" + pid + L"_12_34", 1, true},
        {L"Local\\OrvanPlayerState", L"hux_status_filemapping_" + otherPid + L"_12_34", 0, false},
        {std::wstring(ZrChannelNameLetters, L'q'),
         L"Global\\hux_status_filemapping_" + pid + L"_1_2", 0, false},
        {std::wstring(ZrChannelNameLetters - 1, L'Q'), L"hux_status_filemapping_" + pid + L"_1_2_x",
         0, false},
        {letters, L"hux_status_filemapping_" + pid + L"__2", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.samples.begin(), c.samples.end()) + " / " +
                     std::string(c.status.begin(), c.status.end()));
        wchar_t name[ZrChannelNameLetters + 1];
        ZrMakeChannelName(name, sizeof(name));
        AnsweringServer* server = new AnsweringServer(
            uint32_t{ZrModuleKindArea} + ZrKindAreaDecoder, ZrChannelKindDecoder);
        ASSERT_TRUE(server->Open(name, self, self, true));
        unsigned char* area = server->Data() + ZrModuleKindArea;
        PrepareSong(server->Data());
        const uint32_t unit = 1024;
        memcpy(area + ZrDecoderInfoAt + offsetof(GixSoundInfo, maxRenderFrames), &unit, 4);
        memcpy(area + ZrDecoderSamplesAt, c.samples.c_str(), (c.samples.size() + 1) * 2);
        memcpy(area + ZrDecoderStatusNameAt, c.status.c_str(), (c.status.size() + 1) * 2);
        HANDLE samples = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                            unit * 4 * 2, c.samples.c_str());
        ASSERT_NE(samples, nullptr);
        server->Start(false);
        ZrRemoteDecoderClient* client = ZrRemoteDecoderClient::Create();
        ASSERT_TRUE(client->OpenChannel(name, self, self, false));
        const GixSoundInfo* info = nullptr;
        EXPECT_EQ(client->Select(1, &info, nullptr, 0), c.selected);
        wchar_t status[ZrChannelNameBytes / 2];
        client->GetStatusMappingName(status, sizeof(status));
        EXPECT_EQ(std::wstring(status) == c.status, c.statusKept);
        client->Release();
        ZrShutdownRemotePool();
        CloseHandle(samples);
        server->SignalExit();
        server->Release();
    }
}

// The rights a handle was opened with, from the system's record of it.
ACCESS_MASK GrantedAccess(HANDLE handle) {
    struct BasicInformation {
        ULONG attributes;
        ACCESS_MASK granted;
        ULONG rest[20];
    } information = {};
    typedef LONG(WINAPI * QueryObject)(HANDLE, int, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<QueryObject>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryObject")));
    if (!query || query(handle, 0, &information, sizeof(information), nullptr) != 0)
        return 0;
    return information.granted;
}

TEST(HostilePeer, EachSideHoldsThePeerProcessWithTheRightsTheChannelUses) {
    wchar_t name[ZrChannelNameLetters + 1];
    ZrMakeChannelName(name, sizeof(name));
    AnsweringServer* server = new AnsweringServer(ZrChannelDataFile, ZrChannelKindFile);
    ASSERT_TRUE(server->Open(name, self, self, true));
    server->Start(false);
    // Waiting for its end, handing it a handle, its name; the player ends a
    // runner that does not answer. Nothing that reads or writes its memory.
    const ACCESS_MASK expected =
        SYNCHRONIZE | PROCESS_DUP_HANDLE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE;
    EXPECT_EQ(GrantedAccess(server->PeerProcess()), expected);
    server->SignalExit();
    server->Release();
}

// Loads path through a runner with a kind's client; true when the runner kept the module.
template <class Client>
bool LoadThroughRunner(const std::wstring& path) {
    Client* client = Client::Create();
    ZrGixModuleInfo info;
    const bool loaded = client->Load(&info, path.c_str(), 64, nullptr);
    client->Release();
    return loaded;
}

bool LoadDecoderThroughRunner(const std::wstring& path) {
    ZrRemoteDecoderClient* client = ZrRemoteDecoderClient::Create();
    ZrGixModuleInfo info;
    const bool loaded = client->Load(&info, path.c_str(), L"", 64, nullptr);
    client->Release();
    return loaded;
}

TEST(RunnerModules, EachKindKeepsOnlyModulesOfAnInterfaceVersionItTakes) {
    struct Case {
        const char* kind;
        const wchar_t* library;
        const char* recipe;  // what the copy needs besides its interface version
        bool (*load)(const std::wstring& path);
    };
    const Case cases[] = {
        {"decoder", L"gix_test_decoder.gix", "", LoadDecoderThroughRunner},
        {"converter", L"gix_test_converter.gix", "", LoadThroughRunner<ZrRemoteConverterClient>},
        {"player", L"gix_test_player.gix", "", LoadThroughRunner<ZrRemotePlayerClient>},
        {"archive", L"gix_test_unarc.gix", "", LoadThroughRunner<ZrRemoteUnArcClient>},
        {"device", L"gix_test_decoder.gix", "device=1\n", LoadThroughRunner<ZrRemoteDeviceClient>},
    };
    HostFolders folders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        for (const char* version : {"", "interface=1\n"}) {
            ZrShutdownRemotePool();
            const std::wstring path = folders.root() + (version[0] ? L"v1_" : L"") + c.library;
            ASSERT_TRUE(
                CopyFileW((TestPluginsFolder() + L"\\" + c.library).c_str(), path.c_str(), FALSE));
            WriteBytes(path + L".recipe", std::string(c.recipe) + version);
            EXPECT_EQ(c.load(path), !version[0]) << version;
        }
    }
    ZrShutdownRemotePool();
}

}  // namespace
