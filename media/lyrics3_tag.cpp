#include "media/lyrics3_tag.h"

#include <cstdlib>
#include <cstring>

#include "base/text/zr_string.h"
#include "media/file_bytes.h"

void ZrParseLyrics3Fields(const char* bytes, int count, IGixTagInfo* store, ZrTagFlags flags) {
    if (!(flags & (ZrTagTitle | ZrTagArtist | ZrTagAlbum | ZrTagOthers)) || count <= 8)
        return;
    static const struct {
        const char* id;
        const wchar_t* tag;
        ZrTagFlags mask;
    } kFields[] = {{"EAL", L"Album", ZrTagAlbum},
                   {"EAR", L"Artist", ZrTagArtist},
                   {"ETT", L"Title", ZrTagTitle},
                   {"LYR", L"Lyrics3 Tag", ZrTagOthers}};
    int64_t pos = 0;
    while (count - pos > 8) {
        char sizeText[6] = {};
        memcpy(sizeText, bytes + pos + 3, 5);
        int size = ZrStrToIntA(sizeText, -1);
        if (size < 0)
            break;
        int64_t dataStart = pos + 8;
        int64_t left = count - dataStart;
        int length = size < left ? size : int(left);
        for (const auto& field : kFields) {
            if (memcmp(bytes + pos, field.id, 3) == 0 && (flags & field.mask))
                store->SetValueWA(field.tag, -1, bytes + dataStart, length);
        }
        pos = dataStart + size;
    }
}

int ZrReadLyrics3(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    char probe[3];
    int64_t endMarker = -9;
    if (ZrReadFileAt(file, -128, 2, probe, 3) && memcmp(probe, "TAG", 3) == 0)
        endMarker = -137;
    char tail[15];
    if (!ZrReadFileAt(file, endMarker - 6, 2, tail, 15) || memcmp(tail + 6, "LYRICS200", 9) != 0)
        return 1;
    char sizeText[7] = {};
    memcpy(sizeText, tail, 6);
    int size = ZrStrToIntA(sizeText, 0);
    if (size <= 0)
        return 1;
    int64_t sizeField = endMarker - 6;
    char begin[11];
    if (!ZrReadFileAt(file, sizeField - size, 2, begin, 11) ||
        memcmp(begin, "LYRICSBEGIN", 11) != 0)
        return 1;
    // The size counts "LYRICSBEGIN" too, so size bytes from after it reach
    // into the size field; the field parse stops short of such a tail.
    char* fields = static_cast<char*>(malloc(size_t(size) + 1));
    if (!fields)
        return 1;
    int count = ZrReadFileAt(file, sizeField - size + 11, 2, fields, uint32_t(size)) ? size : 0;
    fields[count] = 0;
    ZrParseLyrics3Fields(fields, count, store, flags);
    free(fields);
    return 0;
}
