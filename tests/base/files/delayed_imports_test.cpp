/*
 * Runs the probe program in a temporary folder where a planted library bears the name winmm.dll,
 * and checks its exit code and the text of its message box. The test copies both files in from the
 * build folder, and the fixture removes them with the folder afterwards. RunProbe starts the
 * program once for each mode and gathers what it showed and returned.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace {

// An unset variable leaves value empty; the path built from it then names no probe, and the first
// copy stops the test.
std::wstring Env(const wchar_t* name) {
    wchar_t value[MAX_PATH] = L"";
    GetEnvironmentVariableW(name, value, MAX_PATH);
    return value;
}

struct ProbeRun {
    // Keeps this value when the program could not be started, which matches none of the expected
    // codes.
    DWORD exitCode = STILL_ACTIVE;
    std::wstring boxText;  // empty when no box was shown
};

// Runs the probe in a folder of its own, beside a library of ours planted
// under the multimedia library's name: the search path would find that copy
// first. A box of the probe is read and closed.
ProbeRun RunProbe(const std::wstring& folder, const wchar_t* mode) {
    ProbeRun run;
    const std::wstring probe = folder + L"delayed_import_probe.exe";
    // CreateProcessW may write into its command line, so it gets a string of our own that can
    // change.
    std::wstring line = L"\"" + probe + L"\" " + mode;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(probe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process))
        return run;
    CloseHandle(process.hThread);
    const DWORD start = GetTickCount();
    // The probe cannot end while its box is open, so the loop looks for the box after each wait of
    // 20 ms. The unsigned difference stays right when the tick count wraps.
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT &&
           GetTickCount() - start < 20000) {
        HWND box = FindWindowW(L"#32770", L"delayed_import_probe.exe");
        if (!box)
            continue;
        // The box's window is found before its text is set.
        wchar_t text[1024] = L"";
        if (!GetDlgItemTextW(box, 0xFFFF, text, 1024))
            continue;
        run.boxText = text;
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    // A probe that outlasts the loop gets 5 more seconds and is then ended with code 1, which no
    // case expects.
    if (WaitForSingleObject(process.hProcess, 5000) != WAIT_OBJECT_0)
        TerminateProcess(process.hProcess, 1);
    GetExitCodeProcess(process.hProcess, &run.exitCode);
    CloseHandle(process.hProcess);
    return run;
}

}  // namespace

class DelayedImportsTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        folder =
            std::wstring(temp) + L"orvan_delayed_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(folder.c_str(), nullptr);
    }
    void TearDown() override {
        for (const wchar_t* name : Files)
            DeleteFileW((folder + name).c_str());
        RemoveDirectoryW(folder.c_str());
    }
    // Must name each file that the test copies in: RemoveDirectoryW removes only an empty folder.
    static constexpr const wchar_t* Files[] = {L"delayed_import_probe.exe", L"winmm.dll"};
    std::wstring folder;
};

TEST_F(DelayedImportsTest, LoadFromTheSystemFolderAtTheFirstCallOrEndWithABox) {
    const std::wstring built = Env(L"ORVAN_BINARY_DIR") + L"\\";
    ASSERT_TRUE(CopyFileW((built + L"delayed_import_probe.exe").c_str(),
                          (folder + L"delayed_import_probe.exe").c_str(), FALSE));
    ASSERT_TRUE(CopyFileW((built + L"planted_library.dll").c_str(), (folder + L"winmm.dll").c_str(),
                          FALSE));
    struct Case {
        const wchar_t* mode;
        DWORD exitCode;
        const wchar_t* named;  // in the box, or null for no box
    } cases[] = {
        {L"system", 0, nullptr},
        {L"library", ERROR_MOD_NOT_FOUND, L"zrnosuchlibrary.dll"},
        {L"function", ERROR_PROC_NOT_FOUND, L"avrt.dll (ZrNoSuchAvrtFunction)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode);
        const ProbeRun run = RunProbe(folder, c.mode);
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.named)
            EXPECT_NE(run.boxText.find(c.named), std::wstring::npos);
        else
            EXPECT_TRUE(run.boxText.empty());
    }
}
