/*
 * Checks how extensions map to format families, how a "::number" suffix on a name is read, and how
 * the list of multi-song extensions is set and read back. That list is state shared behind free
 * functions: what ZrSetMultiSongExts sets, later queries see, so the order of calls in the last
 * test matters.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/files/zr_file_name.h"
#include "base/files/zr_path.h"
#include "media/file_types.h"

namespace {

TEST(FileTypes, FamiliesInTestOrder) {
    // Case does not matter, and the whole extension decides: .mp, .mpc and .mpeg land in three
    // different families. An unknown extension falls to ZrFamilyOtherAudio.
    struct Case {
        const wchar_t* ext;
        ZrFormatFamily family;
    } cases[] = {
        {L".SPC", ZrFamilySpc},           {L".sp9", ZrFamilySpc},
        {L".vgz", ZrFamilyGameMusic},     {L".minipsf2", ZrFamilyGameMusic},
        {L".m", ZrFamilyChipTune},        {L".sid", ZrFamilyChipTune},
        {L".sap", ZrFamilyChipTune},      {L".zms", ZrFamilyChipTune},
        {L".wmv", ZrFamilyWindowsMedia},  {L".asf", ZrFamilyWindowsMedia},
        {L".mpc", ZrFamilyOtherLossy},    {L".MP3", ZrFamilyMpegAudio},
        {L".rmp", ZrFamilyMpegAudio},     {L".ogg", ZrFamilyOgg},
        {L".wow", ZrFamilyTrackerModule}, {L".flac", ZrFamilyLossless},
        {L".wv", ZrFamilyLossless},       {L".cda", ZrFamilyCdAudio},
        {L".mkv", ZrFamilyVideo},         {L".viv", ZrFamilyVideo},
        {L".xyz", ZrFamilyOtherAudio},    {L"", ZrFamilyOtherAudio},
        {L".mp", ZrFamilyChipTune},       {L".mpeg", ZrFamilyVideo},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZrGetFormatFamily(c.ext), c.family) << c.ext;
    EXPECT_TRUE(ZrIsMidiExt(L".RMI"));
    EXPECT_FALSE(ZrIsMidiExt(L".midi"));
    EXPECT_TRUE(ZrIsUnicodePlayListExt(L".m3u8"));
    EXPECT_FALSE(ZrIsUnicodePlayListExt(L".m3u"));
    EXPECT_TRUE(ZrIsPlayListExt(L".ZRM"));
    EXPECT_TRUE(ZrIsM3uExt(L".m3u"));
}

TEST(FileTypes, CueAndSubSongNumbers) {
    // The sub-song suffix is ignored when the extension is compared.
    EXPECT_TRUE(ZrIsCueFile(L".cue::0001"));
    EXPECT_TRUE(ZrIsCueFile(L".CUE"));
    EXPECT_FALSE(ZrIsCueFile(L".cuesheet"));
    EXPECT_EQ(ZrGetSubSongNumber(L"C:\\a.nsf::0003"), 3);
    // Zero stands for no sub-song: no suffix, no digits or a negative number.
    EXPECT_EQ(ZrGetSubSongNumber(L"C:\\a.nsf::x"), 0);
    EXPECT_EQ(ZrGetSubSongNumber(L"C:\\a.nsf"), 0);
    EXPECT_EQ(ZrGetSubSongNumber(L"C:\\a.nsf::-2"), 0);
    // For a file inside an archive the number comes from the inner name.
    EXPECT_EQ(ZrFileName(L"C:\\a.zip", L"b.nsf::0002").GetSubSongNumber(), 2);
    EXPECT_EQ(ZrFileName(L"C:\\a.nsf::0005").GetSubSongNumber(), 5);
}

TEST(FileTypes, MultiSongListRoundTrips) {
    // Blanks around the text are trimmed and the leading dot is optional. The second nsf is a
    // duplicate despite its case; entries with an inner dot, a wildcard or quotes are dropped. The
    // table keeps the case as given, the text is lower case without dots.
    ZrSetMultiSongExts(L" \t.NSF/kss//nsf/a.b/x?y/\"q\"/. \r\n");
    const wchar_t* const* table = nullptr;
    wchar_t* text = nullptr;
    ZrGetMultiSongExts(&table, &text);
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table[0], L".NSF");
    EXPECT_STREQ(table[1], L".kss");
    EXPECT_EQ(table[2], nullptr);
    EXPECT_STREQ(text, L"nsf/kss");
    EXPECT_TRUE(ZrIsMultiSongExt(L".nsf"));
    EXPECT_FALSE(ZrIsMultiSongExt(L".sid"));
    // The text read back sets the same table.
    ZrSetMultiSongExts(text);
    // The text belongs to the caller and must be freed; the table must not be.
    free(text);
    ZrGetMultiSongExts(nullptr, &text);
    EXPECT_STREQ(text, L"nsf/kss");
    free(text);

    // A text of which no extension is kept turns the table off.
    ZrSetMultiSongExts(L" /./x?y/a.b ");
    ZrGetMultiSongExts(&table, &text);
    ASSERT_NE(table, nullptr);
    // Turned off means a table without entries, not a null table.
    EXPECT_EQ(table[0], nullptr);
    EXPECT_STREQ(text, L"");
    free(text);
    EXPECT_FALSE(ZrIsMultiSongExt(L".nsf"));

    ZrSetMultiSongExts(L"");
    ZrGetMultiSongExts(&table, &text);
    EXPECT_STREQ(text, L"nsf/kss/ay/cpc/nez/nsz/sap/sid/c64/hes/pce/gbr/gbs/tfx/sgc/ns0/ns1/ns2/"
                       L"xa/d00");
    free(text);
    const wchar_t* const* defaults = nullptr;
    ZrGetDefaultMultiSongExts(&defaults, nullptr);
    // Compares pointers: the default table itself is in use, not a copy.
    EXPECT_EQ(table, defaults);
    EXPECT_TRUE(ZrIsMultiSongExt(L".XA"));
    ZrSetMultiSongExts(nullptr);
}

}  // namespace
