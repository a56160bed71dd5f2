// Bitmaps as ".bmp" file images for the WRD viewer's icon.
#include "gix/files/bitmap_file_image.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a 16 x 16 bitmap for each colour depth, turns it into the bytes of a ".bmp" file and
// checks the headers, the colour table and the pixel lines against the source. The expected sizes
// follow from the depth alone, and a null bitmap must fail and leave an empty result.
TEST(ZrBitmapFileImage, EachDepthGetsItsTableAndItsBits) {
    struct Case {
        WORD bits;
        uint32_t entries;
        uint32_t size;  // 16 x 16 pixels
    };
    // 54 bytes are the file header (14) and the info header (40). A table entry takes 4 bytes, so
    // 4 bits add 16 * 4 = 64, and the pixels 16 lines of 8 bytes = 128.
    const Case cases[] = {
        {1, 2, 54 + 8 + 64},       {4, 16, 54 + 64 + 128},
        {8, 256, 54 + 1024 + 256}, {16, 0, 54 + 512},  // no table of 65,536 entries
        {24, 0, 54 + 768},         {32, 0, 54 + 1024},
    };
    for (const Case& c : cases) {
        // Room for the largest table, since all 256 colours are filled in whatever the depth.
        BITMAPINFO* info = static_cast<BITMAPINFO*>(calloc(1, sizeof(BITMAPINFO) + 256 * 4));
        info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info->bmiHeader.biWidth = 16;
        info->bmiHeader.biHeight = 16;
        info->bmiHeader.biPlanes = 1;
        info->bmiHeader.biBitCount = c.bits;
        info->bmiHeader.biCompression = BI_RGB;
        for (int i = 0; i < 256; ++i)
            info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), 0x11, 0x22, 0};
        void* pixels = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &pixels, nullptr, 0);
        free(info);
        ASSERT_NE(bitmap, nullptr) << c.bits;
        // Lines are padded to whole 32-bit units: 1 bit gives 47 / 32 = 1 unit, 4 bytes; 24 bits
        // give 415 / 32 = 12 units, 48 bytes.
        const uint32_t lineBytes = (c.bits * 16 + 31) / 32 * 4;
        for (uint32_t i = 0; i < lineBytes * 16; ++i)
            static_cast<unsigned char*>(pixels)[i] = static_cast<unsigned char>((i * 7 + 1) & 0x3F);

        std::vector<unsigned char> image;
        ASSERT_TRUE(ZrBitmapFileImage(bitmap, &image)) << c.bits;
        ASSERT_EQ(image.size(), c.size) << c.bits;
        BITMAPFILEHEADER file;
        // Copied out because the headers need not be aligned within the bytes.
        memcpy(&file, image.data(), sizeof(file));
        BITMAPINFOHEADER header;
        memcpy(&header, image.data() + sizeof(file), sizeof(header));
        // The letters "BM", low byte first.
        EXPECT_EQ(file.bfType, 0x4D42);
        EXPECT_EQ(file.bfSize, c.size);
        EXPECT_EQ(file.bfOffBits, 54 + 4 * c.entries);
        EXPECT_EQ(header.biWidth, 16);
        EXPECT_EQ(header.biHeight, 16);
        EXPECT_EQ(header.biBitCount, c.bits);
        EXPECT_EQ(header.biClrUsed, c.entries);
        EXPECT_EQ(header.biSizeImage, lineBytes * 16);
        if (c.entries) {
            RGBQUAD second;
            memcpy(&second, image.data() + 54 + 4, sizeof(second));
            EXPECT_EQ(second.rgbBlue, 1) << c.bits;
            EXPECT_EQ(second.rgbGreen, 0x11) << c.bits;
        }
        // At 1 bit only 2 of a line's 4 bytes hold pixels.
        const uint32_t used = (c.bits * 16 + 7) / 8;  // the padding of a line may differ
        for (uint32_t line = 0; line < 16; ++line) {
            // A positive height stores the bottom line first in both places, so lines compare
            // without being turned round.
            EXPECT_EQ(memcmp(image.data() + file.bfOffBits + line * lineBytes,
                             static_cast<unsigned char*>(pixels) + line * lineBytes, used),
                      0)
                << c.bits << " line " << line;
        }
        // Only now, because the pixel memory belongs to the bitmap and goes with it.
        DeleteObject(bitmap);
    }
    std::vector<unsigned char> image(3);
    EXPECT_FALSE(ZrBitmapFileImage(nullptr, &image));
    EXPECT_TRUE(image.empty());
}

}  // namespace
