#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/bitmap.h"
#include "ui/form.h"
#include "ui/label.h"
#include "ui/locked_canvas.h"
#include "ui/paint_box.h"
#include "ui/screenshot.h"

namespace {

using PaintingTest = UiTest;

COLORREF At(TBitmap& bitmap, int x, int y) {
    GdiFlush();
    return PixelOf(bitmap.ScanLine(y), x);
}

// Pixels in the rectangle that differ from the colour.
int CountOther(TBitmap& bitmap, const RECT& area, COLORREF colour) {
    GdiFlush();
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x)
            count += PixelOf(bitmap.ScanLine(y), x) != colour;
    }
    return count;
}

TEST_F(PaintingTest, CanvasFillsFramesLinesAndText) {
    TBitmap bitmap;
    ASSERT_TRUE(bitmap.SetSize(100, 60));
    TCanvas& canvas = bitmap.Canvas();
    canvas.brush.SetColor(clWhite);
    canvas.FillRect({0, 0, 100, 60});
    canvas.brush.SetColor(0x0000FF);
    canvas.FillRect({10, 10, 20, 20});
    canvas.pen.SetColor(0x00FF00);
    canvas.MoveTo(0, 40);
    canvas.LineTo(100, 40);
    canvas.brush.SetStyle(bsClear);
    canvas.pen.SetColor(0xFF0000);
    canvas.Rectangle(30, 5, 50, 25);
    struct Case {
        int x, y;
        COLORREF colour;
    } cases[] = {
        {15, 15, RGB(255, 0, 0)}, {5, 5, RGB(255, 255, 255)},   {50, 40, RGB(0, 255, 0)},
        {30, 15, RGB(0, 0, 255)}, {40, 15, RGB(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(bitmap, c.x, c.y), c.colour) << c.x << "," << c.y;

    canvas.font.SetColor(clBlack);
    canvas.font.SetSize(12);
    SIZE extent = canvas.TextExtent(L"Orvanplay");
    EXPECT_GT(extent.cx, 20);
    EXPECT_GT(extent.cy, 8);
    canvas.TextOut(55, 45, L"Ab");
    EXPECT_GT(CountOther(bitmap, {55, 45, 100, 60}, RGB(255, 255, 255)), 5);
    // Changing the font after drawing leaves no stale object selected.
    canvas.font.SetStyle(fsBold);
    EXPECT_GT(canvas.TextWidth(L"Orvanplay"), extent.cx - 1);
}

TEST_F(PaintingTest, EightBitPictureTakesItsPaletteAndStretchesWithHalftone) {
    TBitmap indexed;
    ASSERT_TRUE(indexed.SetSize(4, 2, 8));
    EXPECT_EQ(indexed.Stride(), 4);
    RGBQUAD palette[3] = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
    ASSERT_TRUE(indexed.SetPalette(palette, 3));
    uint8_t* row0 = indexed.ScanLine(0);
    uint8_t* row1 = indexed.ScanLine(1);
    row0[0] = 1, row0[1] = 1, row0[2] = 2, row0[3] = 2;
    row1[0] = 0, row1[1] = 0, row1[2] = 2, row1[3] = 2;
    EXPECT_EQ(indexed.ScanLine(2), nullptr);
    EXPECT_FALSE(indexed.SetPalette(palette, 0));

    TBitmap screen;
    ASSERT_TRUE(screen.SetSize(8, 4));
    screen.Canvas().Draw(0, 0, indexed);
    EXPECT_EQ(At(screen, 0, 0), RGB(255, 0, 0));
    EXPECT_EQ(At(screen, 3, 0), RGB(255, 255, 255));
    EXPECT_EQ(At(screen, 0, 1), RGB(0, 0, 0));

    screen.Canvas().StretchDraw({0, 0, 8, 4}, indexed);
    struct Case {
        int x, y;
        COLORREF colour;
    } corners[] = {{0, 0, RGB(255, 0, 0)},
                   {7, 0, RGB(255, 255, 255)},
                   {0, 3, RGB(0, 0, 0)},
                   {7, 3, RGB(255, 255, 255)}};
    for (const Case& c : corners)
        EXPECT_EQ(At(screen, c.x, c.y), c.colour) << c.x << "," << c.y;
    EXPECT_EQ(GetStretchBltMode(screen.DC()), BLACKONWHITE);

    struct Bad {
        int width, height, bits;
    } bad[] = {{0, 5, 32}, {5, -1, 32}, {5, 5, 24}};
    for (const Bad& b : bad) {
        TBitmap refused;
        EXPECT_FALSE(refused.SetSize(b.width, b.height, b.bits)) << b.bits;
        EXPECT_TRUE(refused.Empty());
    }
}

TEST_F(PaintingTest, JapaneseTextDrawsWithTheInstalledJapaneseFont) {
    std::wstring face = JapaneseFace();
    if (face.empty())
        GTEST_SKIP() << "no font with the Shift-JIS character set is installed";
    std::cout << "Japanese face: " << std::string(face.begin(), face.end()) << "\n";
    const std::wstring text = L"\u6f14\u594f\u30ea\u30b9\u30c8";
    TBitmap bitmap;
    ASSERT_TRUE(bitmap.SetSize(200, 40));
    TCanvas& canvas = bitmap.Canvas();
    canvas.brush.SetColor(clWhite);
    canvas.FillRect({0, 0, 200, 40});
    canvas.font.SetName(face);
    canvas.font.SetSize(16);
    canvas.font.SetColor(clBlack);
    canvas.TextOut(2, 2, text);
    HGDIOBJ old = SelectObject(bitmap.DC(), canvas.font.Handle());
    wchar_t selected[LF_FACESIZE] = {};
    GetTextFaceW(bitmap.DC(), LF_FACESIZE, selected);
    WORD glyphs[5] = {};
    DWORD mapped =
        GetGlyphIndicesW(bitmap.DC(), text.c_str(), 5, glyphs, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(bitmap.DC(), old);
    EXPECT_EQ(std::wstring(selected), face);
    EXPECT_EQ(mapped, 5u);
    for (WORD glyph : glyphs)
        EXPECT_NE(glyph, 0xFFFF);
    // Five full-width characters: ink across the width they take.
    int width = canvas.TextWidth(text);
    EXPECT_GT(width, 5 * 12);
    EXPECT_GT(CountOther(bitmap, {2, 2, 2 + width / 5, 38}, RGB(255, 255, 255)), 10);
    EXPECT_GT(CountOther(bitmap, {2 + width * 4 / 5, 2, 2 + width, 38}, RGB(255, 255, 255)), 10);
}

bool FaceInstalled(const std::wstring& face) {
    LOGFONTW wanted = {};
    wanted.lfCharSet = DEFAULT_CHARSET;
    lstrcpynW(wanted.lfFaceName, face.c_str(), LF_FACESIZE);
    bool found = false;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(
        dc, &wanted,
        [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
            *reinterpret_cast<bool*>(found) = true;
            return 0;
        },
        reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, dc);
    return found;
}

// Japanese in a face the user may choose for a window's texts is readable
// whatever the face: drawn by the system (a label) or by the program (a
// canvas), a face with no Japanese of its own has its Japanese drawn in the
// Japanese face, where it once showed one box for every character; the font
// keeps the face chosen.
TEST_F(PaintingTest, JapaneseInAFaceWithoutItIsDrawnInAJapaneseFace) {
    const std::wstring text = L"\u6f14\u594f\u30ea\u30b9\u30c8\u518d\u751f\u4e2d";
    const std::wstring japanese = JapaneseFace();
    if (japanese.empty())
        GTEST_SKIP() << "no font with the Shift-JIS character set is installed";
    struct Row {
        std::wstring face;
        bool installed;  // a face that the system has of its own
    } rows[] = {
        {L"DejaVu Serif", true},
        {L"DejaVu Sans Mono", true},
        {japanese, true},
        {L"MS UI Gothic", false},
    };
    TForm form;
    TFormArgs args;
    args.className = L"TFrmFaces";
    args.clientWidth = 560;
    args.clientHeight = 40 * int(std::size(rows));
    ASSERT_TRUE(form.Create(args));
    std::vector<std::unique_ptr<TFont>> fonts;
    std::vector<std::unique_ptr<TLabel>> labels;
    std::vector<const Row*> shown;
    for (const Row& row : rows) {
        if (row.installed && !FaceInstalled(row.face))
            continue;
        fonts.push_back(std::make_unique<TFont>());
        fonts.back()->SetName(row.face);
        fonts.back()->SetSize(12);
        TLabelArgs label;
        label.parent = &form;
        label.font = fonts.back().get();
        label.text = text;
        label.left = 4;
        label.top = 4 + 40 * int(shown.size());
        label.width = 260;
        label.height = 32;
        labels.push_back(std::make_unique<TLabel>());
        ASSERT_TRUE(labels.back()->Create(label));
        shown.push_back(&row);
    }
    TWindowArgs boxArgs;
    boxArgs.parent = &form;
    boxArgs.left = 276;
    boxArgs.width = 284;
    boxArgs.height = args.clientHeight;
    TPaintBox box;
    ASSERT_TRUE(box.Create(boxArgs));
    box.OnPaint = [&](TCanvas& canvas, const RECT&) {
        canvas.brush.SetColor(clBtnFace);
        canvas.FillRect({0, 0, 284, args.clientHeight});
        for (size_t i = 0; i < shown.size(); ++i) {
            canvas.font.Assign(*fonts[i]);
            canvas.TextOut(4, 4 + 40 * int(i), text);
        }
    };
    form.Show();
    SetForegroundWindow(form.Handle());
    Settle(200);
    TBitmap screen;
    RECT client = form.ClientRect();
    MapWindowPoints(form.Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    ASSERT_TRUE(ZrCaptureScreen(client, &screen));
    ZrSaveBitmapPng(screen, (ArtifactsFolder() + L"\\japanese_in_latin_faces.png").c_str());
    for (size_t i = 0; i < shown.size(); ++i) {
        const std::string face(shown[i]->face.begin(), shown[i]->face.end());
        EXPECT_EQ(fonts[i]->Name(), shown[i]->face) << "the face chosen is kept";
        const int top = 40 * int(i);
        for (const RECT& area : {RECT{0, top, 270, top + 40}, RECT{276, top, 560, top + 40}}) {
            const std::vector<std::string> glyphs = GlyphsDrawn(screen, area);
            EXPECT_GE(glyphs.size(), text.size() - 1) << face << " at " << area.left;
            EXPECT_LE(GlyphsAlike(glyphs), 1) << face << " at " << area.left;
        }
    }
}

// File names keep their underscores: in every face the program asks for (the
// Japanese UI face, the default faces of the document and of the info panel,
// the system's own texts) and at every size its texts take, a name drawn on a
// window has ink below the baseline under each '_', read back from the screen.
// The face that once stood in for MS UI Gothic drew no '_' at 11, 12, 16 and
// 20 pixels.
TEST_F(PaintingTest, UnderscoresAreDrawnInEveryFaceAndSize) {
    const std::wstring name = L"name_one_two.mpc";
    const std::wstring faces[] = {
        L"MS UI Gothic",
        L"\uff2d\uff33 \u30b4\u30b7\u30c3\u30af",        // the document's
        L"\uff2d\uff33 \uff30\u30b4\u30b7\u30c3\u30af",  // the info panel's
        L"MS Shell Dlg",
    };
    const int points[] = {8, 9, 10, 11, 12, 14, 15, 16};  // 11 to 21 pixels
    constexpr int RowHeight = 28, ColumnWidth = 240;
    struct Drawn {
        std::wstring face;
        int points;
        std::unique_ptr<TFont> font;
        POINT at;
        int baseline;             // the first row below it
        int bottom;               // the cell's
        std::vector<RECT> under;  // each '_''s columns, rows below the baseline
    };
    std::vector<Drawn> drawn;
    HDC measure = CreateCompatibleDC(nullptr);
    for (size_t f = 0; f < std::size(faces); ++f) {
        for (size_t p = 0; p < std::size(points); ++p) {
            Drawn d;
            d.face = faces[f];
            d.points = points[p];
            d.font = std::make_unique<TFont>();
            d.font->SetName(d.face);
            d.font->SetSize(d.points);
            d.font->SetColor(clBlack);
            d.at = {4 + ColumnWidth * int(f), 4 + RowHeight * int(p)};
            HGDIOBJ old = SelectObject(measure, d.font->Handle());
            TEXTMETRICW metrics = {};
            GetTextMetricsW(measure, &metrics);
            d.baseline = d.at.y + metrics.tmAscent;
            d.bottom = d.at.y + metrics.tmHeight;
            for (size_t at = name.find(L'_'); at != std::wstring::npos;
                 at = name.find(L'_', at + 1)) {
                SIZE before = {}, with = {};
                GetTextExtentPoint32W(measure, name.c_str(), int(at), &before);
                GetTextExtentPoint32W(measure, name.c_str(), int(at + 1), &with);
                d.under.push_back({d.at.x + before.cx, d.baseline, d.at.x + with.cx, d.bottom});
            }
            SelectObject(measure, old);
            drawn.push_back(std::move(d));
        }
    }
    DeleteDC(measure);

    TForm form;
    TFormArgs args;
    args.className = L"TFrmUnderscores";
    args.clientWidth = ColumnWidth * int(std::size(faces)) + 8;
    args.clientHeight = RowHeight * int(std::size(points)) + 8;
    args.color = clWhite;
    ASSERT_TRUE(form.Create(args));
    TWindowArgs boxArgs;
    boxArgs.parent = &form;
    boxArgs.width = args.clientWidth;
    boxArgs.height = args.clientHeight;
    TPaintBox box;
    ASSERT_TRUE(box.Create(boxArgs));
    box.OnPaint = [&](TCanvas& canvas, const RECT&) {
        canvas.brush.SetColor(clWhite);
        canvas.FillRect({0, 0, args.clientWidth, args.clientHeight});
        canvas.brush.SetStyle(bsClear);
        for (Drawn& d : drawn) {
            canvas.font.Assign(*d.font);
            canvas.font.SetColor(clBlack);
            canvas.TextOut(d.at.x, d.at.y, name);
        }
    };
    form.Show();
    SetForegroundWindow(form.Handle());
    Settle(200);
    TBitmap screen;
    RECT client = form.ClientRect();
    MapWindowPoints(form.Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
    ASSERT_TRUE(ZrCaptureScreen(client, &screen));
    ZrSaveBitmapPng(screen, (ArtifactsFolder() + L"\\underscores.png").c_str());
    for (const Drawn& d : drawn) {
        const std::string face(d.face.begin(), d.face.end());
        ASSERT_EQ(d.under.size(), 2u);
        // The name is drawn at all: ink above the baseline.
        EXPECT_GT(CountOther(screen, {d.at.x, d.at.y, d.under.back().right, d.baseline},
                             RGB(255, 255, 255)),
                  20)
            << face << " at " << d.points << " pt";
        for (const RECT& under : d.under) {
            EXPECT_GT(CountOther(screen, under, RGB(255, 255, 255)), 0)
                << face << " at " << d.points << " pt draws no '_' at " << under.left;
        }
    }
}

DWORD GdiObjects() {
    return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
}

// Where GetGuiResources answers 0 (Wine): how many table slots are in use.
// Freed slots are taken again before new ones, in the order they were freed,
// so a single probe object lands on whichever slot was freed last; making
// more probes than there are free slots fills every free slot and ends on the
// table's top, which then lies exactly "objects in use" above its base.
DWORD GdiSlotProbe() {
    constexpr int probes = 2000;
    std::vector<HBRUSH> made;
    made.reserve(probes);
    DWORD highest = 0;
    for (int n = 0; n < probes; ++n) {
        HBRUSH probe = CreateSolidBrush(0);
        if (!probe)
            break;
        made.push_back(probe);
        highest = std::max<DWORD>(highest, LOWORD(reinterpret_cast<ULONG_PTR>(probe)));
    }
    for (HBRUSH probe : made)
        DeleteObject(probe);
    return highest;
}

// A painting thread draws its picture under the lock while the main thread
// resizes the form and paints the picture into it.
TEST_F(PaintingTest, WorkerPaintsALockedCanvasWhileTheMainThreadResizesAndRepaints) {
    TFormArgs args;
    args.className = L"TFrmPainted";
    args.clientWidth = 160;
    args.clientHeight = 120;
    TForm form;
    ASSERT_TRUE(form.Create(args));
    TLockedCanvas picture;
    ASSERT_TRUE(picture.Resize(160, 120));
    TPaintBox box;
    TWindowArgs boxArgs;
    boxArgs.parent = &form;
    boxArgs.align = alClient;
    ASSERT_TRUE(box.Create(boxArgs));
    std::atomic<int> paintsShown{0};
    box.OnPaint = [&](TCanvas& canvas, const RECT&) {
        RECT client = box.ClientRect();
        if (picture.PaintTo(canvas.Handle(), client))
            ++paintsShown;
    };
    box.OnResize = [&] {
        RECT client = box.ClientRect();
        picture.Resize(client.right > 0 ? client.right : 1, client.bottom > 0 ? client.bottom : 1);
    };
    form.Show();
    // The painter paints at least paints times and the main thread resizes
    // and repaints at least resizes times, each going on until both are done.
    auto round = [&](int paints, int resizes) {
        std::atomic<bool> painterDone{false}, mainDone{false};
        std::thread painter([&] {
            for (int i = 0; i < paints || !mainDone; ++i) {
                {
                    TLockedCanvas::Lock lock(picture);
                    TCanvas& canvas = lock.Canvas();
                    canvas.brush.SetColor(TColor(RGB(i & 0xFF, 0x80, 0x40)));
                    canvas.FillRect({0, 0, lock.Bitmap().Width(), lock.Bitmap().Height()});
                    canvas.font.SetSize(8 + i % 8);
                    canvas.brush.SetStyle(bsClear);
                    canvas.TextOut(4, 4, std::to_wstring(i));
                    canvas.brush.SetStyle(bsSolid);
                }
                box.Invalidate();
                // A painter that invalidates faster than the window paints
                // keeps the main thread's ProcessMessages taking WM_PAINT for
                // ever (the queue is never empty), so the rounds could never
                // end; painting threads of the program present once a frame.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            painterDone = true;
        });
        for (int step = 0; step < resizes || !painterDone; ++step) {
            if (step >= resizes)
                mainDone = true;
            form.SetClientSize(120 + step % 80, 90 + step % 60);
            box.Repaint();
            Application.ProcessMessages();
        }
        mainDone = true;
        painter.join();
        Settle();
    };
    // A first round makes what the system keeps once (window surfaces, caches).
    round(50, 5);
    DWORD before = GdiObjects();
    DWORD slotBefore = GdiSlotProbe();
    paintsShown = 0;
    round(1000, 100);
    EXPECT_GT(paintsShown.load(), 0);
    DWORD after = GdiObjects();
    if (before == 0 && after == 0) {
        DWORD slotAfter = GdiSlotProbe();
        std::cout << "GetGuiResources answers 0 here; GDI table slot of a new object before "
                  << slotBefore << ", after " << slotAfter << "\n";
        EXPECT_LE(slotAfter, slotBefore + 16);
    } else {
        EXPECT_LE(after, before + 2) << "GDI objects before " << before << ", after " << after;
    }
}

}  // namespace
