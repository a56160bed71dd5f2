#pragma once
// A main window made by a test, closed as the player closes it (PrepareClose)
// and deleted however the test leaves: an ASSERT that fails half-way leaves
// no window, song or plug-in thread behind for the tests after it, and the
// next window loads the libraries its close released again.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/frm_midi.h"
#include "gix/host/gix_system.h"
#include "tests/base/bindings/binding_rearm_hooks.h"
#include "tests/ui/ui_test_support.h"

struct MainWindowCloser {
    void operator()(TFrmMIDI* form) const {
        form->PrepareClose();
        delete form;
        RearmLibraryBindings();  // the next window is a new run
    }
};
using MainWindowPtr = std::unique_ptr<TFrmMIDI, MainWindowCloser>;

// The main window as a start makes it (shown, unless `shown` is false), once
// its plug-ins are listed. Null, with the failure reported, when they are
// not listed within 10 s.
inline MainWindowPtr StartMainWindow(bool shown = true) {
    MainWindowPtr form(new TFrmMIDI());
    if (shown)
        form->ShowMain();
    if (!PumpUntil([] { return ZrDecoderManager && ZrGixManagers[0]->GetCount() > 0; }, 10000)) {
        ADD_FAILURE() << "the plug-ins were not listed";
        return nullptr;
    }
    return form;
}

// The main window shown with `song` (a full path) opened as a command line
// names it, and playing. Null, with the failure reported, when it does not
// play within 10 s.
inline MainWindowPtr StartMainWindowPlaying(const std::wstring& song) {
    MainWindowPtr form = StartMainWindow();
    if (!form)
        return nullptr;
    form->ProcessCommandLine((L"\"" + song + L"\"").c_str());
    if (!PumpUntil([&] { return form->PlayState() == 1; }, 10000)) {
        ADD_FAILURE() << "the song did not play";
        return nullptr;
    }
    return form;
}
