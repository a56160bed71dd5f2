/*
 * Copies window or screen pixels into a caller's 32-bit bitmap and writes bitmaps out as PNG
 * files. Each capture sizes the target first and then draws into its device context. Saving a
 * window chains capture, encoding and writing, and stops at the first step that fails. The PNG is
 * built whole in memory, so the disk is not touched until encoding has succeeded.
 */
#include "ui/screenshot.h"

#include <vector>

#include "base/bindings/png_library.h"

bool ZrCaptureWindow(HWND window, TBitmap* into) {
    RECT bounds = {};
    if (!into || !IsWindow(window) || !GetWindowRect(window, &bounds))
        return false;
    if (!into->SetSize(bounds.right - bounds.left, bounds.bottom - bounds.top, 32))
        return false;
    // A shown window: what its context holds, children included. A hidden
    // one can only be asked to print itself.
    bool copied = false;
    if (IsWindowVisible(window)) {
        UpdateWindow(window);
        HDC source = GetWindowDC(window);
        if (source) {
            copied =
                BitBlt(into->DC(), 0, 0, into->Width(), into->Height(), source, 0, 0, SRCCOPY) != 0;
            ReleaseDC(window, source);
        }
    }
    if (!copied)
        copied = PrintWindow(window, into->DC(), 0) != 0;
    // GDI may batch drawing calls; the flush finishes them before anyone reads the bitmap's memory
    // directly, as the PNG encoding does through ScanLine.
    GdiFlush();
    return copied;
}

bool ZrSaveWindowPng(HWND window, const wchar_t* path) {
    TBitmap picture;
    return path && ZrCaptureWindow(window, &picture) && ZrSaveBitmapPng(picture, path);
}

bool ZrCaptureScreen(const RECT& area, TBitmap* into) {
    const int width = area.right - area.left;
    const int height = area.bottom - area.top;
    if (!into || width <= 0 || height <= 0 || !into->SetSize(width, height, 32))
        return false;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return false;
    const bool copied =
        BitBlt(into->DC(), 0, 0, width, height, screen, area.left, area.top, SRCCOPY) != 0;
    ReleaseDC(nullptr, screen);
    GdiFlush();
    return copied;
}

bool ZrSaveBitmapPng(TBitmap& picture, const wchar_t* path) {
    std::vector<uint8_t> png;
    if (!ZrEncodePng(picture.ScanLine(0), uint32_t(picture.Width()), uint32_t(picture.Height()),
                     size_t(picture.Stride()), &png))
        return false;
    // CREATE_ALWAYS empties an existing file of this name, so a write that fails later leaves
    // neither the old picture nor a new one.
    HANDLE file =
        CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool complete =
        WriteFile(file, png.data(), DWORD(png.size()), &written, nullptr) && written == png.size();
    CloseHandle(file);
    // The file was opened without sharing, so it can be deleted only once its handle is closed.
    if (!complete)
        DeleteFileW(path);
    return complete;
}
