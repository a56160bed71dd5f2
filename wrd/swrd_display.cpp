#include "wrd/swrd_display.h"

TZrSWRD::TZrSWRD() = default;

TZrSWRD::~TZrSWRD() {
    Close();
}

bool TZrSWRD::Open(IGixFile* midi, IGixFolder* folder, const ZrTempoMap* tempo) {
    Close();
    return script.Open(midi, folder, tempo);
}

void TZrSWRD::Close() {
    Stop();
    screen.Clear();
    ShowScreen();
    script.Close();
    pauseCount = 0;
}

void TZrSWRD::Start(ZrPlayStatus* status) {
    Stop();
    if (!script.IsOpen())
        return;
    ZrSwrdTarget* target = this;
    thread = std::make_unique<ZrSwrdThread>(&screen, &script.Pictures(), target);
    thread->Pause();
    thread->Begin(status, script.DueTimes().data(), int32_t(script.DueTimes().size()),
                  script.Bytes(), script.Size(), script.Header().eventStart, ClientRect());
    thread->Resume();
}

void TZrSWRD::Stop() {
    if (thread) {
        // A parked thread is let go first, so it can see that it is to end.
        thread->Terminate();
        if (pauseCount > 0)
            thread->Resume();
        thread.reset();
    }
    pauseCount = 0;
}

// The thread is parked once for any number of pauses: our thread's pause is
// a lock held by the caller, released by one Resume per Pause.
bool TZrSWRD::Pause() {
    if (thread && pauseCount == 0)
        thread->Pause();
    ++pauseCount;
    return true;
}

void TZrSWRD::Resume() {
    if (pauseCount <= 0)
        return;
    if (--pauseCount == 0 && thread)
        thread->Resume();
}

void TZrSWRD::Present(HDC source, const RECT& rect) {
    {
        TLockedCanvas::Lock lock(picture);
        HDC dc = lock.Canvas().Handle();
        if (dc)
            BitBlt(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source,
                   rect.left, rect.top, SRCCOPY);
    }
    if (HandleAllocated())
        Invalidate();
}

void TZrSWRD::ShowScreen() {
    ZrSwrdShowScreen(screen, work, this, ClientRect(), nullptr);
}

void TZrSWRD::OnResized() {
    const RECT client = ClientRect();
    picture.Resize(client.right, client.bottom);
    // The picture is made anew at its new size: the screen is drawn into it
    // by the thread while there is one, else here.
    if (thread)
        thread->RequestRepaint(client);
    else
        ShowScreen();
    TZrWRD::OnResized();
}

void TZrSWRD::Paint(HDC dc, const RECT&) {
    if (pauseCount > 0)
        return;
    const RECT client = ClientRect();
    if (!picture.PaintTo(dc, client))
        FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}
