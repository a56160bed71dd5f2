// The Sherry WRD display (".sry"): the script is read at Open, and while the
// display is started its worker thread runs the records on the emulated
// 640 x 480 screen as the song's play position reaches them. The thread
// presents what changed into the display's picture; Paint copies the
// picture, so a paint never waits for the script.
#pragma once

#include <windows.h>

#include <memory>

#include "ui/locked_canvas.h"
#include "wrd/swrd_script.h"
#include "wrd/swrd_surface.h"
#include "wrd/swrd_thread.h"
#include "wrd/zr_wrd.h"

class TZrSWRD : public TZrWRD, private ZrSwrdTarget {
public:
    using TZrSWRDThread = ZrSwrdThread;

    TZrSWRD();
    ~TZrSWRD() override;

    const wchar_t* GetFileName() override { return script.Path(); }
    bool IsOpen() override { return script.IsOpen(); }
    bool IsFinished() override { return !thread || thread->IsFinished(); }
    void Start(ZrPlayStatus* status) override;
    void Stop() override;
    void Close() override;
    bool Open(IGixFile* midi, IGixFolder* folder, const ZrTempoMap* tempo) override;
    bool Pause() override;
    void Resume() override;

protected:
    void Paint(HDC dc, const RECT& dirty) override;
    void OnResized() override;

private:
    // Any thread: copies rect of source into the picture and repaints.
    void Present(HDC source, const RECT& rect) override;
    // Main thread, no worker: the whole screen onto the picture.
    void ShowScreen();

    ZrSwrdScript script;
    ZrSwrdScreen screen;
    ZrSwrdSurface work{true};  // the main thread's own, for scaled output
    TLockedCanvas picture;
    int32_t pauseCount = 0;
    // Last member: ends before the screen and picture it draws on go.
    std::unique_ptr<ZrSwrdThread> thread;
};
