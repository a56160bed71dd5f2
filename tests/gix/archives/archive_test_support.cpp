/*
 * Builds the fixture and doubles that archive tests run on. SetUp starts the application services,
 * nests a work folder inside a per-process sandbox and records a listing of the whole sandbox.
 * Later checks list the tree again and split it by the work folder's prefix: what lies outside
 * must equal the recorded listing, what lies inside is the test's output. The table archive serves
 * entries from memory, and the bounded runner keeps a stuck extraction from hanging the run.
 */
#include "tests/gix/archives/archive_test_support.h"

#include <cstdio>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/settings/app_init.h"
#include "base/text/string_table.h"

namespace {

// Recurses with the relative path as prefix: finding l2 under "l1\" inserts "l1\l2\" and then
// lists that folder. A folder that cannot be opened adds nothing below its own name.
void ListInto(const std::wstring& root, const std::wstring& relative, std::set<std::wstring>* out) {
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((root + relative + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = found.cFileName;
        // Without this skip the recursion would re-enter the same folder or climb to its parent.
        if (name == L"." || name == L"..")
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out->insert(relative + name + L"\\");
            ListInto(root, relative + name + L"\\", out);
        } else {
            out->insert(relative + name);
        }
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

std::wstring TempRoot() {
    wchar_t temp[MAX_PATH];
    // The returned path ends with a backslash, so callers append names directly.
    GetTempPathW(MAX_PATH, temp);
    return temp;
}

}  // namespace

void RunBoundedExtraction(LPTHREAD_START_ROUTINE body, void* argument) {
    HANDLE thread = CreateThread(nullptr, 0, body, argument, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    if (WaitForSingleObject(thread, 60000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the extraction did not end within 60 s";
        // TerminateProcess does not flush stdio buffers, so the failure message must be written
        // out first.
        fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    CloseHandle(thread);
}

std::set<std::wstring> ZrListTree(const std::wstring& folder) {
    std::set<std::wstring> out;
    ListInto(folder, L"", &out);
    return out;
}

void WorkFolderTest::SetUp() {
    ZrAppInit();
    ZrStringTableCreate();
    const std::wstring name = L"OrvanSandbox" + std::to_wstring(GetCurrentProcessId());
    sandbox = TempRoot() + name + L"\\";
    // The work folder lies a few levels down, so that names climbing out of
    // it land inside the sandbox where the listing sees them.
    CreateDirectoryW(sandbox.c_str(), nullptr);
    CreateDirectoryW((sandbox + L"l1").c_str(), nullptr);
    CreateDirectoryW((sandbox + L"l1\\l2").c_str(), nullptr);
    ASSERT_TRUE(ZrInitTempFolder((name + L"\\l1\\l2\\work").c_str(), L"Orvane Player"));
    work = ZrGetTempFolder();
    // The outside and inside checks match listed names against WorkInSandbox, so they hold only if
    // the work folder is exactly here.
    ASSERT_EQ(work, sandbox + WorkInSandbox);
    CreateDirectoryW(work.c_str(), nullptr);
    TakeSnapshot();
}

void WorkFolderTest::TakeSnapshot() {
    sandboxBefore = ZrListTree(sandbox);
}

void WorkFolderTest::TearDown() {
    ZrDeleteTempFolder();
    ZrDeleteFolderTree(sandbox.c_str(), true);
    ZrStringTableDestroy();
    ZrAppDone();
}

void WorkFolderTest::ExpectNothingOutsideWork() {
    std::set<std::wstring> outside;
    for (const std::wstring& name : ZrListTree(sandbox)) {
        // Searching backwards from position 0 can match only at the start, making this a prefix
        // test: "l1\l2\work\a" is dropped, "l1\l2\a" is kept.
        if (name.rfind(WorkInSandbox, 0) != 0)
            outside.insert(name);
    }
    std::set<std::wstring> before;
    for (const std::wstring& name : sandboxBefore) {
        if (name.rfind(WorkInSandbox, 0) != 0)
            before.insert(name);
    }
    // Set equality also catches files or folders removed outside the work folder.
    EXPECT_EQ(outside, before);
}

std::set<std::wstring> WorkFolderTest::WorkFiles() {
    std::set<std::wstring> files;
    for (const std::wstring& name : ZrListTree(work)) {
        if (name.back() != L'\\' && name != L"_readme.txt")
            files.insert(name);
    }
    return files;
}

ZrTableArchive::ZrTableArchive(std::vector<Item> list, int32_t claimedCount)
    : items(std::move(list)) {
    info.size = sizeof(info);
    // Only the reported count takes the claimed value; the entries follow the real list, so the
    // two may differ.
    info.entryCount = claimedCount;
    entries.resize(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        GixArchiveEntry& entry = entries[i];
        entry = {};
        entry.size = sizeof(GixArchiveEntry);
        // Points into the strings held by items, so items must not be changed while entries are in
        // use.
        entry.path = items[i].path.c_str();
        entry.text = L"";
        entry.fileSize = items[i].bytes.size();
        entry.lastWriteTime.dwLowDateTime = 0x12345678;
        entry.lastWriteTime.dwHighDateTime = 0x01D00000;
    }
}

uint32_t GIX_CALL ZrTableArchive::OpenEntry(uint32_t index, IGixFile** out, uint64_t bytesWanted) {
    *out = nullptr;
    lastBytesWanted = bytesWanted;
    if (index >= items.size() || items[index].path.back() == L'/')
        return 0;
    ZrStreamFile* file = new ZrStreamFile(items[index].bytes, items[index].path);
    file->seekRule = memberSeekRule;
    *out = file;
    return 1;
}
