/*
 * Checks PNG output by decoding it again. One test saves a shown form to a file, loads the bytes
 * into memory, decodes them and compares size and pixels with the window on screen. The other
 * hands raw pixels straight to the encoder, first with arguments it must refuse and then with a
 * tiny valid picture. Each decoded image is released with ZrFreePng once its rows have been read.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "base/bindings/png_library.h"
#include "tests/base/bindings/memory_file.h"
#include "tests/ui/ui_test_support.h"
#include "ui/form.h"
#include "ui/panel.h"
#include "ui/screenshot.h"

namespace {

using ScreenshotTest = UiTest;

// A file that cannot be opened gives an empty vector, so a failed save surfaces in the caller as a
// failed decode.
std::vector<unsigned char> ReadAll(const std::wstring& path) {
    std::vector<unsigned char> bytes;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    bytes.resize(GetFileSize(file, nullptr));
    DWORD got = 0;
    ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    // Cut to the bytes really read, so a short read leaves no tail of zeros.
    bytes.resize(got);
    CloseHandle(file);
    return bytes;
}

TEST_F(ScreenshotTest, WindowSavedAsPngAndReadBack) {
    TFormArgs args;
    args.className = L"TFrmShot";
    args.caption = L"Screenshot";
    args.left = 40;
    args.top = 40;
    args.clientWidth = 240;
    args.clientHeight = 160;
    args.color = clWhite;
    TForm form;
    ASSERT_TRUE(form.Create(args));
    TPanelArgs panelArgs;
    panelArgs.parent = &form;
    panelArgs.left = 20;
    panelArgs.top = 30;
    panelArgs.width = 100;
    panelArgs.height = 60;
    panelArgs.bevelOuter = bvNone;
    panelArgs.color = 0x0000FF;  // red
    TPanel panel;
    ASSERT_TRUE(panel.Create(panelArgs));
    form.Show();
    Settle(200);

    std::wstring path = ArtifactsFolder() + L"\\ui_screenshot_form.png";
    ASSERT_TRUE(ZrSaveWindowPng(form.Handle(), path.c_str()));
    std::wcout << L"screenshot: " << path << L"\n";

    MemoryFile file(ReadAll(path));
    ZrPngImage image;
    ASSERT_TRUE(ZrDecodePng(&file, &image, 1));
    RECT bounds = form.BoundsRect();
    // The picture covers the whole window with its frame, so it is larger than the 240 by 160
    // client area and is compared with BoundsRect.
    EXPECT_EQ(image.width, uint32_t(bounds.right - bounds.left));
    EXPECT_EQ(image.height, uint32_t(bounds.bottom - bounds.top));
    EXPECT_EQ(image.colorType, 2);
    // Where the panel is (client origin inside the frame), red; beside it, white.
    POINT origin = {0, 0};
    ClientToScreen(form.Handle(), &origin);
    int dx = origin.x - bounds.left, dy = origin.y - bounds.top;
    // Takes client coordinates and shifts them by the frame. Decoding with a last argument of 1
    // gives rows in B, G, R order, so red is at offset 2; the test below passes 0 and finds red at
    // offset 0.
    auto pixel = [&](int x, int y) {
        const uint8_t* row = image.rows[y + dy];
        return RGB(row[(x + dx) * 3 + 2], row[(x + dx) * 3 + 1], row[(x + dx) * 3]);
    };
    int red = 0, white = 0;
    // The red sample stays five pixels inside the panel, which spans x 20 to 119 and y 30 to 89;
    // the white one starts at x 130, clear of its right edge.
    for (int y = 35; y < 85; ++y) {
        for (int x = 25; x < 115; ++x)
            red += pixel(x, y) == RGB(255, 0, 0);
        for (int x = 130; x < 230; ++x)
            white += pixel(x, y) == RGB(255, 255, 255);
    }
    EXPECT_EQ(red, 50 * 90);
    EXPECT_EQ(white, 50 * 100);
    ZrFreePng(&image);

    EXPECT_FALSE(ZrSaveWindowPng(nullptr, path.c_str()));
}

TEST_F(ScreenshotTest, EncoderRefusesWhatItCannotWrite) {
    // Filled beforehand, so the first refusal shows that the encoder empties the output.
    std::vector<uint8_t> out = {1, 2, 3};
    uint8_t pixels[16] = {};
    // Each row breaks one argument: null pixels, zero width, zero height, and a stride one byte
    // below the 8 accepted further down for the same width.
    struct Case {
        const uint8_t* pixels;
        uint32_t width, height;
        size_t stride;
    } cases[] = {{nullptr, 2, 2, 8}, {pixels, 0, 2, 8}, {pixels, 2, 0, 8}, {pixels, 2, 2, 7}};
    for (const Case& c : cases) {
        EXPECT_FALSE(ZrEncodePng(c.pixels, c.width, c.height, c.stride, &out));
        EXPECT_TRUE(out.empty());
    }
    pixels[0] = 0x10, pixels[1] = 0x20, pixels[2] = 0x30;  // B, G, R of the first pixel
    ASSERT_TRUE(ZrEncodePng(pixels, 2, 2, 8, &out));
    MemoryFile file(std::vector<unsigned char>(out.begin(), out.end()));
    ZrPngImage image;
    ASSERT_TRUE(ZrDecodePng(&file, &image, 0));
    EXPECT_EQ(image.width, 2u);
    EXPECT_EQ(image.colorType, 2);
    EXPECT_EQ(image.rows[0][0], 0x30);  // stored as R, G, B
    EXPECT_EQ(image.rows[0][2], 0x10);
    ZrFreePng(&image);
}

}  // namespace
