// The Neo WRD display (".nbf"): the whole file goes to the outside engine
// "zrnwdll.dll" (loaded from the program's folder by its full path at the
// first open that needs it, kept until ZrUnloadNwrdLibrary), which renders
// into its 640 x 400 bitmap; a worker thread drives it with the song's
// position in ms and MIDI ticks and copies what changed into the display's
// picture. Without the library Neo WRD files are not shown.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "base/threads/zr_thread.h"
#include "gix/host/nwrd_library.h"
#include "ui/locked_canvas.h"
#include "wrd/nwrd_engine.h"
#include "wrd/zr_wrd.h"

class TNeoWrdTestAccess;

class TZrNWRD : public TZrWRD {
public:
    TZrNWRD() = default;
    ~TZrNWRD() override;

    const wchar_t* GetFileName() override { return path.c_str(); }
    bool IsOpen() override { return document != nullptr; }
    bool IsFinished() override;
    void Start(ZrPlayStatus* status) override;
    void Stop() override;
    void Close() override;
    bool Open(IGixFile* midi, IGixFolder* folder, const ZrTempoMap* tempo) override;
    bool Pause() override;
    void Resume() override;

    // Files the engine names: the song's folder is asked for them.
    static void OpenFileCallback(void* user, const char* name, void** buffer, uint32_t* bytes);
    static void FreeBufferCallback(void* user, void* buffer);

    // The largest ".nbf" file read, and the largest file the engine is given.
    static constexpr int64_t MaxDocumentBytes = 134217728;
    static constexpr int64_t MaxNamedFileBytes = 134217727;

protected:
    void Paint(HDC dc, const RECT& dirty) override;

private:
    friend class TNeoWrdTestAccess;

    class TZrNWRDThread : public ZrThread {
    public:
        TZrNWRDThread(TZrNWRD* control, ZrTempoMap* tempo)
            : ZrThread(true), tempo(tempo), control(control) {}
        ~TZrNWRDThread() override;
        void ThreadProc() override;

        ZrTempoMap* tempo;  // the control's copy
        TZrNWRD* control;
        std::atomic<ZrPlayStatus*> status{nullptr};
        std::atomic<int32_t> repaint{0};
        std::atomic<bool> boundaryWait{false};
        std::atomic<bool> ended{false};
        std::atomic<bool> finished{false};  // nothing sets it

    private:
        void Follow(ZrNwrdEngine* engine);
    };

    // Copies the engine's picture into the display's and asks for a repaint.
    void DrawPicture();
    void DeleteThread();

    int32_t pauseCount = 0;
    TZrNWRDThread* thread = nullptr;
    ZrTempoMap* tempo = nullptr;
    void* document = nullptr;
    const BITMAPINFO* header = nullptr;
    const void* pixels = nullptr;
    IGixFolder* folder = nullptr;
    void* bytes = nullptr;
    uint32_t count = 0;
    std::wstring path;
    TLockedCanvas picture;
    std::atomic<bool> loaded{false};
    bool shown = false;  // the picture holds a document's drawing
};
