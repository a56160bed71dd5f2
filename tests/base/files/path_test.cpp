// Path and member-path functions.
#include "base/files/zr_path.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

TEST(ZrPathGetters, FindExtensionNameAndMember) {
    struct Case {
        const wchar_t* path;
        const wchar_t* ext;
        const wchar_t* fileName;
        const wchar_t* memberName;
    };
    // A dot counts as an extension only in the last part, so the one in the folder a.b does not.
    // The file name begins after the last backslash and keeps its members. The member name begins
    // after the last slash or arrow; a backslash does not end it, so C:\a.b\file comes back whole.
    const Case cases[] = {
        {L"C:\\a.b\\file", L"", L"file", L"C:\\a.b\\file"},
        {L"x.tar.gz", L".gz", L"x.tar.gz", L"x.tar.gz"},
        {L"C:\\music\\a.zip>x/y.mid", L".mid", L"a.zip>x/y.mid", L"y.mid"},
        {L"C:\\a.zip>in.lzh>b.mid", L".mid", L"a.zip>in.lzh>b.mid", L"b.mid"},
        {L"C:\\dir\\", L"", L"", L"C:\\dir\\"},
        {L"", L"", L"", L""},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(ZrGetExt(c.path), c.ext) << c.path;
        EXPECT_STREQ(ZrGetFileName(c.path), c.fileName) << c.path;
        EXPECT_STREQ(ZrGetMemberName(c.path), c.memberName) << c.path;
    }
    EXPECT_STREQ(ZrGetExt(nullptr), L"");
    EXPECT_STREQ(ZrGetFileName(nullptr), L"");
}

TEST(ZrPathCopies, FolderAndMemberFolder) {
    struct Case {
        const wchar_t* path;
        int bytes;
        const wchar_t* folder;
        const wchar_t* memberFolder;
    };
    const Case cases[] = {
        {L"C:\\a\\b.mid", 64, L"C:\\a\\", L""},
        {L"C:\\a\\b.mid", 8, L"", L""},  // the folder does not fit: empty
        {L"C:\\a.zip>x/y/z.mid", 64, L"C:\\", L"C:\\a.zip>x/y/"},
        {L"C:\\a.zip>z.mid", 64, L"C:\\", L"C:\\a.zip>"},
        {L"C:\\a.zip>x/y/z.mid", 10, L"C:\\", L"C:\\a"},  // cut like a copy
        {L"x/y.mid", 64, L"", L"x/"},
        {L"plain", 64, L"", L""},
    };
    for (const Case& c : cases) {
        // 32 characters are 64 bytes, the largest size in the table, so no case claims more than
        // there is.
        wchar_t buffer[32];
        EXPECT_STREQ(ZrGetFolder(buffer, c.path, c.bytes), c.folder) << c.path << L" " << c.bytes;
        EXPECT_STREQ(ZrGetMemberFolder(buffer, c.path, c.bytes), c.memberFolder)
            << c.path << L" " << c.bytes;
    }
    wchar_t buffer[8];
    EXPECT_STREQ(ZrGetFolder(buffer, nullptr, sizeof(buffer)), L"");
}

TEST(ZrPathCopies, ChangeExtAndCombine) {
    struct Case {
        const wchar_t* path;
        const wchar_t* ext;
        int bytes;
        const wchar_t* expected;
    };
    // A null extension just removes the old one, and a null path leaves the extension alone. In 16
    // bytes C:\song and its terminator fill all 8 characters, so nothing of .ini fits.
    const Case cases[] = {
        {L"C:\\dir.x\\file", L".ini", 64, L"C:\\dir.x\\file.ini"},
        {L"C:\\dir\\song.mid", L".ini", 64, L"C:\\dir\\song.ini"},
        {L"C:\\dir\\song.mid", nullptr, 64, L"C:\\dir\\song"},
        {nullptr, L".ini", 64, L".ini"},
        {L"C:\\song.mid", L".ini", 16, L"C:\\song"},
    };
    for (const Case& c : cases) {
        wchar_t buffer[32];
        EXPECT_STREQ(ZrChangeExt(buffer, c.path, c.ext, c.bytes), c.expected);
    }

    wchar_t buffer[32];
    EXPECT_STREQ(ZrCombinePath(buffer, L"C:\\a", L"b.mid", sizeof(buffer)), L"C:\\a\\b.mid");
    EXPECT_STREQ(ZrCombinePath(buffer, L"C:\\a\\", L"b.mid", sizeof(buffer)), L"C:\\a\\b.mid");
    // The backslash is added after an empty folder too, which makes the result a path from the
    // root of the current drive.
    EXPECT_STREQ(ZrCombinePath(buffer, L"", L"b.mid", sizeof(buffer)), L"\\b.mid");
    // 14 bytes hold 6 characters and the terminator, so the name is cut after b.
    EXPECT_STREQ(ZrCombinePath(buffer, L"C:\\a", L"b.mid", 14), L"C:\\a\\b");
}

TEST(ZrPathEdits, BackslashesAndSlashes) {
    wchar_t text[32];
    wcscpy(text, L"C:\\");
    // A drive's root keeps its backslash, since C: alone means the current folder of that drive.
    EXPECT_STREQ(ZrRemoveBackslash(text), L"C:\\");
    wcscpy(text, L"C:\\a\\");
    EXPECT_STREQ(ZrRemoveBackslash(text), L"C:\\a");
    EXPECT_EQ(ZrRemoveBackslash(nullptr), nullptr);
    wcscpy(text, L"");
    EXPECT_STREQ(ZrAddBackslash(text), L"\\");
    wcscpy(text, L"C:\\a");
    EXPECT_STREQ(ZrAddBackslash(text), L"C:\\a\\");
    // A second call finds the backslash there and adds none.
    EXPECT_STREQ(ZrAddBackslash(text), L"C:\\a\\");
    wcscpy(text, L"a/b\\c");
    EXPECT_STREQ(ZrSlashToBackslash(text), L"a\\b\\c");
    // Works on the a\b\c that the call above left in text, as both edit in place.
    EXPECT_STREQ(ZrBackslashToSlash(text), L"a/b/c");
}

}  // namespace
