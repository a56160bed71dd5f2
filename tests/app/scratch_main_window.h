#pragma once
// The set-up of a settings window test over the real main window: the
// program's registry key cleared, a scratch program folder with zrwavout as
// its output plug-in, and the settings driver of cfg_dlg_driver.h.

#include <windows.h>

#include <memory>
#include <string>

#include "app/frm_midi.h"
#include "tests/base/bindings/binding_rearm_hooks.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/settings/config/cfg_dlg_driver.h"

inline std::wstring EnvironmentText(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value ? value : L"";
}

class ScratchMainWindowTest : public UiTest, public CfgDlgDriver {
protected:
    static constexpr const wchar_t* ProgramKey = L"Software\\Tesmer's Soft\\ZrMIDI Player";

    void SetUp() override {
        UiTest::SetUp();
        ZrAppInit();
        RegDeleteTreeW(HKEY_CURRENT_USER, ProgramKey);
        RearmLibraryBindings();  // the window of an earlier test released them
        folders = std::make_unique<HostFolders>();
        deviceFolder = folders->program() + L"Device\\zrwavout\\";
        ZrCreateFolders(deviceFolder.c_str(), true);
        CopyFileW(EnvironmentText(L"ORVAN_ZRWAVOUT").c_str(),
                  (deviceFolder + L"zrwavout.gix").c_str(), FALSE);
    }
    void TearDown() override {
        folders.reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, ProgramKey);
        ZrAppDone();
        UiTest::TearDown();
    }

    std::unique_ptr<HostFolders> folders;
    // The folder of zrwavout.gix, with its final '\'.
    std::wstring deviceFolder;
};
