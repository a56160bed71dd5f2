/*
 * Exercises ZrIniFile against real bytes on disk and against texts parsed in memory. The fixture
 * gives a test its own temporary folder, the byte helpers write a file in a chosen encoding or
 * read back exactly what Save produced, and Get turns a lookup into a string that can be compared.
 * Most expectations therefore pin the file format itself: line ends, quoting, encoding marks and
 * order. The tests share no object, but within one test the calls build on each other, so moving a
 * line often changes what later lines expect.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/settings/ini_file.h"

namespace {

// Yields "<missing>" whenever the file can't be opened, not just when it is absent. The open
// shares reading only, so a handle elsewhere that has write access makes it fail too; close such
// handles before calling this.
std::string ReadBytes(const std::wstring& path) {
    std::string bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<missing>";
    char chunk[4096];
    DWORD got;
    // At the end of the file ReadFile succeeds with zero bytes, so the count has to end the loop
    // as well as the result.
    while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got)
        bytes.append(chunk, got);
    CloseHandle(file);
    return bytes;
}

// CREATE_ALWAYS empties an existing file, but Windows refuses it for a hidden or system file when
// those attributes aren't passed along. A test that sets them must reset them before writing
// again.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

// Copies the units as they lie in memory, two bytes each with the low byte first, and adds no byte
// order mark; callers put "\xFF\xFE" in front themselves.
std::string Utf16(const std::wstring& text) {
    return std::string(reinterpret_cast<const char*>(text.data()), text.size() * 2);
}

std::string Ansi(const std::wstring& text) {
    // The first call only measures. As the length is passed explicitly, no terminator is counted
    // or written, and the result holds just the text.
    int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string Utf8(const std::wstring& text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr,
                                nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr,
                        nullptr);
    return out;
}

std::wstring Get(ZrIniFile& ini, const wchar_t* section, const wchar_t* key) {
    wchar_t buffer[512];
    ini.GetStr(section, key, L"<none>", buffer, sizeof(buffer));
    return buffer;
}

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder =
            std::wstring(temp) + L"orvan_ini_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
        CreateDirectoryW(folder.c_str(), nullptr);
        path = folder + L"test.ini";
    }
    // RemoveDirectoryW works on an empty folder only, so the files go first. The search also
    // returns the entries "." and "..", which the directory check passes over.
    void TearDown() override {
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                    DeleteFileW((folder + found.cFileName).c_str());
            } while (FindNextFileW(search, &found));
            FindClose(search);
        }
        RemoveDirectoryW(folder.c_str());
    }
    // Shows that a save left no temporary file behind: after one, the count must be 1. Hidden
    // files are found by the search too, so they count.
    int FilesInFolder() {
        int files = 0;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((folder + L"*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do
                files += !(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
            while (FindNextFileW(search, &found));
            FindClose(search);
        }
        return files;
    }
    // Goes through UTF-8 bytes and an explicit size, so Parse gets no terminator to rely on.
    void ParseText(ZrIniFile& ini, const std::wstring& text) {
        std::string bytes = Utf8(text);
        ini.Parse(bytes.data(), int(bytes.size()));
    }

    std::wstring folder;
    std::wstring path;
};

TEST_F(IniFileTest, ParsingRules) {
    // A semicolon cuts the value, and blanks before it stay: "value ;note" gives "value ". Quotes
    // come off only if they enclose a semicolon and end the line, so "a;b" in quotes gives a;b,
    // quoted abc keeps its quotes, and a note after the closing quote brings back the plain cut. A
    // bracketed line with text behind the bracket is no header; with an equals sign it is a key.
    // For repeated keys the last value wins, whatever the case of the letters.
    const struct {
        const wchar_t* text;
        const wchar_t* section;
        const wchar_t* key;
        const wchar_t* value;  // "<none>" when missing
    } cases[] = {
        {L"[S]\nkey = a;b", L"S", L"key", L"a"},
        {L"[S]\nkey = value ;note", L"S", L"key", L"value "},
        {L"[S]\n\tkey\t=\tx y\t\r\n", L"S", L"key", L"x y"},
        {L"key=before\n[S]\nk=v", L"S", L"key", L"<none>"},
        {L"[ S ]\nk=v", L"S", L"k", L"v"},
        {L"[]\nk=v\n[S]\nk=w", L"S", L"k", L"w"},
        {L"[S]\n[a]b\nk=v", L"S", L"k", L"v"},
        {L"[S]\n[a]b=c", L"S", L"[a]b", L"c"},
        {L"[S]\n[a]b", L"S", L"[a]b", L"<none>"},
        {L"[S]\n;k=v", L"S", L"k", L"<none>"},
        {L"[S]\nk;x=v", L"S", L"k", L"<none>"},
        {L"[S]\n=v", L"S", L"", L"<none>"},
        {L"[S]\nnovalue", L"S", L"novalue", L"<none>"},
        {L"[S]\nk=", L"S", L"k", L""},
        {L"[S]\nk=a=b", L"S", L"k", L"a=b"},
        {L"[S]\nK=1\nk=2", L"S", L"k", L"2"},
        {L"[S]\nk=1\nk=longer\nj=3", L"S", L"k", L"longer"},
        {L"[S]\nk=longer\nk=1\nj=3", L"S", L"k", L"1"},
        {L"[S]\nk=\"a;b\"", L"S", L"k", L"a;b"},
        {L"[S]\nk=\"abc\"", L"S", L"k", L"\"abc\""},
        {L"[S]\nk = \"a;b\" ;note", L"S", L"k", L"\"a"},
        {L"[S]\nk=\"\"", L"S", L"k", L"\"\""},
    };
    for (const auto& c : cases) {
        // A new object per row, as parsed values would otherwise be able to answer for the next
        // row.
        ZrIniFile ini;
        ParseText(ini, c.text);
        EXPECT_EQ(Get(ini, c.section, c.key), c.value) << c.text;
    }
}

// [sec] adds to the existing [Sec], and a=3 replaces the value while a keeps its place before b.
// The header [empty] has no pairs and yields no section, which leaves a count of 2. Indexes
// outside the list give null.
TEST_F(IniFileTest, HeadersOfOneNameMergeUnderTheFirstSpelling) {
    ZrIniFile ini;
    ParseText(ini, L"[Sec]\na=1\n[other]\nx=0\n[sec]\nb=2\na=3\n[empty]\n");
    ASSERT_EQ(ini.GetSectionCount(), 2);
    ZrIniSection* section = ini.GetSection(0);
    EXPECT_STREQ(section->name, L"Sec");
    ASSERT_EQ(section->count, 2);
    EXPECT_STREQ(section->pairs[0].key, L"a");
    EXPECT_STREQ(section->pairs[0].value, L"3");
    EXPECT_STREQ(section->pairs[1].key, L"b");
    EXPECT_EQ(ini.GetSection(2), nullptr);
    EXPECT_EQ(ini.GetSection(-1), nullptr);
}

TEST_F(IniFileTest, TypedGettersAndSetters) {
    ZrIniFile ini;
    ini.SetInt(L"N", L"int", -42);
    // Too large for 32 bits, so a path through int would show.
    ini.SetInt64(L"N", L"big", -9000000000LL);
    ini.SetStr(L"N", L"text", L"12 monkeys");
    EXPECT_EQ(ini.GetInt(L"N", L"int", 0), -42);
    EXPECT_EQ(ini.GetInt64(L"N", L"big", 0), -9000000000LL);
    // The value starts with digits but isn't a number as a whole, so the default is returned and
    // not 12.
    EXPECT_EQ(ini.GetInt(L"N", L"text", 7), 7);
    EXPECT_EQ(ini.GetInt(L"N", L"missing", 7), 7);
    EXPECT_EQ(ini.GetInt(L"Missing", L"int", 7), 7);
    EXPECT_EQ(Get(ini, L"n", L"INT"), L"-42");

    wchar_t small[4];
    // The result is the size in bytes of the whole value, not of what was copied: 10 characters
    // and the terminator make 22. The buffer of 8 bytes receives three characters and a
    // terminator.
    EXPECT_EQ(ini.GetStr(L"N", L"text", nullptr, small, sizeof(small)), 22);
    EXPECT_STREQ(small, L"12 ");
    // A default is measured and cut in the same way: "dflt" needs 5 units, 10 bytes, and "dfl"
    // fits.
    EXPECT_EQ(ini.GetStr(L"N", L"nothing", L"dflt", small, sizeof(small)), 10);
    EXPECT_STREQ(small, L"dfl");

    // A longer value reallocates the pair's block, a shorter one reuses it.
    ini.SetStr(L"N", L"int", L"a much longer value than before");
    ini.SetStr(L"N", L"int", L"s");
    EXPECT_EQ(Get(ini, L"N", L"int"), L"s");

    // Holds a zero byte and values above 127, which would suffer if the data were treated as text
    // or as signed characters.
    const unsigned char data[] = {0, 1, 2, 250, 255};
    ini.SetBinary(L"N", L"bin", data, sizeof(data));
    unsigned char* back = nullptr;
    int size = -1;
    // The block handed out belongs to the caller and is released with free.
    EXPECT_EQ(ini.GetBinary(L"N", L"bin", &back, &size), 5);
    ASSERT_EQ(size, 5);
    EXPECT_EQ(memcmp(back, data, 5), 0);
    free(back);
    // A miss must overwrite both outputs; back still holds the freed pointer from the call before.
    EXPECT_EQ(ini.GetBinary(L"N", L"none", &back, &size), 0);
    EXPECT_EQ(back, nullptr);
    EXPECT_EQ(size, 0);
}

TEST_F(IniFileTest, DeleteAndCopySections) {
    ZrIniFile ini;
    ParseText(ini, L"[A]\nk=1\n[B]\nk=2\nj=3\n[C]\nk=4\n");
    ini.DeleteSection(L"a");
    ASSERT_EQ(ini.GetSectionCount(), 2);
    EXPECT_STREQ(ini.GetSection(0)->name, L"B");
    // The target comes first, the source second. C held k=4 and now has the pairs of B, while B
    // stays as it was.
    ini.CopySection(L"C", L"B");
    EXPECT_EQ(Get(ini, L"C", L"k"), L"2");
    EXPECT_EQ(Get(ini, L"C", L"j"), L"3");
    EXPECT_EQ(Get(ini, L"B", L"k"), L"2");
    // Copying a section onto itself removes it, which leaves only C in the list.
    ini.CopySection(L"B", L"B");
    EXPECT_EQ(ini.FindSection(L"B", false), nullptr);
    // A source that doesn't exist empties the target away as well, so nothing remains.
    ini.CopySection(L"C", L"Missing");
    EXPECT_EQ(ini.GetSectionCount(), 0);
}

TEST_F(IniFileTest, ReadsEveryEncoding) {
    // Text that the ANSI code page of this run can represent.
    std::wstring name = GetACP() == 932 ? L"\u66f2\u540d" : L"Caf\u00e9";
    // The path carries a bare semicolon, so each encoding must also lead to the same cut, "C:\a".
    std::wstring text = L"[Song]\r\nTitle=" + name + L"\r\nPath=C:\\a;b.mid\r\n";
    // Two rows have no mark and must be told apart by their bytes. In code page 1252 the accented
    // letter is the single byte E9 before a carriage return, which isn't valid UTF-8.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"ANSI", Ansi(text)},
        {"UTF-8", Utf8(text)},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + Utf8(text)},
        {"UTF-16LE with mark", "\xFF\xFE" + Utf16(text)},
    };
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        ZrIniFile ini;
        EXPECT_TRUE(ini.Load(path.c_str()));
        EXPECT_EQ(Get(ini, L"Song", L"Title"), name) << c.what;
        EXPECT_EQ(Get(ini, L"Song", L"Path"), L"C:\\a") << c.what;
    }
    std::string bigEndian = "\xFE\xFF";
    // Puts the high byte first: the unit 00E9 becomes the bytes 00 E9.
    for (wchar_t unit : text)
        bigEndian += {char(unit >> 8), char(unit & 0xFF)};
    WriteBytes(path, bigEndian);
    ZrIniFile ini;
    EXPECT_TRUE(ini.Load(path.c_str()));
    EXPECT_EQ(Get(ini, L"Song", L"Title"), name);
}

// What a file read holds can be changed, moved and dropped like what was
// set: each change leaves every other value as it was read.
TEST_F(IniFileTest, ValuesReadChangeAloneAndSaveWhole) {
    // The fifth character of the name picks the encoding: '1' in "UTF-16LE", '8' in "UTF-8".
    for (const char* encoding : {"UTF-16LE", "UTF-8"}) {
        const std::wstring text =
            L"[A]\r\nshort=1\r\nlong=abcdef\r\nnext=n\r\n[B]\r\nx=2\r\n[C]\r\ny=3\r\n";
        WriteBytes(path, encoding[4] == '1' ? "\xFF\xFE" + Utf16(text) : Utf8(text));
        ZrIniFile ini;
        ASSERT_TRUE(ini.Load(path.c_str()));
        // Longer than the one character read, with other values behind it in the text; it must not
        // run over them.
        ini.SetStr(L"A", L"short", L"grown beyond its place");
        // Shrinks to three characters and grows again to five, which is still less than the six
        // that were read. The next pair has to stay intact through both.
        ini.SetStr(L"A", L"long", L"abc");
        ini.SetStr(L"A", L"long", L"abcde");
        ini.SetStr(L"A", L"added", L"+");
        // D takes the pairs of B before B is deleted, so x=2 in the saved file proves that D
        // doesn't depend on B any more.
        ini.CopySection(L"D", L"B");
        ini.DeleteSection(L"B");
        ini.SetStr(L"C", L"y", L"");
        ini.Sort();
        ASSERT_TRUE(ini.Save(path.c_str(), false, false));
        EXPECT_EQ(ReadBytes(path), "[A]\r\nadded=+\r\nlong=abcde\r\nnext=n\r\nshort=grown "
                                   "beyond its place\r\n[C]\r\ny=\r\n[D]\r\nx=2\r\n")
            << encoding;
        // Values set after Clear must not rest on anything kept from the loaded text.
        ini.Clear();
        ini.SetStr(L"A", L"k", L"after the text was let go");
        EXPECT_EQ(Get(ini, L"a", L"K"), L"after the text was let go");
    }
}

// Load replaces what the object held even when it fails, so a section set beforehand is gone after
// a missing file or a folder path. A file of zero bytes counts as read.
TEST_F(IniFileTest, LoadSaysWhetherTheFileWasRead) {
    ZrIniFile ini;
    ini.SetInt(L"A", L"b", 1);
    EXPECT_FALSE(ini.Load((folder + L"missing.ini").c_str()));
    EXPECT_EQ(ini.GetSectionCount(), 0);
    ini.SetInt(L"A", L"b", 1);
    EXPECT_FALSE(ini.Load(folder.c_str()));
    EXPECT_EQ(ini.GetSectionCount(), 0);
    WriteBytes(path, "");
    EXPECT_TRUE(ini.Load(path.c_str()));
    EXPECT_EQ(ini.GetSectionCount(), 0);
}

TEST_F(IniFileTest, SavesAnsiUnlessUnicodeIsAskedOrNeeded) {
    ZrIniFile ini;
    ini.SetStr(L"S", L"k", L"plain");
    // The flags after the path ask for Unicode and for sorting. Without the first, plain text is
    // written as single bytes with no mark.
    EXPECT_TRUE(ini.Save(path.c_str(), false, false));
    EXPECT_EQ(ReadBytes(path), "[S]\r\nk=plain\r\n");

    EXPECT_TRUE(ini.Save(path.c_str(), true, false));
    EXPECT_EQ(ReadBytes(path), "\xFF\xFE" + Utf16(L"[S]\r\nk=plain\r\n"));

    // Hangul is in neither code page of these runs.
    ini.SetStr(L"S", L"g", L"\ud55c");
    EXPECT_TRUE(ini.Save(path.c_str(), false, false));
    // One character that has no ANSI form turns the whole file into UTF-16 with a mark, although
    // Unicode wasn't asked for.
    EXPECT_EQ(ReadBytes(path), "\xFF\xFE" + Utf16(L"[S]\r\nk=plain\r\ng=\ud55c\r\n"));

    ZrIniFile back;
    EXPECT_TRUE(back.Load(path.c_str()));
    EXPECT_EQ(Get(back, L"S", L"g"), L"\ud55c");
    EXPECT_EQ(FilesInFolder(), 1);
}

TEST_F(IniFileTest, TextsWithoutAnExactAnsiFormSurviveSaveAndLoad) {
    // Look-alikes that a best-fit conversion would turn into other letters.
    const wchar_t* values[] = {L"\u03a9mega", L"\u0101", L"\u20ac 5", L"\u00e9t\u00e9", L"\u2163"};
    for (const wchar_t* value : values) {
        ZrIniFile ini;
        ini.SetStr(L"S", L"k", value);
        EXPECT_TRUE(ini.Save(path.c_str(), false, false));
        ZrIniFile back;
        EXPECT_TRUE(back.Load(path.c_str()));
        EXPECT_EQ(Get(back, L"S", L"k"), value);
    }
}

// Since parsing cuts at a semicolon, Save has to protect such values with quotes, and Load has to
// take exactly those off again. The list includes values that contain quotes of their own and one
// with a blank at its end.
TEST_F(IniFileTest, ValuesWithSemicolonsSurviveSaveAndLoad) {
    const wchar_t* values[] = {
        L"C:\\Music;Old\\song.mid", L";", L"a;b;c ", L"\"quoted;\"", L"\"x\"", L"end;\""};
    for (bool unicode : {false, true}) {
        ZrIniFile ini;
        for (int i = 0; i < int(std::size(values)); ++i)
            ini.SetStr(L"Paths", (L"v" + std::to_wstring(i)).c_str(), values[i]);
        EXPECT_TRUE(ini.Save(path.c_str(), unicode, false));
        ZrIniFile back;
        EXPECT_TRUE(back.Load(path.c_str()));
        for (int i = 0; i < int(std::size(values)); ++i)
            EXPECT_EQ(Get(back, L"Paths", (L"v" + std::to_wstring(i)).c_str()), values[i])
                << unicode << " " << i;
    }
    // Windows' own reader sees the same value.
    wchar_t buffer[256];
    // The loop ended with the Unicode round, so this reads the UTF-16 file. The size is given in
    // characters here, not bytes.
    GetPrivateProfileStringW(L"Paths", L"v0", L"", buffer, 256, path.c_str());
    EXPECT_STREQ(buffer, values[0]);

    // A file for other programs keeps the values as they are.
    ZrIniFile plain;
    plain.SetStr(L"Paths", L"v0", values[0]);
    // The fourth argument switches the quoting off. The line then has a bare semicolon, and Load
    // would read it back as "C:\Music".
    EXPECT_TRUE(plain.Save(path.c_str(), false, false, false));
    EXPECT_EQ(ReadBytes(path), "[Paths]\r\nv0=C:\\Music;Old\\song.mid\r\n");
}

// Two kinds of nothing to write: an unnamed section counts in memory, so Save leaves a file of
// zero bytes, while an object with no sections at all deletes the file.
TEST_F(IniFileTest, EmptyObjectDeletesTheFileAndUnnamedSectionsAreNotWritten) {
    WriteBytes(path, "[old]\r\nk=v\r\n");
    ZrIniFile ini;
    ini.SetStr(L"", L"k", L"v");
    ASSERT_EQ(ini.GetSectionCount(), 1);
    EXPECT_TRUE(ini.Save(path.c_str(), false, false));
    EXPECT_EQ(ReadBytes(path), "");
    ZrIniFile empty;
    EXPECT_TRUE(empty.Save(path.c_str(), false, false));
    EXPECT_EQ(ReadBytes(path), "<missing>");
}

// Runs of digits compare as numbers, so Item9 precedes Item10; by character codes it would follow.
// The third argument of Save does the sorting.
TEST_F(IniFileTest, SortOrdersSectionsAndKeysLogically) {
    ZrIniFile ini;
    ini.SetStr(L"b", L"Item10", L"x");
    ini.SetStr(L"b", L"Item9", L"y");
    ini.SetStr(L"a", L"k", L"z");
    EXPECT_TRUE(ini.Save(path.c_str(), false, true));
    EXPECT_EQ(ReadBytes(path), "[a]\r\nk=z\r\n[b]\r\nItem9=y\r\nItem10=x\r\n");
}

TEST_F(IniFileTest, SectionsAreFoundByNameAfterDeletesAndSorts) {
    // Added in a scrambled order; every third deleted; the rest found by
    // name (any case) before and after the sort, which orders them logically.
    ZrIniFile ini;
    const int count = 300;
    for (int i = 0; i < count; ++i) {
        // 7 and 300 have no common factor, so each n from 0 to 299 comes up once, in the order 0,
        // 7, 14 and, after the wrap at i = 43, 1.
        const int n = (i * 7) % count;
        ini.SetInt((L"s" + std::to_wstring(n)).c_str(), L"n", n);
    }
    for (int n = 0; n < count; n += 3)
        ini.DeleteSection((L"S" + std::to_wstring(n)).c_str());
    auto check = [&ini](const char* when) {
        for (int n = 0; n < count; ++n) {
            ZrIniSection* section = ini.FindSection((L"S" + std::to_wstring(n)).c_str(), false);
            if (n % 3 == 0) {
                EXPECT_EQ(section, nullptr) << when << " " << n;
            } else {
                // A failed ASSERT leaves only this lambda, and the test goes on behind the call.
                ASSERT_NE(section, nullptr) << when << " " << n;
                EXPECT_EQ(ini.GetInt(section->name, L"n", -1), n) << when;
            }
        }
    };
    check("added");
    ini.Sort();
    check("sorted");
    // The multiples of 3 below 300 are 100 names, so 200 sections remain.
    ASSERT_EQ(ini.GetSectionCount(), count - count / 3);
    // Adding 1 skips the leading "s", so the numbers are compared: s2 must come before s10.
    for (int i = 1; i < ini.GetSectionCount(); ++i)
        EXPECT_LT(_wtoi(ini.GetSection(i - 1)->name + 1), _wtoi(ini.GetSection(i)->name + 1));
}

// Each change to the list comes right after a lookup, so an answer remembered by position or
// pointer would give the wrong section or one that no longer exists.
TEST_F(IniFileTest, ASectionReadJustBeforeIsNotTakenForAnotherAfterTheListChanged) {
    ZrIniFile ini;
    ParseText(ini, L"[A]\nk=1\n[B]\nk=2\n[C]\nk=3\n");
    EXPECT_EQ(Get(ini, L"b", L"k"), L"2");
    ini.DeleteSection(L"A");  // C takes the place B had
    EXPECT_EQ(Get(ini, L"C", L"k"), L"3");
    EXPECT_EQ(Get(ini, L"B", L"k"), L"2");
    ini.DeleteSection(L"B");  // the section read last is gone
    EXPECT_EQ(ini.FindSection(L"b", false), nullptr);
    EXPECT_EQ(Get(ini, L"C", L"k"), L"3");
    // A new section goes to the end, so the list is C, A until the sort.
    ini.SetInt(L"A", L"k", 4);
    EXPECT_EQ(Get(ini, L"a", L"k"), L"4");
    ini.Sort();  // A and C change places
    EXPECT_EQ(Get(ini, L"C", L"k"), L"3");
    EXPECT_EQ(Get(ini, L"A", L"k"), L"4");
    ini.Clear();
    EXPECT_EQ(ini.FindSection(L"A", false), nullptr);
}

TEST_F(IniFileTest, SaveWritesThroughOtherHandlesAndKeepsTheAttributes) {
    // A handle without delete sharing refuses the replace by the temporary
    // file, so the save writes in place; either way the attributes stay.
    const struct {
        const char* what;
        DWORD access;  // 0: no other handle
        DWORD attributes;
    } cases[] = {
        {"no other handle", 0, FILE_ATTRIBUTE_NORMAL},
        {"hidden", 0, FILE_ATTRIBUTE_HIDDEN},
        {"hidden system", 0, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM},
        {"a reader", GENERIC_READ, FILE_ATTRIBUTE_NORMAL},
        {"a writer", GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL},
        {"hidden with a reader", GENERIC_READ, FILE_ATTRIBUTE_HIDDEN},
    };
    // Only these two bits are compared, as others, such as the archive bit, may change when a file
    // is written.
    const DWORD shown = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    for (const auto& c : cases) {
        // The round before may have left the file hidden, and WriteBytes couldn't replace it then.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // Longer than the new text, so a write in place that didn't shorten the file would leave
        // old bytes at its end.
        WriteBytes(path, "[old]\r\nk=a much longer old value than the new one\r\n");
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), c.attributes)) << c.what;
        HANDLE held = INVALID_HANDLE_VALUE;
        if (c.access) {
            held = CreateFileW(path.c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE) << c.what;
        }
        ZrIniFile ini;
        ini.SetStr(L"new", L"k", L"w");
        EXPECT_TRUE(ini.Save(path.c_str(), false, false)) << c.what;
        // Has to come before ReadBytes, which doesn't share writing and would report "<missing>"
        // while the writer is open.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_EQ(ReadBytes(path), "[new]\r\nk=w\r\n") << c.what;
        EXPECT_EQ(GetFileAttributesW(path.c_str()) & shown, c.attributes & shown) << c.what;
        EXPECT_EQ(FilesInFolder(), 1) << c.what;
    }
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// First come targets that can't be written at all: a missing folder, a folder itself and an empty
// path. Then an existing file is locked, and its bytes must be unchanged afterwards with no
// temporary file beside it.
TEST_F(IniFileTest, FailedSaveReturnsFalseAndLeavesTheOldFile) {
    ZrIniFile ini;
    ini.SetStr(L"new", L"k", L"w");
    EXPECT_FALSE(ini.Save((folder + L"missing\\test.ini").c_str(), false, false));
    EXPECT_FALSE(ini.Save(folder.c_str(), false, false));
    EXPECT_FALSE(ini.Save(L"", false, false));

    // A handle that shares nothing refuses the replace and the write in place.
    WriteBytes(path, "[old]\r\nk=v\r\n");
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(ini.Save(path.c_str(), false, false));
    ZrIniFile empty;
    // An empty object saves by deleting, and the held handle refuses that as well.
    EXPECT_FALSE(empty.Save(path.c_str(), false, false));
    CloseHandle(held);
    EXPECT_EQ(ReadBytes(path), "[old]\r\nk=v\r\n");
    EXPECT_EQ(FilesInFolder(), 1);

    EXPECT_TRUE(empty.Save(path.c_str(), false, false));
    EXPECT_EQ(ReadBytes(path), "<missing>");
    // The file is gone already; having nothing to delete still counts as success.
    EXPECT_TRUE(empty.Save(path.c_str(), false, false));
}

TEST_F(IniFileTest, OnlyTheFirst16MiBAreRead) {
    std::string bytes = "[A]\r\nk=1\r\n";
    std::string filler(1000, 'x');
    filler += "\r\n";
    while (bytes.size() < 16 * 1024 * 1024 - 4)
        bytes += filler;
    // The loop may overshoot, so this sets the exact length. Four bytes remain below the limit and
    // take the line end and "[B"; the closing bracket is the first byte beyond it. Reading even
    // slightly too far would make section B appear.
    bytes.resize(16 * 1024 * 1024 - 4);
    bytes += "\r\n[B]\r\nk=2\r\n";
    bytes.resize(17 * 1024 * 1024, ' ');
    WriteBytes(path, bytes);
    ZrIniFile ini;
    EXPECT_TRUE(ini.Load(path.c_str()));
    EXPECT_EQ(Get(ini, L"A", L"k"), L"1");
    EXPECT_EQ(ini.FindSection(L"B", false), nullptr);
}

}  // namespace
