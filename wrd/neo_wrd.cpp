/*
 * Shows the Neo WRD document that belongs to a MIDI file in step with the song. Open loads it into
 * the engine on the caller's thread; Start makes a worker that waits for a play status, begins
 * play, follows the position and copies the engine's bitmap into picture under its lock, from
 * where Paint draws it. The worker uses document, bytes and tempo, so Close stops it before it
 * frees them. A worker unloads the document as it finishes and clears loaded, and the next one
 * loads it again from the kept bytes. Pauses are counted, and Stop drops the count.
 */
#include "wrd/neo_wrd.h"

#include <cstdlib>
#include <cstring>

#include "base/files/zr_path.h"
#include "base/threads/scope_guards.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/host/nwrd_library.h"
#include "midi/tempo_map.h"
#include "playback/play_status.h"
#include "wrd/wrd_names.h"

namespace {

// Reads the whole file into a C run-time buffer; null when it cannot.
void* ReadWhole(IGixFile* file, int64_t size, uint32_t* got) {
    *got = 0;
    // An empty file still gets one byte, so that null means failure only. The buffer must come
    // from malloc, as Close and FreeBufferCallback give it back with free.
    void* buffer = malloc(size > 0 ? size_t(size) : 1);
    if (!buffer)
        return nullptr;
    uint8_t* at = static_cast<uint8_t*>(buffer);
    // Read may deliver less than asked, so it is repeated until size is reached or it returns 0;
    // *got then holds the shorter count.
    while (int64_t(*got) < size) {
        const uint32_t read = file->Read(at + *got, uint32_t(size - *got));
        if (read == 0)
            break;
        *got += read;
    }
    return buffer;
}

}  // namespace

TZrNWRD::~TZrNWRD() {
    Close();
}

// The engine passes back the user pointer given to CreateDocument, which is this display. Every
// refusal leaves null and 0, the answer for a file that cannot be had.
void TZrNWRD::OpenFileCallback(void* user, const char* name, void** buffer, uint32_t* bytes) {
    *buffer = nullptr;
    *bytes = 0;
    TZrNWRD* self = static_cast<TZrNWRD*>(user);
    if (!self || !self->folder || !name)
        return;
    wchar_t wide[260];
    // With -1 the terminator is converted too; a name that does not fit in 260 characters with it
    // gives 0 and is refused.
    const int length = MultiByteToWideChar(CP_ACP, 0, name, -1, wide, 260);
    if (length <= 0)
        return;
    // Only names inside the song's folder: a document must not reach other
    // files, drives or network shares.
    std::wstring inside;
    if (!ZrWrdNameInsideFolder(wide, &inside))
        return;
    IGixFile* file = nullptr;
    if (!self->folder->OpenFile(inside.c_str(), &file) || !file)
        return;
    const int64_t size = file->GetSize();
    if (size >= 0 && size <= MaxNamedFileBytes)
        *buffer = ReadWhole(file, size, bytes);
    file->Release();
}

void TZrNWRD::FreeBufferCallback(void*, void* buffer) {
    free(buffer);
}

bool TZrNWRD::IsFinished() {
    return thread ? thread->finished.load() : true;
}

bool TZrNWRD::Open(IGixFile* midi, IGixFolder* songFolder, const ZrTempoMap* songTempo) {
    Close();
    ZrNwrdEngine* engine = ZrNwrdNeedEngine();
    if (!engine || !midi || !songFolder)
        return false;
    wchar_t name[260] = {};
    midi->GetFileName(name, sizeof(name));
    wchar_t nbf[260];
    ZrChangeExt(nbf, name, L".nbf", sizeof(nbf));
    IGixFile* file = nullptr;
    if (!nbf[0] || !songFolder->OpenFile(nbf, &file) || !file) {
        // Close copes with a half-open display, since it tests or resets each member by itself;
        // the failure paths below rely on that.
        Close();
        return false;
    }
    const int64_t size = file->GetSize();
    if (size < 0 || size > MaxDocumentBytes) {
        file->Release();
        Close();
        return false;
    }
    bytes = ReadWhole(file, size, &count);
    file->Release();
    if (!bytes) {
        Close();
        return false;
    }
    // Set before the engine sees the document, because OpenFileCallback finds nothing without a
    // folder. The reference is held until Close, since the worker may load the document again.
    folder = songFolder;
    folder->AddRef();
    engine->CreateDocument(this, 0, OpenFileCallback, FreeBufferCallback, &header, &pixels,
                           &document);
    if (!document) {
        Close();
        return false;
    }
    // The engine fills header and pixels through the addresses given to CreateDocument, so both
    // are tested only after the load.
    if (engine->LoadDocument(document, bytes, count) != 0 || !header || !pixels) {
        engine->UnloadDocument(document);
        engine->DestroyDocument(document);
        document = nullptr;
        header = nullptr;
        pixels = nullptr;
        Close();
        return false;
    }
    loaded = true;
    // The display's own copy, which the worker reads during play and Close deletes after stopping
    // it.
    if (songTempo)
        tempo = songTempo->Clone();
    path = nbf;
    picture.Resize(ZrNwrdWidth, ZrNwrdHeight);
    shown = true;
    Invalidate();
    return true;
}

void TZrNWRD::Close() {
    // Must come first: the worker may be inside the engine with this document and these bytes.
    Stop();
    if (document) {
        if (ZrNwrdEngine* engine = ZrNwrdLoadedEngine()) {
            engine->UnloadDocument(document);
            engine->DestroyDocument(document);
        }
        document = nullptr;
    }
    delete tempo;
    tempo = nullptr;
    pauseCount = 0;
    path.clear();
    loaded = false;
    header = nullptr;
    pixels = nullptr;
    free(bytes);
    bytes = nullptr;
    count = 0;
    if (folder) {
        folder->Release();
        folder = nullptr;
    }
    if (shown) {
        shown = false;
        if (HandleAllocated())
            Invalidate();
    }
}

void TZrNWRD::Start(ZrPlayStatus* status) {
    Stop();
    if (!ZrNwrdLoadedEngine())
        return;
    thread = new TZrNWRDThread(this, tempo);
    thread->Start();
    // Parked while status and boundaryWait are set, so that Follow starts with both. The non-null
    // status is what ends the waiting loop in ThreadProc.
    thread->Pause();
    thread->status = status;
    if (status && status->boundaryPending.load() != 0)
        thread->boundaryWait = true;
    thread->Resume();
}

// Needs a non-null thread; both callers test it.
void TZrNWRD::DeleteThread() {
    thread->Terminate();
    thread->Wait(INFINITE);
    delete thread;
    thread = nullptr;
}

void TZrNWRD::Stop() {
    if (thread) {
        // A parked thread is let go, so that it sees it is to end.
        thread->Terminate();
        if (pauseCount > 0)
            thread->Resume();
        DeleteThread();
    }
    pauseCount = 0;
}

bool TZrNWRD::Pause() {
    // The thread is parked once, however many pauses there are.
    if (pauseCount++ == 0 && thread)
        thread->Pause();
    return true;
}

void TZrNWRD::Resume() {
    if (pauseCount <= 0)
        return;
    // Of two nested pauses, the first Resume takes the count from 2 to 1 and only the second lets
    // the worker go on.
    if (--pauseCount == 0 && thread)
        thread->Resume();
}

void TZrNWRD::DrawPicture() {
    if (!header || !pixels)
        return;
    {
        TLockedCanvas::Lock lock(picture);
        SetDIBitsToDevice(lock.Bitmap().DC(), 0, 0, ZrNwrdWidth, ZrNwrdHeight, 0, 0, 0,
                          ZrNwrdHeight, pixels, header, DIB_RGB_COLORS);
        // GDI may batch the drawing; it is flushed before the lock is given up, so that Paint
        // finds the finished pixels.
        GdiFlush();
    }
    Invalidate();
}

void TZrNWRD::Paint(HDC dc, const RECT&) {
    const RECT client = ClientRect();
    HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    if (pauseCount > 0)
        return;
    // The worker cannot wait for itself, so one that ran to its end is deleted here.
    if (thread && thread->ended)
        DeleteThread();
    if (!shown) {
        FillRect(dc, &client, black);
        return;
    }
    if (client.right == ZrNwrdWidth) {
        // Unscaled, whatever the height.
        picture.PaintTo(dc, {0, 0, ZrNwrdWidth, ZrNwrdHeight});
        // A client area of 640 x 480 gets a black strip from row 400 to 480.
        if (client.bottom > ZrNwrdHeight) {
            const RECT below = {0, ZrNwrdHeight, client.right, client.bottom};
            FillRect(dc, &below, black);
        }
    } else {
        picture.PaintTo(dc, client);
    }
}

TZrNWRD::TZrNWRDThread::~TZrNWRDThread() {
    Terminate();
    Wait(INFINITE);
}

void TZrNWRD::TZrNWRDThread::ThreadProc() {
    ZrNwrdEngine* engine = ZrNwrdLoadedEngine();
    if (!engine || !control->bytes) {
        ended = true;
        return;
    }
    ZrTimerResolutionGuard resolution;
    while (!terminated && !status.load()) {
        CheckPause();
        Sleep(10);
    }
    ZrNwrdRect update = {};
    // An earlier worker unloaded the document at its end; after a fresh Open it is still loaded.
    if (!control->loaded) {
        engine->LoadDocument(control->document, control->bytes, control->count);
        control->loaded = true;
    }
    engine->BeginPlay(control->document, &update);
    control->DrawPicture();
    Follow(engine);
    engine->EndPlay(control->document, &update);
    engine->UnloadDocument(control->document);
    control->loaded = false;
    ended = true;
}

// Polls about every 10 ms until the worker is terminated or status becomes null. Without a tempo
// map the tick stays 0 and only the position in ms moves.
void TZrNWRD::TZrNWRDThread::Follow(ZrNwrdEngine* engine) {
    const uint16_t ticksPerQuarter = tempo ? tempo->timeBase : 0;
    uint32_t last = 0;
    ZrNwrdRect update = {};
    while (!terminated) {
        ZrPlayStatus* block = status.load();
        if (!block)
            return;
        Sleep(10);
        CheckPause();
        if (boundaryWait) {
            // A gapless switch is queued: the position belongs to the next song.
            while (block->boundaryPending.load() != 0) {
                if (terminated)
                    return;
                Sleep(10);
                // A pause (the window changing) does not wait for the switch.
                CheckPause();
            }
            boundaryWait = false;
        }
        const uint32_t position = block->position.load();
        const uint32_t tick = tempo ? tempo->MsToTick(position) : 0;
        // last is the position of the latest drawing. With last at 5000, position 3999 restarts
        // the document and 4000 does not.
        if (last > position && last - position >= 1001) {
            // Back by more than a second: render again from the start.
            engine->EndPlay(control->document, &update);
            engine->UnloadDocument(control->document);
            engine->LoadDocument(control->document, control->bytes, control->count);
            engine->BeginPlay(control->document, &update);
            repaint = 1;
            last = 0;
        }
        update = {};
        engine->Advance(control->document, tick, ticksPerQuarter, position, &update, 1);
        int32_t requested = 1;
        // A pending repaint request is used up here and draws even when the engine reports no
        // change.
        if (repaint.compare_exchange_strong(requested, 0) || !ZrNwrdRectEmpty(update)) {
            control->DrawPicture();
            last = position;
        }
    }
}
