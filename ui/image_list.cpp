/*
 * Wraps a common-controls image list, which Create must make before images can be added or drawn.
 * Resource strips are loaded and passed on to AddStrip; the indexes that the adding methods return
 * are the ones Draw takes. Until Create succeeds, adding returns -1 and drawing does nothing.
 */
#include "ui/image_list.h"

#include "ui/canvas.h"

TImageList::~TImageList() {
    if (list)
        ImageList_Destroy(list);
}

// A repeated call destroys the earlier list with its images, so handles and indexes taken from it
// no longer hold.
bool TImageList::Create(int newWidth, int newHeight) {
    if (list)
        ImageList_Destroy(list);
    list = ImageList_Create(newWidth, newHeight, ILC_COLOR32 | ILC_MASK, 4, 4);
    width = list ? newWidth : 0;
    height = list ? newHeight : 0;
    return list != nullptr;
}

int TImageList::AddResourceStrip(HINSTANCE module, const wchar_t* resource, COLORREF mask) {
    HBITMAP strip =
        static_cast<HBITMAP>(LoadImageW(module, resource, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!strip)
        return -1;
    int first = AddStrip(strip, mask);
    DeleteObject(strip);
    return first;
}

int TImageList::AddStrip(HBITMAP strip, COLORREF mask) {
    if (!list || !strip)
        return -1;
    // The list selects the strip into a context of its own to cut the mask,
    // which fails for a bitmap selected elsewhere (a TBitmap's): add a copy.
    HBITMAP copy = static_cast<HBITMAP>(CopyImage(strip, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!copy)
        return -1;
    // A strip 64 pixels wide in a list of 16-wide images adds four; with three already there, this
    // returns 3 and they take 3 to 6.
    int first = ImageList_AddMasked(list, copy, mask);
    DeleteObject(copy);
    return first;
}

int TImageList::AddIcon(HICON icon) {
    return list && icon ? ImageList_AddIcon(list, icon) : -1;
}

int TImageList::Count() const {
    return list ? ImageList_GetImageCount(list) : 0;
}

void TImageList::Clear() {
    if (list)
        ImageList_RemoveAll(list);
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) {
    if (!list || index < 0 || index >= Count())
        return;
    if (enabled) {
        ImageList_Draw(list, index, canvas.Handle(), x, y, ILD_NORMAL);
        return;
    }
    IMAGELISTDRAWPARAMS draw = {};
    draw.cbSize = sizeof(draw);
    draw.himl = list;
    draw.i = index;
    draw.hdcDst = canvas.Handle();
    draw.x = x;
    draw.y = y;
    // No background colour, so masked pixels leave the canvas as it was.
    draw.rgbBk = CLR_NONE;
    draw.rgbFg = CLR_DEFAULT;
    draw.fStyle = ILD_NORMAL;
    draw.fState = ILS_SATURATE;
    ImageList_DrawIndirect(&draw);
}
