// The info rows' texts and the display heights, without the window.
#include <gtest/gtest.h>

#include "app/document_memo.h"
#include "app/info_panel.h"
#include "media/media_info.h"

namespace {

TEST(InfoPanelTexts, AlbumLineWithDiscAndTrackNumbers) {
    struct Case {
        const wchar_t* album;
        const wchar_t* track;
        const wchar_t* trackTotal;
        const wchar_t* disc;
        const wchar_t* discTotal;
        int32_t showTrackNo;
        const wchar_t* expected;
    };
    const Case cases[] = {
        // Numbers off: the album alone.
        {L"Best Disc 1", L"3", L"12", L"1", L"2", 0, L"Best Disc 1"},
        // The "disc n" of the album takes the disc text in its place.
        {L"Best Disc 1", L"3", L"12", L"1", L"2", 1, L"Best Disc 1/2 Track 3/12"},
        {L"Best DISC  1 (live)", L"", L"", L"1", L"2", 1, L"Best Disc 1/2 (live)"},
        // A total of 1 is left out only when the second byte says so.
        {L"Best Disc 1", L"3", L"12", L"1", L"1", 0x101, L"Best Disc 1 Track 3/12"},
        {L"Best", L"3", L"12", L"1", L"1", 1, L"Best Disc 1/1 Track 3/12"},
        // A total that is no number counts as empty; "disc" glued to more
        // letters or digits that run on is no disc part.
        {L"Discovery 2", L"", L"", L"2", L"x", 1, L"Discovery 2 Disc 2"},
        {L"Disc 2b", L"", L"", L"2", L"", 1, L"Disc 2b Disc 2"},
        // Unknown track number: one '?' per character of the total.
        {L"Best", L"", L"12", L"", L"", 1, L"Best Track \?\?/12"},
        {L"", L"7", L"", L"", L"", 1, L"Track 7"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            ZrFormatAlbumLine(c.album, c.track, c.trackTotal, c.disc, c.discTotal, c.showTrackNo),
            c.expected)
            << c.album << " / " << c.showTrackNo;
    }
    // A disc part that ends at character 64 or later is not replaced.
    const std::wstring longAlbum = std::wstring(60, L'x') + L" disc 1";
    EXPECT_EQ(ZrFormatAlbumLine(longAlbum, L"", L"", L"1", L"2", 1), longAlbum + L" Disc 1/2");
}

TEST(InfoPanelTexts, LengthAndSoundFormat) {
    EXPECT_EQ(ZrSongLengthText(3723500), L"62:03.500");
    EXPECT_EQ(ZrSongLengthText(0), L"??:??");
    EXPECT_EQ(ZrSongLengthText(-5), L"??:??");
    EXPECT_EQ(ZrSoundFormatText(44100, 16, 2), L", 44100Hz, 16bit, stereo");
    EXPECT_EQ(ZrSoundFormatText(0, 0, 0), L", ????Hz, ??bit, ?channels");
    EXPECT_EQ(ZrSoundFormatText(48000, -32, 1), L", 48000Hz, 32bit(float), mono");
    EXPECT_EQ(ZrSoundFormatText(96000, 24, 6), L", 96000Hz, 24bit, 6channels");
}

TEST(InfoPanelHeights, StepsClampAndSnap) {
    ZrDisplayHeights heights;
    heights.Compute(13, 32);
    // Row k's top is 1 + k x 14; step k shows rows 0..k.
    const int32_t expected[10] = {0, 29, 43, 57, 71, 85, 99, 113, 127, 28};
    for (int k = 0; k < 10; ++k)
        EXPECT_EQ(heights.h[k], expected[k]) << k;
    struct Case {
        int height;
        int applied;
        int index;
    };
    const Case clamps[] = {{0, 0, 0},     {28, 0, 0},    {29, 29, 1}, {60, 60, 3},
                           {127, 127, 8}, {500, 127, 8}, {-4, 0, 0}};
    for (const Case& c : clamps) {
        int index = -1;
        EXPECT_EQ(heights.Clamp(c.height, &index), c.applied) << c.height;
        EXPECT_EQ(index, c.index) << c.height;
    }
    // Dragging snaps to the nearer step (midpoints between neighbours),
    // never below the first.
    const int snaps[][2] = {{0, 29},  {35, 29},   {36, 43},  {63, 57},
                            {64, 71}, {121, 127}, {400, 127}};
    for (const auto& s : snaps)
        EXPECT_EQ(heights.Snap(s[0]), s[1]) << s[0];
}

}  // namespace

namespace {

TEST(DocumentTab, TagDocumentAlignsValuesAndKeepsLongOnesApart) {
    alignas(8) static unsigned char pool[4096];
    ZrMediaInfo* info = new ZrMediaInfo(pool, sizeof(pool));
    info->SetValue(L"Filepath", L"C:\\music\\song.mpc");
    info->SetValue(L"Title", L"Song");
    info->SetValue(L"Comment", L"first line\r\nsecond line");
    info->SetValue(L"RCP Memo", L"memo text");
    info->SetValue(L"Mood", L"calm");            // "<Mood>": 6 characters, 2 tabs
    info->SetValue(L"Recorded", L"live");        // "<Recorded>": 10, 1 tab less from 11
    info->SetValue(L"Engineers", L"two");        // "<Engineers>": 11 (mod 4 = 3): no tab
    info->SetValue(L"Rehearsal Room", L"west");  // 16: no tab
    const std::wstring text = ZrTagDocument(L"song.mpc", info, L"source");
    info->Release();
    const std::wstring expected =
        L"<<song.mpc>>\r\n\r\n"
        L"Title:\t\tSong\r\n"
        L"Comment:\r\nfirst line\r\nsecond line\r\n\r\n"
        L"<Mood>:\t\tcalm\r\n"
        L"<Recorded>:\tlive\r\n"
        L"<Engineers>:two\r\n"
        L"<Rehearsal Room>:west\r\n"
        L"\r\n"
        L"<<song.mpc: Memo>>\r\n━━━━━━━━━━━━━━━\r\nmemo text\r\n━━━━━━━━━━━━━━━\r\n\r\n"
        L"<<song.mpc>>\r\n\r\nsource\r\n\r\n[EOF]\r\n\r\n";
    EXPECT_EQ(text, expected);
}

}  // namespace
