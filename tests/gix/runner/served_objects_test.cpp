// Files, folders, tag stores and settings stores served on a channel and
// used through the other side's proxies, both ends in this process; and a
// serving side that answers garbage.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gix/host/config_enumerator.h"
#include "gix/host/config_store.h"
#include "gix/host/decoder_manager.h"
#include "gix/remote/remote_config.h"
#include "gix/remote/remote_file.h"
#include "gix/abi/gix_unk_provider.h"
#include "gix/remote/remote_tag_info.h"
#include "tests/gix/host/plugin_tree.h"
#include "tests/gix/runner/runner_test_support.h"

namespace {

const DWORD self = GetCurrentProcessId();

std::wstring NewName() {
    wchar_t name[ZrChannelNameLetters + 1];
    ZrMakeChannelName(name, sizeof(name));
    return name;
}

std::string Pattern(size_t bytes) {
    std::string data(bytes, '\0');
    uint32_t x = 12345;
    for (char& c : data) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return data;
}

// A memory file whose Seek stops at 1000 bytes, and whose real paths are long.
class StubbornFile : public ZrGixMemoryFile {
public:
    StubbornFile(const std::string& data, const wchar_t* name)
        : ZrGixMemoryFile(data.data(), data.size(), name) {
        pathA.assign(400, 'a');
        pathA += ".bin";
    }
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override {
        return ZrGixMemoryFile::Seek(offset > 1000 ? 1000 : offset, origin);
    }
    uint32_t GIX_CALL GetRealFileA(const char** path) override {
        *path = pathA.c_str();
        return 1;
    }
    std::string pathA;
};

// A serving side that does not fill the other side's bulk mapping, as a
// broken one might: the file comes in blocks through the transfer buffer.
class BlocksOnlyServer : public ZrRemoteFileServer {
protected:
    void Dispatch() override {
        if (header->command != ZrFileReadBulk)
            ZrRemoteFileServer::Dispatch();
    }
};

// Serves file on a new channel and attaches a proxy to it.
IGixFile* ServeAndAttach(IGixFile* file, ZrRemoteFileServer** server, bool bulk = true) {
    const std::wstring name = NewName();
    *server = bulk ? new ZrRemoteFileServer : new BlocksOnlyServer;
    if (!(*server)->Serve(file, nullptr, name.c_str(), self, self, true))
        return nullptr;
    IGixFile* proxy = nullptr;
    ZrRemoteFileClient::Attach(&proxy, name.c_str(), self, self);
    return proxy;
}

void Stop(ZrRemoteServerBase* server) {
    server->SignalExit();
    server->Release();
}

std::string ReadAll(IGixFile* file, uint32_t chunk) {
    std::string out;
    std::vector<char> buffer(chunk);
    for (;;) {
        const uint32_t got = file->Read(buffer.data(), chunk);
        out.append(buffer.data(), got);
        if (got < chunk)
            return out;
    }
}

TEST(ServedFiles, AFileArrivesByteForByteInAnyChunking) {
    // In bulk reads, and in blocks from a serving side that cannot fill them.
    for (bool bulk : {true, false}) {
        SCOPED_TRACE(bulk ? "bulk reads" : "blocks");
        // Past a first bulk read and a whole following one, which is larger.
        const std::string data = Pattern(ZrFileBulkFirstBytes + ZrFileBulkBytes + 100 * 1024);
        IGixFile* file = new ZrGixMemoryFile(data.data(), data.size(), L"C:\\music\\song.bin");
        ZrRemoteFileServer* server = nullptr;
        IGixFile* proxy = ServeAndAttach(file, &server, bulk);
        file->Release();
        ASSERT_NE(proxy, nullptr);
        EXPECT_EQ(proxy->GetSize(), static_cast<int64_t>(data.size()));
        wchar_t name[64];
        EXPECT_EQ(proxy->GetFileName(name, sizeof(name)), 18u);
        EXPECT_STREQ(name, L"song.bin");
        EXPECT_EQ(proxy->GetFileName(name, 4), 18u);
        EXPECT_STREQ(name, L"");
        for (uint32_t chunk : {1u, 7u, 8192u, 8193u, 65536u, 200000u}) {
            SCOPED_TRACE(chunk);
            ASSERT_EQ(proxy->Seek(0, GixSeekBegin), 0);
            EXPECT_TRUE(ReadAll(proxy, chunk) == data);
            EXPECT_EQ(proxy->Read(name, 2), 0u);  // at the end
        }
        // Two clones at different places share the window, each keeps its place.
        IGixFile* clone = nullptr;
        ASSERT_EQ(proxy->Clone(&clone), 1u);
        proxy->Seek(50000, GixSeekBegin);
        char a[300], b[300];
        for (int i = 0; i < 5; ++i) {
            ASSERT_EQ(proxy->Read(a, 300), 300u);
            ASSERT_EQ(clone->Read(b, 300), 300u);
            EXPECT_EQ(std::string(a, 300), data.substr(50000 + i * 300, 300));
            EXPECT_EQ(std::string(b, 300), data.substr(i * 300, 300));
        }
        EXPECT_EQ(proxy->Seek(-10, GixSeekEnd), static_cast<int64_t>(data.size() - 10));
        EXPECT_EQ(proxy->Read(a, 300), 10u);
        EXPECT_EQ(proxy->Seek(-1, GixSeekBegin), -1);
        const void* whole = nullptr;
        uint64_t size = 0;
        ASSERT_EQ(clone->GetBuffer(&whole, &size), 1u);
        EXPECT_TRUE(std::string(static_cast<const char*>(whole), size) == data);
        clone->Release();
        proxy->Release();
        Stop(server);
    }
}

// Song after song, both ends keep the side mapping of the bulk reads for
// the next file and lend it to one file at a time: a file after another
// reads through the mapping that one left, and of two files open together
// each reads its own bytes.
TEST(ServedFiles, TheBulkMappingIsKeptForTheNextFileAndLentToOneAtATime) {
    const auto playerKeeper = std::make_shared<ZrFileBulkKeeper>();
    const auto runnerKeeper = std::make_shared<ZrFileBulkKeeper>();
    struct Served {
        ZrRemoteFileServer* server = nullptr;
        IGixFile* proxy = nullptr;
    };
    const auto serve = [&](const std::string& data) {
        Served served;
        const std::wstring name = NewName();
        IGixFile* file = new ZrGixMemoryFile(data.data(), data.size(), L"C:\\music\\song.bin");
        served.server = new ZrRemoteFileServer;
        served.server->KeepBulkWith(playerKeeper);
        if (served.server->Serve(file, nullptr, name.c_str(), self, self, true))
            ZrRemoteFileClient::Attach(&served.proxy, name.c_str(), self, self, runnerKeeper);
        file->Release();
        return served;
    };
    const auto end = [](Served& served) {
        if (served.proxy)
            served.proxy->Release();
        Stop(served.server);
    };
    // Larger than two bulk reads, so that of two files read in turns each
    // fetches while the other still reads from its window.
    const std::string one = Pattern(2 * ZrFileBulkBytes + 5000);
    std::string two = one;
    for (char& c : two)
        c = static_cast<char>(c ^ 0x5A);

    // A file alone, then another: both ends keep the mapping the first read
    // through, and the second reads through the same.
    ZrFileBulkKeeper::Mapping runnerSide;
    ZrFileBulkKeeper::Mapping playerSide;
    const void* views[2] = {};
    for (int file = 0; file < 2; ++file) {
        SCOPED_TRACE(file);
        Served alone = serve(file ? two : one);
        ASSERT_NE(alone.proxy, nullptr);
        EXPECT_TRUE(ReadAll(alone.proxy, 65536) == (file ? two : one));
        end(alone);
        ASSERT_TRUE(runnerKeeper->Lend(nullptr, &runnerSide));
        // The server gives its mapping back when its thread ends, a moment later.
        bool kept = false;
        for (int wait = 0; wait < 500 && !kept; ++wait) {
            kept = playerKeeper->Lend(runnerSide.name, &playerSide);
            if (!kept)
                Sleep(10);
        }
        ASSERT_TRUE(kept) << "the player's end did not keep the mapping the runner's end kept";
        if (file) {
            EXPECT_EQ(runnerSide.view, views[0]);
            EXPECT_EQ(playerSide.view, views[1]);
        }
        views[0] = runnerSide.view;
        views[1] = playerSide.view;
        playerKeeper->TakeBack(&playerSide);
        runnerKeeper->TakeBack(&runnerSide);
    }

    // Two files together: the first takes the kept mapping, the second
    // makes its own.
    Served first = serve(one);
    Served second = serve(two);
    ASSERT_NE(first.proxy, nullptr);
    ASSERT_NE(second.proxy, nullptr);
    std::string readOne, readTwo;
    std::vector<char> buffer(100000);
    for (bool more = true; more;) {
        const uint32_t a = first.proxy->Read(buffer.data(), 100000);
        readOne.append(buffer.data(), a);
        const uint32_t b = second.proxy->Read(buffer.data(), 100000);
        readTwo.append(buffer.data(), b);
        more = a == 100000 || b == 100000;
    }
    EXPECT_TRUE(readOne == one);
    EXPECT_TRUE(readTwo == two);
    EXPECT_FALSE(runnerKeeper->Lend(nullptr, &runnerSide)) << "the mapping was not lent";
    end(first);
    end(second);
}

TEST(ServedFiles, PartialSeeksLongPathsEmptyFilesAndAnEndedServer) {
    const std::string data = Pattern(3000);
    StubbornFile* stubborn = new StubbornFile(data, L"stub.bin");
    ZrRemoteFileServer* server = nullptr;
    IGixFile* proxy = ServeAndAttach(stubborn, &server);
    ASSERT_NE(proxy, nullptr);
    // The served side reads forward to where its file's Seek stopped short.
    EXPECT_EQ(proxy->Seek(2500, GixSeekBegin), 2500);
    char bytes[600];
    EXPECT_EQ(proxy->Read(bytes, 600), 500u);
    EXPECT_EQ(std::string(bytes, 500), data.substr(2500));
    EXPECT_EQ(proxy->Seek(2999, GixSeekBegin), 2999);
    EXPECT_EQ(proxy->Seek(5000, GixSeekBegin), -1);  // a short read on the way
    EXPECT_EQ(proxy->Read(bytes, 10), 0u);
    // A real path of 404 ANSI characters arrives whole.
    const char* path = nullptr;
    ASSERT_EQ(proxy->GetRealFileA(&path), 1u);
    EXPECT_EQ(std::string(path), stubborn->pathA);
    const wchar_t* widePath = nullptr;
    EXPECT_EQ(proxy->GetRealFileW(&widePath), 0u);
    EXPECT_EQ(widePath, nullptr);
    stubborn->Release();
    // The served side ends: what the window holds is still read without a
    // call; past it reads give 0 bytes, seeks and the size -1.
    EXPECT_EQ(proxy->Seek(1000, GixSeekBegin), 1000);
    EXPECT_EQ(proxy->Read(bytes, 10), 10u);
    Stop(server);
    Sleep(100);
    EXPECT_EQ(proxy->Read(bytes, 10), 10u);
    EXPECT_EQ(std::string(bytes, 10), data.substr(1010, 10));
    proxy->Seek(0, GixSeekBegin);
    EXPECT_EQ(proxy->Read(bytes, 10), 0u);
    EXPECT_EQ(proxy->GetSize(), -1);
    proxy->Release();

    IGixFile* empty = new ZrGixMemoryFile(data.data(), 0, L"empty.bin");
    proxy = ServeAndAttach(empty, &server);
    empty->Release();
    const void* whole = nullptr;
    uint64_t size = 7;
    EXPECT_EQ(proxy->GetBuffer(&whole, &size), 0u);
    EXPECT_EQ(size, 0u);
    proxy->Release();
    Stop(server);
}

TEST(ServedFiles, AFolderListsAndOpensItsFilesAndSubFolders) {
    TestFolder* folder =
        new TestFolder(L"album", {{L"a.bin", "first"}, {L"b.bin", Pattern(20000)}});
    const std::wstring name = NewName();
    ZrRemoteFileServer* server = new ZrRemoteFileServer;
    ASSERT_TRUE(server->Serve(nullptr, folder, name.c_str(), self, self, true));
    ZrRemoteFolderClient* proxy = new ZrRemoteFolderClient;
    ASSERT_TRUE(proxy->Attach(name.c_str(), self, self));
    wchar_t text[64];
    EXPECT_EQ(proxy->GetName(text, sizeof(text)), 12u);
    EXPECT_STREQ(text, L"album");
    EXPECT_EQ(proxy->EnumEntries(1, text, sizeof(text), 0), 12u);
    EXPECT_STREQ(text, L"b.bin");
    EXPECT_EQ(proxy->EnumEntries(2, text, sizeof(text), 0), 0u);
    IGixFile* file = nullptr;
    ASSERT_EQ(proxy->OpenFile(L"b.bin", &file), 1u);
    EXPECT_TRUE(ReadAll(file, 4096) == Pattern(20000));
    file->Release();
    EXPECT_EQ(proxy->OpenFile(L"missing.bin", &file), 0u);
    EXPECT_EQ(file, nullptr);
    IGixFolder* sub = nullptr;
    ASSERT_EQ(proxy->OpenFolder(L"sub", &sub), 1u);
    ASSERT_EQ(sub->OpenFile(L"inner.bin", &file), 1u);
    EXPECT_EQ(ReadAll(file, 100), "inner");
    file->Release();
    sub->Release();
    proxy->Release();
    folder->Release();
    Stop(server);
}

TEST(ServedFiles, AFolderKeepsAtMostItsLimitOfObjectsOpenForTheOtherSide) {
    TestFolder* folder = new TestFolder(L"album", {{L"a.bin", "first"}});
    const std::wstring name = NewName();
    ZrRemoteFileServer* server = new ZrRemoteFileServer;
    ASSERT_TRUE(server->Serve(nullptr, folder, name.c_str(), self, self, true));
    ZrRemoteFolderClient* proxy = new ZrRemoteFolderClient;
    ASSERT_TRUE(proxy->Attach(name.c_str(), self, self));
    // Files and a sub-folder, whose own opens count against the same limit.
    IGixFolder* sub = nullptr;
    ASSERT_EQ(proxy->OpenFolder(L"sub", &sub), 1u);
    std::vector<IGixFile*> files;
    for (int i = 0; i < static_cast<int>(ZrServedOpenLimit) + 5; ++i) {
        IGixFile* file = nullptr;
        if ((i % 2 ? sub->OpenFile(L"inner.bin", &file) : proxy->OpenFile(L"a.bin", &file)) != 1)
            break;
        files.push_back(file);
    }
    EXPECT_EQ(files.size(), ZrServedOpenLimit - 1u);
    // A file closed by the other side makes room for the next.
    files.back()->Release();
    files.pop_back();
    IGixFile* again = nullptr;
    for (int tries = 0; tries < 200 && !again; ++tries) {
        if (!proxy->OpenFile(L"a.bin", &again))
            Sleep(10);  // its serving thread is still ending
    }
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ReadAll(again, 100), "first");
    again->Release();
    for (IGixFile* file : files)
        file->Release();
    sub->Release();
    proxy->Release();
    folder->Release();
    Stop(server);
}

// A tag store that records what reaches it.
class RecordingTags : public ZrGixTagInfo {
public:
    uint32_t SetValue(const wchar_t* name, const wchar_t* value) override {
        if (!name && !value)
            skipReader = true;
        else if (name && value)
            values[name] = value;
        return 1;
    }
    int32_t GIX_CALL ReadStandardTag(IGixFile* file, IGixFolder* folder, uint32_t type,
                                     uint32_t flags) override {
        if (!file)
            return 1;
        char head[5] = {};
        file->Read(head, 4);
        values[L"head"] = std::wstring(head, head + 4);
        values[L"folder"] = folder ? L"yes" : L"no";
        return static_cast<int32_t>(type * 100 + flags);
    }
    uint32_t GIX_CALL GetValue(const wchar_t* name, wchar_t* buffer, uint32_t bytes) override {
        auto found = values.find(name);
        if (found == values.end())
            return 0;
        const uint32_t needed = static_cast<uint32_t>((found->second.size() + 1) * 2);
        if (needed <= bytes)
            memcpy(buffer, found->second.c_str(), needed);
        return needed;
    }
    uint32_t GIX_CALL SetOverwrite(uint32_t on) override {
        overwrite = on;
        return 1;
    }
    uint32_t GIX_CALL AddPicture(uint32_t type, const wchar_t* typeName, const wchar_t* mime,
                                 const wchar_t*, int32_t w, int32_t h, const void* data,
                                 uint32_t bytes) override {
        picture.assign(static_cast<const char*>(data), bytes);
        pictureInfo = std::to_wstring(type) + L"|" + typeName + L"|" + mime + L"|" +
                      std::to_wstring(w) + L"|" + std::to_wstring(h);
        return 1;
    }

    std::map<std::wstring, std::wstring> values;
    bool skipReader = false;
    uint32_t overwrite = 7;
    std::string picture;
    std::wstring pictureInfo;
};

TEST(ServedTags, ValuesAndPicturesOfAnySizeArriveIntact) {
    RecordingTags* store = new RecordingTags;
    const std::wstring name = NewName();
    ZrRemoteTagInfoServer* server = new ZrRemoteTagInfoServer;
    ASSERT_TRUE(server->Serve(store, name.c_str(), self, self, true));
    ZrRemoteTagInfoClient* tags = new ZrRemoteTagInfoClient;
    ASSERT_TRUE(tags->Attach(name.c_str(), self, self));

    const std::wstring longValue(4096, L'\x3042');
    tags->SetValueWW(L"Title", -1, L"short", -1);
    tags->SetValueWW(L"Comment", -1, longValue.c_str(), -1);
    tags->SetValueAA("Artist", -1, "ansi", -1);
    tags->SetValueWW(L"OnlyName", -1, nullptr, -1);  // sends nothing
    EXPECT_FALSE(store->skipReader);
    tags->SetValueWW(nullptr, -1, nullptr, -1);
    EXPECT_TRUE(store->skipReader);
    EXPECT_EQ(store->values[L"Title"], L"short");
    EXPECT_TRUE(store->values[L"Comment"] == longValue);
    EXPECT_EQ(store->values[L"Artist"], L"ansi");
    EXPECT_EQ(store->values.count(L"OnlyName"), 0u);

    std::vector<wchar_t> buffer(5000, L'x');
    EXPECT_EQ(tags->GetValue(L"Comment", buffer.data(), 5000 * 2), 8194u);
    EXPECT_TRUE(std::wstring(buffer.data()) == longValue);
    EXPECT_EQ(tags->GetValue(L"Missing", buffer.data(), 100), 0u);
    EXPECT_EQ(buffer[0], 0);

    const std::string picture = Pattern(9000);
    tags->AddPicture(3, L"Cover (front)", L"image/png", L"", 640, -480, picture.data(),
                     static_cast<uint32_t>(picture.size()));
    EXPECT_TRUE(store->picture == picture);
    EXPECT_EQ(store->pictureInfo, L"3|Cover (front)|image/png|640|-480");
    tags->SetOverwrite(1);
    EXPECT_EQ(store->overwrite, 1u);

    // The runner serves the song's file back for the host's tag reader.
    const std::string song = "ID3-data";
    IGixFile* file = new ZrGixMemoryFile(song.data(), song.size(), L"song.mp3");
    TestFolder* folder = new TestFolder(L"album", {});
    EXPECT_EQ(tags->ReadStandardTag(file, folder, 2, 5), 205);
    EXPECT_EQ(store->values[L"head"], L"ID3-");
    EXPECT_EQ(store->values[L"folder"], L"yes");
    EXPECT_EQ(tags->ReadStandardTag(nullptr, nullptr, 0, 0), 1);
    file->Release();
    folder->Release();

    tags->Release();
    Stop(server);
    store->Release();
}

class StoreProvider : public ZrGixUnknownImpl<IGixUnkProvider> {
public:
    explicit StoreProvider(IGixConfig* store) : store(store) {}
    uint32_t GIX_CALL CreateInstance(const GUID* iid, void*, void*, void*, void*,
                                     void** out) override {
        *out = nullptr;
        if (!GixIsEqualId(*iid, IID_IGixConfig))
            return 0;
        store->AddRef();
        *out = store;
        return 1;
    }
    IGixConfig* store;
};

TEST(ServedSettings, ValuesOfAnySizeRoundTripAndItemsReachTheEnumerator) {
    HostFolders folders;
    const GUID id = {0x11112222, 0x3333, 0x4444, {5, 6, 7, 8, 9, 10, 11, 12}};
    ZrGixConfig* store = new ZrGixConfig(&id, L"settings_test.gix");
    StoreProvider* provider = new StoreProvider(store);
    const std::wstring name = NewName();
    ZrRemoteConfigServer* server = new ZrRemoteConfigServer;
    ASSERT_TRUE(server->Serve(provider, name.c_str(), self, self, true));
    ZrRemoteConfigClient* config = new ZrRemoteConfigClient(&id);
    ASSERT_TRUE(config->Attach(name.c_str(), self, self));

    const std::wstring big(9000, L'v');
    config->SetStr(L"Main", L"Big", big.c_str());
    std::vector<wchar_t> out(9100);
    EXPECT_EQ(config->GetStr(L"Main", L"Big", out.data(), 9100 * 2, L""), 9001u * 2);
    EXPECT_TRUE(std::wstring(out.data()) == big);
    const std::wstring longDefault(5000, L'd');
    EXPECT_EQ(config->GetStr(L"Main", L"Missing", out.data(), 9100 * 2, longDefault.c_str()),
              5001u * 2);
    EXPECT_TRUE(std::wstring(out.data()) == longDefault);
    config->SetInt(L"Main", L"Int", -123456789012345);
    EXPECT_EQ(config->GetInt(L"Main", L"Int", 0), -123456789012345);
    config->SetFloat(L"Main", L"Float", 0.1);
    EXPECT_EQ(config->GetFloat(L"Main", L"Float", 0), 0.1);
    const std::string blob = Pattern(12000);
    config->SetBin(L"Main", L"Blob", blob.data(), static_cast<uint32_t>(blob.size()));
    std::vector<char> bin(12000);
    EXPECT_EQ(config->GetBin(L"Main", L"Blob", bin.data(), 12000), 12000u);
    EXPECT_TRUE(std::string(bin.data(), 12000) == blob);
    // Asked for fewer bytes than stored: nothing copied, all zeroed, the count returned.
    std::vector<char> small(16, 'z');
    EXPECT_EQ(config->GetBin(L"Main", L"Blob", small.data(), 16), 12000u);
    EXPECT_EQ(std::string(small.data(), 16), std::string(16, '\0'));

    ZrGixConfigEnumerator* enumerator = new ZrGixConfigEnumerator;
    server->SetEnumerator(enumerator);
    GixConfigSection section = {L"Sound", nullptr, L"help"};
    EXPECT_EQ(config->AddSection(&section), 1u);
    GixConfigItem item{};
    item.type = GixConfigInteger;
    item.section = L"Sound";
    item.key = L"Gain";
    EXPECT_EQ(config->AddItem(&item), 1u);
    server->SetEnumerator(nullptr);
    ASSERT_NE(enumerator->GetSection(0), nullptr);
    enumerator->Release();

    // The player's side gone: reads give the defaults.
    Stop(server);
    Sleep(100);
    EXPECT_EQ(config->GetInt(L"Main", L"Int", 5), 5);
    EXPECT_EQ(config->GetStr(L"Main", L"Big", out.data(), 20, L"dflt"), 10u);
    EXPECT_STREQ(out.data(), L"dflt");
    config->Release();
    provider->Release();
    store->Release();
}

// The settings store of a plug-in record in a plug-in tree of the test's own.
class ServedStore : public PluginTree {};

// The runner asks for the plug-in's own settings store from the channel's
// serving thread while the main thread unloads the plug-in, which saves the
// record's store and lets go of it. Every store handed out stays whole (a
// freed one answers garbage or brings the process down), and none outlives
// its users: a store left behind would hold the shared copy, so a store made
// afterwards would not read the file. The rounds are few here; set
// ORVAN_STORE_ROUNDS for a longer run.
TEST_F(ServedStore, ARunnerAsksForItsStoreWhileThePluginUnloads) {
    Add(L"a.gix", "exts=.ta\nguid=1");
    ZrDecGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    ZrGix* record = manager.FindByPath(L"..\\x64\\Plugins\\a.gix");
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->Load());
    const GUID id = record->GetModuleInfo().Guid();
    const std::wstring name = NewName();
    ZrRemoteConfigServer* server = new ZrRemoteConfigServer;
    ASSERT_TRUE(server->Serve(record, name.c_str(), self, self, true));
    ZrRemoteConfigClient* client = new ZrRemoteConfigClient(&id);
    ASSERT_TRUE(client->Attach(name.c_str(), self, self));

    int rounds = 100;
    if (const char* text = std::getenv("ORVAN_STORE_ROUNDS"))
        rounds = std::max(1, atoi(text));
    std::atomic<bool> stop{false};
    std::atomic<int> asked{0};
    std::atomic<int> wrong{0};
    std::thread runner([&] {
        for (int i = 1; !stop; ++i) {
            client->SetPluginId(id);  // the store asked for again
            client->SetInt(L"Stress", L"Round", i);
            if (client->GetInt(L"Stress", L"Round", -1) != i)
                ++wrong;
            ++asked;
        }
    });
    for (int round = 0; round < rounds; ++round) {
        record->Unload();
        ASSERT_TRUE(record->Load());
    }
    stop = true;
    runner.join();
    EXPECT_GT(asked.load(), 0);
    EXPECT_EQ(wrong.load(), 0);
    server->SignalExit();
    EXPECT_EQ(server->WaitEnd(10000), WAIT_OBJECT_0);
    server->Release();
    client->Release();
    record->Unload();

    ZrGixConfig* probe = new ZrGixConfig(&id, record->GetRelativePath());
    wchar_t path[MAX_PATH];
    probe->GetFilePath(path, sizeof(path));
    probe->Release();
    DeleteFileW(path);
    ZrGixConfig* after = new ZrGixConfig(&id, record->GetRelativePath());
    EXPECT_EQ(after->GetInt(L"Stress", L"Round", -1), -1) << "a store was left behind";
    after->Release();
}

// A serving side that answers every command with lengths past everything.
class GarbageServer : public ZrRemoteServerBase {
public:
    GarbageServer() : ZrRemoteServerBase(ZrChannelDataFile, ZrChannelKindFile) {}

protected:
    void Dispatch() override {
        header->argument3 = header->command == ZrFileSeek ? header->argument1 : 0xFFFFFFFFull;
        memset(data, 0x41, ZrChannelDataFile);
    }
};

TEST(ServedFiles, AServingSideThatAnswersGarbageIsRefused) {
    const std::wstring name = NewName();
    GarbageServer* server = new GarbageServer;
    ASSERT_TRUE(server->Open(name.c_str(), self, self, true));
    server->Start(false);
    IGixFile* proxy = nullptr;
    ASSERT_TRUE(ZrRemoteFileClient::Attach(&proxy, name.c_str(), self, self));
    std::vector<char> buffer(100 + 64, 'g');
    EXPECT_EQ(proxy->Read(buffer.data(), 100), 0u);  // "read" more than a block
    EXPECT_EQ(std::string(buffer.data() + 100, 64), std::string(64, 'g'));
    wchar_t text[300];
    EXPECT_EQ(proxy->GetFileName(text, sizeof(text)), 0u);  // no terminator
    EXPECT_STREQ(text, L"");
    const wchar_t* path = nullptr;
    proxy->GetRealFileW(&path);
    EXPECT_TRUE(path == nullptr || wcslen(path) < 260);
    proxy->Release();

    ZrRemoteFolderClient* folder = new ZrRemoteFolderClient;
    ASSERT_TRUE(folder->Attach(name.c_str(), self, self));
    EXPECT_EQ(folder->EnumEntries(0, text, sizeof(text), 0), 0u);
    IGixFile* opened = nullptr;
    EXPECT_EQ(folder->OpenFile(L"x", &opened), 0u);  // no channel name comes back
    folder->Release();
    Stop(server);
}

}  // namespace
