// The channel itself with both ends in this process: names, the header check
// of an attaching side, the rules of the exit event, the idle timer and the
// pool of idle connections.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
