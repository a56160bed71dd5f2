// A plug-in tree for one test: the program's and the settings folders of
// HostFolders, a temporary work folder of the test's own, and copies of the
// test plug-ins placed in kind folders with recipes of their own.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/files/temp_folder.h"
#include "base/text/string_table.h"
#include "gix/host/config_store.h"
#include "gix/host/plugin_record.h"
#include "gix/remote/remote_channel.h"
#include "tests/gix/host/host_test_support.h"

inline std::wstring EnvironmentFolder(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + strlen(value)) : std::wstring();
}

// A fixture made by tests/fixtures/make_archive_fixtures.sh.
inline std::wstring ArchiveFixture(const wchar_t* name) {
    return EnvironmentFolder("ORVAN_BINARY_DIR") + L"\\fixtures\\" + name;
}

// The start-up globals (the random generator among them) for one test;
// made before the folders of HostFolders replace the program's folders.
struct AppStart {
    AppStart() { ZrAppInit(); }
    ~AppStart() { ZrAppDone(); }
};

// The two wrappers of every kind: in process, and in the runner, where the
// "AlwaysViaExe" setting sends a 64-bit plug-in. The runner is
// "..\x64\zrrungix.exe" beside the test's folder.
struct WrapperChoice {
    bool viaRunner;
    const char* name;
};
inline constexpr WrapperChoice BothWrappers[] = {{false, "in process"}, {true, "in the runner"}};

inline void ChooseWrapper(ZrGix* record, bool viaRunner) {
    record->ApplyConfig(ZrGixHostSection, L"AlwaysViaExe", viaRunner ? 1 : 0, 0.0, nullptr);
}

class KindTree {
public:
    KindTree() {
        // The runner layer (its pool ends with the tree, and with it every runner).
        ZrRemoteInit();
        ZrStringTableCreate();
        tempName = L"OrvanKinds" + std::to_wstring(GetCurrentProcessId()) + L"_" +
                   std::to_wstring(++serial);
        UseOwnTempFolder();
    }
    // Makes the test's own folder the temporary work folder again (after
    // the plug-in system's start-up chose the program's).
    void UseOwnTempFolder() { ZrInitTempFolder(tempName.c_str(), L"Orvane Player"); }
    ~KindTree() {
        ZrRemoteDone();
        ZrDeleteTempFolder();
        ZrStringTableDestroy();
    }
    KindTree(const KindTree&) = delete;
    KindTree& operator=(const KindTree&) = delete;

    // Copies source (a library path) to <program folder>\<kind folder>\<relative>
    // with the recipe lines; the copy's path.
    std::wstring Add(const std::wstring& source, const std::wstring& relative,
                     const std::string& recipe) {
        const std::wstring target = folders.program() + relative;
        const std::wstring parent = target.substr(0, target.rfind(L'\\'));
        ZrCreateFolders(parent.c_str(), true);
        CopyFileW(source.c_str(), target.c_str(), FALSE);
        WriteBytes(target + L".recipe", recipe + "\n");
        return target;
    }
    static std::wstring TestPlugin(const wchar_t* file) {
        return EnvironmentFolder("ORVAN_TEST_PLUGINS") + L"\\" + file;
    }
    // A new name in the temporary work folder, ending with '\'.
    static std::wstring TempName() {
        wchar_t name[MAX_PATH];
        ZrMakeTempName(name, L"\\", sizeof(name));
        return name;
    }
    // A path as Windows programs take it, in the tree's root.
    std::wstring Root(const wchar_t* name) const { return folders.root() + name; }
    std::string RootNarrow(const wchar_t* name) const {
        const std::wstring wide = Root(name);
        return std::string(wide.begin(), wide.end());
    }

    AppStart start;
    HostFolders folders;

private:
    static inline int serial = 0;
    std::wstring tempName;
};
