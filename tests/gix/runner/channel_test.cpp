// The channel itself with both ends in this process: names, the header check
// of an attaching side, the rules of the exit event, the idle timer, the pool
// of idle connections, and the spin-then-block hand-over of commands.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "gix/remote/not_answering_box_seam.h"
#include "gix/remote/remote_pool.h"
#include "tests/gix/runner/runner_test_support.h"

namespace {

const DWORD self = GetCurrentProcessId();
const GUID otherKind = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};

std::wstring NewName() {
    wchar_t name[ZrChannelNameLetters + 1];
    ZrMakeChannelName(name, sizeof(name));
    return name;
}

// Answers every command with the command id plus one.
class EchoServer : public ZrRemoteServerBase {
public:
    EchoServer(uint32_t size = 64, const GUID& kind = ZrChannelKindHelp)
        : ZrRemoteServerBase(size, kind) {}

protected:
    void Dispatch() override { header->argument3 = static_cast<uint64_t>(header->command) + 1; }
};

class TestClient : public ZrRemoteClientBase {
public:
    TestClient(uint32_t size = 64, const GUID& kind = ZrChannelKindHelp, bool* deleted = nullptr)
        : ZrRemoteClientBase(size, kind), deleted(deleted) {}
    ~TestClient() override {
        if (deleted)
            *deleted = true;
    }
    wchar_t* GetDescription(wchar_t* buffer, int bytes) override {
        buffer[0] = 0;
        (void)bytes;
        return buffer;
    }
    // Pools itself at count zero as the module clients do.
    bool ReturnToPool() override {
        if (!pools)
            return true;
        Call(ZrRemoteIdleCommand, 0, 0, 0);
        ZrRemotePoolPut(this);
        return false;
    }
    bool* deleted;
    bool pools = true;
};

// Busy for about microseconds (a sleep would be far longer than the spins).
void BusyFor(uint64_t microseconds) {
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    do {
        QueryPerformanceCounter(&now);
    } while (static_cast<uint64_t>(now.QuadPart - start.QuadPart) * 1000000 <
             microseconds * static_cast<uint64_t>(frequency.QuadPart));
}

// Answers argument 1 times two after working argument 2 microseconds, then
// (answered already) works on argument 3 microseconds more, as a decoder
// renders ahead; counts the commands it took.
class WorkingServer : public ZrRemoteServerBase {
public:
    WorkingServer() : ZrRemoteServerBase(64, ZrChannelKindHelp) {}
    std::atomic<int> taken{0};

protected:
    void Dispatch() override {
        ++taken;
        const uint64_t after = header->argument3;
        BusyFor(header->argument2);
        header->argument3 = header->argument1 * 2;
        if (after) {
            AnswerNow();
            BusyFor(after);
        }
    }
};

// The not-answering box during these tests: a call that waited the
// (shortened) call time-out lost its wake-up; the box is counted and the
// channel given up so that the test ends.
std::atomic<int> boxesShown{0};
ZrRemoteBase* boxChannel = nullptr;
int CountAndGiveUp(const wchar_t*, const wchar_t*, UINT) {
    ++boxesShown;
    if (boxChannel)
        boxChannel->SignalExit();
    return IDNO;
}

class BoxCounter {
public:
    explicit BoxCounter(ZrRemoteBase* channel) : saved(ZrNotAnsweringBoxSeam) {
        boxesShown = 0;
        boxChannel = channel;
        ZrNotAnsweringBoxSeam = &CountAndGiveUp;
    }
    ~BoxCounter() {
        ZrNotAnsweringBoxSeam = saved;
        boxChannel = nullptr;
    }

private:
    ZrNotAnsweringBoxProc saved;
};

bool WaitUntil(const std::atomic<bool>& flag, DWORD ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (!flag.load() && GetTickCount64() < end)
        Sleep(1);
    return flag.load();
}

TEST(RunnerChannel, NamesAreFortyEightRandomLetters) {
    struct Case {
        int bytes;
        int letters;
    };
    const Case cases[] = {{2, -1}, {4, 1}, {10, 4}, {98, 48}, {128, 48}};
    for (const Case& c : cases) {
        wchar_t buffer[80];
        wmemset(buffer, L'#', 80);
        ZrMakeChannelName(buffer, c.bytes);
        if (c.letters < 0) {
            EXPECT_EQ(buffer[0], L'#');
            continue;
        }
        ASSERT_EQ(static_cast<int>(wcslen(buffer)), c.letters);
        for (int i = 0; i < c.letters; ++i)
            EXPECT_TRUE(buffer[i] >= L'A' && buffer[i] <= L'Z');
    }
    EXPECT_NE(NewName(), NewName());
}

TEST(RunnerChannel, AnAttachingSideRefusesAHeaderThatDoesNotMatchAndLeavesTheChannelAlone) {
    const std::wstring name = NewName();
    EchoServer* server = new EchoServer;
    // Nothing to attach to yet.
    TestClient early;
    early.pools = false;
    EXPECT_FALSE(early.OpenChannel(name.c_str(), self, self, false));
    ASSERT_TRUE(server->Open(name.c_str(), self, self, true));
    server->Start(false);
    // A second creator of the same name is refused.
    EchoServer* second = new EchoServer;
    EXPECT_FALSE(second->Open(name.c_str(), self, self, true));
    second->Release();

    struct Case {
        const char* what;
        uint32_t size;
        GUID kind;
        DWORD serving;
        DWORD requesting;
    };
    const Case cases[] = {{"data size", 65, ZrChannelKindHelp, self, self},
                          {"kind", 64, otherKind, self, self},
                          {"serving process", 64, ZrChannelKindHelp, self + 4, self},
                          {"requesting process", 64, ZrChannelKindHelp, self, self + 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestClient client(c.size, c.kind);
        client.pools = false;
        EXPECT_FALSE(client.OpenChannel(name.c_str(), c.serving, c.requesting, false));
        EXPECT_FALSE(client.IsOpen());
    }
    TestClient client;
    client.pools = false;
    ASSERT_TRUE(client.OpenChannel(name.c_str(), self, self, false));
    ASSERT_TRUE(client.Call(41, 0, 0, 0));
    EXPECT_EQ(client.Answer(), 42u);
    // Another magic: refused.
    client.Header()->magic[3] ^= 1;
    TestClient late;
    late.pools = false;
    EXPECT_FALSE(late.OpenChannel(name.c_str(), self, self, false));
    client.Header()->magic[3] ^= 1;
    server->SignalExit();
    server->Release();
    // The serving side gone: every call fails at once.
    EXPECT_FALSE(client.Call(1, 0, 0, 0));
    EXPECT_FALSE(client.Call(1, 0, 0, 0));
}

TEST(RunnerChannel, TheIdleCommandArmsATimerThatAnyCommandStops) {
    const std::wstring name = NewName();
    EchoServer* server = new EchoServer;
    ASSERT_TRUE(server->Open(name.c_str(), self, self, true));
    server->Start(false);
    TestClient client;
    client.pools = false;
    ASSERT_TRUE(client.OpenChannel(name.c_str(), self, self, false));
    // Armed and stopped again at once: the server stays.
    ASSERT_TRUE(client.Call(ZrRemoteIdleCommand, 0, 0, 0));
    ASSERT_TRUE(client.Call(5, 0, 0, 0));
    EXPECT_EQ(server->WaitEnd(2500), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_EQ(client.Header()->closed, 0u);
    // Armed and left: the serving loop ends after the (shortened) idle time.
    ASSERT_TRUE(client.Call(ZrRemoteIdleCommand, 0, 0, 0));
    EXPECT_EQ(server->WaitEnd(10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(client.Header()->closed, 1u);
    server->Release();
}

TEST(RunnerChannel, ThePoolKeepsOneIdleConnectionOfAKind) {
    ZrShutdownRemotePool();
    EchoServer* servers[3];
    TestClient* clients[3];
    bool deleted[3] = {};
    for (int i = 0; i < 3; ++i) {
        const std::wstring name = NewName();
        servers[i] = new EchoServer(64, ZrChannelKindDpx);
        ASSERT_TRUE(servers[i]->Open(name.c_str(), self, self, true));
        servers[i]->Start(false);
        clients[i] = new TestClient(64, ZrChannelKindDpx, &deleted[i]);
        ASSERT_TRUE(clients[i]->OpenChannel(name.c_str(), self, self, false));
    }
    clients[0]->Release();
    clients[1]->Release();  // the second idle one of the kind replaces the first
    EXPECT_TRUE(deleted[0]);
    EXPECT_EQ(ZrRemotePoolCount(), 1);
    EXPECT_EQ(ZrRemotePoolTake(ZrChannelKindHelp), nullptr);
    EXPECT_EQ(ZrRemotePoolTake(ZrChannelKindDpx), clients[1]);
    EXPECT_EQ(ZrRemotePoolCount(), 0);
    clients[1]->pools = false;
    clients[1]->Release();
    EXPECT_TRUE(deleted[1]);

    // A connection whose serving side timed out is deleted on the take.
    clients[2]->Release();
    EXPECT_EQ(servers[2]->WaitEnd(10000), static_cast<DWORD>(WAIT_OBJECT_0));
    EXPECT_EQ(ZrRemotePoolTake(ZrChannelKindDpx), nullptr);
    EXPECT_TRUE(deleted[2]);
    for (EchoServer* server : servers) {
        server->SignalExit();
        server->Release();
    }
}

// Each side watches the other's header word a while before it blocks: the
// work on the serving side and the pause between calls straddle both
// watches, so every combination of spinning and sleeping sides meets; a
// serving side that answers early and works on is still working when the
// next command comes. Every call gets its own answer and none waits for a
// wake-up that never comes.
TEST(RunnerChannel, CallsAreAnsweredWhetherEitherSideSpinsOrSleeps) {
    struct Case {
        uint64_t workMicroseconds;   // on the serving side, per command
        uint64_t pauseMicroseconds;  // on the requesting side, between commands
        uint64_t afterMicroseconds;  // on the serving side after an early answer
        int spinMicroseconds = ZrRequesterSpinMicroseconds;  // the requester's watch
    };
    // The last cases watch long: the answer comes within the watch, after
    // it, or the watch asked for is longer than the longest.
    const Case cases[] = {{0, 0, 0},
                          {40, 0, 0},
                          {300, 0, 0},
                          {3000, 0, 0},
                          {0, 200, 0},
                          {0, 2000, 0},
                          {300, 800, 0},
                          {90, 480, 0},
                          {300, 0, 2000},
                          {0, 0, 300},
                          {3000, 0, 40},
                          {300, 2000, 300},
                          {1500, 0, 0, 3000},
                          {3000, 0, 300, 1000},
                          {300, 0, 2000, ZrRequesterLongSpinMicroseconds * 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "work " << c.workMicroseconds << " us, pause " << c.pauseMicroseconds
                     << " us, after answering " << c.afterMicroseconds << " us, watch "
                     << c.spinMicroseconds << " us");
        const std::wstring name = NewName();
        WorkingServer* server = new WorkingServer;
        ASSERT_TRUE(server->Open(name.c_str(), self, self, true));
        server->Start(false);
        TestClient client;
        client.pools = false;
        ASSERT_TRUE(client.OpenChannel(name.c_str(), self, self, false));
        BoxCounter counter(&client);
        const int calls =
            c.workMicroseconds + c.pauseMicroseconds + c.afterMicroseconds > 1000 ? 60 : 300;
        int right = 0;
        for (int i = 0; i < calls; ++i) {
            if (client.Call(7, i, c.workMicroseconds, c.afterMicroseconds, c.spinMicroseconds) &&
                client.Answer() == 2u * i)
                ++right;
            BusyFor(c.pauseMicroseconds);
        }
        EXPECT_EQ(right, calls);
        EXPECT_EQ(server->taken.load(), calls);
        EXPECT_EQ(boxesShown.load(), 0);
        server->SignalExit();
        server->Release();
    }
}

// Only the sequence numbers hand a command over or answer it: an event set
// by anyone else (or left from an earlier hand-over) answers nothing and
// serves nothing twice.
TEST(RunnerChannel, AStrayEventNeitherAnswersACallNorRepeatsACommand) {
    const std::wstring name = NewName();
    // A serving side driven by hand.
    ZrRemoteBase byHand(64, ZrChannelKindHelp, false);
    ASSERT_TRUE(byHand.OpenChannel(name.c_str(), self, self, true));
    TestClient client;
    client.pools = false;
    ASSERT_TRUE(client.OpenChannel(name.c_str(), self, self, false));
    ZrRemoteChannelHeader* header = byHand.Header();
    HANDLE done = OpenEventW(EVENT_MODIFY_STATE, FALSE, (name + L"_done").c_str());
    ASSERT_NE(done, nullptr);
    std::atomic<bool> returned{false};
    bool result = false;
    std::thread caller([&] {
        result = client.Call(3, 0, 0, 0);
        returned = true;
    });
    // The caller gives up spinning and says it sleeps.
    const ULONGLONG end = GetTickCount64() + 5000;
    while (!(header->reserved1 & ZrChannelSleeping) && GetTickCount64() < end)
        Sleep(1);
    ASSERT_TRUE(header->reserved1 & ZrChannelSleeping);
    header->argument3 = 99;
    SetEvent(done);
    EXPECT_FALSE(WaitUntil(returned, 300));
    // The answer proper: its sequence number, then the event.
    header->argument3 = 5;
    header->reserved2 = header->reserved1 & ~ZrChannelSleeping;
    SetEvent(done);
    EXPECT_TRUE(WaitUntil(returned, 5000));
    caller.join();
    EXPECT_TRUE(result);
    EXPECT_EQ(client.Answer(), 5u);
    // A peer that keeps setting the event and never answers fails the call
    // (it would otherwise hold it for ever, each wake starting a new wait).
    BoxCounter counter(&client);
    returned = false;
    std::thread spammed([&] {
        result = client.Call(3, 0, 0, 0);
        returned = true;
    });
    for (int i = 0; i < 5000 && !returned; ++i) {
        SetEvent(done);
        Sleep(1);
    }
    spammed.join();
    EXPECT_FALSE(result);
    EXPECT_EQ(boxesShown.load(), 0) << "the call ended only at its time-out";
    CloseHandle(done);
    byHand.SignalExit();

    // A sleeping serving side woken by a stray command event takes nothing.
    const std::wstring other = NewName();
    WorkingServer* server = new WorkingServer;
    ASSERT_TRUE(server->Open(other.c_str(), self, self, true));
    server->Start(false);
    TestClient second;
    second.pools = false;
    ASSERT_TRUE(second.OpenChannel(other.c_str(), self, self, false));
    ASSERT_TRUE(second.Call(1, 4, 0, 0));
    HANDLE command = OpenEventW(EVENT_MODIFY_STATE, FALSE, (other + L"_cmd").c_str());
    ASSERT_NE(command, nullptr);
    Sleep(50);  // far past the serving side's watch: it sleeps
    SetEvent(command);
    Sleep(50);
    EXPECT_EQ(server->taken.load(), 1);
    ASSERT_TRUE(second.Call(1, 6, 0, 0));
    EXPECT_EQ(second.Answer(), 12u);
    EXPECT_EQ(server->taken.load(), 2);
    CloseHandle(command);
    server->SignalExit();
    server->Release();
}

}  // namespace
