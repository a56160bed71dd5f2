// The folder watcher: its coalescing on a scripted clock with scripted
// changes, which drives it watches, and a real folder tree standing in for a
// drive.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "settings/explorer/dir_watcher.h"

namespace {

struct Report {
    wchar_t letter;
    DWORD time;
    bool operator==(const Report& other) const {
        return letter == other.letter && time == other.time;
    }
};

std::ostream& operator<<(std::ostream& out, const Report& report) {
    return out << char(report.letter) << "@" << report.time;
}

// A change at a time: a drive letter, or 'T' for one inside the temporary
// folder (which the drive holding it sees too).
struct Change {
    DWORD time;
    wchar_t where;
};

// The scripted world of one test: drives C (fixed, holds the temporary
// folder C:\tmp), D (fixed), E (removable), F (remote).
struct Script {
    std::vector<Change> changes;
    size_t next = 0;
    DWORD now = 1000000;
    std::set<HANDLE> signalled;
    std::map<std::wstring, HANDLE> opened;
    std::set<HANDLE> closed;
    std::vector<Report> reports;
    bool tempWatchFails = false;
    HANDLE done = nullptr;
};
Script* script = nullptr;

HANDLE HandleOf(wchar_t where) {
    const wchar_t* path = where == L'T' ? L"C:\\tmp" : where == L'C' ? L"C:\\" : L"D:\\";
    auto found = script->opened.find(path);
    return found == script->opened.end() ? nullptr : found->second;
}

DWORD WINAPI FakeDrives() {
    return (1 << 2) | (1 << 3) | (1 << 4) | (1 << 5);
}
UINT WINAPI FakeDriveType(const wchar_t* root) {
    switch (root[0]) {
    case L'C':
    case L'D': return DRIVE_FIXED;
    case L'E': return DRIVE_REMOVABLE;
    default: return DRIVE_REMOTE;
    }
}
DWORD WINAPI FakeTempPath(DWORD size, wchar_t* buffer) {
    wcscpy_s(buffer, size, L"c:\\tmp\\");
    return 7;
}
HANDLE WINAPI FakeFindFirst(const wchar_t* path, BOOL subtree, DWORD filter) {
    EXPECT_TRUE(subtree);
    EXPECT_EQ(filter, DWORD(FILE_NOTIFY_CHANGE_DIR_NAME));
    if (script->tempWatchFails && std::wstring(path) == L"c:\\tmp")
        return INVALID_HANDLE_VALUE;
    HANDLE handle = HANDLE(uintptr_t(0x1000 + script->opened.size()));
    script->opened[path == std::wstring(L"c:\\tmp") ? L"C:\\tmp" : path] = handle;
    return handle;
}
BOOL WINAPI FakeFindNext(HANDLE handle) {
    script->signalled.erase(handle);
    return TRUE;
}
BOOL WINAPI FakeFindClose(HANDLE handle) {
    script->closed.insert(handle);
    return TRUE;
}
// Returns the first signalled handle of the list; else moves the clock to the
// next change, or by the time-out when that comes first. With the script
// played, it waits for the stop event.
DWORD WINAPI FakeWaitMultiple(DWORD count, const HANDLE* handles, BOOL, DWORD timeout) {
    const DWORD deadline = script->now + timeout;
    for (;;) {
        if (WaitForSingleObject(handles[0], 0) == WAIT_OBJECT_0)
            return WAIT_OBJECT_0;
        for (DWORD i = 1; i < count; ++i)
            if (script->signalled.count(handles[i]))
                return WAIT_OBJECT_0 + i;
        if (script->next == script->changes.size()) {
            if (timeout != INFINITE) {
                script->now = deadline;
                return WAIT_TIMEOUT;
            }
            SetEvent(script->done);
            return WaitForSingleObject(handles[0], INFINITE);
        }
        const Change& change = script->changes[script->next];
        if (timeout != INFINITE && change.time > deadline) {
            script->now = deadline;
            return WAIT_TIMEOUT;
        }
        if (change.time > script->now)
            script->now = change.time;
        ++script->next;
        if (change.where == L'T') {
            script->signalled.insert(HandleOf(L'T'));
            script->signalled.insert(HandleOf(L'C'));
        } else {
            script->signalled.insert(HandleOf(change.where));
        }
    }
}
DWORD WINAPI FakeWaitSingle(HANDLE handle, DWORD) {
    return script->signalled.count(handle) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}
DWORD WINAPI FakeTickCount() {
    return script->now;
}
BOOL WINAPI FakePost(HWND, UINT message, WPARAM, LPARAM lParam) {
    EXPECT_EQ(message, UINT(WM_APP + 22));
    script->reports.push_back({wchar_t(lParam), script->now});
    return TRUE;
}

class DirWatcherTest : public testing::Test {
protected:
    void SetUp() override { saved = ZrDirWatchCalls; }
    void TearDown() override {
        ZrDirWatchCalls = saved;
        script = nullptr;
    }
    // Plays the changes through a watcher and returns its reports.
    void Play(Script& played) {
        script = &played;
        played.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        ZrDirWatchCalls = {FakeDrives,    FakeDriveType, FakeTempPath,     FakeFindFirst,
                           FakeFindNext,  FakeFindClose, FakeWaitMultiple, FakeWaitSingle,
                           FakeTickCount, FakePost};
        {
            ZrDirWatcher watcher(nullptr, WM_APP + 22);
            watcher.Start();
            // A watcher that gave up never waits; one that watches ends its script.
            WaitForSingleObject(played.done, played.tempWatchFails ? 200 : 10000);
        }
        CloseHandle(played.done);
    }
    ZrDirWatchApi saved;
};

// Changes every step ms from first to last (inclusive) at where.
std::vector<Change> ChangesEvery(DWORD first, DWORD last, DWORD step, wchar_t where) {
    std::vector<Change> changes;
    for (DWORD time = first; time <= last; time += step)
        changes.push_back({time, where});
    return changes;
}

TEST_F(DirWatcherTest, ReportsCoalesceIntoAQuietSpellAndFiveSecondSpacing) {
    const DWORD t = 1000000;
    struct Case {
        const char* what;
        std::vector<Change> changes;
        std::vector<Report> reports;
    };
    std::vector<Change> busyThenTemp = ChangesEvery(t, t + 300, 100, L'T');
    busyThenTemp.push_back({t + 60000, L'C'});
    std::vector<Change> twoDrives = {{t, L'C'}, {t + 100, L'D'}};
    const Case cases[] = {
        {"one folder after a long quiet time", {{t, L'D'}}, {{L'D', t + 500}}},
        {"twenty folders in a row: one report at once",
         ChangesEvery(t, t + 1900, 100, L'D'),
         {{L'D', t + 100}, {L'D', t + 5100}}},
        {"changes going on: a report about every five seconds",
         ChangesEvery(t, t + 11900, 100, L'D'),
         {{L'D', t + 100}, {L'D', t + 5200}, {L'D', t + 10300}, {L'D', t + 15300}}},
        {"a second change after the spell waits out the spacing",
         {{t, L'D'}, {t + 1000, L'D'}},
         {{L'D', t + 500}, {L'D', t + 5500}}},
        {"inside the temporary folder: nothing; the drive still reports",
         busyThenTemp,
         {{L'C', t + 60500}}},
        {"another drive changing during a spell is reported after it",
         twoDrives,
         {{L'C', t + 500}, {L'D', t + 5500}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Script played;
        played.changes = c.changes;
        played.now = t - 100000;
        Play(played);
        EXPECT_EQ(played.reports, c.reports);
    }
}

TEST_F(DirWatcherTest, WatchesFixedDrivesAndTheTemporaryFolderOrNothing) {
    struct Case {
        bool tempWatchFails;
        std::vector<Report> reports;
    };
    const Case cases[] = {{false, {{L'D', 2000500}}}, {true, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tempWatchFails ? "temporary folder unwatchable" : "all watchable");
        Script played;
        played.tempWatchFails = c.tempWatchFails;
        played.changes = {{2000000, L'D'}};
        Play(played);
        std::set<std::wstring> paths;
        std::set<HANDLE> handles;
        for (const auto& [path, handle] : played.opened) {
            paths.insert(path);
            handles.insert(handle);
        }
        const std::set<std::wstring> drives = {L"C:\\", L"D:\\"};
        std::set<std::wstring> expected = drives;
        if (!c.tempWatchFails)
            expected.insert(L"C:\\tmp");
        EXPECT_EQ(paths, expected);  // neither the removable nor the remote drive
        EXPECT_EQ(played.closed, handles);
        EXPECT_EQ(played.reports, c.reports);
    }
}

// A real folder tree stands in for drive Q, its "tmp" folder for the
// temporary folder; the clock and the waits are real. Wine 8 signals a
// subtree watch only for folders made or renamed directly in the watched
// folder, and only at times deeper, so the folders are made at the top and
// nothing is made inside "tmp": a change there may leave the temporary
// folder's watch signalled with the drive's watch quiet, and the drive's
// next change is then taken for one in the temporary folder. The scripted
// tests above cover the temporary folder.
std::wstring realRoot;
std::mutex realLock;
std::vector<wchar_t> realReports;
HANDLE realReported = nullptr;
// The watcher thread runs at idle priority: on loaded cores it may open its
// watches long after it was started. The test waits for them to be open
// before it makes a change.
HANDLE realTempOpened = nullptr;

DWORD WINAPI OnlyQ() {
    return 1 << ('Q' - 'A');
}
UINT WINAPI QIsFixed(const wchar_t*) {
    return DRIVE_FIXED;
}
DWORD WINAPI TempInRoot(DWORD size, wchar_t* buffer) {
    const std::wstring temp = L"Q:\\tmp\\";
    wcscpy_s(buffer, size, temp.c_str());
    return DWORD(temp.size());
}
HANDLE WINAPI WatchInRoot(const wchar_t* path, BOOL subtree, DWORD filter) {
    const std::wstring local = realRoot + (path + 3);
    HANDLE handle = FindFirstChangeNotificationW(local.c_str(), subtree, filter);
    if (wcscmp(path, L"Q:\\tmp") == 0)
        SetEvent(realTempOpened);
    return handle;
}
BOOL WINAPI RecordPost(HWND, UINT, WPARAM, LPARAM lParam) {
    std::lock_guard<std::mutex> hold(realLock);
    realReports.push_back(wchar_t(lParam));
    SetEvent(realReported);
    return TRUE;
}

TEST_F(DirWatcherTest, FolderMadeOrRenamedInAWatchedTreeIsReported) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    realRoot = std::wstring(temp) + L"OrvanWatch" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    // What a run ended early left (Wine gives out process ids again).
    const auto removeTree = [] {
        for (const wchar_t* folder :
             {L"renamed", L"new", L"probe", L"a\\b\\c", L"a\\b", L"a", L"tmp\\work", L"tmp", L""})
            RemoveDirectoryW((realRoot + folder).c_str());
    };
    removeTree();
    for (const wchar_t* folder : {L"", L"tmp", L"a", L"a\\b", L"a\\b\\c"})
        ASSERT_TRUE(CreateDirectoryW((realRoot + folder).c_str(), nullptr) ||
                    GetLastError() == ERROR_ALREADY_EXISTS);
    {
        // This Wine may give no change notifications at all: then there is
        // nothing to watch with.
        HANDLE probe =
            FindFirstChangeNotificationW(realRoot.c_str(), TRUE, FILE_NOTIFY_CHANGE_DIR_NAME);
        CreateDirectoryW((realRoot + L"probe").c_str(), nullptr);
        const DWORD seen = WaitForSingleObject(probe, 10000);
        FindCloseChangeNotification(probe);
        RemoveDirectoryW((realRoot + L"probe").c_str());
        if (seen != WAIT_OBJECT_0) {
            removeTree();
            GTEST_SKIP() << "this Wine signals no change notification for a new folder";
        }
    }
    realReported = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    realTempOpened = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    realReports.clear();
    ZrDirWatchCalls.getLogicalDrives = OnlyQ;
    ZrDirWatchCalls.getDriveType = QIsFixed;
    ZrDirWatchCalls.getTempPath = TempInRoot;
    ZrDirWatchCalls.findFirst = WatchInRoot;
    ZrDirWatchCalls.post = RecordPost;
    {
        ZrDirWatcher watcher(nullptr, WM_APP + 22);
        watcher.Start();
        ASSERT_EQ(WaitForSingleObject(realTempOpened, 30000), DWORD(WAIT_OBJECT_0));
        ASSERT_TRUE(CreateDirectoryW((realRoot + L"new").c_str(), nullptr));
        EXPECT_EQ(WaitForSingleObject(realReported, 30000), DWORD(WAIT_OBJECT_0));
        // The rename comes within the spacing: reported about 5 s after the first.
        ASSERT_TRUE(MoveFileW((realRoot + L"new").c_str(), (realRoot + L"renamed").c_str()));
        EXPECT_EQ(WaitForSingleObject(realReported, 30000), DWORD(WAIT_OBJECT_0));
    }
    {
        std::lock_guard<std::mutex> hold(realLock);
        EXPECT_EQ(realReports, std::vector<wchar_t>({L'Q', L'Q'}));
    }
    CloseHandle(realReported);
    CloseHandle(realTempOpened);
    removeTree();
}

}  // namespace
