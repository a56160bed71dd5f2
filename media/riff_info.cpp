/*
 * Walks the chunks of a RIFF file and stores DISP and ID3 content as it is met, while the first
 * INFO or UNFO list is only loaded and is stored after the walk. The delay matters because a DISP
 * chunk may follow the list, and its presence changes the name under which the list's title is
 * stored. The flags select among the list's rows and are passed to the ID3 reader; DISP content is
 * stored whatever they are.
 */
#include "media/riff_info.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/text/text_encoding.h"
#include "gix/files/memory_file.h"
#include "media/file_bytes.h"
#include "media/id3_tags.h"

namespace {

constexpr uint32_t kMaxChunk = 0x400000;  // 4 MB

// A row applies only when the caller's flags share a bit with its mask, so asking for titles also
// brings the subject.
struct InfoRow {
    char id[4];  // the I form; U replaces I in Unicode lists
    const wchar_t* tag;
    ZrTagFlags mask;
};

const InfoRow kInfoRows[] = {
    {{'I', 'N', 'A', 'M'}, L"Title", ZrTagTitle},
    {{'I', 'S', 'B', 'J'}, L"Subject", ZrTagTitle},
    {{'I', 'A', 'R', 'T'}, L"Artist", ZrTagArtist},
    {{'I', 'C', 'O', 'P'}, L"Copyright", ZrTagCopyright},
    {{'I', 'P', 'R', 'D'}, L"Album", ZrTagAlbum},
    {{'I', 'C', 'M', 'T'}, L"Comment", ZrTagComment},
    {{'I', 'G', 'N', 'R'}, L"Genre", ZrTagGenre},
    {{'I', 'C', 'R', 'D'}, L"Date", ZrTagDate},
    {{'I', 'T', 'R', 'K'}, L"TrackNumber", ZrTagNumbers},
    {{'I', 'S', 'F', 'T'}, L"Software", ZrTagOthers},
};

// Reads count bytes at the file's position into a new buffer with 128 zero
// bytes behind it; the count read is stored in *got.
unsigned char* ReadChunk(IGixFile* file, uint32_t count, uint32_t* got) {
    unsigned char* buffer = static_cast<unsigned char*>(malloc(size_t(count) + 128));
    if (!buffer)
        return nullptr;
    uint32_t total = 0;
    // A read may deliver less than was asked for, so it is repeated until the count is reached or
    // nothing more comes.
    while (total < count) {
        uint32_t n = file->Read(buffer + total, count - total);
        if (n == 0)
            break;
        total += n;
    }
    // The zeros start behind the bytes really read, so a short read is terminated as well.
    memset(buffer + total, 0, 128);
    *got = total;
    return buffer;
}

// Expects the list's content without its INFO or UNFO type: a run of chunks, each with a 4-byte
// id, a 32-bit little-endian size and its data.
void ReadInfoList(IGixTagInfo* store, ZrTagFlags flags, const unsigned char* list, uint32_t length,
                  bool unicode, bool sawDisp) {
    uint64_t pos = 0;
    // The position is 64-bit, so adding a size near 4 GB below cannot wrap round and pass the
    // length check.
    while (pos + 8 <= length) {
        const unsigned char* chunk = list + pos;
        uint32_t size = ZrLittle32(chunk + 4);
        if (size == 0) {
            pos += 8;
            continue;
        }
        // A list cut off by the size cap or the file's end loses its incomplete last chunk but
        // keeps those before it.
        if (pos + 8 + size > length)
            break;
        const unsigned char* data = chunk + 8;
        if (data[0] != 0) {
            for (const InfoRow& row : kInfoRows) {
                bool iForm = memcmp(chunk, row.id, 4) == 0;
                bool uForm = chunk[0] == 'U' && memcmp(chunk + 1, row.id + 1, 3) == 0 &&
                             memcmp(row.id, "ITRK", 4) != 0 && memcmp(row.id, "ISFT", 4) != 0;
                if (!(iForm || uForm) || !(flags & row.mask))
                    continue;
                const wchar_t* tag = row.tag;
                // The plain Title name is left to the DISP chunk, so the list's own title gets a
                // separate one.
                if (sawDisp && memcmp(chunk + 1, "NAM", 3) == 0)
                    tag = L"Title(INAM)";
                // Current writers put UTF-8 in the 8-bit lists; text that is
                // not valid UTF-8 is ANSI.
                if (!unicode && chunk[0] == 'I' && ZrIsUtf8(data, int32_t(size)))
                    store->SetValueWU8(tag, -1, reinterpret_cast<const char*>(data), int32_t(size));
                else if (!unicode && chunk[0] == 'I')
                    store->SetValueWA(tag, -1, reinterpret_cast<const char*>(data), int32_t(size));
                else
                    store->SetValueWW(tag, -1, reinterpret_cast<const wchar_t*>(data),
                                      int32_t(size));
                break;
            }
        }
        // Chunks are padded to an even size that the size field does not count: 5 bytes of data
        // advance the position by 8 + 5 + 1 = 14.
        pos += 8 + size + (size & 1);
    }
}

// A DISP bitmap comes without the 14-byte header of a BMP file, so one is built in front of it.
// Only the signature and the pixel offset are filled in; the other header fields stay zero.
void StoreDispBitmap(IGixTagInfo* store, const unsigned char* dib, uint32_t size) {
    unsigned char* bitmap = static_cast<unsigned char*>(malloc(size_t(size) + 14));
    if (!bitmap)
        return;
    memset(bitmap, 0, 14);
    bitmap[0] = 'B';
    bitmap[1] = 'M';
    unsigned bits = size >= 16 ? ZrLittle16(dib + 14) : 0;
    // The pixels follow the 14-byte file header, a 40-byte info header and a palette of 4 bytes a
    // colour: 54 + 2 * 4 = 62 for 1 bit, 54 + 16 * 4 = 118 for 4 bits, 54 + 256 * 4 = 1078 for 8
    // bits, and no palette otherwise.
    uint32_t pixels = bits == 1 ? 62 : bits == 8 ? 1078 : bits == 4 ? 118 : 54;
    memcpy(bitmap + 10, &pixels, 4);
    memcpy(bitmap + 14, dib, size);
    int32_t width = size >= 12 ? int32_t(ZrLittle32(dib + 4)) : 0;
    int32_t height = size >= 12 ? int32_t(ZrLittle32(dib + 8)) : 0;
    store->AddPicture(0, L"", L"image/bmp", L"", width, height, bitmap, size + 14);
    free(bitmap);
}

}  // namespace

int ZrReadRiffInfo(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    unsigned char head[12];
    if (!ZrReadFileAt(file, 0, 0, head, 12) || memcmp(head, "RIFF", 4) != 0)
        return 1;
    unsigned char* info = nullptr;
    uint32_t infoLength = 0;
    bool unicode = false;
    bool sawDisp = false;
    // The first chunk follows the RIFF id, the size and the form type, 4 bytes each.
    int64_t position = 12;
    int64_t fileSize = file->GetSize();
    for (;;) {
        if (!ZrReadFileAt(file, position, 0, head, 12))
            break;
        uint32_t size = ZrLittle32(head + 4);
        // Widened first, since rounding up a size of 0xFFFFFFFF would wrap to 0 in 32 bits.
        uint64_t padded = uint64_t(size) + (size & 1);
        // The head already holds the first 4 bytes of the content, the list type or DISP kind, so
        // a chunk of size 100 has 96 left to read.
        uint32_t toRead = size < 4 || size > kMaxChunk + 2 ? kMaxChunk : size - 4;
        // Never more than the file holds.
        if (fileSize >= 0 && int64_t(toRead) > fileSize - position - 12)
            toRead = fileSize - position - 12 > 0 ? uint32_t(fileSize - position - 12) : 0;
        bool isList = memcmp(head, "LIST", 4) == 0;
        if (isList && !info &&
            (memcmp(head + 8, "INFO", 4) == 0 || memcmp(head + 8, "UNFO", 4) == 0)) {
            unicode = head[8] == 'U';
            // ReadChunk has no offset of its own; it relies on the head read having left the file
            // just behind those 12 bytes.
            info = ReadChunk(file, toRead, &infoLength);
        } else if (memcmp(head, "DISP", 4) == 0) {
            uint32_t kind = ZrLittle32(head + 8);
            if (kind == 1 || kind == 8) {
                uint32_t got = 0;
                unsigned char* data = ReadChunk(file, toRead, &got);
                if (data && kind == 1)
                    store->SetValueWA(L"Title", -1, reinterpret_cast<const char*>(data),
                                      int32_t(got));
                else if (data)
                    StoreDispBitmap(store, data, got);
                free(data);
                sawDisp = true;
            }
        } else if (memcmp(head, "id3 ", 4) == 0 || memcmp(head, "ID3 ", 4) == 0) {
            uint32_t count = size > kMaxChunk ? kMaxChunk : size;
            if (fileSize >= 0 && int64_t(count) > fileSize - position - 8)
                count = fileSize - position - 8 > 0 ? uint32_t(fileSize - position - 8) : 0;
            // An ID3 chunk has no type field, so the 4 content bytes taken with the head belong to
            // the tag, and reading must go back to them.
            if (file->Seek(position + 8, 0) >= 0) {
                uint32_t got = 0;
                if (unsigned char* data = ReadChunk(file, count, &got)) {
                    // The ID3 reader takes a file, so the chunk's bytes are presented to it as
                    // one.
                    ZrGixMemoryFile* chunk = new (std::nothrow) ZrGixMemoryFile(data, got, L"id3");
                    if (chunk) {
                        ZrReadId3v2(chunk, store, flags);
                        chunk->Release();
                    }
                    free(data);
                }
            }
        }
        // Steps by the size in the header, not by the bytes read, so a chunk cut at the cap is
        // still skipped in full. The step is at least 8, so the walk must reach the file's end.
        position += 8 + int64_t(padded);
    }
    if (info) {
        ReadInfoList(store, flags, info, infoLength, unicode, sawDisp);
        free(info);
    }
    return 0;
}
