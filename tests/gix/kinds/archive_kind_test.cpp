// The archive kind over copies of the test archive plug-in: members listed,
// opened and nested, the settings notice, the extraction folder's removal
// (links inside it are never followed), and Musepack members decoded by
// zrmpc exactly as the loose files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gix/host/decoder_manager.h"
#include "gix/files/folder_removal.h"
#include "gix/host/unarc_manager.h"
#include "tests/gix/kinds/kind_test_support.h"
#include "tests/base/files/plant_link.h"
#include "tests/gixhost/gix_render.h"
#include "tests/gixhost/gix_test_files.h"

namespace {

// Tests that need a manager add their plug-ins to the tree first and call LoadManager afterwards.
// In a test that needs none the pointer stays null.
class ArchiveKind : public ::testing::Test {
protected:
    // The test archive plug-in at UnArc\<relative> with the recipe lines.
    void AddArchive(const std::wstring& relative, const std::string& recipe) {
        tree.Add(KindTree::TestPlugin(L"gix_test_unarc.gix"), L"UnArc\\" + relative, recipe);
    }
    // Meant to be called once per test: a second call would overwrite the pointer, and TearDown
    // could then delete only the newer manager.
    ZrArcGixManager* LoadManager() {
        manager = new ZrArcGixManager;
        manager->Load(nullptr, nullptr, nullptr);
        return manager;
    }
    // gtest runs this before it destroys the fixture, and also after a failed ASSERT, so the
    // manager is gone before the tree that holds its plug-ins. Deleting a null pointer does
    // nothing.
    void TearDown() override { delete manager; }

    // Opens the archive file at path through the record chosen for .tar.
    IGixUnArcWrapper* OpenArchive(const std::wstring& path, const std::wstring& tempFolder) {
        // A null result covers three cases: no record for .tar, no wrapper from the record, or an
        // Open that failed. Otherwise the caller owns one reference and has to Release it, which
        // also decides when the folder at tempFolder goes.
        ZrArcGix* record = manager->FindForFile(L".tar");
        if (!record)
            return nullptr;
        IGixUnArcWrapper* wrapper = record->CreateWrapper();
        if (!wrapper)
            return nullptr;
        ZrGixLocalFile* file = ZrOpenLocalFile(path);
        const uint32_t opened = file ? wrapper->Open(file, nullptr, tempFolder.c_str()) : 0;
        if (file)
            file->Release();
        // The file reference above has ended whatever Open returned, and a wrapper that did not
        // open ends here too, so the caller has nothing to release after a null result.
        if (!opened) {
            wrapper->Release();
            return nullptr;
        }
        return wrapper;
    }

    KindTree tree;
    ZrArcGixManager* manager = nullptr;
};

// Counts up from index 0 until GetEntry returns 0 or hands back a null entry, so it needs no entry
// count. The paths are copied into strings and stay usable after the archive has been released.
std::vector<std::wstring> EntryPaths(IGixUnArc* archive) {
    std::vector<std::wstring> paths;
    const GixArchiveEntry* entry = nullptr;
    for (uint32_t i = 0; archive->GetEntry(i, &entry) && entry; ++i)
        paths.push_back(entry->path);
    return paths;
}

// Starts at the file's current position without rewinding, so a caller that has already read or
// moved gets only the remainder. The first Read that returns 0 ends the loop.
std::string ReadAll(IGixFile* file) {
    std::string bytes;
    char buffer[1000];
    for (uint32_t got; (got = file->Read(buffer, sizeof(buffer))) > 0;)
        bytes.append(buffer, got);
    return bytes;
}

// The marker text keeps a member that could not be opened apart from an empty one, which gives an
// empty string.
std::string ReadMember(IGixUnArc* archive, uint32_t index) {
    IGixFile* file = nullptr;
    if (!archive->OpenEntry(index, &file, 0) || !file)
        return "<not opened>";
    std::string bytes = ReadAll(file);
    file->Release();
    return bytes;
}

TEST_F(ArchiveKind, MembersAreListedOpenedAndNestedByBothWrappers) {
    AddArchive(L"tar\\tar.gix", "");
    LoadManager();
    EXPECT_EQ(manager->FindForFile(L".zip"), nullptr);
    for (const WrapperChoice& choice : BothWrappers) {
        SCOPED_TRACE(choice.name);
        // The choice is made on the record, so it has to come before OpenArchive creates the
        // wrapper. The IsViaRunner check below confirms that it took effect.
        ChooseWrapper(manager->FindForFile(L".tar"), choice.viaRunner);
        IGixUnArcWrapper* outer = OpenArchive(ArchiveFixture(L"nested.tar"), KindTree::TempName());
        ASSERT_NE(outer, nullptr);
        EXPECT_EQ(outer->IsViaRunner(), choice.viaRunner);
        const GixArchiveInfo* info = nullptr;
        ASSERT_EQ(outer->GetInfo(&info), 1u);
        EXPECT_EQ(info->entryCount, 3);
        // Three folder names of 31 characters with their slashes and a file name of 37 make 130,
        // more than the 100 bytes of a tar header's name field. The listing therefore has to take
        // the path from more than that one field.
        const std::wstring longName =
            L"folder_with_a_name_long_enough/folder_with_a_name_long_enough/"
            L"folder_with_a_name_long_enough/"
            L"and_a_file_name_to_pass_the_field.txt";
        EXPECT_EQ(EntryPaths(outer),
                  (std::vector<std::wstring>{L"readme.txt", L"inner.tar", longName}));
        EXPECT_EQ(ReadMember(outer, 0), "outer\n");
        EXPECT_EQ(ReadMember(outer, 2), "long\n");

        // The member inner.tar opened as a file is an archive again.
        IGixFile* innerFile = nullptr;
        // 10240 is the member's size, 20 blocks of 512, as GetSize reports it in the forward-only
        // test. ReadMember passes 0 for the same argument.
        ASSERT_EQ(outer->OpenEntry(1, &innerFile, 10240), 1u);
        wchar_t name[64];
        // The size is given in bytes, so 128 here, not the 64 characters of the array.
        innerFile->GetFileName(name, sizeof(name));
        EXPECT_STREQ(name, L"inner.tar");
        IGixUnArcWrapper* inner = manager->FindForFile(L".tar")->CreateWrapper();
        ASSERT_NE(inner, nullptr);
        ASSERT_EQ(inner->Open(innerFile, nullptr, KindTree::TempName().c_str()), 1u);
        // Ends the test's own reference only. The reads through inner below need the member to
        // stay open, so they depend on what inner itself holds.
        innerFile->Release();
        EXPECT_EQ(EntryPaths(inner),
                  (std::vector<std::wstring>{L"deep/", L"deep/x.txt", L"y.txt"}));
        const GixArchiveEntry* entry = nullptr;
        ASSERT_EQ(inner->GetEntry(1, &entry), 1u);
        EXPECT_EQ(entry->fileSize, 700u);
        // 2026-12-14 00:00 UTC, as the fixture's members carry it.
        const uint64_t time = static_cast<uint64_t>(entry->lastWriteTime.dwHighDateTime) << 32 |
                              entry->lastWriteTime.dwLowDateTime;
        // A FILETIME counts units of 100 ns from 1601. The 11644473600 seconds between 1601 and
        // 1970 are added to the Unix time, giving 13441680000 seconds, and each second holds
        // 10000000 units.
        EXPECT_EQ(time, (1797206400ull + 11644473600ull) * 10000000ull);
        EXPECT_EQ(ReadMember(inner, 1), std::string(700, 'x'));
        EXPECT_EQ(ReadMember(inner, 2), "why\n");
        IGixFile* folderFile = nullptr;
        EXPECT_EQ(inner->OpenEntry(0, &folderFile, 0), 0u);  // a folder is not a file
        // The inner archive has entries 0 to 2, so 3 is the first index past the end. This 0 is
        // also what stops EntryPaths.
        EXPECT_EQ(inner->GetEntry(3, &entry), 0u);
        // The inner archive keeps reading after the outer wrapper is gone.
        outer->Release();
        EXPECT_EQ(ReadMember(inner, 2), "why\n");
        inner->Release();
    }
}

TEST_F(ArchiveKind, DamagedArchivesListWhatIsWhole) {
    AddArchive(L"tar.gix", "");
    LoadManager();
    struct Case {
        const wchar_t* file;
        bool opens;
        std::vector<std::wstring> paths;
    };
    const Case cases[] = {
        {L"damaged.tar", true, {L"good.txt"}},    // a header with a wrong checksum ends the list
        {L"truncated.tar", true, {L"good.txt"}},  // a member cut short is not listed
        {L"not_a_tar.tar", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file);
        const std::wstring folder = KindTree::TempName();
        // The steps of OpenArchive are written out because that helper releases a wrapper whose
        // Open failed, while the last case has to go on asking such a wrapper for its folder and
        // info.
        IGixUnArcWrapper* wrapper = manager->FindForFile(L".tar")->CreateWrapper();
        ASSERT_NE(wrapper, nullptr);
        ZrGixLocalFile* file = ZrOpenLocalFile(ArchiveFixture(c.file));
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(wrapper->Open(file, nullptr, folder.c_str()) != 0, c.opens);
        file->Release();
        if (c.opens) {
            // The intact member comes ahead of the damage, so it must be listed alone and its
            // bytes must still come out in full.
            EXPECT_EQ(EntryPaths(wrapper), c.paths);
            EXPECT_EQ(ReadMember(wrapper, 0), "good\n");
        } else {
            // Nothing to delete later: the folder text stays empty.
            EXPECT_STREQ(wrapper->GetTempFolder(), L"");
            const GixArchiveInfo* info = nullptr;
            EXPECT_EQ(wrapper->GetInfo(&info), 0u);
        }
        wrapper->Release();
    }
}

TEST_F(ArchiveKind, ForwardOnlyMembersReadOnwardOnly) {
    AddArchive(L"forward.gix", "forward=1");
    LoadManager();
    IGixUnArcWrapper* wrapper = OpenArchive(ArchiveFixture(L"nested.tar"), KindTree::TempName());
    ASSERT_NE(wrapper, nullptr);
    IGixFile* file = nullptr;
    ASSERT_EQ(wrapper->OpenEntry(1, &file, 10240), 1u);
    EXPECT_EQ(file->GetSize(), 10240);
    EXPECT_EQ(file->Seek(600, GixSeekBegin), 600);  // onwards: skipped
    EXPECT_EQ(file->Seek(100, GixSeekBegin), -1);   // back: refused, position kept
    EXPECT_EQ(file->Seek(0, GixSeekEnd), -1);
    // A move of 0 from the current position asks where the file stands. The answer 600 shows that
    // neither refused seek moved it, which the Read below depends on.
    EXPECT_EQ(file->Seek(0, GixSeekCurrent), 600);
    IGixFile* clone = nullptr;
    // Clone, GetBuffer and GetRealFileW would each open another way to the member's bytes besides
    // the single onward pass, so a forward-only member has to answer 0 to all three.
    EXPECT_EQ(file->Clone(&clone), 0u);
    const void* data = nullptr;
    uint64_t size = 0;
    EXPECT_EQ(file->GetBuffer(&data, &size), 0u);
    const wchar_t* path = nullptr;
    EXPECT_EQ(file->GetRealFileW(&path), 0u);
    // The bytes after the skip are those of the whole member at 600.
    const std::string whole = ReadBytes(ArchiveFixture(L"nested.tar"));
    char buffer[200];
    ASSERT_EQ(file->Read(buffer, sizeof(buffer)), sizeof(buffer));
    // inner.tar's data follows readme.txt's header and block, and its own header.
    EXPECT_EQ(std::string(buffer, sizeof(buffer)), whole.substr(3 * 512 + 600, sizeof(buffer)));
    file->Release();
    wrapper->Release();
}

TEST_F(ArchiveKind, ASettingsChangeReachesTheArchiveOnceBeforeItsNextOpenEntry) {
    const std::string log = tree.RootNarrow(L"calls.log");
    AddArchive(L"tar.gix", "calllog=" + log);
    LoadManager();
    IGixUnArcWrapper* wrapper = OpenArchive(ArchiveFixture(L"nested.tar"), KindTree::TempName());
    ASSERT_NE(wrapper, nullptr);
    IGixUnArc* archive = wrapper->AsUnArc();
    // Leaves a mark with the live wrapper and calls nothing in the plug-in yet; the empty log
    // further down proves it.
    manager->FindForFile(L".tar")->NotifyWrappers();
    EXPECT_EQ(archive->UpdateConfig(nullptr), 0u);  // the archive part only marks it
    const GixArchiveInfo* info = nullptr;
    const GixArchiveEntry* entry = nullptr;
    archive->GetInfo(&info);
    archive->GetEntry(0, &entry);
    // Asking for info and entries does not deliver the notice, so the log has to be empty still
    // after both calls.
    EXPECT_EQ(ReadBytes(tree.Root(L"calls.log")), "");
    ReadMember(archive, 0);
    ReadMember(archive, 2);
    // Two marks were set, by NotifyWrappers and by the direct UpdateConfig, yet the plug-in sees
    // one call, ahead of the first OpenEntry. The second OpenEntry finds no mark left.
    EXPECT_EQ(ReadBytes(tree.Root(L"calls.log")), "UpdateConfig\nOpenEntry 0\nOpenEntry 2\n");
    wrapper->Release();
}

TEST_F(ArchiveKind, TheLastReleaseOfEitherPartEndsTheWrapperAndItsFolder) {
    AddArchive(L"tar.gix", "");
    LoadManager();
    ZrArcGix* record = manager->FindForFile(L".tar");
    const std::wstring folder = KindTree::TempName();
    IGixUnArcWrapper* wrapper = OpenArchive(ArchiveFixture(L"nested.tar"), folder);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(std::wstring(wrapper->GetTempFolder()), folder);
    // The plug-in extracts a member of a subfolder into the folder.
    IGixFile* member = nullptr;
    ASSERT_EQ(wrapper->OpenEntry(2, &member, 5), 1u);
    const wchar_t* real = nullptr;
    ASSERT_EQ(member->GetRealFileW(&real), 1u);
    EXPECT_EQ(ReadBytes(real), "long\n");
    member->Release();

    // Held and released through the plug-in interface, as the archive index holds it.
    void* unarc = nullptr;
    // QueryInterface hands out a counted reference, as COM requires, so part owes one Release of
    // its own besides the creator's.
    ASSERT_EQ(wrapper->AsUnArc()->QueryInterface(&IID_IGixUnArc, &unarc), GixOk);
    IGixUnArc* part = static_cast<IGixUnArc*>(unarc);
    wrapper->Release();  // the creator's reference
    EXPECT_TRUE(FileExists(folder));
    // The wrapper and its folder outlive the creator's Release because part still holds a
    // reference to the same object.
    EXPECT_EQ(record->GetLiveCount(), 1);
    // The returned 0 is the remaining count. The record's live count and the folder are checked
    // straight afterwards, so both have to be settled within this call.
    EXPECT_EQ(part->Release(), 0u);
    EXPECT_EQ(record->GetLiveCount(), 0);
    EXPECT_FALSE(FileExists(folder));
}

TEST_F(ArchiveKind, RecursiveRemovalStaysInsideTheTemporaryWorkFolder) {
    auto makeTree = [](const std::wstring& top) {
        // Names are joined straight on to top, so top has to end in a backslash. The second level
        // of folders makes the removal go deeper than one step.
        ZrCreateFolders((top + L"a\\b").c_str(), true);
        WriteBytes(top + L"one.txt", "1");
        WriteBytes(top + L"a\\b\\two.txt", "2");
    };
    const std::wstring outside = tree.Root(L"music\\");
    makeTree(outside);
    const std::wstring inside = KindTree::TempName();
    makeTree(inside);
    // Begins with the work folder's path, but "..\" leads out of it.
    wchar_t system[MAX_PATH];
    // GetTempPathW returns the length without the terminating null, and the path ends in a
    // backslash, so cutting outside at this length leaves a relative path that can be appended.
    const size_t systemLength = GetTempPathW(MAX_PATH, system);
    ASSERT_EQ(outside.compare(0, systemLength, system), 0);
    // The first "..\" takes back the made-up XY and the second leaves the work folder. With the
    // work folder directly in the system's temporary folder, the rest of the path leads to the
    // music tree, so a plain comparison of beginnings would let it through.
    const std::wstring escape =
        std::wstring(ZrTempFolder) + L"XY\\..\\..\\" + outside.substr(systemLength);
    ZrRemoveFolderRecursive(outside.c_str());
    ZrRemoveFolderRecursive(escape.c_str());
    ZrRemoveFolderRecursive(inside.substr(0, inside.size() - 1).c_str());  // no final '\'
    EXPECT_EQ(ReadBytes(outside + L"a\\b\\two.txt"), "2");
    EXPECT_TRUE(FileExists(inside + L"a\\b\\two.txt"));
    // The same folder as in the refused call above, now with its final backslash. It goes with its
    // contents, while the work folder around it has to stay.
    ZrRemoveFolderRecursive(inside.c_str());
    EXPECT_FALSE(FileExists(inside));
    EXPECT_TRUE(FileExists(ZrTempFolder));
}

TEST_F(ArchiveKind, LinksInAnExtractionFolderAreNeverFollowed) {
    AddArchive(L"tar.gix", "");
    LoadManager();
    // What a link could lead to: a user's folder with a song.
    const std::wstring victim = tree.Root(L"music");
    ZrCreateFolders((victim + L"\\album").c_str(), true);
    WriteBytes(victim + L"\\album\\song.mpc", "song");
    WriteBytes(victim + L"\\single.mpc", "single");

    const std::wstring folder = KindTree::TempName();
    IGixUnArcWrapper* wrapper = OpenArchive(ArchiveFixture(L"nested.tar"), folder);
    ASSERT_NE(wrapper, nullptr);
    IGixFile* member = nullptr;
    ASSERT_EQ(wrapper->OpenEntry(2, &member, 5), 1u);
    const wchar_t* real = nullptr;
    ASSERT_EQ(member->GetRealFileW(&real), 1u);  // the folder and a subfolder exist now
    member->Release();
    const std::wstring sub = folder + L"folder_with_a_name_long_enough\\";
    // One link leads to a folder and lies a level down; the other leads to a file and lies at the
    // top. The removal thus meets both kinds while walking the tree.
    if (!PlantLink(sub + L"album_link", victim + L"\\album", true) ||
        !PlantLink(folder + L"single_link.mpc", victim + L"\\single.mpc", false)) {
        // GTEST_SKIP returns from the test at once, so the wrapper is released first; otherwise it
        // would still be live when TearDown deletes the manager.
        wrapper->Release();
        GTEST_SKIP() << "links cannot be made here";
    }
    // The last reference: the folder is removed within this call, while the links are in place.
    // Following album_link would cost the victim its song.
    wrapper->Release();

    EXPECT_EQ(ReadBytes(victim + L"\\album\\song.mpc"), "song");
    EXPECT_EQ(ReadBytes(victim + L"\\single.mpc"), "single");
    // The extracted member went; a link is removed as a link where the file
    // system allows it, else it stays (with the folders that hold it).
    EXPECT_FALSE(FileExists(sub + L"folder_with_a_name_long_enough\\folder_with_a_name_long_"
                                  L"enough\\and_a_file_name_to_pass_the_field.txt"));
}

// Musepack files inside a tar decode through the archive kind exactly as the
// same files on disk do.
TEST_F(ArchiveKind, MusepackMembersDecodeAsTheLooseFilesFromBothWrappers) {
    AddArchive(L"tar.gix", "");
    tree.Add(EnvironmentFolder("ORVAN_DIST_DIR") + L"\\Plugins\\zrmpc\\zrmpc.gix",
             L"Plugins\\zrmpc\\zrmpc.gix", "");
    LoadManager();
    ZrDecGixManager decoders;
    decoders.Load(nullptr, nullptr, nullptr);
    ZrDecGix* zrmpc = decoders.FindForFile(L".mpc");
    ASSERT_NE(zrmpc, nullptr);

    // Both sources go through this one function, so a difference in the samples can come only from
    // the file behind them. If no wrapper is made, or Open or Select fails, the samples stay empty
    // and the caller's rate keeps its 0.
    auto decode = [&](IGixFile* file, uint32_t* rate) {
        std::vector<double> samples;
        IGixDecoderWrapper* wrapper = zrmpc->CreateWrapper();
        GixOpenRequest request = {};
        request.size = sizeof(request);
        if (!wrapper)
            return samples;
        const GixSoundInfo* info = nullptr;
        if (wrapper->Open(&request, file, nullptr) &&
            wrapper->GetDecoder()->Select(1, &info, nullptr, 0) == 1 && info) {
            *rate = info->sampleRate;
            ZrRenderRest(wrapper->GetDecoder(), info->channels, 4096, &samples, 10000000);
        }
        wrapper->Release();
        return samples;
    };

    for (const WrapperChoice& choice : BothWrappers) {
        SCOPED_TRACE(choice.name);
        ChooseWrapper(manager->FindForFile(L".tar"), choice.viaRunner);
        IGixUnArcWrapper* archive = OpenArchive(ArchiveFixture(L"music.tar"), KindTree::TempName());
        ASSERT_NE(archive, nullptr);
        EXPECT_EQ(archive->IsViaRunner(), choice.viaRunner);
        EXPECT_EQ(EntryPaths(archive),
                  (std::vector<std::wstring>{L"a.mpc", L"sub/", L"sub/b.mpc"}));
        struct Case {
            uint32_t entry;
            const wchar_t* loose;
            uint32_t rate;
        };
        // Entry 1 is the folder "sub/", so the members to decode are 0 and 2. The loose copy of
        // sub/b.mpc lies without that folder.
        for (const Case& c : {Case{0, L"a.mpc", 44100}, Case{2, L"b.mpc", 48000}}) {
            SCOPED_TRACE(testing::Message() << c.loose);
            IGixFile* member = nullptr;
            ASSERT_EQ(archive->OpenEntry(c.entry, &member, 0), 1u);
            uint32_t memberRate = 0, looseRate = 0;
            const std::vector<double> fromArchive = decode(member, &memberRate);
            member->Release();
            ZrGixLocalFile* file = ZrOpenLocalFile(ArchiveFixture(c.loose));
            ASSERT_NE(file, nullptr);
            const std::vector<double> fromDisk = decode(file, &looseRate);
            file->Release();
            EXPECT_EQ(memberRate, c.rate);
            EXPECT_EQ(looseRate, c.rate);
            // Guards the comparison that follows: two empty vectors are equal too, so without this
            // check two failed decodes would pass it.
            ASSERT_GT(fromDisk.size(), 4000u);
            EXPECT_TRUE(fromArchive == fromDisk);
        }
        archive->Release();
    }
}

TEST_F(ArchiveKind, RefusedModulesAndInstanceLimits) {
    AddArchive(L"v3.gix", "exts=.tv3\ninterface=3");
    AddArchive(L"single.gix", "exts=.ts1\nlimit=-1");
    AddArchive(L"runner.gix", "exts=.tr1\nlimit=1");
    LoadManager();
    EXPECT_EQ(manager->FindForFile(L".tv3"), nullptr);
    // A refused module keeps its record, which can still be found by path with LoadSuccess 0. Only
    // the lookup by extension leaves it out.
    EXPECT_EQ(manager->FindByPath(L"..\\x64\\UnArc\\v3.gix")->LoadSuccess, 0);
    ZrArcGix* single = manager->FindForFile(L".ts1");
    ASSERT_NE(single, nullptr);
    IGixUnArcWrapper* only = single->CreateWrapper();
    ASSERT_NE(only, nullptr);
    // With limit -1 a second wrapper is refused while the first is live, and the refusal shows as
    // a null pointer rather than a wrapper through the runner.
    EXPECT_EQ(single->CreateWrapper(), nullptr);
    only->Release();
    // Limit 1 always goes to the runner (connected at its first Open).
    IGixUnArcWrapper* viaRunner = manager->FindForFile(L".tr1")->CreateWrapper();
    ASSERT_NE(viaRunner, nullptr);
    EXPECT_TRUE(viaRunner->IsViaRunner());
    viaRunner->Release();
}

}  // namespace
