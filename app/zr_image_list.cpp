/*
 * Cuts a strip of eight 16 x 16 cells into an image list, with an optional second row of cells as
 * masks. Load takes the strip from a file, or from the program's resource when the file gives no
 * usable bitmap, and passes each cell through CutImage, whose separate bitmaps are then added to
 * the list. The object owns the list: both Load and the destructor destroy the one held.
 */
#include "app/zr_image_list.h"

namespace {

// A part of source copied into a new bitmap compatible with the screen, or
// into a monochrome one (white becomes the mask's transparent 1).
HBITMAP CutImage(HDC source, int x, int y, bool mask) {
    HDC screen = GetDC(nullptr);
    HBITMAP image =
        mask ? CreateBitmap(ZrImageList::ImageSize, ZrImageList::ImageSize, 1, 1, nullptr)
             : CreateCompatibleBitmap(screen, ZrImageList::ImageSize, ZrImageList::ImageSize);
    HDC target = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    if (!image || !target) {
        if (image)
            DeleteObject(image);
        if (target)
            DeleteDC(target);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(target, image);
    RECT whole = {0, 0, ZrImageList::ImageSize, ZrImageList::ImageSize};
    FillRect(target, &whole, static_cast<HBRUSH>(GetStockObject(mask ? WHITE_BRUSH : BLACK_BRUSH)));
    // A blit from colour to monochrome sets the pixels equal to the source's background colour to
    // 1 and the others to 0; this is what turns white into 1.
    SetBkColor(source, RGB(255, 255, 255));
    BitBlt(target, 0, 0, ZrImageList::ImageSize, ZrImageList::ImageSize, source, x, y, SRCCOPY);
    // The image must not stay selected in a device context, or the list could not take it.
    SelectObject(target, old);
    DeleteDC(target);
    return image;
}

}  // namespace

ZrImageList::~ZrImageList() {
    if (list)
        ImageList_Destroy(list);
}

bool ZrImageList::Load(const wchar_t* file) {
    if (list) {
        ImageList_Destroy(list);
        list = nullptr;
    }
    list = ImageList_Create(ImageSize, ImageSize, ILC_COLOR24 | ILC_MASK, ImageCount, 0);
    if (!list)
        return false;
    HBITMAP bitmap = nullptr;
    BITMAP shape = {};
    if (file && file[0]) {
        bitmap = static_cast<HBITMAP>(
            LoadImageW(nullptr, file, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
        if (bitmap && (!GetObjectW(bitmap, sizeof(shape), &shape) ||
                       !(shape.bmWidth == 128 || shape.bmHeight == 16 || shape.bmHeight == 32))) {
            DeleteObject(bitmap);
            bitmap = nullptr;
        }
    }
    if (!bitmap) {
        // Height 0 keeps the resource's own height, so it can come with or without the mask row.
        bitmap = static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), L"IDB_ICONS",
                                                 IMAGE_BITMAP, 128, 0, LR_CREATEDIBSECTION));
        if (!bitmap || !GetObjectW(bitmap, sizeof(shape), &shape)) {
            // The list exists but stays empty, which still counts as success.
            if (bitmap)
                DeleteObject(bitmap);
            return true;
        }
    }
    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(source, bitmap);
    const bool masked = shape.bmHeight > ImageSize;
    for (int n = 0; n < ImageCount; ++n) {
        HBITMAP image = CutImage(source, n * ImageSize, 0, false);
        HBITMAP mask = masked ? CutImage(source, n * ImageSize, ImageSize, true) : nullptr;
        // The list keeps its own copy, so both bitmaps are deleted after each cell.
        if (image)
            ImageList_Add(list, image, mask);
        if (image)
            DeleteObject(image);
        if (mask)
            DeleteObject(mask);
    }
    SelectObject(source, old);
    DeleteDC(source);
    DeleteObject(bitmap);
    return true;
}
