// The main window's song-list and tag-file maker.
#include "app/frm_midi.h"

void TFrmMIDI::ShowTagMaker() {
    if (!tagMaker) {
        auto window = std::make_unique<TFrmTag>();
        if (!window->Create())
            return;
        tagMaker = std::move(window);
    }
    tagMaker->Show();
    SetForegroundWindow(tagMaker->Handle());
}
