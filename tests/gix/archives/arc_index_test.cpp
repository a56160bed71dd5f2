// The archive entry index over an in-test archive, and the disk folder
// listed like an archive.
#include "gix/files/arc_index.h"

#include <algorithm>
#include <string>
#include <vector>

#include "gix/files/local_unarc.h"
#include "tests/gix/archives/archive_test_support.h"

namespace {

// Every slot name in order, fetching as the nodes do.
std::vector<std::wstring> SlotNames(ZrArcIndex* index) {
    std::vector<std::wstring> names;
    index->Lock();
    for (uint32_t s = 0;; ++s) {
        ZrArcIndex::Slot* slot = nullptr;
        if (!index->GetSlot(s, &slot) || !slot)
            break;
        names.push_back(slot->entry->path);
    }
    index->Unlock();
    return names;
}

using Names = std::vector<std::wstring>;

class ArcIndexTest : public WorkFolderTest {};

TEST_F(ArcIndexTest, ListingRulesOverATableOfArchives) {
    struct Case {
        const char* what;
        Names entries;
        Names slots;
    };
    const Case cases[] = {
        {"folders first, from the names",
         {L"dir/a.mp3", L"dir/sub/b.mp3", L"c.txt"},
         {L"dir/", L"dir/a.mp3", L"dir/sub/", L"dir/sub/b.mp3", L"c.txt"}},
        {"a folder entry after its folder",
         {L"dir/a.mp3", L"dir/", L"x/"},
         {L"dir/", L"dir/a.mp3", L"x/"}},
        {"a leading \"./\" is dropped", {L"./a.mp3", L"b.mp3"}, {L"a.mp3", L"b.mp3"}},
        {"so is a leading \"/\" (it made a folder named \"/\")",
         {L"/abs/a.mp3", L"/b.mp3", L"/", L"//c.mp3"},
         {L"abs/", L"abs/a.mp3", L"b.mp3", L"c.mp3"}},
        {"an archive made of \".\"",
         {L"./", L"./dir/", L"./dir/a.mp3", L"./.hidden"},
         {L"dir/", L"dir/a.mp3"}},
        {"an entry with a dot part is skipped, the rest listed",
         {L"..\\x.mp3", L"a.mp3", L"dir/../x", L"__MACOSX/._a.mp3", L"../b.mp3", L"b.mp3"},
         {L"a.mp3", L"b.mp3"}},
        {"a stripped twin is dropped", {L"a.mp3", L"./A.MP3"}, {L"a.mp3"}},
        {"a colon ends it", {L"a.mp3", L"C:/x.mp3", L"b.mp3"}, {L"a.mp3"}},
        {"so does '>'", {L"a.mp3", L"x>y", L"b.mp3"}, {L"a.mp3"}},
        {"a case twin is dropped", {L"Song.mp3", L"SONG.MP3", L"b.mp3"}, {L"Song.mp3", L"b.mp3"}},
        {"empty names are skipped", {L"", L"a.mp3"}, {L"a.mp3"}},
    };
    for (const Case& c : cases) {
        std::vector<ZrTableArchive::Item> items;
        for (const std::wstring& name : c.entries)
            items.push_back({name, "x"});
        ZrTableArchive* archive = new ZrTableArchive(items);
        ZrArcIndex* index = new ZrArcIndex(archive, nullptr);
        archive->Release();
        EXPECT_EQ(SlotNames(index), c.slots) << c.what;
        index->Release();
    }
}

TEST_F(ArcIndexTest, LookupIsLazyAndFindsFoldersByAnyCase) {
    std::vector<ZrTableArchive::Item> items = {
        {L"dir/a.mp3", "aaaa"}, {L"b.mp3", "bb"}, {L"c.mp3", "c"}, {L"d.mp3", "d"}};
    ZrTableArchive* archive = new ZrTableArchive(items, 4);
    ZrArcIndex* index = new ZrArcIndex(archive, nullptr);
    const GixArchiveEntry* entry = nullptr;
    EXPECT_EQ(index->FindByName(L"DIR/", &entry), 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->path, L"dir/");
    EXPECT_EQ(index->Count(), 2u);  // only as far as the lookup needed
    EXPECT_LE(archive->entryCalls, 1);

    // GetSlot past the filled slots gives the first new one.
    index->Lock();
    ZrArcIndex::Slot* slot = nullptr;
    ASSERT_TRUE(index->GetSlot(5, &slot));
    EXPECT_STREQ(slot->entry->path, L"b.mp3");
    index->Unlock();
    // Opening a slot number past the filled ones opens that slot, not the
    // first new one.
    IGixFile* file = nullptr;
    ASSERT_TRUE(index->OpenSlotFile(4, &file, 1));
    char bytes[4] = {};
    EXPECT_EQ(file->Read(bytes, 4), 1u);
    EXPECT_EQ(bytes[0], 'd');
    EXPECT_EQ(archive->lastBytesWanted, 1u);
    file->Release();
    // A folder slot opens nothing, nor does a missing name.
    EXPECT_FALSE(index->OpenSlotFile(0, &file, 0));
    EXPECT_FALSE(index->OpenByName(L"nothing.mp3", &file));
    EXPECT_EQ(file, nullptr);
    ASSERT_TRUE(index->OpenByName(L"DIR/A.MP3", &file));
    EXPECT_EQ(archive->lastBytesWanted, 4u);
    file->Release();
    EXPECT_EQ(index->FindByName(L"e.mp3", nullptr), -1);
    archive->Release();
    index->Release();
}

TEST_F(ArcIndexTest, AClaimedCountReservesOnlyAReasonableTable) {
    ZrTableArchive* archive = new ZrTableArchive({{L"a.mp3", "a"}}, 0x7FFFFFFF);
    ZrArcIndex* index = new ZrArcIndex(archive, nullptr);
    archive->Release();
    EXPECT_EQ(SlotNames(index), Names{L"a.mp3"});
    index->Release();
}

// Members of an archive are extracted below the index's folder, in the
// member's folders; names that would climb out land in a folder of their own
// inside the work folder.
TEST_F(ArcIndexTest, ExtractedMembersStayInsideTheWorkFolder) {
    struct Case {
        const wchar_t* member;
        const wchar_t* landsAs;  // relative to the work folder, '*' for a fresh folder
    };
    const Case cases[] = {
        {L"dir/sub/song.mp3", L"IDX\\dir\\sub\\song.mp3"},
        {L"a\\..\\..\\..\\Users\\x\\song.mp3", L"IDX\\song.mp3"},
        {L"x\\..\\..\\y/song.mp3", L"*song.mp3"},
        {L"dir /song.mp3", L"*song.mp3"},
        {L"con/song.mp3", L"*song.mp3"},
    };
    for (const Case& c : cases) {
        ZrTableArchive* archive = new ZrTableArchive({{c.member, "member"}});
        ZrArcIndex* index = new ZrArcIndex(archive, (work + L"IDX\\").c_str());
        archive->Release();
        IGixFile* file = nullptr;
        ASSERT_TRUE(index->OpenByName(c.member, &file)) << c.member;
        const wchar_t* real = nullptr;
        ASSERT_EQ(file->GetRealFileW(&real), 1u) << c.member;
        const std::wstring path(real);
        ASSERT_EQ(path.rfind(work, 0), 0u) << path;
        const std::wstring relative = path.substr(work.size());
        if (c.landsAs[0] == L'*') {
            EXPECT_EQ(relative.size(), 9 + wcslen(c.landsAs + 1)) << relative;
            EXPECT_EQ(relative.substr(9), c.landsAs + 1) << relative;
        } else {
            EXPECT_EQ(relative, c.landsAs);
        }
        ExpectNothingOutsideWork();
        file->Release();
        index->Release();
        EXPECT_EQ(WorkFiles(), std::set<std::wstring>{}) << c.member;
    }
}

// An archive with more entries than it claims, or whose listing would not
// end: the claimed count bounds nothing; MostEntries and a long run of
// entries without a name do.
class EndlessArchive : public ZrTableArchive {
public:
    // ends: the entries it holds, 0 for no end.
    EndlessArchive(int32_t claimed, bool named, uint32_t ends)
        : ZrTableArchive({}, claimed), named(named), ends(ends) {}
    uint32_t GIX_CALL GetEntry(uint32_t index, const GixArchiveEntry** out) override {
        ++entryCalls;
        if (ends && index >= ends)
            return 0;
        name = named ? L"m" + std::to_wstring(index) + L".mp3" : L"";
        entry = {};
        entry.size = sizeof(entry);
        entry.path = name.c_str();
        entry.text = L"";
        *out = &entry;
        return 1;
    }

private:
    bool named;
    uint32_t ends;
    std::wstring name;
    GixArchiveEntry entry = {};
};

TEST_F(ArcIndexTest, AListingEndsWithItsEntriesOrItsBoundsNotWithTheClaimedCount) {
    const struct {
        int32_t claimed;
        bool named;
        uint32_t ends;
        size_t slots;
        int mostCalls;
    } cases[] = {
        {3000, true, 5000, 5000, 5000},
        {1, true, 0, ZrArcIndex::MostEntries, int(ZrArcIndex::MostEntries)},
        {0, false, 0, 0, int(ZrArcIndex::LongestNamelessRun)},
        {-1, false, 0, 0, int(ZrArcIndex::LongestNamelessRun)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.claimed << (c.named ? " named" : " nameless") << ", "
                                        << c.ends << " held");
        EndlessArchive* archive = new EndlessArchive(c.claimed, c.named, c.ends);
        ZrArcIndex* index = new ZrArcIndex(archive, nullptr);
        EXPECT_EQ(SlotNames(index).size(), c.slots);
        if (c.ends) {
            const std::wstring last = L"m" + std::to_wstring(c.ends - 1) + L".mp3";
            EXPECT_GE(index->FindByName(last.c_str(), nullptr), 0);
        }
        EXPECT_EQ(index->FindByName(L"late.mp3", nullptr), -1);
        EXPECT_LE(archive->entryCalls, c.mostCalls + 1);
        archive->Release();
        index->Release();
    }
}

// An archive of one entry: a window of its source file (as a tar member is),
// read through the source with a seek before every read.
class WindowArchive : public ZrTableArchive {
public:
    WindowArchive(IGixFile* source, uint64_t offset, uint64_t size)
        : ZrTableArchive({{L"x.bin", std::string(size, '\0')}}), source(source), offset(offset) {}
    uint32_t GIX_CALL OpenEntry(uint32_t index, IGixFile** out, uint64_t) override {
        *out = index == 0 ? new Member(this) : nullptr;
        return *out ? 1 : 0;
    }

private:
    class Member : public ZrStreamFile {
    public:
        explicit Member(WindowArchive* owner)
            : ZrStreamFile(owner->items[0].bytes, L"x.bin"), owner(owner) {}
        uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override {
            const uint64_t left = data.size() - position;
            const uint32_t count = left < bytes ? uint32_t(left) : bytes;
            const int64_t at = int64_t(owner->offset + position);
            if (count == 0 || owner->source->Seek(at, GixSeekBegin) != at)
                return 0;
            const uint32_t read = owner->source->Read(buffer, count);
            position += read;
            return read;
        }

    private:
        WindowArchive* owner;
    };
    IGixFile* source;
    uint64_t offset;
};

// A member of an archive inside a member that reads forward only, asked for
// its real path first: extracting it reads the outer member back from an
// earlier place, which extracts that one too, from a fresh stream of its
// entry. (The extraction lock was once held over the copy: the thread
// waited on itself for good.) Bounded in time: a hang ends the program.
TEST_F(ArcIndexTest, ANestedMemberOfAForwardOnlyMemberIsExtracted) {
    std::string outer(300000, '\0');
    for (size_t i = 0; i < outer.size(); ++i)
        outer[i] = char(i * 13 + i / 509);
    ZrTableArchive* archive = new ZrTableArchive({{L"inner.bin", outer}});
    archive->memberSeekRule = ZrStreamFile::SeekForwardOnly;
    ZrArcIndex* index = new ZrArcIndex(archive, nullptr);
    archive->Release();
    IGixFile* inner = nullptr;
    ASSERT_TRUE(index->OpenByName(L"inner.bin", &inner));
    std::string skipped(outer.size(), '\0');
    ASSERT_EQ(inner->Read(skipped.data(), uint32_t(skipped.size())), outer.size());

    struct Run {
        IGixFile* inner;
        std::string extracted;
    } run{inner, "<none>"};
    auto body = [](void* argument) -> DWORD {
        Run* run = static_cast<Run*>(argument);
        WindowArchive* window = new WindowArchive(run->inner, 1000, 200000);
        ZrArcIndex* nested = new ZrArcIndex(window, nullptr);
        window->Release();
        IGixFile* member = nullptr;
        const wchar_t* real = nullptr;
        if (nested->OpenByName(L"x.bin", &member) && member->GetRealFileW(&real) == 1 && real) {
            HANDLE file = CreateFileW(real, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      0, nullptr);
            run->extracted.assign(GetFileSize(file, nullptr), '\0');
            DWORD read = 0;
            ReadFile(file, run->extracted.data(), DWORD(run->extracted.size()), &read, nullptr);
            CloseHandle(file);
        }
        if (member)
            member->Release();
        nested->Release();
        return 0;
    };
    RunBoundedExtraction(body, &run);
    EXPECT_TRUE(run.extracted == outer.substr(1000, 200000));
    inner->Release();
    index->Release();
    EXPECT_EQ(WorkFiles(), std::set<std::wstring>{});
}

TEST_F(ArcIndexTest, DiskFolderListsLikeAnArchive) {
    const std::wstring folder = sandbox + L"disk\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L".git").c_str(), nullptr);
    CreateDirectoryW((folder + L"sub").c_str(), nullptr);
    for (const wchar_t* name : {L"a.mp3", L".hidden.mp3", L"sub\\b.mp3", L".git\\c.mp3"}) {
        HANDLE file =
            CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        DWORD written = 0;
        WriteFile(file, "abc", 3, &written, nullptr);
        CloseHandle(file);
    }
    ZrGixLocalUnArc* listing = new ZrGixLocalUnArc;
    ASSERT_EQ(listing->Open((folder + L"a.mp3").c_str(), true), 1u);
    ZrArcIndex* index = new ZrArcIndex(listing, nullptr);
    Names names = SlotNames(index);
    std::sort(names.begin(), names.end());  // the file system's order within a folder
    EXPECT_EQ(names, (Names{L"a.mp3", L"sub/", L"sub/b.mp3"}));
    IGixFile* file = nullptr;
    ASSERT_TRUE(index->OpenByName(L"SUB/B.MP3", &file));
    char bytes[3];
    EXPECT_EQ(file->Read(bytes, 3), 3u);
    const wchar_t* real = nullptr;
    ASSERT_EQ(file->GetRealFileW(&real), 1u);  // the file itself, nothing extracted
    EXPECT_EQ(std::wstring(real), folder + L"sub\\b.mp3");
    file->Release();
    index->Release();

    // Without subfolders; a missing file fails; a folder path lists.
    const GixArchiveEntry* entry = nullptr;
    EXPECT_EQ(listing->GetEntry(0, &entry), 1u);
    listing->Release();
    listing = new ZrGixLocalUnArc;
    EXPECT_EQ(listing->Open((folder + L"missing.mp3").c_str(), false), 0u);
    listing->Release();
    listing = new ZrGixLocalUnArc;
    ASSERT_EQ(listing->Open(folder.c_str(), false), 1u);
    names.clear();
    for (uint32_t i = 0; listing->GetEntry(i, &entry); ++i)
        names.push_back(entry->path);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{L"a.mp3", L"sub/"}));
    EXPECT_EQ(listing->OpenEntry(1, &file, 0) + listing->OpenEntry(0, &file, 0), 1u);
    file->Release();
    listing->Release();
}

// A song opened on disk is found without reading its folder: its listing
// starts with the song itself (a folder of 50,000 songs was read up to each
// song shown), and the folder follows when more is asked for, the song not
// again.
TEST_F(ArcIndexTest, AFileOnDiskComesFirstAndItsFolderAfterIt) {
    const std::wstring folder = sandbox + L"many\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (const wchar_t* name : {L"a.mp3", L"b.mp3", L"c.mp3", L"d.mp3"}) {
        HANDLE file =
            CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        CloseHandle(file);
    }
    // A song the folder's own order does not give first.
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*.mp3").c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    const std::wstring opened = std::wstring(found.cFileName) == L"c.mp3" ? L"b.mp3" : L"c.mp3";

    ZrGixLocalUnArc* listing = new ZrGixLocalUnArc;
    ASSERT_EQ(listing->Open((folder + opened).c_str(), false), 1u);
    const GixArchiveEntry* entry = nullptr;
    ASSERT_EQ(listing->GetEntry(0, &entry), 1u);
    EXPECT_EQ(std::wstring(entry->path), opened);
    Names names;
    for (uint32_t i = 0; listing->GetEntry(i, &entry); ++i)
        names.push_back(entry->path);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (Names{L"a.mp3", L"b.mp3", L"c.mp3", L"d.mp3"}));
    listing->Release();
}

}  // namespace
