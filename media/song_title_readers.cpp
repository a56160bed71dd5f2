/*
 * Finds titles in song files by scanning bytes loaded into a local buffer and puts them into the
 * tag store. The MUS and Z-MUSIC readers share ReadHead, so a title that starts past the first
 * 16384 bytes is not found; source text goes through ZrTextBuffer, compiled titles through
 * StoreCompiledTitle as raw bytes. The PMD reader follows two offsets instead. A song without a
 * title leaves the store as it was.
 */
#include "media/song_title_readers.h"

#include <cstring>
#include <memory>
#include <new>

#include "base/text/text_buffer.h"
#include "base/text/zr_string.h"
#include "media/file_bytes.h"

namespace {

constexpr uint32_t kHeadBytes = 16384;

uint32_t ReadHead(IGixFile* file, unsigned char* buffer, uint32_t bytes) {
    if (!file || file->Seek(0, 0) != 0)
        return 0;
    uint32_t total = 0;
    while (total < bytes) {
        uint32_t got = file->Read(buffer + total, bytes - total);
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

// A NUL-terminated text of at most 255 bytes at offset, cut at the data's end.
void StoreCompiledTitle(IGixTagInfo* store, const unsigned char* data, uint32_t count,
                        uint64_t offset) {
    // offset has 64 bits so that a 32-bit value from the file plus 40 cannot wrap round to a small
    // offset and pass this test.
    if (offset >= count)
        return;
    uint64_t length = 0;
    while (offset + length < count && length < 255 && data[offset + length])
        ++length;
    // The length is passed along because a text that was cut has no NUL behind it.
    store->SetValueWA(L"Title", -1, reinterpret_cast<const char*>(data + offset), int32_t(length));
}

}  // namespace

int ZrReadMusTitle(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    if (!(flags & ZrTagTitle))
        return 1;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kHeadBytes]);
    if (!buffer)
        return 1;
    unsigned char* head = buffer.get();
    uint32_t count = ReadHead(file, head, kHeadBytes);
    ZrTextBuffer text(head, int(count), ZrTextBuffer::kDetect);
    wchar_t line[1024];
    auto next = [&]() -> wchar_t* {
        wchar_t* got = text.ReadLine(line, sizeof(line));
        return got ? ZrStrTrim(ZrStrTabsToBlanks(got)) : nullptr;
    };
    while (wchar_t* current = next()) {
        if (ZrStrNCmpI(current, L"*HEAD", 5) != 0)
            continue;
        wchar_t* quote = ZrStrChr(current + 5, L'"');
        // The title may start on a later line, but then the quote must be the first character of
        // that line.
        while (!quote) {
            current = next();
            if (!current)
                return 1;
            if (current[0] == L'"')
                quote = current;
        }
        wchar_t title[2048];
        title[0] = 0;
        wchar_t* start = quote + 1;
        // start points into line, which next() overwrites, so each piece is appended to title
        // before another line is read. The line *HEAD "First followed by the line Second" gives
        // "First Second". If the file ends without a closing quote, the text so far is the title.
        for (;;) {
            wchar_t* close = ZrStrChr(start, L'"');
            if (close)
                *close = 0;
            if (title[0] && start != quote + 1)
                ZrStrCat(title, L" ", sizeof(title));
            ZrStrCat(title, start, sizeof(title));
            if (close)
                break;
            start = next();
            if (!start)
                break;
        }
        store->SetValueWW(L"Title", -1, title, -1);
    }
    return 1;
}

int ZrReadZmusicTitle(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[kHeadBytes]);
    if (!buffer)
        return 1;
    unsigned char* head = buffer.get();
    uint32_t count = ReadHead(file, head, kHeadBytes);
    // Tested before flags, so a file that is too short answers 0 even when no title is wanted.
    if (count < 10)
        return 0;
    if (!(flags & ZrTagTitle))
        return 1;
    if (memcmp(head, "\x10ZmuSiC", 7) == 0) {
        uint64_t pos = 8;
        // Walks the commands from byte 8: 255 ends the data, 127 is followed by the title, and
        // other commands are stepped over by their size. Each branch moves on by at least one
        // byte, so the loop ends.
        while (pos < count) {
            unsigned command = head[pos];
            if (command == 255)
                return 1;
            if (command == 127) {
                StoreCompiledTitle(store, head, count, pos + 1);
                return 1;
            }
            uint64_t next;
            switch (command) {
            case 4:
            case 27: next = pos + 57; break;
            case 5: next = pos + 3; break;
            // Two big-endian bytes after the command give the size of what follows: a 10 there
            // moves pos by 13. When the data ends before both bytes, the walk ends too.
            case 24: next = pos + 1 < count - 1 ? pos + 3 + ZrBig16(head + pos + 1) : count; break;
            case 64:
                if (pos + 22 <= count && head[pos + 20] == 0 && head[pos + 21] == 0) {
                    next = pos + 24;
                } else {
                    next = pos + 20;
                    while (next < count && head[next])
                        ++next;
                    ++next;
                }
                break;
            case 66: next = pos + 6; break;
            case 74:
                next =
                    pos + 1 < count - 1 ? pos + 7 + 2 * uint64_t(ZrBig16(head + pos + 1)) : count;
                break;
            case 96:
            case 97:
            case 98:
            case 99:
                next = pos + 1;
                while (next < count && head[next])
                    ++next;
                ++next;
                break;
            default: next = pos + 1; break;
            }
            pos = next;
        }
        return 1;
    }
    if (memcmp(head, "\x1AZmuSiC", 7) == 0) {
        // The offset stored at byte 36 counts from byte 40: 24 there means a title at byte 64.
        if (head[7] == '0' && count >= 40)
            StoreCompiledTitle(store, head, count, uint64_t(ZrBig32(head + 36)) + 40);
        return 1;
    }
    ZrTextBuffer text(head, int(count), ZrTextBuffer::kDetect);
    wchar_t line[1024];
    while (wchar_t* current = text.ReadLine(line, sizeof(line))) {
        if (ZrStrNCmpI(current, L".comment", 8) == 0) {
            store->SetValueWW(L"Title", -1, ZrStrTrim(current + 8), -1);
            break;
        }
    }
    return 1;
}

int ZrReadPmdTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags) {
    unsigned char magic[4];
    if (!ZrReadFileAt(file, 0, 0, magic, 4) || memcmp(magic, "cmid", 4) == 0 ||
        memcmp(magic, "melo", 4) == 0)
        return 1;
    unsigned char bytes[4096];
    uint32_t count = 0;
    while (count < sizeof(bytes)) {
        uint32_t got = file->Read(bytes + count, sizeof(bytes) - count);
        if (got == 0)
            break;
        count += got;
    }
    if (count <= 17)
        return 1;
    // The offsets at file offsets 16 and 18 count from file offset 4, the first byte read.
    uint32_t title = ZrLittle16(bytes + 12);
    uint32_t artist = ZrLittle16(bytes + 14);
    auto text = [&](const wchar_t* tag, uint32_t offset) {
        // A stored length of -1 relies on a NUL, so a text whose end lies beyond the bytes read is
        // left out.
        const void* end = memchr(bytes + offset, 0, count - offset);
        if (end)
            store->SetValueWA(tag, -1, reinterpret_cast<const char*>(bytes + offset), -1);
    };
    // A text must lie behind the two offset words, which end at byte 15. The test against count
    // also keeps count - offset above zero in the search for the NUL.
    if (title > 15 && title < count)
        text(L"Title", title);
    if (artist > 17 && artist < count)
        text(L"Artist", artist);
    return 1;
}
