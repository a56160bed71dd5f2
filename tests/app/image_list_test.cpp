// The row icons cut from a skin bitmap or from the program's own, and the
// program's icon.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/zr_image_list.h"

namespace {

// A 24-bit bitmap file of width x height whose column strips of 16 pixels
// each have their own colour (strip n: red n x 20, green 100, blue 200).
std::wstring WriteStrips(const wchar_t* name, int width, int height) {
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + name;
    const int stride = (width * 3 + 3) & ~3;
    std::vector<unsigned char> pixels(static_cast<size_t>(stride) * height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            unsigned char* p = &pixels[static_cast<size_t>(y) * stride + x * 3];
            p[0] = 200;
            p[1] = 100;
            p[2] = static_cast<unsigned char>(x / 16 * 20);
        }
    }
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof(file) + sizeof(info);
    file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.size());
    info.biSize = sizeof(info);
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    FILE* out = _wfopen(path.c_str(), L"wb");
    fwrite(&file, sizeof(file), 1, out);
    fwrite(&info, sizeof(info), 1, out);
    fwrite(pixels.data(), 1, pixels.size(), out);
    fclose(out);
    return path;
}

// The colour of an image's pixel drawn over magenta (which stays where the
// image is transparent).
COLORREF ImagePixel(HIMAGELIST list, int index, int x, int y) {
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP surface = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, surface);
    HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
    RECT whole = {0, 0, 16, 16};
    FillRect(dc, &whole, magenta);
    DeleteObject(magenta);
    ImageList_Draw(list, index, dc, 0, 0, ILD_NORMAL);
    const COLORREF colour = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteObject(surface);
    DeleteDC(dc);
    return colour;
}

TEST(RowIcons, FromASkinBitmapOrTheProgramsOwn) {
    struct Case {
        const wchar_t* file;
        int width;
        int height;
        bool own;  // the program's icons are used instead
    };
    const Case cases[] = {
        {L"zr_icons_128x16.bmp", 128, 16, false},
        {L"zr_icons_100x20.bmp", 100, 20, true},
        {nullptr, 0, 0, true},
    };
    for (const Case& c : cases) {
        const std::wstring path = c.file ? WriteStrips(c.file, c.width, c.height) : L"";
        ZrImageList list;
        ASSERT_TRUE(list.Load(path.c_str()));
        ASSERT_EQ(ImageList_GetImageCount(list.Handle()), 8) << (c.file ? c.file : L"none");
        if (c.own) {
            // The second of the program's icons is orange-brown, its
            // corners transparent.
            EXPECT_EQ(ImagePixel(list.Handle(), 1, 0, 1), RGB(220, 140, 40));
            EXPECT_EQ(ImagePixel(list.Handle(), 1, 0, 0), RGB(255, 0, 255));
        } else {
            // The file's strips, unmasked.
            EXPECT_EQ(ImagePixel(list.Handle(), 3, 4, 4), RGB(60, 100, 200));
            EXPECT_EQ(ImagePixel(list.Handle(), 3, 0, 0), RGB(60, 100, 200));
        }
        if (c.file)
            DeleteFileW(path.c_str());
    }
}

TEST(ProgramIcon, HasEachSize) {
    for (int size : {16, 32, 48}) {
        HICON icon = static_cast<HICON>(
            LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, size, size, 0));
        ASSERT_NE(icon, nullptr) << size;
        ICONINFO info = {};
        ASSERT_TRUE(GetIconInfo(icon, &info));
        BITMAP shape = {};
        GetObjectW(info.hbmColor, sizeof(shape), &shape);
        EXPECT_EQ(shape.bmWidth, size);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        DestroyIcon(icon);
    }
}

}  // namespace
