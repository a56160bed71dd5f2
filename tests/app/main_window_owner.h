#pragma once
// A main window made by a test, closed as the player closes it (PrepareClose)
// and deleted however the test leaves: an ASSERT that fails half-way leaves
// no window, song or plug-in thread behind for the tests after it.

#include <memory>

#include "app/frm_midi.h"

struct MainWindowCloser {
    void operator()(TFrmMIDI* form) const {
        form->PrepareClose();
        delete form;
    }
};
using MainWindowPtr = std::unique_ptr<TFrmMIDI, MainWindowCloser>;
