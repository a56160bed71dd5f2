/*
 * Finds the four bytes that name a file's video codec and turns them into readable text.
 * ZrGetVideoInfo picks one of three searches by the file's first bytes or, failing that, by its
 * extension. Each search hands back the code as a 32-bit number whose lowest byte is the first
 * character, and ZrGetVideoCodecName looks that number up in a text list. When a search finds
 * nothing the codec text stays empty.
 */
#include "media/video_info.h"

#include <cstring>
#include <vector>

#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/text/text_buffer.h"
#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "gix/files/local_file.h"
#include "media/file_bytes.h"

namespace {

constexpr uint32_t kSearchBytes = 16384;
constexpr uint32_t kStreamListLimit = 8192;

bool Is(const unsigned char* bytes, const char* four) {
    return memcmp(bytes, four, 4) == 0;
}

// RIFF chunks start on even offsets, so an odd size is followed by one byte it does not count: 7
// gives 8. The 64-bit result keeps 0xFFFFFFFF from wrapping to 0.
uint64_t Padded(uint32_t size) {
    return uint64_t(size) + (size & 1);
}

// The code of the first stream's "strh" when the stream is a video stream.
bool FindInStreamList(const unsigned char* list, uint32_t size, uint32_t* fourcc) {
    uint64_t at = 0;
    while (at + 8 <= size) {
        const uint32_t chunkSize = ZrLittle32(list + at + 4);
        if (chunkSize == 0)
            return false;
        if (Is(list + at, "strh")) {
            // The stream type lies 8 and the codec code 12 bytes from the chunk's start, so 16
            // bytes must be present before either is read.
            if (chunkSize < 8 || at + 16 > size || !Is(list + at + 8, "vids"))
                return false;
            *fourcc = ZrLittle32(list + at + 12);
            return true;
        }
        at += 8 + Padded(chunkSize);
    }
    return false;
}

// AVI: the header list is entered and the first stream list looked at. Every
// step moves forward from the chunk's start, so no size makes the walk stand.
bool FindInAvi(IGixFile* file, uint32_t* fourcc) {
    int64_t at = 12;
    for (;;) {
        unsigned char head[12];
        if (!ZrReadFileAt(file, at, GixSeekBegin, head, 8))
            return false;
        const uint32_t size = ZrLittle32(head + 4);
        if (!Is(head, "LIST")) {
            at += 8 + Padded(size);
            continue;
        }
        if (file->Read(head + 8, 4) != 4)
            return false;
        if (Is(head + 8, "hdrl")) {
            // Only the 12-byte list header is passed, so the next round reads the first chunk
            // inside the list.
            at += 12;
            continue;
        }
        if (Is(head + 8, "strl")) {
            // The size includes the four type bytes already read. Below 5 nothing remains, and a
            // size under 4 would wrap in the subtraction.
            if (size < 5)
                return false;
            const uint32_t want = size - 4 < kStreamListLimit ? size - 4 : kStreamListLimit;
            std::vector<unsigned char> list(want);
            const uint32_t got = file->Read(list.data(), want);
            return FindInStreamList(list.data(), got, fourcc);
        }
        // A list of another type goes together with the chunk after it.
        at += 8 + Padded(size);
        if (!ZrReadFileAt(file, at, GixSeekBegin, head, 8))
            return false;
        at += 8 + Padded(ZrLittle32(head + 4));
    }
}

// QuickTime: a sample description table whose first entry has the plain
// size of a video description (86) names the codec after that size.
bool FindSampleDescription(const unsigned char* bytes, uint32_t count, uint32_t* fourcc) {
    for (uint32_t i = 0; i + 4 <= count && i < kSearchBytes - 4;) {
        if (!Is(bytes + i, "stsd")) {
            ++i;
            continue;
        }
        // The tag, version and flags, entry count, entry size and codec code take 4 bytes each, 20
        // in all.
        if (i + 20 > count)
            return false;
        // The entry size is big-endian, so 86 is stored as 00 00 00 56 and its last byte lies at
        // 15. Only that byte is compared.
        if (bytes[i + 15] == 0x56) {
            *fourcc = ZrLittle32(bytes + i + 16);
            return true;
        }
        i += 16;
    }
    return false;
}

bool ReadBlock(IGixFile* file, int64_t offset, uint32_t origin, std::vector<unsigned char>& block) {
    block.resize(kSearchBytes);
    return ZrReadFileAt(file, offset, origin, block.data(), kSearchBytes);
}

bool FindInQuickTime(IGixFile* file, uint32_t* fourcc) {
    std::vector<unsigned char> block;
    if (!ReadBlock(file, 0, GixSeekBegin, block))
        return false;
    if (FindSampleDescription(block.data(), kSearchBytes, fourcc))
        return true;
    // The movie header may stand before or after the media data, hence the second look at the
    // file's last 16384 bytes.
    return ReadBlock(file, -int64_t(kSearchBytes), GixSeekEnd, block) &&
           FindSampleDescription(block.data(), kSearchBytes, fourcc);
}

bool FindInRealMedia(IGixFile* file, uint32_t* fourcc) {
    std::vector<unsigned char> block;
    if (!ReadBlock(file, 0, GixSeekBegin, block))
        return false;
    for (uint32_t i = 0; i + 8 <= kSearchBytes; ++i) {
        if (Is(block.data() + i, "VIDO")) {
            *fourcc = ZrLittle32(block.data() + i + 4);
            return true;
        }
    }
    return false;
}

}  // namespace

void ZrGetVideoInfo(IGixFile* file, wchar_t* codec, int codecBytes, wchar_t* format) {
    if (codec && codecBytes >= 2)
        codec[0] = 0;
    if (format)
        format[0] = 0;
    if (!file || !codec || codecBytes < 2)
        return;
    wchar_t name[260] = {};
    file->GetFileName(name, sizeof(name));
    unsigned char head[16];
    if (!ZrReadFileAt(file, 0, GixSeekBegin, head, sizeof(head)))
        return;
    uint32_t fourcc = 0;
    bool found = false;
    const wchar_t* ext = ZrGetExt(name);
    if (Is(head, "RIFF"))
        found = FindInAvi(file, &fourcc);
    else if (ZrStrCmpI(ext, L".mov") == 0 || ZrStrCmpI(ext, L".qt") == 0)
        found = FindInQuickTime(file, &fourcc);
    else if (ZrStrCmpI(ext, L".ra") == 0 || ZrStrCmpI(ext, L".rm") == 0)
        found = FindInRealMedia(file, &fourcc);
    if (found)
        ZrGetVideoCodecName(fourcc, codec, codecBytes);
}

void ZrGetVideoCodecName(uint32_t fourcc, wchar_t* buffer, int bytes) {
    if (!buffer || bytes < 2)
        return;
    buffer[0] = 0;
    // The lowest byte comes first: 0x34363248 becomes "H264".
    char letters[5] = {char(fourcc), char(fourcc >> 8), char(fourcc >> 16), char(fourcc >> 24), 0};
    wchar_t code[8];
    ZrAnsiToWide(code, letters, sizeof(code));

    wchar_t path[MAX_PATH];
    if (ZrSPrintf(path, sizeof(path), L"%s..\\codecs.txt", ZrProgramFolder) < 0)
        return;
    ZrGixLocalFile* list = new ZrGixLocalFile;
    if (list->Open(path)) {
        bool named = false;
        {
            // The inner block ends the reader's life before the list it reads from is released.
            ZrTextBuffer text(list, ZrTextBuffer::kDetect);
            wchar_t line[1024];
            while (text.ReadLine(line, sizeof(line))) {
                if (line[0] == L';' || ZrStrNCmpI(line, code, 4) != 0)
                    continue;
                // The code fills columns 0 to 3, column 4 separates, and the name starts at 5. The
                // first line for the code ends the search even when it has no name.
                if (ZrStrLen(line) > 5) {
                    ZrStrCpy(buffer, ZrStrTrim(ZrStrTabsToBlanks(line + 5)), bytes);
                    named = true;
                }
                break;
            }
        }
        if (!named)
            ZrSPrintf(buffer, bytes, L"Unknown VideoCodec(FOURCC=%s)", code);
    }
    list->Release();
}
