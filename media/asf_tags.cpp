/*
 * Reads the tags of an ASF file (WMA, WMV) from its header. ZrReadAsf loads the header into one
 * zero-padded buffer and walks its top-level objects, passing each known one with its size to a
 * reader that stores values straight into the tag store. Object sizes count from the object's
 * first byte, so the readers' offsets include the 24 bytes of GUID and size. The readers check
 * lengths against that size before using them and stop at the first that does not fit, which keeps
 * the values stored up to then.
 */
#include "media/asf_tags.h"

#include <cstdlib>
#include <cstring>

#include "base/text/zr_string.h"
#include "media/file_bytes.h"

namespace {

// Bounds the allocation, since the header size is a 64-bit number taken from the file. It also
// keeps the byte counts in ZrReadAsf within 32 bits.
constexpr uint64_t kMaxHeader = 0x8000000;  // 128 MB

// GUIDs as they stand in the file (the first three fields little-endian).
const unsigned char kHeaderObject[16] = {0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                         0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const unsigned char kContentDescription[16] = {0x33, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                                               0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
const unsigned char kExtendedContent[16] = {0x40, 0xA4, 0xD0, 0xD2, 0x07, 0xE3, 0xD2, 0x11,
                                            0x97, 0xF0, 0x00, 0xA0, 0xC9, 0x5E, 0xA8, 0x50};
const unsigned char kCodecList[16] = {0x40, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                                      0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
const unsigned char kCodecListReserved[16] = {0x41, 0x52, 0xD1, 0x86, 0x1D, 0x31, 0xD0, 0x11,
                                              0xA3, 0xA4, 0x00, 0xA0, 0xC9, 0x03, 0x48, 0xF6};
const unsigned char kHeaderExtension[16] = {0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11,
                                            0x8E, 0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const unsigned char kHeaderExtensionReserved[16] = {0x11, 0xD2, 0xD3, 0xAB, 0xBA, 0xA9, 0xCF, 0x11,
                                                    0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
const unsigned char kMetadataLibrary[16] = {0x94, 0x1C, 0x23, 0x44, 0x98, 0x94, 0xD1, 0x49,
                                            0xA1, 0x41, 0x1D, 0x13, 0x4E, 0x45, 0x70, 0x54};

// Maps a descriptor name, compared without regard to case, to the store's tag name and to the flag
// that must be asked for.
struct DescriptorRow {
    const wchar_t* name;
    const wchar_t* tag;
    ZrTagFlags mask;
};

const DescriptorRow kDescriptors[] = {
    {L"WM/AlbumTitle", L"Album", ZrTagAlbum},
    {L"WM/AlbumArtist", L"AlbumArtist", ZrTagAlbumArtist},
    {L"WM/Genre", L"Genre", ZrTagGenre},
    {L"WM/Year", L"Date", ZrTagDate},
    {L"WM/TrackNumber", L"TrackNumber", ZrTagNumbers},
    {L"WM/PartOfSet", L"DiscNumber", ZrTagNumbers},
    {L"WM/Copyright", L"Copyright", ZrTagCopyright},
    {L"WM/Writer", L"Lyricist", ZrTagOthers},
    {L"WM/Composer", L"Composer", ZrTagOthers},
    {L"WM/Conductor", L"Conductor", ZrTagOthers},
    {L"WM/ToolName", L"Encoded By", ZrTagOthers},
    {L"Replaygain_Track_Gain", L"Replaygain_Track_Gain", ZrTagReplayGain},
    {L"Replaygain_Track_Peak", L"Replaygain_Track_Peak", ZrTagReplayGain},
    {L"Replaygain_Album_Gain", L"Replaygain_Album_Gain", ZrTagReplayGain},
    {L"Replaygain_Album_Peak", L"Replaygain_Album_Peak", ZrTagReplayGain},
    {L"TotalTracks", L"TrackTotal", ZrTagNumbers},
    {L"foobar2000/TOTALDISCS", L"DiscTotal", ZrTagNumbers},
};

// A UTF-16 text of bytes bytes as a terminated copy (the caller frees it).
wchar_t* CopyText(const unsigned char* p, uint32_t bytes) {
    // An odd last byte is dropped: 7 bytes give 3 units. Copying by bytes also means that the
    // source, which may stand at any offset in the header, needs no alignment.
    uint32_t units = bytes / 2;
    wchar_t* text = static_cast<wchar_t*>(malloc((size_t(units) + 1) * sizeof(wchar_t)));
    if (!text)
        return nullptr;
    memcpy(text, p, size_t(units) * sizeof(wchar_t));
    text[units] = 0;
    return text;
}

// Bytes of the UTF-16 text at p up to and with its terminator, or 0 when it
// has none within length.
uint32_t TerminatedBytes(const unsigned char* p, uint32_t length) {
    // Steps by whole units, so two zero bytes that belong to neighbouring letters do not count as
    // the end. The bytes 41 00 00 00 give 4. The result never exceeds length, which ReadPicture
    // relies on when it subtracts.
    for (uint32_t i = 0; i + 1 < length; i += 2) {
        if (p[i] == 0 && p[i + 1] == 0)
            return i + 2;
    }
    return 0;
}

// WM/Picture: type, data length, MIME and description to their terminators,
// then the data; taken only when the parts add up to the value's length.
void ReadPicture(IGixTagInfo* store, const unsigned char* value, uint32_t length) {
    if (length < 5)
        return;
    unsigned type = value[0];
    uint32_t dataLength = ZrLittle32(value + 1);
    uint32_t mimeBytes = TerminatedBytes(value + 5, length - 5);
    if (mimeBytes == 0)
        return;
    // mimeBytes is at most length - 5, so this start is at most length and the remainder passed on
    // cannot wrap. When nothing remains, TerminatedBytes gives 0 and the picture is dropped.
    uint32_t descriptionStart = 5 + mimeBytes;
    uint32_t descriptionBytes =
        TerminatedBytes(value + descriptionStart, length - descriptionStart);
    if (descriptionBytes == 0)
        return;
    // Added in 64 bits, because dataLength comes from the file and could wrap a 32-bit sum.
    // "image/png" takes 20 bytes with its terminator and an empty description 2, so 1000 bytes of
    // data need a length of 5 + 20 + 2 + 1000 = 1027.
    if (uint64_t(5) + mimeBytes + descriptionBytes + dataLength != length)
        return;
    wchar_t* mime = CopyText(value + 5, mimeBytes);
    wchar_t* description = CopyText(value + descriptionStart, descriptionBytes);
    // If either copy could not be allocated, the picture is left out; free accepts the null one.
    if (mime && description)
        store->AddPicture(type, L"", mime, description, 0, 0,
                          value + descriptionStart + descriptionBytes, dataLength);
    free(mime);
    free(description);
}

void ReadContentDescription(IGixTagInfo* store, ZrTagFlags flags, const unsigned char* object,
                            uint64_t size) {
    if (size < 35)
        return;
    static const struct {
        const wchar_t* tag;
        ZrTagFlags mask;
    } kFields[] = {{L"Title", ZrTagTitle},
                   {L"Artist", ZrTagArtist},
                   {L"Copyright", ZrTagCopyright},
                   {L"Comment", ZrTagComment},
                   {L"Rating", ZrTagOthers}};
    uint64_t pos = 34;
    for (int i = 0; i < 5; ++i) {
        uint32_t length = ZrLittle16(object + 24 + 2 * i);
        if (pos + length > size)
            return;
        if (flags & kFields[i].mask) {
            store->SetValueWW(kFields[i].tag, -1, reinterpret_cast<const wchar_t*>(object + pos),
                              int32_t(length));
        }
        // Moves on for fields that were not asked for as well, since each text's place depends on
        // all the lengths before it.
        pos += length;
    }
}

void ReadExtendedContent(IGixTagInfo* store, ZrTagFlags flags, const unsigned char* object,
                         uint64_t size) {
    if (size < 27)
        return;
    unsigned count = ZrLittle16(object + 24);
    uint64_t pos = 26;
    for (unsigned i = 0; i < count; ++i) {
        if (pos + 2 > size)
            return;
        uint32_t nameBytes = ZrLittle16(object + pos);
        // Covers the name and the 4 bytes of type and value length behind it, which are read next;
        // the value itself is checked once its length is known.
        if (pos + 2 + nameBytes + 4 > size)
            return;
        const unsigned char* name = object + pos + 2;
        unsigned valueType = ZrLittle16(name + nameBytes);
        uint32_t valueBytes = ZrLittle16(name + nameBytes + 2);
        const unsigned char* value = name + nameBytes + 4;
        if (pos + 2 + nameBytes + 4 + valueBytes > size)
            return;
        // Advances before anything can skip the descriptor, so the continue below goes on with the
        // next one. A 16-byte name and a 10-byte value move pos by 2 + 16 + 4 + 10 = 32.
        pos += 2 + nameBytes + 4 + valueBytes;
        // The copy adds a terminator, so the comparisons below stop even when the name in the file
        // has none.
        wchar_t* nameText = CopyText(name, nameBytes);
        if (!nameText)
            continue;
        const DescriptorRow* known = nullptr;
        for (const DescriptorRow& row : kDescriptors) {
            if (ZrStrCmpI(nameText, row.name) == 0)
                known = &row;
        }
        const ZrTagFlags mask = known ? known->mask : ZrTagOthers;
        if (valueType == 0) {
            if (flags & mask) {
                store->SetValueWW(known ? known->tag : nameText, -1,
                                  reinterpret_cast<const wchar_t*>(value), int32_t(valueBytes));
            }
        } else if (valueType >= 2 && valueType <= 5) {
            // BOOL and DWORD (4 bytes), QWORD (8), WORD (2) as decimal text.
            const uint32_t width = valueType == 4 ? 8 : valueType == 5 ? 2 : 4;
            // A value shorter than its type's width is skipped rather than read past its end.
            if (valueBytes >= width && (flags & mask)) {
                uint64_t number = 0;
                // The value is little-endian, so it is built from its last byte down: 2C 01 gives
                // 1, then 1 * 256 + 44 = 300.
                for (uint32_t b = width; b-- > 0;)
                    number = number << 8 | value[b];
                wchar_t digits[24];
                // Digits are written from the end of the buffer backwards. The largest 64-bit
                // number has 20 digits, which leaves room in 24 letters, and the do loop makes a
                // value of 0 come out as "0".
                int at = 23;
                digits[at] = 0;
                do {
                    digits[--at] = wchar_t(L'0' + number % 10);
                    number /= 10;
                } while (number);
                store->SetValueWW(known ? known->tag : nameText, -1, digits + at, -1);
            }
        } else if (valueType == 1 && (flags & ZrTagPictures) &&
                   ZrStrCmpI(nameText, L"WM/Picture") == 0) {
            ReadPicture(store, value, valueBytes);
        }
        free(nameText);
    }
}

void ReadCodecList(IGixTagInfo* store, const unsigned char* object, uint64_t size) {
    if (size <= 44 || memcmp(object + 24, kCodecListReserved, 16) != 0)
        return;
    // The count is not trusted as a bound on its own: an entry takes at least 8 bytes, so the size
    // checks end the loop long before a huge count would.
    uint32_t count = ZrLittle32(object + 40);
    uint64_t pos = 44;
    for (uint32_t i = 0; i < count; ++i) {
        if (pos + 4 > size)
            return;
        unsigned type = ZrLittle16(object + pos);
        // Name and description lengths count UTF-16 units and are doubled; the length of the last
        // part, infoBytes, already counts bytes. Each check also covers the 2 bytes of the length
        // field that follows, which is read next.
        uint64_t nameBytes = uint64_t(ZrLittle16(object + pos + 2)) * 2;
        uint64_t namePos = pos + 4;
        if (namePos + nameBytes + 2 > size)
            return;
        uint64_t descriptionBytes = uint64_t(ZrLittle16(object + namePos + nameBytes)) * 2;
        uint64_t descriptionPos = namePos + nameBytes + 2;
        if (descriptionPos + descriptionBytes + 2 > size)
            return;
        uint64_t infoBytes = ZrLittle16(object + descriptionPos + descriptionBytes);
        uint64_t next = descriptionPos + descriptionBytes + 2 + infoBytes;
        if (next > size)
            return;
        wchar_t typeName[32], nameName[32], descriptionName[40];
        // Several codecs are numbered from 1, as in "Codec Name1" and "Codec Name2"; a single one
        // has no number. The longest name, "Codec Description" with a 10-digit number, is 27
        // letters and fits its buffer of 40.
        if (count > 1) {
            ZrSPrintf(typeName, sizeof(typeName), L"Codec Type%u", i + 1);
            ZrSPrintf(nameName, sizeof(nameName), L"Codec Name%u", i + 1);
            ZrSPrintf(descriptionName, sizeof(descriptionName), L"Codec Description%u", i + 1);
        } else {
            ZrStrCpy(typeName, L"Codec Type", sizeof(typeName));
            ZrStrCpy(nameName, L"Codec Name", sizeof(nameName));
            ZrStrCpy(descriptionName, L"Codec Description", sizeof(descriptionName));
        }
        store->SetValueWW(typeName, -1,
                          type == 1   ? L"Video"
                          : type == 2 ? L"Audio"
                                      : L"Unknown",
                          -1);
        store->SetValueWW(nameName, -1, reinterpret_cast<const wchar_t*>(object + namePos),
                          int32_t(nameBytes));
        if (descriptionBytes > 0) {
            store->SetValueWW(descriptionName, -1,
                              reinterpret_cast<const wchar_t*>(object + descriptionPos),
                              int32_t(descriptionBytes));
        }
        pos = next;
    }
}

void ReadMetadataLibrary(IGixTagInfo* store, const unsigned char* object, uint64_t size) {
    if (size < 26)
        return;
    unsigned count = ZrLittle16(object + 24);
    uint64_t pos = 26;
    for (unsigned i = 0; i < count; ++i) {
        if (pos + 12 > size)
            return;
        // A record starts with 12 fixed bytes: 4 that are not used here, the name length at 4, the
        // data type at 6 and the data length at 8. That last length has 32 bits, so pictures too
        // large for the 16-bit value length in ReadExtendedContent can be carried here.
        uint32_t nameBytes = ZrLittle16(object + pos + 4);
        unsigned dataType = ZrLittle16(object + pos + 6);
        uint32_t dataBytes = ZrLittle32(object + pos + 8);
        uint64_t namePos = pos + 12;
        // namePos is 64 bits wide, so a data length near the 32-bit limit cannot wrap this sum.
        if (namePos + nameBytes + dataBytes > size)
            return;
        if (dataType == 1) {
            wchar_t* name = CopyText(object + namePos, nameBytes);
            if (name && ZrStrCmpI(name, L"WM/Picture") == 0)
                ReadPicture(store, object + namePos + nameBytes, dataBytes);
            free(name);
        }
        pos = namePos + nameBytes + dataBytes;
    }
}

void ReadHeaderExtension(IGixTagInfo* store, const unsigned char* object, uint64_t size) {
    // The inner data size at 42 plus the 46 bytes before the data has to equal the object's size.
    // An extension that ZrReadAsf had to shorten fails this test and is skipped whole.
    if (size <= 72 || memcmp(object + 24, kHeaderExtensionReserved, 16) != 0 ||
        ZrLittle16(object + 40) != 6 || uint64_t(ZrLittle32(object + 42)) + 46 != size)
        return;
    uint64_t pos = 46;
    while (pos + 24 <= size) {
        const unsigned char* inner = object + pos;
        uint64_t innerSize = ZrLittle64(inner + 16);
        // A size below the object header would never move on.
        if (innerSize < 24 || innerSize > size - pos)
            return;
        if (memcmp(inner, kMetadataLibrary, 16) == 0)
            ReadMetadataLibrary(store, inner, innerSize);
        pos += innerSize;
    }
}

}  // namespace

int ZrReadAsf(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    unsigned char head[30];
    // The only case that gives 1 is a file that does not start with an ASF header. A failed
    // allocation or a cut header still gives 0, with whatever could be stored.
    if (!ZrReadFileAt(file, 0, 0, head, 30) || memcmp(head, kHeaderObject, 16) != 0)
        return 1;
    uint64_t headerSize = ZrLittle64(head + 16);
    uint32_t objectCount = ZrLittle32(head + 24);
    uint64_t toRead = headerSize > kMaxHeader ? kMaxHeader : headerSize;
    int64_t fileSize = file->GetSize();
    // A negative size is taken as unknown and leaves the limit alone; otherwise no more is
    // allocated than the file can fill.
    if (fileSize >= 0 && toRead > uint64_t(fileSize))
        toRead = uint64_t(fileSize);
    unsigned char* header = static_cast<unsigned char*>(malloc(size_t(toRead) + 128));
    if (!header)
        return 0;
    uint32_t got = 0;
    if (file->Seek(0, 0) == 0) {
        // Read may deliver less than asked for, so it is repeated until it gives 0. From here on
        // got, not the size the file claims, bounds the walk.
        while (got < toRead) {
            uint32_t n = file->Read(header + got, uint32_t(toRead - got));
            if (n == 0)
                break;
            got += n;
        }
    }
    // The spare zeros stand behind the last byte read, so a text that reaches the end of the data
    // is still followed by a terminator.
    memset(header + got, 0, 128);
    // The objects follow the header object's own 30 bytes.
    uint64_t pos = 30;
    for (uint32_t i = 0; objectCount > 0 && got > 23 && i < objectCount; ++i) {
        if (pos + 24 > got)
            break;
        const unsigned char* object = header + pos;
        // With 5000 bytes read, an object at 4900 that claims 400 is cut to 100. The check above
        // left at least 24 bytes, so cutting never makes an object too small; only a size that is
        // itself below 24 ends the walk.
        uint64_t size = ZrLittle64(object + 16);
        if (size > got - pos)
            size = got - pos;
        // An object smaller than its own header would make the walk stand still.
        if (size < 24)
            break;
        // The first two readers test the flags for each field. The codec list and the header
        // extension each serve a single flag, so it is tested here and not passed on.
        if (memcmp(object, kContentDescription, 16) == 0)
            ReadContentDescription(store, flags, object, size);
        else if (memcmp(object, kExtendedContent, 16) == 0)
            ReadExtendedContent(store, flags, object, size);
        else if (memcmp(object, kCodecList, 16) == 0 && (flags & ZrTagOthers))
            ReadCodecList(store, object, size);
        else if (memcmp(object, kHeaderExtension, 16) == 0 && (flags & ZrTagPictures))
            ReadHeaderExtension(store, object, size);
        pos += size;
    }
    free(header);
    return 0;
}
