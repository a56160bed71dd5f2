#pragma once
#include <windows.h>

#include <atomic>
#include <mutex>

#include "ui/bitmap.h"

// An off-screen picture that a painting thread draws while the main thread
// shows it. The painting thread holds a TLockedCanvas::Lock while it draws,
// then asks its window for a repaint (TWindow::Invalidate, which never waits
// for the main thread); the main thread's paint handler copies the picture
// under the same lock (PaintTo) and resizes it under the lock (Resize).
// The lock is held only around drawing and copying, never while waiting for
// another thread. The main thread goes first: a painter about to lock waits
// while the main thread waits for the lock, so a painter that paints without
// pause cannot starve the window's own painting.
class TLockedCanvas {
public:
    // Holds the lock for its lifetime; the bitmap and its canvas are usable
    // meanwhile. Painting threads only.
    class Lock {
    public:
        explicit Lock(TLockedCanvas& owner);
        ~Lock() { owner.lock.unlock(); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        TBitmap& Bitmap() { return owner.bitmap; }
        TCanvas& Canvas() { return owner.bitmap.Canvas(); }

    private:
        TLockedCanvas& owner;
    };

    // Makes the picture anew (black) under the lock; false when it cannot be
    // made. Main thread.
    bool Resize(int width, int height, int bitsPerPixel = 32);
    // Copies the picture into the rectangle of dc under the lock (HALFTONE
    // when the sizes differ); false while there is no picture. Main thread.
    bool PaintTo(HDC dc, const RECT& to);

private:
    // Takes the lock ahead of waiting painters.
    void LockFirst();

    std::mutex lock;  // a leaf lock: nothing else is taken while it is held
    std::atomic<int> mainWaiting{0};
    TBitmap bitmap;
};
