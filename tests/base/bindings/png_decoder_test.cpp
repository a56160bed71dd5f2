// PNG decoding through the libpng binding over "zrlibpng.dll" beside the test
// program. The pictures come from tests/fixtures/make_binding_fixtures.py; the
// expected pixels follow the formulas given there.
#include <gtest/gtest.h>

#include <windows.h>

#include <psapi.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/bindings/png_library.h"
#include "tests/base/bindings/fixture_files.h"
#include "tests/base/bindings/memory_file.h"

namespace {

struct Rgb {
    int r, g, b;
};

Rgb TrueColour(uint32_t x, uint32_t y) {
    return {static_cast<int>(25 * x + 1), static_cast<int>(25 * y + 2),
            static_cast<int>(200 - 10 * x - y)};
}

Rgb PaletteColour(int i) {
    return {10 * i, 15 * i, 255 - 15 * i};
}

class DecodedPng {
public:
    DecodedPng(const wchar_t* name, uint32_t convert) : file_(ReadFixture(name)) {
        ok_ = ZrDecodePng(&file_, &image_, convert);
    }
    ~DecodedPng() {
        if (ok_)
            ZrFreePng(&image_);
    }
    bool ok() const { return ok_; }
    const ZrPngImage& image() const { return image_; }

private:
    MemoryFile file_;
    ZrPngImage image_;
    bool ok_;
};

void ExpectBgrRows(const ZrPngImage& image, Rgb (*expected)(uint32_t, uint32_t)) {
    ASSERT_NE(image.rows, nullptr);
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x) {
            const png_byte* pixel = image.rows[y] + 3 * x;
            Rgb want = expected(x, y);
            EXPECT_EQ(pixel[0], want.b) << "x " << x << " y " << y;
            EXPECT_EQ(pixel[1], want.g) << "x " << x << " y " << y;
            EXPECT_EQ(pixel[2], want.r) << "x " << x << " y " << y;
        }
    }
}

struct TrueColourCase {
    const wchar_t* file;
    uint32_t width, height;
    int32_t interlace;
};

TEST(PngDecoder, TrueColourPicturesComeOutAs8BitBgr) {
    const TrueColourCase cases[] = {
        {L"rgb8.png", 3, 2, 0},
        {L"rgba8.png", 2, 2, 0},            // alpha stripped
        {L"rgb8_interlaced.png", 9, 9, 1},  // Adam7, rows delivered whole
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "file " << std::wstring(c.file).c_str());
        DecodedPng png(c.file, 1);
        ASSERT_TRUE(png.ok());
        const ZrPngImage& image = png.image();
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_RGB);
        EXPECT_EQ(image.bitDepth, 8);
        EXPECT_EQ(image.interlace, c.interlace);
        EXPECT_EQ(image.rowBytes, 3 * c.width);
        EXPECT_EQ(image.palette, nullptr);
        EXPECT_EQ(image.paletteCount, 0);
        EXPECT_EQ(image.firstTransparency, 0);
        ExpectBgrRows(image, TrueColour);
    }
}

TEST(PngDecoder, Grey16ComesOutAs8BitBgr) {
    DecodedPng png(L"grey16.png", 1);
    ASSERT_TRUE(png.ok());
    const ZrPngImage& image = png.image();
    EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(image.bitDepth, 8);
    EXPECT_EQ(image.rowBytes, 9u);
    // Stripping 16 bits keeps the high byte.
    ExpectBgrRows(image, [](uint32_t x, uint32_t y) {
        int grey = ((0x1234 * (x + 1) + 0x0101 * y) & 0xFFFF) >> 8;
        return Rgb{grey, grey, grey};
    });
}

TEST(PngDecoder, WithoutConvertPicturesStayAsStored) {
    DecodedPng grey(L"grey16.png", 0);
    ASSERT_TRUE(grey.ok());
    EXPECT_EQ(grey.image().colorType, PNG_COLOR_TYPE_GRAY);
    EXPECT_EQ(grey.image().bitDepth, 16);
    EXPECT_EQ(grey.image().rowBytes, 6u);
    const png_byte* row = grey.image().rows[1];
    EXPECT_EQ((row[2] << 8) | row[3], (0x1234 * 2 + 0x0101) & 0xFFFF);

    DecodedPng rgba(L"rgba8.png", 0);
    ASSERT_TRUE(rgba.ok());
    EXPECT_EQ(rgba.image().colorType, PNG_COLOR_TYPE_RGBA);
    EXPECT_EQ(rgba.image().rowBytes, 8u);
    const png_byte* pixel = rgba.image().rows[1] + 4;  // x 1, y 1: R G B A
    EXPECT_EQ(pixel[0], 26);
    EXPECT_EQ(pixel[3], 50 + 5 + 3);

    DecodedPng palette(L"pal4.png", 0);
    ASSERT_TRUE(palette.ok());
    EXPECT_EQ(palette.image().colorType, PNG_COLOR_TYPE_PALETTE);
    EXPECT_EQ(palette.image().bitDepth, 4);
    EXPECT_EQ(palette.image().rowBytes, 3u);  // 5 pixels, two a byte
    // Row 1 starts with indexes 2 and 3.
    EXPECT_EQ(palette.image().rows[1][0], 0x23);
}

struct PaletteCase {
    const wchar_t* file;
    uint32_t width, height;
    int colours;
    int firstTransparency;
};

TEST(PngDecoder, PalettePicturesKeepOneIndexBytePerPixel) {
    const PaletteCase cases[] = {
        {L"pal4.png", 5, 3, 16, 0},       // 4-bit, no transparency table
        {L"pal8_trns0.png", 4, 2, 6, 0},  // first entry fully transparent
        {L"pal8_trns255.png", 4, 2, 6, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "file " << std::wstring(c.file).c_str());
        DecodedPng png(c.file, 1);
        ASSERT_TRUE(png.ok());
        const ZrPngImage& image = png.image();
        EXPECT_EQ(image.colorType, PNG_COLOR_TYPE_PALETTE);
        EXPECT_EQ(image.bitDepth, 8);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.rowBytes, c.width);
        EXPECT_EQ(image.firstTransparency, c.firstTransparency);
        ASSERT_EQ(image.paletteCount, c.colours);
        ASSERT_NE(image.palette, nullptr);
        for (int i = 0; i < c.colours; ++i) {
            Rgb want = PaletteColour(i);
            EXPECT_EQ(image.palette[i].red, want.r) << "entry " << i;
            EXPECT_EQ(image.palette[i].green, want.g) << "entry " << i;
            EXPECT_EQ(image.palette[i].blue, want.b) << "entry " << i;
        }
        for (uint32_t y = 0; y < image.height; ++y) {
            for (uint32_t x = 0; x < image.width; ++x) {
                EXPECT_EQ(image.rows[y][x], (x + 2 * y) % c.colours) << "x " << x << " y " << y;
            }
        }
    }
}

TEST(PngDecoder, DecodesFromTheStartWhereverTheFileStands) {
    MemoryFile file(ReadFixture(L"rgb8.png"));
    file.Seek(20, 0);
    ZrPngImage image;
    ASSERT_TRUE(ZrDecodePng(&file, &image, 1));
    EXPECT_EQ(image.width, 3u);
    ZrFreePng(&image);
}

const wchar_t* const kBrokenFiles[] = {L"not_png.bin", L"bad_crc.png", L"truncated.png",
                                       L"bad_zlib.png"};

TEST(PngDecoder, BrokenFilesFailAndLeaveNothingToFree) {
    for (const wchar_t* name : kBrokenFiles) {
        SCOPED_TRACE(testing::Message() << "file " << std::wstring(name).c_str());
        MemoryFile file(ReadFixture(name));
        ZrPngImage image;
        memset(&image, 0xAB, sizeof(image));
        EXPECT_FALSE(ZrDecodePng(&file, &image, 1));
        EXPECT_EQ(image.read, nullptr);
        EXPECT_EQ(image.info, nullptr);
        EXPECT_EQ(image.rows, nullptr);
    }
    MemoryFile empty({});
    ZrPngImage image;
    EXPECT_FALSE(ZrDecodePng(&empty, &image, 0));
}

// The process's private bytes. Wine leaves PrivateUsage at 0 and reports the
// same figure as PagefileUsage, which Windows keeps equal to it.
SIZE_T PrivateBytes() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PagefileUsage;
}

TEST(PngDecoder, TenThousandFailingDecodesLeakNothing) {
    std::vector<MemoryFile> files;
    for (const wchar_t* name : kBrokenFiles) {
        files.emplace_back(ReadFixture(name));
    }
    auto decodeAll = [&files](int rounds) {
        int failures = 0;
        for (int i = 0; i < rounds; ++i) {
            ZrPngImage image;
            failures += ZrDecodePng(&files[i % files.size()], &image, 1) ? 0 : 1;
        }
        return failures;
    };
    ASSERT_EQ(decodeAll(1000), 1000);  // warm-up: heaps and run-time caches settle
    SIZE_T before = PrivateBytes();
    ASSERT_GT(before, 0u);
    ASSERT_EQ(decodeAll(10000), 10000);
    SIZE_T after = PrivateBytes();
    // One leaked pair of libpng structures is several KiB: 10,000 would be tens
    // of MiB. The margin leaves room for the heap's own growth on a busy machine
    // and still catches a leak of a few hundred bytes a decode.
    EXPECT_LT(after, before + 2 * 1024 * 1024) << "before " << before << " after " << after;
}

// Run in a folder without "zrlibpng.dll"; copies of the real libraries wait in
// the current folder and must not be picked up.
TEST(PngAbsent, DecodingFailsAndTheLibraryIsNotTriedAgain) {
    std::wstring planted = ProgramFolder() + L"planted_png";
    ASSERT_TRUE(SetCurrentDirectoryW(planted.c_str()));
    ASSERT_NE(GetFileAttributesW(L"zrlibpng.dll"), INVALID_FILE_ATTRIBUTES);
    for (int attempt = 0; attempt < 2; ++attempt) {
        MemoryFile file(ReadFixture(L"rgb8.png"));
        ZrPngImage image;
        EXPECT_FALSE(ZrDecodePng(&file, &image, 1));
        EXPECT_EQ(ZrPng(), nullptr);
        EXPECT_EQ(GetModuleHandleW(L"zrlibpng.dll"), nullptr);
    }
    EXPECT_EQ(png_create_read_struct("1.6.58", nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(png_get_io_ptr(nullptr), nullptr);
}

// Run beside a library that has every function the player reads pictures
// with and two of those that write one: it is taken, without the writing.
TEST(PngReadOnly, ALibraryThatCannotWriteIsTakenForReading) {
    ZrPngLibrary library;
    ASSERT_TRUE(library.Load());
    EXPECT_NE(library.png_get_tRNS, nullptr);
    EXPECT_FALSE(library.CanWrite());
    EXPECT_EQ(library.png_create_write_struct, nullptr);  // present, but not bound alone
    EXPECT_EQ(library.png_write_end, nullptr);
    library.Unload();
    EXPECT_EQ(library.module, nullptr);

    const uint8_t pixels[8] = {};
    std::vector<uint8_t> out(3, 1);
    EXPECT_FALSE(ZrEncodePng(pixels, 2, 1, 8, &out));
    EXPECT_TRUE(out.empty());
    EXPECT_NE(ZrPng(), nullptr);  // loaded all the same
    EXPECT_EQ(png_create_write_struct("1.6.58", nullptr, nullptr, nullptr), nullptr);
}

// Run beside a library without one of the functions the player reads with.
TEST(PngMissingRead, ALibraryWithoutAReadFunctionIsRefused) {
    ZrPngLibrary library;
    EXPECT_FALSE(library.Load());
    EXPECT_EQ(library.module, nullptr);
    EXPECT_EQ(library.png_set_filler, nullptr);
    EXPECT_EQ(GetModuleHandleW(L"zrlibpng.dll"), nullptr);
}

}  // namespace
