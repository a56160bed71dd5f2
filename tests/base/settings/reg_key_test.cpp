/*
 * Tests ZrRegKey on the live registry of the current user, below the program's own key. The
 * fixture deletes the test subkey before and after each test, so values from one can't reach
 * another. Some tests go around the class, with reg.exe or direct registry calls, to check what
 * was stored or to plant values the setters don't write. DeleteAllSettings is the exception to the
 * confinement: it acts on the whole program key.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/settings/reg_key.h"

namespace {

const wchar_t testKey[] = L"OrvanTests";

class RegKeyTest : public ::testing::Test {
protected:
    // Also clears before the test, as a run that was broken off never got to its TearDown.
    void SetUp() override { Remove(); }
    void TearDown() override { Remove(); }
    static void Remove() {
        ZrRegKey root;
        // Opens without creating, so cleaning up doesn't bring the program key into being.
        if (root.Open(L"", false))
            root.DeleteSubKey(testKey);
    }
};

// Runs reg.exe inside Wine and returns what it printed.
std::string RunReg(const std::wstring& arguments) {
    // The child can write to the pipe only if it inherits the handle, hence TRUE here. The read
    // end is taken out of the inheritance again below, as it belongs to this process alone.
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd, writeEnd;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0))
        return {};
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION process = {};
    // CreateProcessW may write into the command line, so it needs a buffer of its own that can be
    // changed.
    std::wstring commandLine = L"reg.exe " + arguments;
    std::string output;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                       nullptr, nullptr, &startup, &process)) {
        // Must happen before reading. While this process holds a write end, ReadFile would keep
        // waiting after the child has exited instead of reporting the broken pipe that ends the
        // loop.
        CloseHandle(writeEnd);
        writeEnd = nullptr;
        char chunk[512];
        DWORD got;
        while (ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got)
            output.append(chunk, got);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    // Still set only if the process didn't start; the null above prevents a second close.
    if (writeEnd)
        CloseHandle(writeEnd);
    CloseHandle(readEnd);
    return output;
}

TEST_F(RegKeyTest, ValuesAreVisibleToRegQueryBelowTheProgramKey) {
    ZrRegKey key;
    ASSERT_TRUE(key.Open(L"OrvanTests\\Visible", true));
    key.SetInt(L"Volume", 77);
    key.SetStr(L"Path", L"C:\\Music");
    key.Close();
    std::string output =
        RunReg(L"query \"HKCU\\Software\\Tesmer's Soft\\ZrMIDI Player\\OrvanTests\\Visible\"");
    EXPECT_NE(output.find("Volume"), std::string::npos) << output;
    // reg.exe prints numbers in hexadecimal: 77 is 4 * 16 + 13, so 0x4d.
    EXPECT_NE(output.find("0x4d"), std::string::npos) << output;
    EXPECT_NE(output.find("C:\\Music"), std::string::npos) << output;
}

TEST_F(RegKeyTest, LeadingBackslashReachesTheSameKey) {
    ZrRegKey writer, reader;
    ASSERT_TRUE(writer.Open(L"OrvanTests\\Effect", true));
    writer.SetInt(L"Value", 5);
    ASSERT_TRUE(reader.Open(L"\\OrvanTests\\Effect", false));
    EXPECT_EQ(reader.GetInt(L"Value", -1), 5);
}

// After a failed open the object stays usable without a key: reads give the default, and deletes
// return false.
TEST_F(RegKeyTest, OpenWithoutCreateFailsForAMissingKey) {
    ZrRegKey key;
    EXPECT_FALSE(key.Open(L"OrvanTests\\Missing", false));
    EXPECT_FALSE(key.IsOpen());
    EXPECT_EQ(key.GetInt(L"Any", 9), 9);
    key.SetInt(L"Any", 1);  // no key: nothing happens
    EXPECT_FALSE(key.DeleteValue(L"Any"));
    EXPECT_FALSE(key.DeleteSubKey(L"Any"));
}

TEST_F(RegKeyTest, SubkeyLengthLimit) {
    std::wstring prefix = L"OrvanTests\\";
    ZrRegKey key;
    // The limit is 214 characters for the whole path. The prefix takes 11, which leaves 203 for
    // the last name, below the registry's own limit of 255 for one name.
    std::wstring longest = prefix + std::wstring(214 - prefix.size(), L'k');
    EXPECT_TRUE(key.Open(longest.c_str(), true));
    // 215 characters with the backslash, yet accepted: a leading one doesn't count.
    EXPECT_TRUE(key.Open((L"\\" + longest).c_str(), false));
    std::wstring tooLong = prefix + std::wstring(215 - prefix.size(), L'k');
    EXPECT_FALSE(key.Open(tooLong.c_str(), true));
    // The key opened before is let go as well, so a failed Open never leaves the old key in use.
    EXPECT_FALSE(key.IsOpen());
}

TEST_F(RegKeyTest, ReadsFallBackToDefaultsForMissingValuesAndOtherTypes) {
    ZrRegKey key;
    ASSERT_TRUE(key.Open(L"OrvanTests", true));
    key.SetStr(L"Text", L"12");
    key.SetInt(L"Number", 12);
    DWORD qword[2] = {1, 0};
    RegSetValueExW(key.Handle(), L"Wide", 0, REG_QWORD, reinterpret_cast<BYTE*>(qword), 8);
    // The text has 8 characters; with the terminator that makes 9 units, or 18 bytes.
    RegSetValueExW(key.Handle(), L"Expand", 0, REG_EXPAND_SZ,
                   reinterpret_cast<const BYTE*>(L"%TEMP%\\x"), 18);
    wchar_t buffer[64];
    // Nothing is converted between types: the string "12" is no number, and the number 12 reads as
    // empty text. An expandable string is returned with %TEMP% left as it is.
    const struct {
        const wchar_t* name;
        int number;
        const wchar_t* text;
    } cases[] = {
        {L"Text", -1, L"12"}, {L"Number", 12, L""},          {L"Missing", -1, L""},
        {L"Wide", -1, L""},   {L"Expand", -1, L"%TEMP%\\x"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(key.GetInt(c.name, -1), c.number) << c.name;
        EXPECT_STREQ(key.GetStr(c.name, buffer, sizeof(buffer)), c.text) << c.name;
    }
}

TEST_F(RegKeyTest, GetStrNeedsABufferThatHoldsTheValueWithItsTerminator) {
    ZrRegKey key;
    ASSERT_TRUE(key.Open(L"OrvanTests", true));
    key.SetStr(L"Name", L"abcd");  // 10 bytes with the terminator
    wchar_t buffer[8];
    // Old content shows that a failed read clears the buffer and doesn't just leave it alone.
    wcscpy(buffer, L"old");
    // Sizes are in bytes. 8 would hold the four letters but not the terminator, and the result is
    // then empty, not cut short.
    EXPECT_STREQ(key.GetStr(L"Name", buffer, 8), L"");
    EXPECT_STREQ(key.GetStr(L"Name", buffer, 10), L"abcd");  // exactly filled
    EXPECT_STREQ(key.GetStr(L"Name", buffer, 12), L"abcd");
    // Stored without its terminator: one is added where there is room.
    RegSetValueExW(key.Handle(), L"Bare", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"abcd"), 8);
    // The 8 stored bytes would fit, but not with the terminator that has to be added.
    EXPECT_STREQ(key.GetStr(L"Bare", buffer, 8), L"");
    EXPECT_STREQ(key.GetStr(L"Bare", buffer, 10), L"abcd");
    key.SetStr(L"Empty", nullptr);
    EXPECT_STREQ(key.GetStr(L"Empty", buffer, sizeof(buffer)), L"");
    DWORD type = 0, size = 0;
    RegQueryValueExW(key.Handle(), L"Empty", nullptr, &type, nullptr, &size);
    EXPECT_EQ(type, DWORD(REG_SZ));
    // Null is stored as an empty string, which is the terminator alone.
    EXPECT_EQ(size, 2u);
}

TEST_F(RegKeyTest, DeleteValueAndSubKeyTree) {
    ZrRegKey key;
    ASSERT_TRUE(key.Open(L"OrvanTests\\Tree\\A\\B", true));
    // The same object moves on to another key; the levels between are created on the way.
    ASSERT_TRUE(key.Open(L"OrvanTests\\Tree\\C", true));
    key.SetInt(L"Gone", 1);
    EXPECT_TRUE(key.DeleteValue(L"Gone"));
    EXPECT_FALSE(key.DeleteValue(L"Gone"));
    EXPECT_FALSE(key.DeleteValue(nullptr));
    // DeleteSubKey works below the open key, so the parent has to be opened first.
    ASSERT_TRUE(key.Open(L"OrvanTests", false));
    EXPECT_FALSE(key.DeleteSubKey(nullptr));
    // Takes a trailing backslash and removes the subkey with all that is nested in it, here A with
    // B, and C.
    EXPECT_TRUE(key.DeleteSubKey(L"Tree\\"));
    ZrRegKey check;
    EXPECT_FALSE(check.Open(L"OrvanTests\\Tree", false));
    EXPECT_TRUE(check.Open(L"OrvanTests", false));
}

TEST_F(RegKeyTest, DeleteAllSettingsKeepsTheMakersKeyWhileAnotherProductLivesThere) {
    HKEY other;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\Other Product", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &other, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(other);
    ZrRegKey key;
    ASSERT_TRUE(key.Open(L"OrvanTests\\Deep", true));
    // False although the program key is deleted, as the failing Open below shows: the key above it
    // still has another subkey and must stay.
    EXPECT_FALSE(key.DeleteAllSettings());
    EXPECT_FALSE(key.IsOpen());
    EXPECT_FALSE(key.Open(L"", false));
    HKEY maker;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft", 0, KEY_READ, &maker),
              ERROR_SUCCESS);
    RegCloseKey(maker);

    RegDeleteKeyW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft\\Other Product");
    ASSERT_TRUE(key.Open(L"OrvanTests", true));
    // With the other product gone, the upper key goes too, and only then is the result true.
    EXPECT_TRUE(key.DeleteAllSettings());
    EXPECT_NE(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Tesmer's Soft", 0, KEY_READ, &maker),
              ERROR_SUCCESS);
    // Nothing is left to delete, which counts as failure here.
    EXPECT_FALSE(key.DeleteAllSettings());
}

}  // namespace
