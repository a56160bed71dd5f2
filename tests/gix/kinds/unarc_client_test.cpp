// The archive client of the runner on its own: entries fetched in order and
// answered from its cache, every field of an entry record carried unchanged,
// and a pooled client that knows nothing of the archive it served.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gix/files/arc_index.h"
#include "gix/remote/remote_pool.h"
#include "gix/remote/remote_unarc_client.h"
#include "gix/host/unarc_manager.h"
#include "tests/gix/kinds/kind_test_support.h"
#include "tests/gixhost/gix_test_files.h"

namespace {

class UnArcClient : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Add(KindTree::TestPlugin(L"gix_test_unarc.gix"), L"UnArc\\tar.gix", "marks=1");
        manager.Load(nullptr, nullptr, nullptr);
        record = manager.FindForFile(L".tar");
    }
    // A loaded client with nested.tar open, or null.
    ZrRemoteUnArcClient* OpenClient() {
        ZrRemoteUnArcClient* client = ZrRemoteUnArcClient::Create();
        ZrGixLocalFile* file = ZrOpenLocalFile(ArchiveFixture(L"nested.tar"));
        const bool opened = client->Load(nullptr, record->GetFullPath(), 64, record) && file &&
                            client->Open(file, nullptr, KindTree::TempName().c_str());
        if (file)
            file->Release();
        if (!opened) {
            client->Release();
            return nullptr;
        }
        return client;
    }

    KindTree tree;
    ZrArcGixManager manager;
    ZrArcGix* record = nullptr;
};

TEST_F(UnArcClient, EntriesComeInOrderAndAgainFromTheCache) {
    ASSERT_NE(record, nullptr);
    ZrRemoteUnArcClient* client = OpenClient();
    ASSERT_NE(client, nullptr);
    const GixArchiveEntry* entry = nullptr;
    // Beyond the next uncached entry: nothing.
    EXPECT_EQ(client->GetEntry(5, &entry), 0u);
    EXPECT_EQ(entry, nullptr);
    const GixArchiveEntry* first = nullptr;
    const GixArchiveEntry* second = nullptr;
    ASSERT_EQ(client->GetEntry(0, &first), 1u);
    ASSERT_EQ(client->GetEntry(1, &second), 1u);
    EXPECT_EQ(client->CachedEntries(), 2u);
    // Asked again: the same record, fetched no more.
    ASSERT_EQ(client->GetEntry(0, &entry), 1u);
    EXPECT_EQ(entry, first);
    EXPECT_EQ(client->CachedEntries(), 2u);
    EXPECT_STREQ(first->path, L"readme.txt");
    EXPECT_STREQ(second->path, L"inner.tar");
    ASSERT_EQ(client->GetEntry(2, &entry), 1u);
    EXPECT_EQ(client->GetEntry(3, &entry), 0u);  // past the last
    EXPECT_EQ(client->CachedEntries(), 3u);
    client->Release();
}

// The count an archive claims is no limit: a plug-in that claims fewer
// entries than it holds (a stale header, folders left out of the count)
// lists them all, through the runner and through the host's index.
TEST_F(UnArcClient, EntriesPastTheCountTheArchiveClaimsAreListed) {
    tree.Add(KindTree::TestPlugin(L"gix_test_unarc.gix"), L"UnArc\\few.gix", "exts=.few\nclaim=2");
    ZrArcGixManager few;
    few.Load(nullptr, nullptr, nullptr);
    ZrArcGix* claimed = few.FindForFile(L".few");
    ASSERT_NE(claimed, nullptr);
    ZrRemoteUnArcClient* client = ZrRemoteUnArcClient::Create();
    ZrGixLocalFile* file = ZrOpenLocalFile(ArchiveFixture(L"nested.tar"));
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(client->Load(nullptr, claimed->GetFullPath(), 64, claimed));
    ASSERT_TRUE(client->Open(file, nullptr, KindTree::TempName().c_str()));
    file->Release();
    const GixArchiveInfo* info = nullptr;
    ASSERT_EQ(client->GetInfo(&info), 1u);
    EXPECT_EQ(info->entryCount, 2);
    const GixArchiveEntry* entry = nullptr;
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(client->GetEntry(i, &entry), 1u) << i;
    EXPECT_EQ(client->GetEntry(3, &entry), 0u) << "past the last";
    EXPECT_EQ(client->CachedEntries(), 3u);

    // The index over it: every member listed and found by name.
    ZrArcIndex* index = new ZrArcIndex(client, KindTree::TempName().c_str());
    client->Release();
    std::vector<std::wstring> names;
    index->Lock();
    ZrArcIndex::Slot* slot = nullptr;
    for (uint32_t s = 0; index->GetSlot(s, &slot) && slot; ++s)
        names.push_back(slot->entry->path);
    index->Unlock();
    const std::wstring deepest = L"folder_with_a_name_long_enough/folder_with_a_name_long_enough/"
                                 L"folder_with_a_name_long_enough/"
                                 L"and_a_file_name_to_pass_the_field.txt";
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), L"readme.txt");
    EXPECT_EQ(names.back(), deepest);
    EXPECT_GE(index->FindByName(deepest.c_str(), nullptr), 0);
    index->Release();
}

TEST_F(UnArcClient, AnEntryRecordArrivesAsThePluginMadeIt) {
    ASSERT_NE(record, nullptr);
    // In process, the plug-in's own records.
    IGixUnArcWrapper* wrapper = record->CreateWrapper();
    ASSERT_NE(wrapper, nullptr);
    ASSERT_FALSE(wrapper->IsViaRunner());
    ZrGixLocalFile* file = ZrOpenLocalFile(ArchiveFixture(L"nested.tar"));
    ASSERT_EQ(wrapper->Open(file, nullptr, KindTree::TempName().c_str()), 1u);
    file->Release();
    ZrRemoteUnArcClient* client = OpenClient();
    ASSERT_NE(client, nullptr);
    const GixArchiveInfo* local = nullptr;
    const GixArchiveInfo* remote = nullptr;
    ASSERT_EQ(wrapper->GetInfo(&local), 1u);
    ASSERT_EQ(client->GetInfo(&remote), 1u);
    EXPECT_EQ(memcmp(local, remote, sizeof(GixArchiveInfo)), 0);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const GixArchiveEntry* mine = nullptr;
        const GixArchiveEntry* carried = nullptr;
        ASSERT_EQ(wrapper->GetEntry(i, &mine), 1u);
        ASSERT_EQ(client->GetEntry(i, &carried), 1u);
        EXPECT_EQ(carried->size, 72u);
        EXPECT_EQ(carried->unused1, 0x10000000u + i);
        EXPECT_EQ(carried->unused2, 0x2000000000000000ull + i);
        // Every byte from offset 24 to the record's end, size and time among them.
        EXPECT_EQ(memcmp(reinterpret_cast<const char*>(mine) + 24,
                         reinterpret_cast<const char*>(carried) + 24, 48),
                  0);
        EXPECT_STREQ(carried->path, mine->path);
        EXPECT_STREQ(carried->text, mine->text);
    }
    client->Release();
    wrapper->Release();
}

TEST_F(UnArcClient, APooledClientKnowsNoArchiveUntilItsNextOpen) {
    ASSERT_NE(record, nullptr);
    ZrRemoteUnArcClient* client = OpenClient();
    ASSERT_NE(client, nullptr);
    const GixArchiveInfo* info = nullptr;
    EXPECT_EQ(client->GetInfo(&info), 1u);
    const GixArchiveEntry* entry = nullptr;
    EXPECT_EQ(client->GetEntry(0, &entry), 1u);
    const DWORD runner = client->ServingProcessId();
    client->Release();
    EXPECT_EQ(ZrRemotePoolCount(), 1);

    ZrRemoteUnArcClient* again = ZrRemoteUnArcClient::Create();
    ASSERT_EQ(again, client);  // the same connection, the same runner
    EXPECT_EQ(again->ServingProcessId(), runner);
    EXPECT_EQ(again->GetInfo(&info), 0u);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(again->GetEntry(0, &entry), 0u);
    EXPECT_EQ(again->CachedEntries(), 0u);
    again->Release();
    ZrRemoteUnArcClient* reopened = OpenClient();
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->ServingProcessId(), runner);
    EXPECT_EQ(reopened->GetInfo(&info), 1u);
    EXPECT_EQ(info->entryCount, 3);
    reopened->Release();
}

}  // namespace
