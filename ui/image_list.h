#pragma once
#include <windows.h>
#include <commctrl.h>

class TCanvas;

// A list of images of one size (32-bit with a mask), for list and tree views,
// menus and buttons. Owns its HIMAGELIST. Main thread only.
class TImageList {
public:
    TImageList() = default;
    ~TImageList();
    TImageList(const TImageList&) = delete;
    TImageList& operator=(const TImageList&) = delete;

    // Empty list of images of this size; false when it cannot be made.
    bool Create(int width, int height);
    // Adds a strip of images from a bitmap resource of the module (or a file
    // bitmap's handle below), cut at the list's width; the pixels of the mask
    // colour are transparent. The index of the first added image, -1 on failure.
    int AddResourceStrip(HINSTANCE module, const wchar_t* resource, COLORREF mask);
    int AddStrip(HBITMAP strip, COLORREF mask);
    int AddIcon(HICON icon);
    int Count() const;
    int Width() const { return width; }
    int Height() const { return height; }
    void Clear();
    // Draws an image (ILD_NORMAL, or greyed when disabled).
    void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true);

    HIMAGELIST Handle() const { return list; }

private:
    HIMAGELIST list = nullptr;
    int width = 0;
    int height = 0;
};
