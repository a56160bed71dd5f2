/*
 * Pins down how the tag record ZrMediaInfo behaves: how tag names find their slots, which of two
 * writers wins, where the limits for other tags and pictures lie, and how text in several
 * encodings reaches one value. Each test builds its own record through the Record helper, fills it
 * with setters and reads it back with Lookup, so nothing passes from one test to the next. Within
 * a test the order of calls matters, because a filled slot keeps its first value until
 * SetOverwrite(1) or Clear is called.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "gix/files/memory_file.h"
#include "media/media_info.h"

namespace {

// A record on a pool buffer, released at the end of the test.
class Record {
public:
    Record() : info(new ZrMediaInfo(pool, sizeof(pool))) {}
    // The record is reference counted, so the helper gives back its one reference instead of using
    // delete. Members go away after the destructor body, so the pool still exists while the record
    // lets go of it.
    ~Record() { info->Release(); }
    ZrMediaInfo* operator->() { return info; }
    ZrMediaInfo* get() { return info; }

private:
    char pool[512];
    ZrMediaInfo* info;
};

TEST(MediaInfo, KnownNamesAndLabels) {
    EXPECT_STREQ(ZrMediaInfo::GetKnownName(0), L"Filepath");
    EXPECT_STREQ(ZrMediaInfo::GetKnownName(25), L"Encoded By");
    EXPECT_STREQ(ZrMediaInfo::GetKnownName(37), L"Refferenced File");
    EXPECT_STREQ(ZrMediaInfo::GetKnownName(38), L"Plugin");
    // The last index with a name is 38. An index past the end or below zero gives an empty string,
    // not null, so the result can be compared without a check.
    EXPECT_STREQ(ZrMediaInfo::GetKnownName(39), L"");
    EXPECT_STREQ(ZrMediaInfo::GetKnownName(-1), L"");
    EXPECT_STREQ(ZrGetTagLabel(L"MIDITimebase"), L"TimeBase");
    EXPECT_STREQ(ZrGetTagLabel(L"replaygain_album_peak"), L"Album Peak");
    // A name without a different label comes back as it was passed in, whether it is a real tag or
    // an unknown one.
    EXPECT_STREQ(ZrGetTagLabel(L"AlbumArtist"), L"AlbumArtist");
    EXPECT_STREQ(ZrGetTagLabel(L"NotATag"), L"NotATag");
    // Every well-known name is found again by its own name.
    Record record;
    for (int n = 0; n < ZrKnownTagCount; ++n) {
        record->SetValueWW(ZrMediaInfo::GetKnownName(n), -1, L"v", -1);
        EXPECT_STREQ(record->Lookup(ZrMediaInfo::GetKnownName(n)), L"v") << n;
    }
    // Zero here proves that no well-known name fell through to the list of other tags.
    EXPECT_EQ(record->GetOtherCount(), 0);
}

TEST(MediaInfo, FirstWriterAliasesAndOverwrite) {
    Record record;
    // Year and Date share one slot. Overwriting is off in a new record, so 1999 stays and 2001 is
    // turned away.
    record->SetValueWW(L"Year", -1, L"1999", -1);
    record->SetValueWW(L"Date", -1, L"2001", -1);
    EXPECT_STREQ(record->Lookup(L"Date"), L"1999");
    // A value set to "" leaves the slot to the next source.
    record->SetValueWW(L"Album", -1, L"", -1);
    record->SetValueWW(L"Album", -1, L"Later", -1);
    EXPECT_STREQ(record->Lookup(L"Album"), L"Later");
    // From here on a new value replaces the held one. The lower-case names below show that
    // well-known names match in any case.
    record->SetOverwrite(1);
    record->SetValueWW(L"date", -1, L"2001", -1);
    EXPECT_STREQ(record->Lookup(L"Date"), L"2001");
    record->SetValueWW(L"title", -1, L"t", -1);
    EXPECT_STREQ(record->Lookup(L"Title"), L"t");
    record->SetValueWW(L"Track", -1, L"3", -1);
    EXPECT_STREQ(record->Lookup(L"TrackNumber"), L"3");
    // Track is accepted when setting, but the value is stored as TrackNumber and Lookup finds it
    // under that name alone.
    EXPECT_STREQ(record->Lookup(L"Track"), L"");
    record->SetValueWW(L"Mood", -1, L"a", -1);
    record->SetValueWW(L"mood", -1, L"b", -1);
    // Mood is not well known, so it is held as another tag. The second spelling differs in case
    // only and overwrites that entry, so the count stays at 1.
    EXPECT_EQ(record->GetOtherCount(), 1);
    EXPECT_STREQ(record->Lookup(L"MOOD"), L"b");
}

// Other tags by distinct name and pictures stop at the record's limits; names
// already held are still found (any case) and overwritten.
TEST(MediaInfo, OtherTagsAndPicturesStopAtTheirLimits) {
    Record record;
    // Ten names more than the record holds: the surplus calls must be dropped without disturbing
    // the names already there.
    for (int n = 0; n < ZrMaxOtherTags + 10; ++n) {
        const std::wstring name = L"Key" + std::to_wstring(n);
        record->SetValueWW(name.c_str(), -1, std::to_wstring(n).c_str(), -1);
    }
    EXPECT_EQ(record->GetOtherCount(), ZrMaxOtherTags);
    EXPECT_STREQ(record->Lookup(L"KEY0"), L"0");
    EXPECT_STREQ(record->Lookup((L"key" + std::to_wstring(ZrMaxOtherTags - 1)).c_str()),
                 std::to_wstring(ZrMaxOtherTags - 1).c_str());
    EXPECT_STREQ(record->Lookup((L"Key" + std::to_wstring(ZrMaxOtherTags)).c_str()), L"");
    record->SetOverwrite(1);
    record->SetValueWW(L"key7", -1, L"seven", -1);
    EXPECT_STREQ(record->Lookup(L"Key7"), L"seven");
    // Overwriting keeps the entry's place but takes the new spelling. Index 7 is right because the
    // names went in as Key0, Key1 and so on.
    EXPECT_STREQ(record->GetOtherTag(7), L"key7");

    Record pictures;
    // The six signature bytes are enough for the data to be taken as a picture.
    const unsigned char gif[] = {'G', 'I', 'F', '8', '9', 'a'};
    for (int n = 0; n < ZrMaxPictures + 5; ++n)
        pictures->AddPicture(0, L"", L"", L"", 0, 0, gif, sizeof(gif));
    EXPECT_EQ(pictures->GetPictureCount(), ZrMaxPictures);
    // Each picture also has an entry among the other tags, so both counts agree. The first is
    // called Picture, the later ones carry their number, starting with Picture2.
    EXPECT_EQ(pictures->GetOtherCount(), ZrMaxPictures);
    EXPECT_STRNE(pictures->Lookup((L"Picture" + std::to_wstring(ZrMaxPictures)).c_str()), L"");
}

TEST(MediaInfo, NullNamesAndValues) {
    Record record;
    EXPECT_TRUE(record->BuiltinReaderWanted());
    // A null name, or a null value for a valid name, leaves the record as it was.
    record->SetValueWA(nullptr, -1, "v", -1);
    record->SetValueWA(L"Title", -1, nullptr, -1);
    EXPECT_TRUE(record->BuiltinReaderWanted());
    EXPECT_STREQ(record->Lookup(L"Title"), L"");
    // With name and value both null, this call stores nothing but tells the record that the
    // built-in reader is no longer wanted.
    record->SetValueAU8(nullptr, -1, nullptr, -1);
    EXPECT_FALSE(record->BuiltinReaderWanted());
}

TEST(MediaInfo, EveryEncodingPairLandsInOneValue) {
    // The accented letter is two bytes in UTF-8 and one unit in UTF-16, so a setter that passed
    // the bytes on unconverted would fail the comparison.
    const char* utf8 = "Caf\xC3\xA9";
    const wchar_t* wide = L"Caf\u00e9";
    Record record;
    record->SetOverwrite(1);
    struct Step {
        void (*set)(ZrMediaInfo*);
    };
    // Clears the record after each comparison, so the next setter has to produce the value itself.
    // Overwrite is set again so that it holds for each step, whatever Clear does to it.
    auto check = [&](const char* what) {
        EXPECT_STREQ(record->Lookup(L"Title"), wide) << what;
        record->Clear();
        record->SetOverwrite(1);
    };
    // The setter's suffix gives the encoding of the name first and of the value second: WU8 takes
    // a wide name and a UTF-8 value.
    record->SetValueWW(L"Title", -1, wide, -1);
    check("WW");
    record->SetValueWU8(L"Title", -1, utf8, -1);
    check("WU8");
    record->SetValueAU8("Title", -1, utf8, -1);
    check("AU8");
    record->SetValueU8U8("Title", -1, utf8, -1);
    check("U8U8");
    record->SetValueAW("Title", -1, wide, -1);
    check("AW");
    record->SetValueU8W("Title", -1, wide, -1);
    check("U8W");
    // ASCII through the ANSI setters, whatever the code page.
    record->SetValueAA("Title", 5, "Title", 3);
    EXPECT_STREQ(record->Lookup(L"Title"), L"Tit");
    record->Clear();
    // Lengths are in bytes for wide text too: 10 bytes are five UTF-16 units, so TitleX is cut to
    // Title.
    record->SetValueWA(L"TitleX", 10, "abc", -1);
    EXPECT_STREQ(record->Lookup(L"Title"), L"abc");
    record->Clear();
    record->SetValueU8A("Title", -1, "x", -1);
    EXPECT_STREQ(record->Lookup(L"Title"), L"x");
    // A UTF-16 value of one byte is set but empty: a later value fills it.
    record->Clear();
    record->SetValueWW(L"Title", -1, L"abc", 1);
    EXPECT_STREQ(record->Lookup(L"Title"), L"");
    record->SetValueWW(L"Title", -1, L"later", -1);
    EXPECT_STREQ(record->Lookup(L"Title"), L"later");
    // The older interface's setters reach the same value.
    record->Clear();
    IHuxTagInfo* hux = nullptr;
    ASSERT_EQ(record->QueryInterface(&IID_IHuxTagInfo, reinterpret_cast<void**>(&hux)), GixOk);
    hux->SetValueW("Artist", L"Hux");
    EXPECT_STREQ(record->Lookup(L"Artist"), L"Hux");
    // The counts show that QueryInterface added no reference: AddRef goes from 1 to 2, and hux
    // needs no Release of its own.
    EXPECT_EQ(record->AddRef(), 2u);
    EXPECT_EQ(record->Release(), 1u);
}

TEST(MediaInfo, GetValueCutsAndReportsTheWholeSize) {
    Record record;
    record->SetValueWW(L"Title", -1, L"abc", -1);
    wchar_t buffer[2] = {L'x', L'x'};
    // The buffer size is in bytes: 4 bytes hold one letter and the zero, so the text is cut to
    // "a". The result is what the whole value needs, (3 + 1) * 2 = 8.
    EXPECT_EQ(record->GetValue(L"Title", buffer, 4), 8u);
    EXPECT_STREQ(buffer, L"a");
}

TEST(MediaInfo, PicturesNamesSizesAndKinds) {
    Record record;
    // The PNG signature and the start of its IHDR chunk, with width 7 and height 5 as big-endian
    // words. The size in the expected text comes from these.
    const unsigned char png[24] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13,
                                   'I',  'H', 'D', 'R', 0,    0,    0,    7,    0, 0, 0, 5};
    // A JPEG start marker and an APP0 segment of length 4, but no frame header. There is no size
    // to find, so this picture's text has no Size line.
    unsigned char jpeg[12] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 0, 0, 0, 0, 0, 0};
    record->AddPicture(3, nullptr, nullptr, L"d", 0, 0, png, sizeof(png));
    record->AddPicture(4, L"", L"", L"", 0, 0, jpeg, sizeof(jpeg));
    // The declared type image/tiff keeps this one out, although the bytes are the same as before.
    record->AddPicture(0, L"", L"image/tiff", L"", 0, 0, jpeg, sizeof(jpeg));
    EXPECT_EQ(record->GetPictureCount(), 2);
    EXPECT_STREQ(record->Lookup(L"Picture"),
                 L"Type=Cover (front)\r\nMIME Type=\r\nSize=7x5\r\nDescription=d");
    EXPECT_STREQ(record->Lookup(L"Picture2"), L"Type=Cover (back)\r\nMIME Type=\r\nDescription=");
    IGixFile* picture = nullptr;
    // The index starts at 0, so this is the second picture. The caller must release the file it
    // gets. Its name joins the kind of picture with an extension that fits the JPEG bytes, as no
    // MIME type was given.
    ASSERT_TRUE(record->GetPicture(1, &picture));
    wchar_t name[64];
    picture->GetFileName(name, sizeof(name));
    EXPECT_STREQ(name, L"Cover (back).jpg");
    picture->Release();
    // Two pictures end at index 1. The failed call must also reset the pointer, which still holds
    // the file released above.
    EXPECT_FALSE(record->GetPicture(2, &picture));
    EXPECT_EQ(picture, nullptr);

    // CopyTo does not add a picture the target already holds.
    Record target;
    record->CopyTo(target.get());
    record->CopyTo(target.get());
    EXPECT_EQ(target->GetPictureCount(), 2);
    EXPECT_STREQ(target->Lookup(L"Picture2"), record->Lookup(L"Picture2"));
}

TEST(MediaInfo, ArtistsTitlesTrimAndMerge) {
    Record record;
    record->SetValueWW(L"Copyright", -1, L"(c) x", -1);
    EXPECT_STREQ(record->GetDisplayArtist(), L"(c) x");
    record->SetValueWW(L"Artist", -1, L"A", -1);
    record->SetValueWW(L"AlbumArtist", -1, L"a", -1);
    record->SetValueWW(L"OriginalArtist", -1, L"B", -1);
    wchar_t joined[64];
    // The album artist repeats the artist in another case and is left out, so three tags give two
    // names.
    EXPECT_STREQ(record->JoinArtists(joined, sizeof(joined)), L"A / B");
    record->SetValueWW(L"Comment", -1, L" c ", -1);
    record->SetValueWW(L"Album", -1, L" x ", -1);
    record->SetValueWW(L"Other", -1, L" o ", -1);
    record->TrimValues();
    // Trimming leaves the comment as written, while Album and the unknown tag Other lose their
    // outer blanks.
    EXPECT_STREQ(record->Lookup(L"Comment"), L" c ");
    EXPECT_STREQ(record->Lookup(L"Album"), L"x");
    EXPECT_STREQ(record->Lookup(L"Other"), L"o");
    // The name starts after the last separator, here the slash behind the archive's '>'. The
    // brackets tell a title made from a file name from one read from a tag.
    record->SetTitleFromFileName(L"C:\\music\\set.zip>disc/song.mp3");
    EXPECT_STREQ(record->Lookup(L"Title"), L"[song.mp3]");

    Record merged;
    merged->SetValueWW(L"Title", -1, L"keep", -1);
    merged->SetValueWW(L"Album", -1, L"old", -1);
    merged->SetValueWW(L"Other", -1, L"old", -1);
    // The held title stays, while Album and Other take the source's values even though overwriting
    // is off in the target. That setting must read as off afterwards too.
    merged->Merge(*record.get(), false);
    EXPECT_STREQ(merged->Lookup(L"Title"), L"keep");
    EXPECT_STREQ(merged->Lookup(L"Album"), L"x");
    EXPECT_STREQ(merged->Lookup(L"Other"), L"o");
    EXPECT_FALSE(merged->Overwrite());
}

TEST(MediaInfo, ReadStandardTagTypes) {
    Record record;
    unsigned char bytes[16] = {};
    ZrGixMemoryFile* file = new ZrGixMemoryFile(bytes, sizeof(bytes), L"x.mp3");
    // The position is moved off the start so that the last check can prove that reading a tag
    // leaves it where it was.
    file->Seek(5, 0);
    // Of the types 0 to 8 tried here, 6 is the one that gives -1. The others give 1 even for a
    // file of zeros.
    EXPECT_EQ(record->ReadStandardTag(file, nullptr, 6, ZrTagAll), -1);
    EXPECT_FALSE(record->BuiltinReaderWanted());
    EXPECT_EQ(record->ReadStandardTag(file, nullptr, 0, ZrTagAll), 1);
    for (uint32_t type : {1u, 2u, 3u, 4u, 5u, 7u, 8u})
        EXPECT_EQ(record->ReadStandardTag(file, nullptr, type, ZrTagAll), 1) << type;
    EXPECT_EQ(file->Seek(0, 1), 5);
    file->Release();
}

}  // namespace
