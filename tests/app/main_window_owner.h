#pragma once
// A main window made by a test, closed as the player closes it (PrepareClose)
// and deleted however the test leaves: an ASSERT that fails half-way leaves
// no window, song or plug-in thread behind for the tests after it, and the
// next window loads the libraries its close released again.

#include <memory>

#include "app/frm_midi.h"
#include "tests/base/bindings/binding_rearm_hooks.h"

struct MainWindowCloser {
    void operator()(TFrmMIDI* form) const {
        form->PrepareClose();
        delete form;
        RearmLibraryBindings();  // the next window is a new run
    }
};
using MainWindowPtr = std::unique_ptr<TFrmMIDI, MainWindowCloser>;
