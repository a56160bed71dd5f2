// The main window's side of the WRD displays: while "ShowWrd" is on, the play
// controller reports each song's WRD companions through the callback table
// installed here, and the form keeps at most one window of each kind (Sherry
// WRD, Neo WRD) and one link to the outside MIMPI WRD viewer.
#include "app/frm_midi.h"
#include "settings/config/cfg_dlg.h"

void TFrmMIDI::SetShowWrd(bool on) {
    options.ShowWrd = on ? 1 : 0;
    if (on) {
        // The controller keeps a copy of the table.
        ZrPlayerCallbacks table = {};
        table.userData = this;
        table.OnOpenWrd = OnOpenWrd;
        table.OnSongStarted = OnSongStarted;
        table.OnStopping = OnStopping;
        table.OnCloseWrd = OnCloseWrd;
        controller.SetCallbacks(&table);
    } else {
        controller.SetCallbacks(nullptr);
    }
    ShowWrdWindows(on);
}

void TFrmMIDI::ShowWrdWindows(bool shown) {
    if (wrdSherry)
        wrdSherry->SetShown(shown);
    if (wrdNeo)
        wrdNeo->SetShown(shown);
    if (wrdLink)
        wrdLink->SetState(shown ? 1 : 0);
}

void TFrmMIDI::OnOpenWrd(IGixFile* song, IGixFile* midi, IGixFolder* folder,
                         const ZrTempoMap* tempo, int32_t kind, void* form) {
    auto* self = static_cast<TFrmMIDI*>(form);
    if (kind == ZrWrdSherry || kind == ZrWrdNeo) {
        std::unique_ptr<TWRDForm>& window = kind == ZrWrdSherry ? self->wrdSherry : self->wrdNeo;
        if (!window) {
            window = std::make_unique<TWRDForm>(self, kind, self->IconImageList());
            window->LoadPlacement();
        }
        // A file that does not open leaves an empty picture; nothing is reported.
        if (TZrWRD* display = window->Display())
            display->Open(midi, folder, tempo);
        // Also when the song was open before the window came (ShowWrd turned on).
        window->UpdateCaption();
        window->SetShown(true);
    } else if (kind == ZrWrdMimpi) {
        if (!self->wrdLink) {
            self->wrdLink = std::make_unique<ZrWrdViewerLink>(self);
            self->wrdLink->icons = self->IconImageList();
            self->wrdLink->OnShowSettings = [self] { self->ShowSettingsDialog(ZrCfgPageWrd); };
            self->wrdLink->LoadPlacement();
        }
        // The info panel tells the user when the viewer could not take it.
        self->wrdViewerFailed = !self->wrdLink->Open(song, midi, folder);
        self->wrdLink->SetState(1);
    }
}

void TFrmMIDI::OnSongStarted(ZrPlayStatus* status, void* form) {
    auto* self = static_cast<TFrmMIDI*>(form);
    if (self->wrdLink)
        self->wrdLink->Start(status);
    for (TWRDForm* window : {self->wrdSherry.get(), self->wrdNeo.get()}) {
        if (!window)
            continue;
        if (!window->Visible())
            window->Show();
        if (TZrWRD* display = window->Display())
            display->Start(status);
    }
}

void TFrmMIDI::OnStopping(void* form) {
    auto* self = static_cast<TFrmMIDI*>(form);
    if (self->wrdLink)
        self->wrdLink->Stop();
    for (TWRDForm* window : {self->wrdSherry.get(), self->wrdNeo.get()}) {
        if (window && window->Display())
            window->Display()->Stop();
    }
}

void TFrmMIDI::OnCloseWrd(int32_t kind, void* form) {
    auto* self = static_cast<TFrmMIDI*>(form);
    // While the form shuts down it has saved every place itself; the
    // uninstall exit saves none.
    const bool save = self->closeMode == 0 && FrmMIDI == self;
    if (kind == ZrWrdSherry || kind == ZrWrdNeo) {
        std::unique_ptr<TWRDForm>& window = kind == ZrWrdSherry ? self->wrdSherry : self->wrdNeo;
        if (!window)
            return;
        if (save)
            window->SavePlacement();
        window.reset();
    } else if (kind == ZrWrdMimpi && self->wrdLink) {
        if (save)
            self->wrdLink->SavePlacement();
        self->wrdLink.reset();
    }
}

void TFrmMIDI::UpdateWrdCaptions() {
    if (wrdSherry)
        wrdSherry->UpdateCaption();
    if (wrdNeo)
        wrdNeo->UpdateCaption();
    if (wrdLink)
        wrdLink->Close();
}

void TFrmMIDI::ShowWrdAfterOpen() {
    // Each call sets all three: the last existing one decides.
    if (wrdSherry)
        ShowWrdWindows(wrdSherry->Display() && wrdSherry->Display()->IsOpen());
    if (wrdNeo)
        ShowWrdWindows(wrdNeo->Display() && wrdNeo->Display()->IsOpen());
    if (wrdLink)
        ShowWrdWindows(wrdLink->IsOpen());
}

bool TFrmMIDI::WrdWindowsExist() const {
    return options.ShowWrd && (wrdSherry || wrdNeo || wrdLink);
}

void TFrmMIDI::LoadWrdPlacements() {
    if (wrdSherry)
        wrdSherry->LoadPlacement();
    if (wrdNeo)
        wrdNeo->LoadPlacement();
    if (wrdLink)
        wrdLink->LoadPlacement();
}

void TFrmMIDI::SaveWrdPlacements() {
    if (wrdSherry)
        wrdSherry->SavePlacement();
    if (wrdNeo)
        wrdNeo->SavePlacement();
    if (wrdLink)
        wrdLink->SavePlacement();
}

void TFrmMIDI::DestroyWrdWindows() {
    wrdSherry.reset();
    wrdNeo.reset();
    wrdLink.reset();
}
