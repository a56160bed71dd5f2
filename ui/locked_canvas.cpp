/*
 * Gives the main thread precedence over painting threads through a counter beside the mutex:
 * Resize and PaintTo raise it while they wait, and painters yield until it is zero.
 */
#include "ui/locked_canvas.h"

#include <thread>

TLockedCanvas::Lock::Lock(TLockedCanvas& owner) : owner(owner) {
    for (;;) {
        while (owner.mainWaiting.load() > 0)
            std::this_thread::yield();
        owner.lock.lock();
        if (owner.mainWaiting.load() == 0)
            return;
        // The main thread came in between: let it go first.
        owner.lock.unlock();
    }
}

void TLockedCanvas::LockFirst() {
    ++mainWaiting;
    lock.lock();
    --mainWaiting;
}

bool TLockedCanvas::Resize(int width, int height, int bitsPerPixel) {
    LockFirst();
    // LockFirst has already locked the mutex, so the guard adopts it and only unlocks on return.
    std::lock_guard<std::mutex> guard(lock, std::adopt_lock);
    return bitmap.SetSize(width, height, bitsPerPixel);
}

bool TLockedCanvas::PaintTo(HDC dc, const RECT& to) {
    LockFirst();
    std::lock_guard<std::mutex> guard(lock, std::adopt_lock);
    if (bitmap.Empty())
        return false;
    return ZrStretchCopy(dc, to, bitmap.DC(), {0, 0, bitmap.Width(), bitmap.Height()});
}
