// The plug-in cache as outside input: which sections the manager takes over,
// which make it read the library again, which it never writes back; plug-ins
// that misbehave while they load; and a library that ends the program while
// it loads, found at the next start.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/folders.h"
#include "base/files/zr_path.h"
#include "base/settings/ini_file.h"
#include "base/text/base64.h"
#include "gix/files/memory_file.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/decoder_record.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/gix/host/plugin_tree.h"

namespace {

const wchar_t GoodName[] = L"..\\x64\\Plugins\\a.gix";

// Plays out program starts on one cache file: what one Start saves is the input of the next, and
// the tests edit the file in between to stand for outside changes.
class PluginCache : public PluginTree {
protected:
    void SetUp() override { ZrCreateFolders((folders.settings() + L"cache").c_str(), true); }

    // A copy of the test decoder at a path under the root, logging its loads
    // to the shared log.
    void Plant(const std::wstring& relative) {
        // The copy and its recipe come from Add and are then moved. The seed has to leave the
        // plug-in folder, or the scan would find it as one more plug-in. The recipe travels along
        // because it names the log; without it a planted library that got loaded would leave no
        // trace.
        const std::wstring source = Add(L"seed.gix", "exts=.tbt");
        const std::wstring target = folders.root() + relative;
        ZrCreateFolders(target.substr(0, target.rfind(L'\\')).c_str(), true);
        ASSERT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
        ASSERT_TRUE(CopyFileW((source + L".recipe").c_str(), (target + L".recipe").c_str(), FALSE));
        DeleteFileW(source.c_str());
        DeleteFileW((source + L".recipe").c_str());
    }

    // One start of the manager over the cache file, saved again at its end.
    template <typename Check>
    void Start(Check check) {
        ZrDecGixManager manager;
        manager.Load(CachePath().c_str(), nullptr, nullptr);
        // An ASSERT inside check leaves only the lambda, so the cache is saved even then.
        check(manager);
        ASSERT_TRUE(manager.SaveCache(CachePath().c_str()));
    }
};

TEST_F(PluginCache, SectionsThatNameNoPluginOfTheKindAreRefusedAndDropped) {
    Add(L"a.gix", "exts=.tca");
    Add(L"sub\\b.gix", "exts=.tcb");
    // These are real libraries, so a section taken over by mistake shows in Loads() instead of
    // failing for lack of a file. lib.dll and dir.gix lie in the scanned folder itself, yet the
    // first start lists only the two plug-ins.
    Plant(L"bait\\bait.gix");
    Plant(L"settings\\bait.gix");
    Plant(L"x64\\Plugins\\lib.dll");
    ZrCreateFolders((folders.root() + L"x64\\Plugins\\dir.gix").c_str(), true);
    Start([](ZrDecGixManager&) {});
    ZrIniFile cache;
    ASSERT_TRUE(cache.Load(CachePath().c_str()));
    ASSERT_EQ(cache.GetSectionCount(), 2);
    const ZrIniSection* good = cache.FindSection(GoodName, false);
    ASSERT_NE(good, nullptr);

    struct Case {
        const char* what;
        std::wstring name;
    };
    // The three aliases lead to the real a.gix; taking one over would give the same file a second
    // record. The bait names lead to existing libraries outside the plug-in folder, and
    // missing.gix leads to nothing.
    const Case cases[] = {
        {"outside the program", L"..\\bait\\bait.gix"},
        {"in the settings folder", L"..\\settings\\bait.gix"},
        {"out of the folder by ..", L"..\\x64\\Plugins\\..\\..\\bait\\bait.gix"},
        {"a library that is no plug-in file", L"..\\x64\\Plugins\\lib.dll"},
        {"a folder", L"..\\x64\\Plugins\\dir.gix"},
        {"the base folder", L"."},
        {"above the base folder", L".."},
        {"an alias by .", L"..\\x64\\Plugins\\.\\a.gix"},
        {"an alias by ..", L"..\\x64\\Plugins\\sub\\..\\a.gix"},
        {"an alias by a doubled \\", L"..\\x64\\Plugins\\\\a.gix"},
        {"a removed plug-in", L"..\\x64\\Plugins\\missing.gix"},
        {"a garbage name", L"&&junk&&"},
        {"a name longer than a path", L"..\\x64\\Plugins\\" + std::wstring(100000, L'a')},
    };
    // Each section carries a.gix's valid values: only its name can refuse it.
    std::vector<std::pair<std::wstring, std::wstring>> values;
    // Copied out before sections are added to the same object, so that nothing depends on good
    // staying valid while it grows.
    for (int i = 0; i < good->count; ++i)
        values.emplace_back(good->pairs[i].key, good->pairs[i].value);
    for (const Case& c : cases) {
        for (const auto& pair : values)
            cache.SetStr(c.name.c_str(), pair.first.c_str(), pair.second.c_str());
    }
    ASSERT_TRUE(cache.Save(CachePath().c_str(), true, true));

    const int loads = Loads();
    Start([&cases](ZrDecGixManager& manager) {
        EXPECT_EQ(manager.GetCount(), 2);
        for (const Case& c : cases)
            EXPECT_EQ(manager.FindByPath(c.name.c_str()), nullptr) << c.what;
        EXPECT_NE(manager.FindForFile(L".tca"), nullptr);
        EXPECT_NE(manager.FindForFile(L".tcb"), nullptr);
    });
    EXPECT_EQ(Loads(), loads);  // neither a bait nor a cached plug-in was loaded
    // Reading the saved file again shows that the refused names are gone from it, not merely
    // passed over in memory.
    ZrIniFile saved;
    ASSERT_TRUE(saved.Load(CachePath().c_str()));
    EXPECT_EQ(saved.GetSectionCount(), 2);
    for (const Case& c : cases)
        EXPECT_EQ(saved.FindSection(c.name.c_str(), false), nullptr) << c.what;
}

std::wstring Base64(const std::string& bytes) {
    wchar_t* text = nullptr;
    // The encoder hands over a buffer that has to be released with free, so the text is copied
    // into result first.
    ZrBase64Encode(bytes.data(), static_cast<int>(bytes.size()), &text);
    std::wstring result = text ? text : L"";
    free(text);
    return result;
}

TEST_F(PluginCache, ChangedFactsMakeTheLibraryBeReadAgain) {
    Add(L"a.gix", "exts=.tca");
    Start([](ZrDecGixManager&) {});
    ZrIniFile first;
    ASSERT_TRUE(first.Load(CachePath().c_str()));
    unsigned char* data = nullptr;
    int size = 0;
    first.GetBinary(GoodName, L"ModuleInfo", &data, &size);
    ASSERT_GT(size, 56);
    std::string info(reinterpret_cast<char*>(data), size);
    free(data);
    std::string sizeOff = info;
    // Changes the lowest byte of the leading size field, so the field no longer agrees with the
    // unchanged length.
    sizeOff[0] = static_cast<char>(sizeOff[0] + 2);
    std::string unterminated(60, 'x');
    // The first number equals the 60 bytes of the block, so the size field is in order and cannot
    // be what refuses it. The header fills 16 bytes; the other 44 stay x without a zero, so no
    // text in them ends.
    const uint32_t header[] = {60, 64, 200, 1};
    memcpy(unterminated.data(), header, sizeof(header));

    struct Case {
        const char* what;
        const wchar_t* key;
        std::wstring value;
    };
    const Case cases[] = {
        {"another file size", L"FileSize", L"1"},
        {"no file size", L"FileSize", L""},
        {"a failure written over a success", L"LoadSuccess", L"0"},
        {"another file time", L"FileTime", L"12345"},
        {"a size field that differs from the length", L"ModuleInfo", Base64(sizeOff)},
        {"texts without an end", L"ModuleInfo", Base64(unterminated)},
        {"a check that does not match", L"FactsCheck", L"0123456789ABCDEF"},
    };
    // A case changes one fact in a cache that is otherwise in order, because the second start of
    // the case before has saved a correct one.
    for (const Case& c : cases) {
        ZrIniFile cache;
        ASSERT_TRUE(cache.Load(CachePath().c_str()));
        cache.SetStr(GoodName, c.key, c.value.c_str());
        cache.SetInt(GoodName, L"Enabled", 0);  // the user's choice stays
        ASSERT_TRUE(cache.Save(CachePath().c_str(), true, true));
        int loads = Loads();
        // The library's own answers replace the changed value: LoadSuccess is 1 and the extension
        // is there, while Enabled keeps the 0 from the file, since it is not a fact of the
        // library.
        Start([&c](ZrDecGixManager& manager) {
            ASSERT_EQ(manager.GetCount(), 1) << c.what;
            EXPECT_EQ(manager.GetAt(0)->LoadSuccess, 1) << c.what;
            EXPECT_EQ(manager.GetAt(0)->Enabled, 0) << c.what;
            EXPECT_STREQ(manager.GetAt(0)->GetModuleInfo().ExtensionList(), L".tca") << c.what;
        });
        EXPECT_EQ(Loads() - loads, 1) << c.what;
        // What was written back is trusted at the next start.
        loads = Loads();
        Start([&c](ZrDecGixManager& manager) {
            ASSERT_EQ(manager.GetCount(), 1) << c.what;
            EXPECT_EQ(manager.GetAt(0)->LoadSuccess, 1) << c.what;
            // Start saves this at its end, so the next case begins with an enabled plug-in and
            // setting Enabled to 0 is a change again.
            manager.GetAt(0)->Enabled = 1;
        });
        EXPECT_EQ(Loads(), loads) << c.what;
    }
}

TEST_F(PluginCache, APluginThatMisbehavesWhileLoadingFailsAlone) {
    struct Case {
        const char* what;
        const char* recipe;
    };
    const Case cases[] = {
        {"gix_CreateInstance throws", "misbehave=2"},
        {"GetModuleInfo throws", "misbehave=3\nmodulelog=MODULELOG"},
        {"a description without an end", "misbehave=4"},
        {"the interface version changes after the check", "misbehave=5"},
    };
    // The module a load made is released when its questions throw: it
    // outlived its library, which was unloaded under it.
    const std::wstring moduleLog = folders.root() + L"modules.log";
    int n = 0;
    for (const Case& c : cases) {
        ++n;
        std::string recipe = c.recipe;
        // The placeholder is nine characters long. The search is case-sensitive, so it passes over
        // the key modulelog and finds the value.
        if (const size_t mark = recipe.find("MODULELOG"); mark != std::string::npos)
            recipe.replace(mark, 9, std::string(moduleLog.begin(), moduleLog.end()));
        Add(L"m" + std::to_wstring(n) + L".gix",
            std::string("exts=.tm") + std::to_string(n) + "\n" + recipe);
    }
    // 4294967295 is 2 to the power of 32, less 1; read as a signed 32-bit number it is -1.
    Add(L"songs.gix", "exts=.tms\nsongs=4294967295");
    Add(L"good.gix", "exts=.tmg");
    ZrDecGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    n = 0;
    for (const Case& c : cases) {
        const std::wstring name = L"..\\x64\\Plugins\\m" + std::to_wstring(++n) + L".gix";
        ZrGix* record = manager.FindByPath(name.c_str());
        ASSERT_NE(record, nullptr) << c.what;
        // A failed plug-in keeps its record and can be found by path, but it holds no library and
        // has no entry in the extension index.
        EXPECT_EQ(record->LoadSuccess, 0) << c.what;
        EXPECT_EQ(record->GetLibrary(), nullptr) << c.what;
        EXPECT_EQ(manager.FindForFile((L".tm" + std::to_wstring(n)).c_str()), nullptr) << c.what;
        EXPECT_FALSE(record->Load()) << c.what;  // and again when asked
    }
    // Two loads of the plug-in whose GetModuleInfo throws: two modules gone.
    EXPECT_EQ(ReadBytes(moduleLog), "module gone\nmodule gone\n");
    EXPECT_NE(manager.FindForFile(L".tmg"), nullptr);

    // An Open that answers -1 songs opened nothing.
    ZrDecGix* songs = manager.FindForFile(L".tms");
    ASSERT_NE(songs, nullptr);
    IGixDecoderWrapper* wrapper = songs->CreateWrapper();
    ASSERT_NE(wrapper, nullptr);
    static const char bytes[4] = {};
    IGixFile* file = new ZrGixMemoryFile(bytes, sizeof(bytes), L"x.tms");
    EXPECT_EQ(wrapper->Open(nullptr, file, nullptr), 0u);
    file->Release();
    wrapper->Release();
}

// Ends the child at once with exit code 3 on an unhandled exception, before crash handling could
// keep it waiting. The parent only needs a code other than 0. The return is there for the
// signature and is not reached once the process has ended.
LONG WINAPI EndQuietly(EXCEPTION_POINTERS*) {
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

// One start and end of the decoder kind in a child process, over the folders
// of the test below (its environment names them); writes what it found.
TEST(PluginStartChild, DISABLED_StartAndEnd) {
    // The DISABLED_ prefix keeps ordinary runs away from this test; the parent starts it with a
    // filter and the switch that also runs disabled tests. Without the variable it stops here,
    // before it sets or loads anything.
    const char* root = std::getenv("ORVAN_CHILD_ROOT");
    ASSERT_NE(root, nullptr);
    // No error dialogs, which would hold the child until someone closed them and use up the
    // parent's wait.
    SetErrorMode(SEM_NOGPFAULTERRORBOX | SEM_FAILCRITICALERRORS);
    SetUnhandledExceptionFilter(EndQuietly);
    const std::wstring base(root, root + strlen(root));
    ZrStrCpy(ZrProgramFolder, (base + L"x64\\").c_str(), sizeof(ZrProgramFolder));
    ZrStrCpy(ZrSettingsFolder, (base + L"settings\\").c_str(), sizeof(ZrSettingsFolder));
    const std::wstring cache = base + L"settings\\cache\\decoder.ini";
    ZrDecGixManager manager;
    manager.Load(cache.c_str(), nullptr, nullptr);
    ZrGix* bad = manager.FindByPath(L"..\\x64\\Plugins\\bad.gix");
    // 9 stands for no record at all, to tell a vanished plug-in from one that failed to load,
    // which gives 0.
    const std::string found = "bad=" + std::to_string(bad ? bad->LoadSuccess : 9) +
                              " good=" + (manager.FindForFile(L".tgd") ? "1" : "0");
    // Written only when Load came back; a child that dies or hangs inside a plug-in leaves no
    // child.txt.
    WriteBytes(base + L"child.txt", found);
    ASSERT_TRUE(manager.SaveCache(cache.c_str()));
}

TEST_F(PluginCache, ALibraryThatEndsOrHoldsTheProgramIsSkippedAtTheNextStart) {
    struct Case {
        const char* what;
        const char* recipe;
        DWORD wait;  // ms before the start is ended, as a user would end a hung program
    };
    const Case cases[] = {
        {"gix_CreateInstance writes through null", "misbehave=1", 60000},
        {"gix_CreateInstance never returns", "misbehave=6", 3000},
    };
    Add(L"good.gix", "exts=.tgd");
    const std::wstring bad = Add(L"bad.gix", "");
    const std::wstring badLog = folders.root() + L"bad.log";
    const std::wstring cache = CachePath();
    // Left in place by a start that ended while loading, and gone once a later start has saved the
    // cache.
    const std::wstring marks = folders.settings() + L"cache\\decoder.loading";
    const std::wstring found = folders.root() + L"child.txt";
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring line = std::wstring(L"\"") + self +
                              L"\" --gtest_filter=PluginStartChild.DISABLED_StartAndEnd "
                              L"--gtest_also_run_disabled_tests";
    SetEnvironmentVariableW(L"ORVAN_CHILD_ROOT", folders.root().c_str());
    // One start of the child; its exit code.
    auto start = [&line](DWORD wait) {
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION process = {};
        // CreateProcessW may write into the command line, so it gets its own copy and line stays
        // whole for the next start.
        std::wstring command = line;
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process))
            return DWORD(1000);
        DWORD code = 1001;
        if (WaitForSingleObject(process.hProcess, wait) == WAIT_OBJECT_0) {
            GetExitCodeProcess(process.hProcess, &code);
        } else {
            TerminateProcess(process.hProcess, 1002);
            // TerminateProcess returns before the process is gone; the wait lets its hold on files
            // end before the next start uses them.
            WaitForSingleObject(process.hProcess, 10000);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return code;
    };
    for (const Case& c : cases) {
        // Without a cache the first start has to load bad.gix; the failure stored by the case
        // before would make it be skipped.
        DeleteFileW(cache.c_str());
        DeleteFileW(badLog.c_str());
        DeleteFileW(found.c_str());
        // bad.gix gets a log of its own, so the load of good.gix cannot add to the single line
        // expected below.
        WriteBytes(bad + L".recipe", std::string("exts=.tcr\n") + c.recipe + "\nloadlog=" +
                                         std::string(badLog.begin(), badLog.end()) + "\n");
        EXPECT_NE(start(c.wait), 0u) << c.what;  // the first start ends inside the plug-in
        EXPECT_EQ(ReadBytes(badLog), "load\n") << c.what;
        EXPECT_TRUE(FileExists(marks)) << c.what;
        EXPECT_EQ(start(60000), 0u) << c.what;  // the second start skips it
        EXPECT_EQ(ReadBytes(found), "bad=0 good=1") << c.what;
        EXPECT_FALSE(FileExists(marks)) << c.what;  // the cache holds the failure now
        // The mark is gone by now, so this third start can know of the failure from the cache
        // alone.
        EXPECT_EQ(start(60000), 0u) << c.what;
        EXPECT_EQ(ReadBytes(found), "bad=0 good=1") << c.what;
        EXPECT_EQ(ReadBytes(badLog), "load\n") << c.what;  // loaded at the first start only
    }
    SetEnvironmentVariableW(L"ORVAN_CHILD_ROOT", nullptr);
}

TEST_F(PluginTree, ARecordThatFailsItsLoadKeepsItsPlaceInTheList) {
    // Walking the list by index and loading each record visits every one,
    // also when one of them fails now (its library changed since the scan).
    const std::wstring b = Add(L"b.gix", "exts=.twb");
    Add(L"a.gix", "exts=.twa");
    Add(L"c.gix", "exts=.twc");
    ZrDecGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    // Changed after the scan, which took b.gix as working; the failure comes only with the Load in
    // the loop below.
    WriteBytes(b + L".recipe", "exts=.twb\ninterface=150\n");
    std::vector<std::wstring> visited;
    // Were b.gix moved to the end as soon as it failed at index 1, c.gix would slip to 1 and index
    // 2 would give b.gix again: a, b, b, with c.gix not visited.
    for (int i = 0; i < manager.GetCount(); ++i) {
        manager.GetAt(i)->Load();
        visited.push_back(ZrGetFileName(manager.GetAt(i)->GetRelativePath()));
    }
    EXPECT_EQ(visited, (std::vector<std::wstring>{L"a.gix", L"b.gix", L"c.gix"}));
    // Only the place in the list is kept; the failed record has already left the extension index.
    EXPECT_EQ(manager.FindForFile(L".twb"), nullptr);
    EXPECT_NE(manager.FindForFile(L".twc"), nullptr);
    manager.UnloadIdle(0);
}

// Loaded inside a batch of the caller's, a record that fails takes its place
// after the others when that batch ends; without one, at the manager's next
// load.
TEST_F(PluginTree, ARecordThatFailsItsLoadMovesBackWhenTheBatchEnds) {
    const std::wstring b = Add(L"b.gix", "exts=.twb");
    Add(L"a.gix", "exts=.twa");
    Add(L"c.gix", "exts=.twc");
    auto orderOf = [](ZrDecGixManager& m) {
        std::vector<std::wstring> names;
        for (int i = 0; i < m.GetCount(); ++i)
            names.push_back(ZrGetFileName(m.GetAt(i)->GetRelativePath()));
        return names;
    };
    const std::vector<std::wstring> before = {L"a.gix", L"b.gix", L"c.gix"};
    const std::vector<std::wstring> after = {L"a.gix", L"c.gix", L"b.gix"};
    for (bool batch : {true, false}) {
        SCOPED_TRACE(batch ? "in a batch" : "without a batch");
        // Put back to a working recipe, because the round before left interface=150 behind and the
        // scan would meet a plug-in that already fails.
        WriteBytes(b + L".recipe", "exts=.twb\n");
        ZrDecGixManager manager;
        manager.Load(nullptr, nullptr, nullptr);
        WriteBytes(b + L".recipe", "exts=.twb\ninterface=150\n");
        if (batch)
            manager.BeginUpdate();
        EXPECT_FALSE(manager.GetAt(1)->Load());
        EXPECT_EQ(orderOf(manager), before);
        if (batch) {
            manager.EndUpdate();
        } else {
            EXPECT_EQ(orderOf(manager), before) << "until the manager loads again";
            manager.Load(nullptr, nullptr, nullptr);
        }
        EXPECT_EQ(orderOf(manager), after);
        manager.UnloadIdle(0);
    }
}

TEST_F(PluginTree, LongExtensionsAreIndexedUpToTheLimitOfOnePlugin) {
    const std::wstring longExtension = L"." + std::wstring(60, L'L');
    Add(L"long.gix", "exts=" + std::string(longExtension.begin(), longExtension.end()));
    // With a limit of N the plug-in lists N + 1 extensions, .x0 to .xN. The one numbered N - 1 is
    // the last to be indexed and .xN is left out, without the plug-in being refused as a whole.
    Add(L"many.gix", "extcount=" + std::to_string(ZrGixManager::MaxExtensionsPerPlugin + 1));
    ZrDecGixManager manager;
    manager.Load(nullptr, nullptr, nullptr);
    EXPECT_NE(manager.FindForFile(longExtension.c_str()), nullptr);
    const int last = ZrGixManager::MaxExtensionsPerPlugin - 1;
    EXPECT_NE(manager.FindForFile((L".x" + std::to_wstring(last)).c_str()), nullptr);
    EXPECT_EQ(manager.FindForFile((L".x" + std::to_wstring(last + 1)).c_str()), nullptr);
}

}  // namespace
