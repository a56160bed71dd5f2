#include <initializer_list>

#include "media/media_info.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <mutex>

#include "base/files/zr_path.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "gix/files/memory_file.h"
#include "media/standard_tags.h"
#include "resources/string_ids.h"

namespace {

wchar_t sharedEmpty[1] = {0};

struct TagRow {
    const wchar_t* name;
    const wchar_t* label;  // fixed labels; null for string-table ones
    int stringNumber;      // -1 none
};

// Table order: the order of GetKnownName.
const TagRow kTagTable[ZrKnownTagCount] = {
    {L"Filepath", nullptr, IDS_LABEL_FILE_PATH},
    {L"Title", nullptr, IDS_LABEL_TITLE},
    {L"Artist", nullptr, IDS_LABEL_ARTIST},
    {L"AlbumArtist", nullptr, -1},
    {L"OriginalArtist", nullptr, -1},
    {L"Lyricist", nullptr, IDS_LABEL_LYRICIST},
    {L"Composer", nullptr, IDS_LABEL_COMPOSER},
    {L"Arranger", nullptr, IDS_LABEL_ARRANGER},
    {L"Performer", nullptr, IDS_LABEL_PERFORMER},
    {L"Conductor", nullptr, IDS_LABEL_CONDUCTOR},
    {L"Copyright", nullptr, IDS_LABEL_COPYRIGHT},
    {L"Album", nullptr, IDS_LABEL_ALBUM},
    {L"Game", nullptr, IDS_LABEL_GAME},
    {L"Genre", nullptr, IDS_LABEL_GENRE},
    {L"Date", nullptr, IDS_LABEL_DATE},
    {L"Comment", nullptr, IDS_LABEL_COMMENT},
    {L"Description", nullptr, IDS_LABEL_COMMENT},
    {L"Emulator", nullptr, IDS_LABEL_EMULATOR},
    {L"Dumper", nullptr, IDS_LABEL_DUMPER},
    {L"Machine", nullptr, IDS_LABEL_MACHINE},
    {L"MIDIFormat", nullptr, IDS_LABEL_FORMAT},
    {L"MIDITimebase", L"TimeBase", -1},
    {L"MIDITrack", nullptr, IDS_LABEL_TRACK_COUNT},
    {L"MIDIModule", nullptr, IDS_LABEL_SOUND_MODULE},
    {L"MIDIPort", nullptr, IDS_LABEL_PORTS},
    {L"Encoded By", nullptr, -1},
    {L"Encoding Settings", nullptr, -1},
    {L"TrackNumber", nullptr, -1},
    {L"TrackTotal", nullptr, -1},
    {L"DiscNumber", nullptr, -1},
    {L"DiscTotal", nullptr, -1},
    {L"DiscId", nullptr, IDS_LABEL_DISC_ID},
    {L"Bitrate", nullptr, -1},
    {L"Replaygain_Track_Gain", L"Track Gain", -1},
    {L"Replaygain_Track_Peak", L"Track Peak", -1},
    {L"Replaygain_Album_Gain", L"Album Gain", -1},
    {L"Replaygain_Album_Peak", L"Album Peak", -1},
    {L"Refferenced File", nullptr, IDS_LABEL_REFERENCED_FILE},
    {L"Plugin", nullptr, IDS_LABEL_PLUGIN},
};

TagRow sortedTable[ZrKnownTagCount];
std::once_flag sortOnce;
int titleSlot = -1;
int artistSlot = -1;
int commentSlot = -1;

void BuildSortedTable() {
    for (int i = 0; i < ZrKnownTagCount; ++i)
        sortedTable[i] = kTagTable[i];
    // Exchange sort: ascending with A-Z folded.
    for (int i = 0; i < ZrKnownTagCount; ++i) {
        for (int j = 0; j < ZrKnownTagCount; ++j) {
            if (ZrStrCmpI(sortedTable[j].name, sortedTable[i].name) > 0) {
                TagRow row = sortedTable[i];
                sortedTable[i] = sortedTable[j];
                sortedTable[j] = row;
            }
        }
    }
    for (int i = 0; i < ZrKnownTagCount; ++i) {
        if (ZrStrCmpI(sortedTable[i].name, L"Title") == 0)
            titleSlot = i;
        else if (ZrStrCmpI(sortedTable[i].name, L"Artist") == 0)
            artistSlot = i;
        else if (ZrStrCmpI(sortedTable[i].name, L"Comment") == 0)
            commentSlot = i;
    }
}

int FindKnownSlot(const wchar_t* name) {
    int low = 0;
    int high = ZrKnownTagCount - 1;
    while (low <= high) {
        int middle = (low + high) / 2;
        int order = ZrStrCmpI(name, sortedTable[middle].name);
        if (order == 0)
            return middle;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return -1;
}

int SlotOf(const wchar_t* name) {
    ZrSortTagTable();
    return FindKnownSlot(name);
}

const wchar_t* const kPictureTypeNames[21] = {
    L"Other",
    L"32x32 pixels 'file icon' (PNG only)",
    L"Other file icon",
    L"Cover (front)",
    L"Cover (back)",
    L"Leaflet page",
    L"Media (e.g. label side of CD)",
    L"Lead artist/lead performer/soloist",
    L"Artist/performer",
    L"Conductor",
    L"Band/Orchestra",
    L"Composer",
    L"Lyricist/text writer",
    L"Recording Location",
    L"During recording",
    L"During performance",
    L"Movie/video screen capture",
    L"A bright coloured fish",
    L"Illustration",
    L"Band/artist logotype",
    L"Publisher/Studio logotype",
};

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

unsigned BigEndian16(const unsigned char* p) {
    return unsigned(p[0]) << 8 | p[1];
}

// Walks JPEG segments from offset 2 to the first start-of-frame segment.
bool JpegSize(const unsigned char* data, uint32_t size, int* width, int* height) {
    uint32_t pos = 2;
    while (pos < size) {
        if (data[pos] == 0xDA)
            return false;
        while (pos < size && data[pos] != 0xFF)
            ++pos;
        while (pos < size && data[pos] == 0xFF)
            ++pos;
        if (pos >= size)
            return false;
        uint32_t marker = pos;
        if ((data[marker] & 0xFC) == 0xC0) {
            if (uint64_t(marker) + 8 >= size)
                return false;
            *height = int(BigEndian16(data + marker + 4));
            *width = int(BigEndian16(data + marker + 6));
            return true;
        }
        if (uint64_t(marker) + 2 >= size)
            return false;
        uint32_t length = BigEndian16(data + marker + 1);
        // Always move on, also over a length below 2.
        pos = length > 1 ? marker + length : marker + 1;
    }
    return false;
}

// Other tag names hash with A-Z folded, as ZrStrCmpI compares them.
uint32_t FoldedHash(const wchar_t* name) {
    uint32_t hash = 2166136261u;
    for (; *name; ++name)
        hash = (hash ^ uint32_t(ZrCharLower(*name))) * 16777619u;
    return hash;
}

}  // namespace

void ZrSortTagTable() {
    std::call_once(sortOnce, BuildSortedTable);
}

const wchar_t* ZrGetTagLabel(const wchar_t* name) {
    if (!name)
        return sharedEmpty;
    int slot = SlotOf(name);
    if (slot < 0)
        return name;
    const TagRow& row = sortedTable[slot];
    if (row.label)
        return row.label;
    // Asked each time: the string table lives as long as the plug-in system
    // and is made again when that starts again.
    return row.stringNumber < 0 ? row.name : ZrLoadStr(row.stringNumber);
}

ZrMediaInfo::ZrMediaInfo(void* poolBuffer, int poolSize) : pool(poolBuffer, poolSize) {
    ZrSortTagTable();
    Clear();
}

ZrMediaInfo::~ZrMediaInfo() {
    ReleasePictures();
}

HRESULT GIX_CALL ZrMediaInfo::QueryInterface(const GUID* iid, void** out) {
    if (out && iid && GixIsEqualId(*iid, CLSID_ZrMediaInfo)) {
        *out = this;
        AddRef();
        return GixOk;
    }
    return ZrGixTagInfo::QueryInterface(iid, out);
}

void ZrMediaInfo::ReleasePictures() {
    if (!pictures)
        return;
    for (IGixFile** p = pictures; *p; ++p)
        (*p)->Release();
    free(pictures);
    pictures = nullptr;
    pictureCount = 0;
    pictureCapacity = 0;
}

void ZrMediaInfo::Clear() {
    ReleasePictures();
    pool.Reset();
    values = static_cast<wchar_t**>(pool.Alloc(ZrKnownTagCount * sizeof(wchar_t*)));
    // A pool that cannot give 39 pointers leaves a record that stores nothing.
    if (values) {
        for (int i = 0; i < ZrKnownTagCount; ++i)
            values[i] = sharedEmpty;
    }
    others = nullptr;
    otherCount = 0;
    otherCapacity = 0;
    otherIndex = nullptr;
    otherIndexSize = 0;
    builtinReaderWanted = 1;
    overwrite = 0;
}

wchar_t* ZrMediaInfo::PoolCopy(const wchar_t* text) {
    return pool.StrDup(text ? text : L"");
}

void ZrMediaInfo::StoreKnown(int slot, const wchar_t* value) {
    // A slot set to "" is still empty: a later source may fill it (a plug-in
    // that writes an empty title leaves the built-in reader's title).
    if (!values || (values[slot][0] != 0 && !overwrite))
        return;
    if (wchar_t* copy = PoolCopy(value))
        values[slot] = copy;
}

int ZrMediaInfo::FindOther(const wchar_t* name) const {
    if (!otherIndex)
        return -1;
    const uint32_t mask = uint32_t(otherIndexSize - 1);
    for (uint32_t slot = FoldedHash(name) & mask;; slot = (slot + 1) & mask) {
        const int entry = otherIndex[slot];
        if (entry == 0)
            return -1;
        if (ZrStrCmpI(others[entry - 1], name) == 0)
            return entry - 1;
    }
}

bool ZrMediaInfo::GrowOthers() {
    if (otherCount < otherCapacity)
        return true;
    if (otherCapacity >= ZrMaxOtherTags)
        return false;
    int capacity = otherCapacity ? otherCapacity * 2 : 4;
    if (capacity > ZrMaxOtherTags)
        capacity = ZrMaxOtherTags;
    int indexSize = 8;
    while (indexSize < capacity * 2)
        indexSize *= 2;
    wchar_t** grown = static_cast<wchar_t**>(pool.Alloc(capacity * int(sizeof(wchar_t*))));
    int* index = static_cast<int*>(pool.Alloc(indexSize * int(sizeof(int))));
    if (!grown || !index)
        return false;
    if (otherCount > 0)
        memcpy(grown, others, otherCount * sizeof(wchar_t*));
    memset(index, 0, indexSize * sizeof(int));
    const uint32_t mask = uint32_t(indexSize - 1);
    for (int i = 0; i < otherCount; ++i) {
        uint32_t slot = FoldedHash(grown[i]) & mask;
        while (index[slot])
            slot = (slot + 1) & mask;
        index[slot] = i + 1;
    }
    others = grown;
    otherCapacity = capacity;
    otherIndex = index;
    otherIndexSize = indexSize;
    return true;
}

void ZrMediaInfo::StoreOther(const wchar_t* name, const wchar_t* value) {
    const int found = FindOther(name);
    if (found >= 0 && !overwrite)
        return;
    if (found < 0 && !GrowOthers())
        return;
    int nameLength = ZrStrLen(name);
    int valueLength = ZrStrLen(value);
    wchar_t* block =
        static_cast<wchar_t*>(pool.Alloc((nameLength + valueLength + 2) * int(sizeof(wchar_t))));
    if (!block)
        return;
    memcpy(block, name, (nameLength + 1) * sizeof(wchar_t));
    memcpy(block + nameLength + 1, value, (valueLength + 1) * sizeof(wchar_t));
    if (found >= 0) {
        others[found] = block;
        return;
    }
    const uint32_t mask = uint32_t(otherIndexSize - 1);
    uint32_t slot = FoldedHash(name) & mask;
    while (otherIndex[slot])
        slot = (slot + 1) & mask;
    otherIndex[slot] = otherCount + 1;
    others[otherCount++] = block;
}

uint32_t ZrMediaInfo::SetValue(const wchar_t* name, const wchar_t* value) {
    if (!name) {
        if (!value)
            builtinReaderWanted = 0;
        return 1;
    }
    if (!value)
        return 1;
    int slot = FindKnownSlot(name);
    if (slot < 0) {
        static const wchar_t* const kAliases[][2] = {
            {L"Track", L"TrackNumber"}, {L"Disc", L"DiscNumber"}, {L"Year", L"Date"}};
        for (const auto& alias : kAliases) {
            if (ZrStrCmpI(name, alias[0]) == 0) {
                slot = FindKnownSlot(alias[1]);
                break;
            }
        }
    }
    if (slot >= 0)
        StoreKnown(slot, value);
    else
        StoreOther(name, value);
    return 1;
}

const wchar_t* ZrMediaInfo::Lookup(const wchar_t* name) const {
    if (!name)
        return sharedEmpty;
    int slot = FindKnownSlot(name);
    if (slot >= 0)
        return values ? values[slot] : sharedEmpty;
    wchar_t cut[256];
    ZrStrCpy(cut, name, sizeof(cut));
    const int found = FindOther(cut);
    return found < 0 ? sharedEmpty : others[found] + ZrStrLen(others[found]) + 1;
}

uint32_t GIX_CALL ZrMediaInfo::GetValue(const wchar_t* name, wchar_t* buffer, uint32_t bytes) {
    const wchar_t* value = Lookup(name);
    if (buffer)
        ZrStrCpy(buffer, value, int(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes));
    return uint32_t(ZrStrLen(value)) * 2 + 2;
}

uint32_t GIX_CALL ZrMediaInfo::SetOverwrite(uint32_t on) {
    overwrite = on ? 1 : 0;
    return 1;
}

int32_t GIX_CALL ZrMediaInfo::ReadStandardTag(IGixFile* file, IGixFolder*, uint32_t type,
                                              uint32_t flags) {
    builtinReaderWanted = 0;
    if (type == GixStandardTagNone)
        return 1;
    ZrStandardTagReader reader = ZrFindStandardTagReader(type);
    if (!reader)
        return -1;
    if (!file)
        return 1;
    int64_t position = file->Seek(0, 1);
    file->Seek(0, 0);
    int result = reader(file, this, flags);
    if (position >= 0)
        file->Seek(position, 0);
    return result;
}

bool ZrMediaInfo::HoldsPicture(IGixFile* picture) const {
    for (int i = 0; i < pictureCount; ++i) {
        if (pictures[i] == picture)
            return true;
    }
    return false;
}

bool ZrMediaInfo::AppendPicture(IGixFile* picture) {
    if (pictureCount >= ZrMaxPictures)
        return false;
    if (pictureCount + 2 > pictureCapacity) {
        int capacity = pictureCapacity ? pictureCapacity * 2 : 4;
        IGixFile** grown =
            static_cast<IGixFile**>(realloc(pictures, size_t(capacity) * sizeof(IGixFile*)));
        if (!grown)
            return false;
        pictures = grown;
        pictureCapacity = capacity;
    }
    pictures[pictureCount++] = picture;
    pictures[pictureCount] = nullptr;
    return true;
}

uint32_t GIX_CALL ZrMediaInfo::AddPicture(uint32_t pictureType, const wchar_t* typeName,
                                          const wchar_t* mimeType, const wchar_t* description,
                                          int32_t width, int32_t height, const void* data,
                                          uint32_t bytes) {
    if ((!data && bytes > 0) || pictureCount >= ZrMaxPictures)
        return 0;
    const unsigned char* image = static_cast<const unsigned char*>(data);
    if (!typeName || !typeName[0])
        typeName = kPictureTypeNames[pictureType < 21 ? pictureType : 0];
    if (!mimeType)
        mimeType = L"";
    if (!description)
        description = L"";

    enum Kind {
        Jpeg,
        Png,
        Gif,
        Bmp
    } kind;
    if (mimeType[0]) {
        if (ZrStrCmpI(mimeType, L"image/jpeg") == 0 || ZrStrCmpI(mimeType, L"image/jpg") == 0)
            kind = Jpeg;
        else if (ZrStrCmpI(mimeType, L"image/png") == 0)
            kind = Png;
        else if (ZrStrCmpI(mimeType, L"image/gif") == 0)
            kind = Gif;
        else if (ZrStrCmpI(mimeType, L"image/bmp") == 0)
            kind = Bmp;
        else
            return 0;
    } else if (bytes < 9) {
        kind = bytes >= 4 && memcmp(image, "GIF", 3) == 0 ? Gif : Bmp;
    } else if (memcmp(image, "\x89PNG\r\n\x1A\n", 8) == 0) {
        kind = Png;
    } else if (bytes > 10 && image[0] == 0xFF && image[1] == 0xD8) {
        kind = Jpeg;
    } else if (memcmp(image, "GIF", 3) == 0) {
        kind = Gif;
    } else {
        kind = Bmp;
    }
    static const wchar_t* const kExtensions[] = {L".jpg", L".png", L".gif", L".bmp"};

    wchar_t fileName[270];
    ZrStrCpy(fileName, typeName, 260 * sizeof(wchar_t));
    ZrStrCat(fileName, kExtensions[kind], sizeof(fileName));
    void* buffer = nullptr;
    ZrGixMemoryFile* picture = new (std::nothrow) ZrGixMemoryFile(&buffer, bytes, fileName);
    if (!picture)
        return 0;
    if (!buffer || !AppendPicture(picture)) {
        picture->Release();
        return 0;
    }
    if (bytes > 0)
        memcpy(buffer, image, bytes);

    int number = pictureCount;
    wchar_t tagName[32];
    if (number == 1)
        ZrStrCpy(tagName, L"Picture", sizeof(tagName));
    else
        ZrSPrintf(tagName, sizeof(tagName), L"Picture%d", number);

    int pictureWidth = 0;
    int pictureHeight = 0;
    bool sized = false;
    if (width != 0 && height != 0) {
        pictureWidth = width;
        pictureHeight = height;
        sized = true;
    } else if (kind == Png && bytes > 23) {
        pictureWidth = int(BigEndian32(image + 16));
        pictureHeight = int(BigEndian32(image + 20));
        sized = true;
    } else if (kind == Jpeg && bytes >= 3 && image[0] == 0xFF && image[1] == 0xD8) {
        sized = JpegSize(image, bytes, &pictureWidth, &pictureHeight);
    }

    wchar_t value[1024];
    if (sized)
        ZrSPrintf(value, sizeof(value), L"Type=%s\r\nMIME Type=%s\r\nSize=%dx%d\r\nDescription=%s",
                  typeName, mimeType, pictureWidth, pictureHeight, description);
    else
        ZrSPrintf(value, sizeof(value), L"Type=%s\r\nMIME Type=%s\r\nDescription=%s", typeName,
                  mimeType, description);
    SetValue(tagName, value);
    return 1;
}

void ZrMediaInfo::CopyTo(IGixTagInfo* target) {
    if (!target || target == this)
        return;
    for (int slot = 0; values && slot < ZrKnownTagCount; ++slot) {
        if (values[slot][0])
            target->SetValueWW(sortedTable[slot].name, -1, values[slot], -1);
    }
    for (int i = 0; i < otherCount; ++i)
        target->SetValueWW(others[i], -1, others[i] + ZrStrLen(others[i]) + 1, -1);
    if (!pictures)
        return;
    void* found = nullptr;
    if (target->QueryInterface(&CLSID_ZrMediaInfo, &found) != GixOk || !found)
        return;
    ZrMediaInfo* record = static_cast<ZrMediaInfo*>(found);
    for (IGixFile** p = pictures; *p; ++p) {
        if (!record->HoldsPicture(*p) && record->AppendPicture(*p))
            (*p)->AddRef();
    }
    record->builtinReaderWanted = builtinReaderWanted;
    record->overwrite = overwrite;
    record->Release();
}

void ZrMediaInfo::Merge(const ZrMediaInfo& source, bool withTitle) {
    if (&source == this || !values || !source.values)
        return;
    for (int slot = 0; slot < ZrKnownTagCount; ++slot) {
        if (source.values[slot] == sharedEmpty || (slot == titleSlot && !withTitle))
            continue;
        if (wchar_t* copy = PoolCopy(source.values[slot]))
            values[slot] = copy;
    }
    unsigned char saved = overwrite;
    overwrite = 1;
    for (int i = 0; i < source.otherCount; ++i) {
        const wchar_t* block = source.others[i];
        SetValue(block, block + ZrStrLen(block) + 1);
    }
    overwrite = saved;
}

void ZrMediaInfo::TrimValues() {
    for (int slot = 0; values && slot < ZrKnownTagCount; ++slot) {
        if (slot != commentSlot && values[slot] != sharedEmpty)
            ZrStrTrim(values[slot]);
    }
    for (int i = 0; i < otherCount; ++i)
        ZrStrTrim(others[i] + ZrStrLen(others[i]) + 1);
}

void ZrMediaInfo::SetTitleFromFileName(const wchar_t* path) {
    if (!path || !values)
        return;
    const wchar_t* name = ZrGetMemberName(ZrGetFileName(path));
    int length = ZrStrLen(name);
    wchar_t* title = static_cast<wchar_t*>(pool.Alloc((length + 3) * int(sizeof(wchar_t))));
    if (!title)
        return;
    title[0] = L'[';
    memcpy(title + 1, name, length * sizeof(wchar_t));
    title[length + 1] = L']';
    title[length + 2] = 0;
    values[titleSlot] = title;
}

const wchar_t* ZrMediaInfo::GetDisplayArtist() const {
    const wchar_t* artist = Lookup(L"Artist");
    if (artist[0])
        return artist;
    const wchar_t* albumArtist = Lookup(L"AlbumArtist");
    if (albumArtist[0])
        return albumArtist;
    return Lookup(L"Copyright");
}

wchar_t* ZrMediaInfo::JoinArtists(wchar_t* buffer, int bytes) const {
    if (!buffer || bytes < 2)
        return buffer;
    buffer[0] = 0;
    for (const wchar_t* name : {L"Artist", L"OriginalArtist", L"AlbumArtist"}) {
        const wchar_t* value = Lookup(name);
        if (!value[0] || ZrStrStrI(buffer, value))
            continue;
        if (buffer[0])
            ZrStrCat(buffer, L" / ", bytes);
        ZrStrCat(buffer, value, bytes);
    }
    return buffer;
}

const wchar_t* ZrMediaInfo::GetKnownName(int n) {
    return n >= 0 && n < ZrKnownTagCount ? kTagTable[n].name : L"";
}

const wchar_t* ZrMediaInfo::GetOtherTag(int n) const {
    return n >= 0 && n < otherCount ? others[n] : L"";
}

bool ZrMediaInfo::GetPicture(int n, IGixFile** out) const {
    if (!out)
        return false;
    *out = nullptr;
    if (n < 0 || n >= GetPictureCount())
        return false;
    *out = pictures[n];
    (*out)->AddRef();
    return true;
}
