/*
 * Reads the tag at the end of a file and passes its items to the tag store. The footer in the last
 * 32 bytes gives the size, the items in front of it are loaded into one buffer, and a single walk
 * maps each key through kKeys and stores what the flags ask for. Files that start with "MAC " also
 * get a version value from their header, but only when a tag was found.
 */
#include "media/ape_tag.h"

#include <cstdlib>
#include <cstring>

#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "media/file_bytes.h"

namespace {

// One known key, compared without regard to case. pictureType is used only where tag is null; keys
// not in the table are stored under their own name when ZrTagOthers is asked for.
struct ApeKey {
    const char* key;
    const wchar_t* tag;  // null: a picture
    ZrTagFlags mask;
    unsigned pictureType;
};

const ApeKey kKeys[] = {
    {"Title", L"Title", ZrTagTitle, 0},
    {"Artist", L"Artist", ZrTagArtist, 0},
    {"Album", L"Album", ZrTagAlbum, 0},
    {"Year", L"Date", ZrTagDate, 0},
    {"Genre", L"Genre", ZrTagGenre, 0},
    {"Comment", L"Comment", ZrTagComment, 0},
    {"Album Artist", L"AlbumArtist", ZrTagAlbumArtist, 0},
    {"Track", L"TrackNumber", ZrTagNumbers, 0},
    {"Disc", L"DiscNumber", ZrTagNumbers, 0},
    {"replaygain_track_gain", L"Replaygain_Track_Gain", ZrTagReplayGain, 0},
    {"replaygain_track_peak", L"Replaygain_Track_Peak", ZrTagReplayGain, 0},
    {"replaygain_album_gain", L"Replaygain_Album_Gain", ZrTagReplayGain, 0},
    {"replaygain_album_peak", L"Replaygain_Album_Peak", ZrTagReplayGain, 0},
    {"Cover Art (Front)", nullptr, ZrTagPictures, 3},
    {"Cover Art (Back)", nullptr, ZrTagPictures, 4},
};

void StorePicture(IGixTagInfo* store, unsigned type, const char* value, uint32_t length) {
    // The value is a file name, a zero byte and the image. With 110 bytes and the name "cover.jpg"
    // (9 letters), the image starts at 10 and has 110 - 9 - 1 = 100 bytes. A value without the
    // zero byte is dropped.
    uint32_t nameLength = 0;
    while (nameLength < length && value[nameLength])
        ++nameLength;
    if (nameLength >= length)
        return;
    wchar_t* description = nullptr;
    ZrTextToWideAlloc(value, &description, int(nameLength));
    store->AddPicture(type, L"", L"", description ? description : L"", 0, 0, value + nameLength + 1,
                      length - nameLength - 1);
    free(description);
}

}  // namespace

int ZrReadApeTag(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    unsigned char start[6];
    if (!file || file->Seek(0, 0) != 0 || !ZrReadFileAt(file, 0, 0, start, 6))
        return 1;
    int macVersion = memcmp(start, "MAC ", 4) == 0 ? ZrLittle16(start + 4) : -1;

    unsigned char footer[32];
    if (!ZrReadFileAt(file, -32, 2, footer, 32) || memcmp(footer, "APETAGEX", 8) != 0)
        return 1;
    uint32_t tagVersion = ZrLittle32(footer + 8);
    uint32_t tagSize = ZrLittle32(footer + 12);
    int64_t fileSize = file->GetSize();
    // The size counts the items and the 32-byte footer, so anything below 32 would make the
    // subtraction that follows wrap.
    if (tagSize < 32 || int64_t(tagSize) > fileSize)
        return 1;

    uint32_t itemsSize = tagSize - 32;
    char fixed[8192];
    // Up to 8187 bytes of items fit on the stack with the 5 spare bytes; larger tags go to the
    // heap, which is why the buffer is freed only when it is not fixed.
    char* items =
        itemsSize + 5 <= sizeof(fixed) ? fixed : static_cast<char*>(malloc(size_t(itemsSize) + 5));
    if (!items)
        return 1;
    // A failed read leaves no items to walk, yet the version is still stored and the result is
    // still 0.
    if (!ZrReadFileAt(file, -int64_t(tagSize), 2, items, itemsSize))
        itemsSize = 0;
    // These zeros stop strlen on a key that runs to the end. Its valueStart then comes to
    // itemsSize + 1, and the check below ends the walk.
    memset(items + itemsSize, 0, 4);

    uint32_t pos = 0;
    while (itemsSize > 8 && itemsSize - pos >= 9) {
        // An item is a 4-byte value size, 4 bytes stepped over unread, the key with its zero, then
        // the value. "Title" at pos 0 with a 4-byte value has valueStart 8 + 5 + 1 = 14, and the
        // next item is at 18. The checks keep pos within itemsSize, so the subtraction in the loop
        // condition cannot wrap.
        uint32_t valueSize = ZrLittle32(reinterpret_cast<unsigned char*>(items + pos));
        if (valueSize >= itemsSize)
            break;
        const char* key = items + pos + 8;
        uint32_t keyLength = uint32_t(strlen(key));
        uint64_t valueStart = uint64_t(pos) + 8 + keyLength + 1;
        if (valueStart + valueSize > itemsSize)
            break;
        const char* value = items + valueStart;
        const ApeKey* known = nullptr;
        for (const ApeKey& row : kKeys) {
            if (ZrStrCmpIA(key, row.key) == 0)
                known = &row;
        }
        ZrTagFlags mask = known ? known->mask : ZrTagOthers;
        if (flags & mask) {
            // Pictures are stored whatever the tag version; texts are taken as UTF-8 for 2000 and
            // as ANSI for 1000, and skipped for other versions.
            if (known && !known->tag)
                StorePicture(store, known->pictureType, value, valueSize);
            else if (tagVersion == 2000 && known)
                store->SetValueWU8(known->tag, -1, value, int32_t(valueSize));
            else if (tagVersion == 2000)
                store->SetValueAU8(key, -1, value, int32_t(valueSize));
            else if (tagVersion == 1000 && known)
                store->SetValueWA(known->tag, -1, value, int32_t(valueSize));
            else if (tagVersion == 1000)
                store->SetValueAA(key, -1, value, int32_t(valueSize));
        }
        pos = uint32_t(valueStart + valueSize);
    }
    if (items != fixed)
        free(items);

    if (macVersion >= 0) {
        wchar_t version[16];
        // The stored number splits into thousands and hundredths: 3990 gives 3 and 990 / 10 = 99,
        // so "3.99".
        ZrSPrintf(version, sizeof(version), L"%d.%02d", macVersion / 1000,
                  (macVersion % 1000) / 10);
        store->SetValueWW(L"version", -1, version, -1);
    }
    return 0;
}
