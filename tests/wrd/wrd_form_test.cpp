// The WRD window: its geometry (the size menu against the screen, the aspect
// kept while the user drags an edge or corner, the display centred with black
// bars, the caption's short name), its menu, its shared place and drops.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <vector>

#include "base/settings/app_init.h"
#include "base/settings/settings_records.h"
#include "tests/ui/ui_test_support.h"
#include "tests/wrd/wrd_form_hooks.h"
#include "wrd/wrd_form.h"

namespace {

TEST(WrdFormGeometry, SizeItemsFitTheScreen) {
    struct Case {
        int kind, index;
        bool enabled;
    } cases[] = {
        {ZrWrdFormSherry, 6, true},   // 1280x960
        {ZrWrdFormSherry, 7, false},  // 1600x1200
        {ZrWrdFormNeo, 7, true},      // 1600x1000
        {ZrWrdFormNeo, 8, false},     // 1920x1200
        {ZrWrdFormNeo, 10, false},    // 3200x2000
    };
    for (const Case& c : cases) {
        const int width = ZrWrdSizeWidths[c.index];
        const int height = width * ZrWrdAspectHeight(c.kind) / 640;
        EXPECT_EQ(ZrWrdSizeItemEnabled(width, height, 1920, 1080), c.enabled)
            << width << "x" << height;
    }
    // A height equal to the screen's disables; the 640 item stays on a small screen.
    EXPECT_FALSE(ZrWrdSizeItemEnabled(800, 600, 1024, 600));
    EXPECT_TRUE(ZrWrdSizeItemEnabled(640, 480, 320, 240));
}

TEST(WrdFormGeometry, SizingKeepsTheAspect) {
    // Frame 16 x 39 around the client area.
    struct Case {
        int edge, h;
        RECT proposed, expected;
    } cases[] = {
        // Bottom-right wider than the aspect: the width stays, the height follows.
        {WMSZ_BOTTOMRIGHT, 400, {0, 0, 816, 439}, {0, 0, 816, 39 + 500}},
        // Bottom-right taller than the aspect: widened to the height.
        {WMSZ_BOTTOMRIGHT, 400, {0, 0, 336, 639}, {0, 0, 16 + 960, 39 + 600}},
        // The bottom edge sets the width from the height.
        {WMSZ_BOTTOM, 480, {10, 10, 500, 10 + 39 + 300}, {10, 10, 10 + 16 + 400, 10 + 39 + 300}},
        // The top-left corner, taller than the aspect: the left moves.
        {WMSZ_TOPLEFT,
         480,
         {100, 100, 100 + 16 + 320, 100 + 39 + 480},
         {100 + 16 + 320 - 16 - 640, 100, 436, 100 + 39 + 480}},
        // The right edge: only the height follows.
        {WMSZ_RIGHT, 480, {0, 0, 16 + 800, 39 + 100}, {0, 0, 16 + 800, 39 + 600}},
    };
    for (const Case& c : cases) {
        RECT rect = c.proposed;
        ZrWrdKeepAspect(c.edge, &rect, 16, 39, c.h);
        EXPECT_EQ(std::vector<long>({rect.left, rect.top, rect.right, rect.bottom}),
                  std::vector<long>(
                      {c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << "edge " << c.edge;
    }
}

TEST(WrdFormGeometry, DisplayIsCentredWithBars) {
    struct Case {
        int width, height, h;
        RECT expected;
    } cases[] = {
        {800, 400, 480, {133, 0, 133 + 533, 400}},
        {640, 600, 400, {0, 100, 640, 500}},
        {640, 480, 480, {0, 0, 640, 480}},
        {0, 300, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const RECT r = ZrWrdDisplayBounds(c.width, c.height, c.h);
        EXPECT_EQ(std::vector<long>({r.left, r.top, r.right, r.bottom}),
                  std::vector<long>(
                      {c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}))
            << c.width << "x" << c.height;
    }
}

TEST(WrdFormGeometry, MovedWindowsSnapToTheWorkArea) {
    const RECT work = {0, 0, 1000, 700};
    struct Case {
        RECT moved, expected;
    } cases[] = {
        {{4, 100, 204, 300}, {0, 100, 200, 300}},      // near the left edge
        {{5, 100, 205, 300}, {5, 100, 205, 300}},      // too far
        {{797, -3, 997, 197}, {800, 0, 1000, 200}},    // the right and top edges
        {{300, 502, 500, 702}, {300, 500, 500, 700}},  // the bottom edge
    };
    for (const Case& c : cases) {
        RECT rect = c.moved;
        ZrWrdSnapToWorkArea(&rect, work, 4);
        EXPECT_TRUE(EqualRect(&rect, &c.expected)) << rect.left << "," << rect.top;
    }
}

TEST(WrdFormGeometry, CaptionNamesTheFileOrArchiveMember) {
    struct Case {
        const wchar_t* path;
        const wchar_t* name;
    } cases[] = {
        {L"C:\\music\\song.sry", L"song.sry"},
        {L"C:\\music\\pack.lzh>dir/song.nbf", L"song.nbf"},
        {L"song.nbf", L"song.nbf"},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(ZrWrdShortName(c.path), c.name);
}

}  // namespace

namespace {

// The window itself, on the test display.

class WrdForm : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ZrAppInit();
    }
    void TearDown() override {
        ZrAppDone();
        UiTest::TearDown();
    }
    static SIZE Client(TWRDForm& form) {
        const RECT client = form.ClientRect();
        return {client.right, client.bottom};
    }
};

TEST_F(WrdForm, SizeMenuSetsAndChecksTheClientSize) {
    TWRDForm form(nullptr, ZrWrdFormSherry);
    ASSERT_TRUE(form.Created());
    form.SetShown(true);
    EXPECT_EQ(form.Caption(), L"Sherry WRD - (none) -");
    TMenuItem* items[11];
    for (int i = 0; i < 11; ++i)
        items[i] = TWRDFormTestAccess::SizeItem(form, i);
    EXPECT_EQ(items[0]->Caption(), L"&0 320x240");
    EXPECT_EQ(items[2]->Caption(), L"&2 560x420");
    EXPECT_EQ(items[10]->Caption(), L"&A 3200x2400");
    EXPECT_TRUE(items[3]->Default());
    EXPECT_EQ(TWRDFormTestAccess::Menu(form).Items(11)->name, L"N2");

    items[1]->Click();
    Settle();
    EXPECT_EQ(Client(form).cx, 480);
    EXPECT_EQ(Client(form).cy, 360);
    TWRDFormTestAccess::Popup(form);
    EXPECT_TRUE(items[1]->Checked());
    EXPECT_FALSE(items[3]->Checked());
    // The check follows the client size, not the last chosen item.
    form.SetClientSize(500, 375);
    Settle();
    TWRDFormTestAccess::Popup(form);
    for (TMenuItem* item : items)
        EXPECT_FALSE(item->Checked()) << item->Caption();
    EXPECT_FALSE(TWRDFormTestAccess::Menu(form).Find(L"miRestore")->Enabled());
    EXPECT_TRUE(TWRDFormTestAccess::Menu(form).Find(L"miMax")->Enabled());

    // The display keeps 640:480 inside whatever the client area is.
    form.SetClientSize(800, 400);
    Settle();
    const RECT display = form.Display()->BoundsRect();
    EXPECT_EQ(std::vector<long>({display.left, display.top, display.right, display.bottom}),
              std::vector<long>({133, 0, 133 + 533, 400}));
}

TEST_F(WrdForm, PlacementIsSharedAndFitted) {
    ZrWrdWindowOptions stored;
    stored.Left = 40;
    stored.Top = 30;
    stored.Width = 100;
    stored.Height = 10;
    stored.TopMost = 1;
    stored.LoadSave(false);
    {
        TWRDForm neo(nullptr, ZrWrdFormNeo);
        ASSERT_TRUE(neo.Created());
        neo.LoadPlacement();
        // Too narrow loads as 320, the height follows the kind's aspect.
        EXPECT_EQ(Client(neo).cx, 320);
        EXPECT_EQ(Client(neo).cy, 200);
        EXPECT_TRUE(neo.TopMost());
        EXPECT_FALSE(neo.Visible()) << "loading the place shows nothing";
        EXPECT_TRUE(GetWindowLongW(neo.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
        EXPECT_TRUE(TWRDFormTestAccess::Menu(neo).Find(L"miTopMost")->Checked());
        // The top-most item toggles it off again.
        TWRDFormTestAccess::Menu(neo).Find(L"miTopMost")->Click();
        EXPECT_FALSE(neo.TopMost());
        EXPECT_FALSE(GetWindowLongW(neo.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
        neo.SetClientSize(480, 300);
        Settle();
        neo.SavePlacement();
    }
    ZrWrdWindowOptions saved;
    saved.LoadSave(true);
    EXPECT_EQ(saved.Width, 480);
    EXPECT_EQ(saved.Height, 300);
    EXPECT_EQ(saved.TopMost, 0);
    // The other kind takes the same place with its own aspect.
    TWRDForm sherry(nullptr, ZrWrdFormSherry);
    sherry.LoadPlacement();
    EXPECT_EQ(Client(sherry).cx, 480);
    EXPECT_EQ(Client(sherry).cy, 360);
}

TEST_F(WrdForm, DroppedFilesGoToTheOwner) {
    TForm owner;
    TFormArgs args;
    args.className = L"TWrdOwner";
    ASSERT_TRUE(owner.Create(args));
    HDROP received = nullptr;
    owner.OnMessage = [&](UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if (message != WM_DROPFILES)
            return false;
        received = reinterpret_cast<HDROP>(wParam);
        *result = 0;
        return true;
    };
    TWRDForm form(&owner, ZrWrdFormNeo);
    ASSERT_TRUE(form.Created());
    HDROP drop = reinterpret_cast<HDROP>(GlobalAlloc(GHND, 64));
    SendMessageW(form.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
    EXPECT_EQ(received, drop);
    GlobalFree(drop);
}

}  // namespace
