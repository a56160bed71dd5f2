/*
 * Pulls titles, artists and other tags out of the first bytes of music files already in memory and
 * hands them to an IGixTagInfo store. The readers share no state: a reader walks fixed fields,
 * chunks or text lines and stores what it finds inside the data. Compressed S98, SPU and VGM data
 * is first inflated through ZrInflateGzipHead and then read from that copy. The module, SPC,
 * RealMedia and S98 readers look at the flags; the others store whatever they find. A result of 1
 * does not mean that a tag was stored, as many mismatches return 1 too.
 */
#include <initializer_list>

#include "media/head_readers.h"

#include <cstdlib>
#include <cstring>

#include "base/text/text_buffer.h"
#include "base/text/zr_string.h"
#include "media/file_bytes.h"
#include "media/gzip_head.h"

namespace {

using Bytes = const unsigned char*;

// An ANSI field of at most length bytes at offset, ending at its first NUL;
// nothing when it lies outside the data.
void StoreField(IGixTagInfo* store, const wchar_t* tag, Bytes data, uint32_t count, uint64_t offset,
                uint64_t length) {
    // Tested before the subtraction below, which would wrap otherwise. With 50 bytes of data, a
    // 32-byte field at 46 is cut to 4.
    if (offset >= count)
        return;
    if (offset + length > count)
        length = count - offset;
    store->SetValueWA(tag, -1, reinterpret_cast<const char*>(data + offset), int32_t(length));
}

bool StartsWith(Bytes data, uint32_t count, const char* text) {
    size_t length = strlen(text);
    // The size test comes first, so the null pointer and zero count left by a failed inflate end
    // here.
    return count >= length && memcmp(data, text, length) == 0;
}

bool StartsWithI(const wchar_t* text, const wchar_t* prefix) {
    return ZrStrNCmpI(text, prefix, ZrStrLen(prefix)) == 0;
}

// Owns an inflated copy when the reader had to inflate.
struct Inflated {
    // bytes stays null for plain data, which free accepts. The object has to live as long as any
    // pointer into the copy.
    ~Inflated() { free(bytes); }
    unsigned char* bytes = nullptr;
};

// Lines of a block of bytes; the buffer never outlives the bytes.
class Lines {
public:
    Lines(Bytes data, uint32_t count, int type) : text(data, int(count), type) {}
    const wchar_t* Next() { return text.ReadLine(line, sizeof(line)); }

private:
    ZrTextBuffer text;
    wchar_t line[1024];
};

// Bytes up to CR, LF or NUL, double-byte aware: a lead byte takes the next
// byte with it, and a lead byte before NUL ends the text.
void StoreLineTitle(IGixTagInfo* store, Bytes data, uint32_t count, uint32_t start) {
    uint32_t end = start;
    while (end < count) {
        unsigned char c = data[end];
        if (c == 0 || c == '\r' || c == '\n')
            break;
        if (ZrIsLeadByte(c)) {
            if (end + 1 >= count || data[end + 1] == 0)
                break;
            end += 2;
        } else {
            ++end;
        }
    }
    if (end > count)
        end = count;
    store->SetValueWA(L"Title", -1, reinterpret_cast<const char*>(data + start),
                      int32_t(end - start));
}

}  // namespace

int ZrReadModuleHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags flags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count < 60)
        return 0;
    bool title = (flags & ZrTagTitle) != 0;
    if (StartsWith(data, count, "IMPM")) {
        if (title)
            StoreField(store, L"Title", data, count, 4, 26);
        // Bit 0 of the byte at 0x2E says that a song message exists. It is taken whole or not at
        // all, since it may lie beyond the bytes that were read.
        if ((flags & ZrTagOthers) && count > 0x3A && (data[0x2E] & 1)) {
            uint32_t length = ZrLittle16(data + 0x36);
            uint32_t offset = ZrLittle16(data + 0x38);
            if (uint64_t(offset) + length <= count)
                store->SetValueWA(L"SongMessage", -1, reinterpret_cast<const char*>(data + offset),
                                  int32_t(length));
        }
    } else if (!title) {
    } else if (StartsWith(data, count, "Extended Module:")) {
        // The blank after the signature and the first 19 characters of the name.
        StoreField(store, L"Title", data, count, 16, 20);
    } else if (memcmp(data + 44, "SCRM", 4) == 0) {
        StoreField(store, L"Title", data, count, 0, 32);
    } else {
        // Reached without any known signature: the data is taken for a module that opens with a
        // 20-byte title.
        StoreField(store, L"Title", data, count, 0, 20);
    }
    return 1;
}

int ZrReadSpcHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags flags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count < 224 || !StartsWith(data, count, "SNES-SPC70"))
        return 0;
    // An empty field, one that starts with NUL, is left out instead of being stored as empty text.
    // Reading data[offset] needs the size test above, as the lambda has none.
    auto field = [&](ZrTagFlags mask, const wchar_t* tag, uint32_t offset, uint32_t length) {
        if ((flags & mask) && data[offset] != 0)
            StoreField(store, tag, data, count, offset, length);
    };
    field(ZrTagTitle, L"Title", 46, 32);
    field(ZrTagOthers, L"Game", 78, 32);
    field(ZrTagOthers, L"Dumper", 110, 16);
    field(ZrTagComment, L"Comment", 126, 32);
    if ((flags & ZrTagDate) && data[158] != 0) {
        char date[11] = {};
        memcpy(date, data + 158, 10);
        bool isNumber = ZrStrToIntA(date, 0) == ZrStrToIntA(date, 1);
        if (strchr(date, '/') || isNumber)
            store->SetValueWA(L"Date", -1, date, -1);
    }
    if (count > 177)
        field(ZrTagArtist, L"Artist", 177, 32);
    return 1;
}

int ZrReadRealMediaHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags flags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count < 256)
        return 0;
    static const struct {
        const wchar_t* tag;
        ZrTagFlags mask;
    } kFields[] = {
        {L"Title", ZrTagTitle}, {L"Artist", ZrTagArtist}, {L"Copyright", ZrTagCopyright}};
    if (StartsWith(data, count, ".RMX"))
        return 1;
    if (StartsWith(data, count, ".ra")) {
        // Three texts follow one another, each behind a length byte: a 5 at 69 puts the text at 70
        // to 74 and the next length at 75. The test against count keeps the next pos inside the
        // data, and the 256-byte minimum covers the first.
        uint64_t pos = 69;
        for (const auto& field : kFields) {
            uint32_t length = data[pos];
            if (pos + 1 + length >= count)
                break;
            if (length != 0 && (flags & field.mask))
                store->SetValueWA(field.tag, -1, reinterpret_cast<const char*>(data + pos + 1),
                                  int32_t(length));
            pos += 1 + length;
        }
        return 1;
    }
    if (StartsWith(data, count, ".RMF")) {
        // Looks for the CONT chunk byte by byte instead of following chunk sizes, so the sizes of
        // the chunks before it play no part.
        for (uint32_t chunk = 0; chunk + 4 < count; ++chunk) {
            if (memcmp(data + chunk, "CONT", 4) != 0)
                continue;
            // Identifier, size and version take ten bytes: a chunk at 100 has its first length at
            // 110 and the text at 112.
            uint64_t pos = uint64_t(chunk) + 10;
            for (const auto& field : kFields) {
                if (pos + 2 > count)
                    break;
                uint32_t length = data[pos + 1];
                if (pos + 2 + length >= count)
                    break;
                if (length != 0 && (flags & field.mask))
                    store->SetValueWA(field.tag, -1, reinterpret_cast<const char*>(data + pos + 2),
                                      int32_t(length));
                pos += 2 + length;
            }
            return 1;
        }
        return 1;
    }
    return 0;
}

int ZrReadUmHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count < 48)
        return 0;
    // A 32-bit length at 24 and the text right behind it. A length that runs past the data stores
    // nothing but still returns 1.
    uint32_t length = ZrLittle32(data + 24);
    if (length > 0 && uint64_t(28) + length <= count)
        store->SetValueWA(L"Title", -1, reinterpret_cast<const char*>(data + 28), int32_t(length));
    return 1;
}

int ZrReadEupHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    if (count < 32)
        return 0;
    StoreField(store, L"Title", static_cast<Bytes>(raw), count, 0, 32);
    return 1;
}

int ZrReadSidHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count < 512)
        return 1;
    static const struct {
        const char* signature;
        uint32_t title, artist, copyright;
    } kKinds[] = {
        {"NESM", 14, 46, 78}, {"PSID", 22, 54, 86}, {"GBS", 16, 48, 80}, {"SGC", 64, 96, 128}};
    for (const auto& kind : kKinds) {
        if (!StartsWith(data, count, kind.signature))
            continue;
        StoreField(store, L"Title", data, count, kind.title, 32);
        StoreField(store, L"Artist", data, count, kind.artist, 32);
        StoreField(store, L"Copyright", data, count, kind.copyright, 32);
        break;
    }
    return 1;
}

int ZrReadS98Head(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags flags) {
    Bytes data = static_cast<Bytes>(raw);
    Inflated inflated;
    if (!StartsWith(data, count, "S98")) {
        // On failure count is 0 and data null; both tests below then fail on count before data is
        // touched.
        count = ZrInflateGzipHead(data, count, &inflated.bytes);
        data = inflated.bytes;
        if (count >= 33 && StartsWith(data, count, "S98")) {
        } else if (count >= 540 && memcmp(data + 512, "S98", 3) == 0) {
            // The signature may stand 512 bytes in; both values shift so that the offsets in the
            // header count from it.
            data += 512;
            count -= 512;
        } else {
            return 1;
        }
    }
    if (count <= 32)
        return 0;
    uint32_t tagOffset = ZrLittle32(data + 16);
    // A zero offset means a valid file without tags, while an offset beyond the data is a failure.
    if (tagOffset == 0)
        return 1;
    unsigned char version = data[3];
    if (version < '0' || version > '9' || tagOffset >= count)
        return 0;
    if (flags & ZrTagOthers) {
        wchar_t text[2] = {wchar_t(version), 0};
        store->SetValueWW(L"S98Version", -1, text, -1);
    }
    // Up to version 2 the offset leads to a bare title; later ones put a [S98] block of name=value
    // lines there.
    if (version <= '2') {
        if (flags & ZrTagTitle)
            StoreField(store, L"Title", data, count, tagOffset, count - tagOffset);
        return 1;
    }
    if (count - tagOffset <= 5 || memcmp(data + tagOffset, "[S98]", 5) != 0)
        return 1;
    Bytes text = data + tagOffset + 5;
    uint32_t length = count - tagOffset - 5;
    int type = ZrTextBuffer::kAnsi;
    // The byte order mark picks the encoding and is skipped, or it would become part of the first
    // name.
    if (length >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) {
        text += 3;
        length -= 3;
        type = ZrTextBuffer::kUtf8;
    }
    Lines lines(text, length, type);
    while (const wchar_t* line = lines.Next()) {
        const wchar_t* equals = ZrStrChr(line, L'=');
        if (!equals || equals == line)
            continue;
        wchar_t name[1024];
        // The size cuts the copy at the equals sign: title=Foo gives 5 + 1 units, title and its
        // terminator. The name goes to the store as written.
        ZrStrCpy(name, line, int((equals - line + 1) * sizeof(wchar_t)));
        store->SetValueWW(name, -1, equals + 1, -1);
    }
    return 1;
}

int ZrReadGymHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count <= 224)
        return 0;
    if (!StartsWith(data, count, "GYMX"))
        return 1;
    const wchar_t* const kTags[] = {L"Title",    L"Game",   L"Copyright",
                                    L"Emulator", L"Dumper", L"Comment"};
    // Six fields of 32 bytes in a row after the signature: Dumper, i = 4, starts at 132, and the
    // last one ends before 196.
    for (int i = 0; i < 6; ++i)
        StoreField(store, kTags[i], data, count, 4 + 32 * i, 32);
    return 1;
}

int ZrReadSpuHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count <= 224)
        return 0;
    Inflated inflated;
    if (!StartsWith(data, count, "SPU")) {
        // Only the head is inflated; its length comes from what inflates.
        count = ZrInflateGzipHead(data, count < 16384 ? count : 16384, &inflated.bytes);
        data = inflated.bytes;
        if (count <= 224 || !StartsWith(data, count, "SPU"))
            return 1;
    }
    StoreField(store, L"Game", data, count, 4, 64);
    StoreField(store, L"Title", data, count, 68, 64);
    StoreField(store, L"Artist", data, count, 132, 32);
    return 1;
}

int ZrReadSapHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    // The text header ends at the first 0xFF byte, where the binary part starts; without one the
    // whole data is read as text.
    const void* end = memchr(data, 0xFF, count);
    uint32_t textLength = end ? uint32_t(static_cast<Bytes>(end) - data) : count;
    Lines lines(data, textLength, ZrTextBuffer::kAnsi);
    static const struct {
        const wchar_t* key;
        int skip;
        const wchar_t* tag;
    } kKeys[] = {{L"NAME", 4, L"Title"}, {L"AUTHOR", 6, L"Artist"}, {L"DATE", 4, L"Date"}};
    for (int n = 0; n < 5; ++n) {
        const wchar_t* line = lines.Next();
        if (!line)
            break;
        for (const auto& key : kKeys) {
            if (!StartsWithI(line, key.key))
                continue;
            wchar_t value[1024];
            ZrStrCpy(value, line + key.skip, sizeof(value));
            // From NAME "Foo" the first trim leaves "Foo" in its quotes; the opening quote becomes
            // a blank, the closing one the terminator, and the last trim yields Foo.
            wchar_t* text = ZrStrTrim(value);
            if (text[0] == L'"')
                text[0] = L' ';
            int length = ZrStrLen(text);
            if (length > 0 && text[length - 1] == L'"')
                text[length - 1] = 0;
            store->SetValueWW(key.tag, -1, ZrStrTrim(text), -1);
            break;
        }
    }
    return 1;
}

int ZrReadMdxHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    if (count <= 32)
        return 0;
    StoreLineTitle(store, static_cast<Bytes>(raw), count, 0);
    return 1;
}

int ZrReadMdcHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    if (count <= 64)
        return 0;
    StoreLineTitle(store, static_cast<Bytes>(raw), count, 64);
    return 1;
}

int ZrReadVgmHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    Inflated inflated;
    if (!StartsWith(data, count, "Vgm")) {
        count = ZrInflateGzipHead(data, count, &inflated.bytes);
        data = inflated.bytes;
        if (count < 20 || !StartsWith(data, count, "Vgm"))
            return 1;
    }
    if (count <= 23)
        return 1;
    // The offset counts from its own place at 0x14: a stored 0x100 means 0x114. A stored 0 points
    // back at 0x14, where the signature test fails. The sum is 64 bits wide, so a huge offset
    // cannot wrap.
    uint64_t gd3 = uint64_t(ZrLittle32(data + 0x14)) + 0x14;
    if (gd3 + 12 > count || memcmp(data + gd3, "Gd3 ", 4) != 0)
        return 1;
    uint32_t length = ZrLittle32(data + gd3 + 8);
    if (gd3 + 12 + length > count)
        return 1;
    // The zeroed tail ends a last string that lacks its terminator, and the copy gives the wide
    // characters proper alignment.
    wchar_t* texts = static_cast<wchar_t*>(calloc(size_t(length) + 64, 1));
    if (!texts)
        return 1;
    memcpy(texts, data + gd3 + 12, length);
    const wchar_t* fields[11];
    const wchar_t* p = texts;
    const wchar_t* end = texts + length / 2;
    for (auto& field : fields) {
        // Fields missing at the end become empty text, so all eleven pointers can be read below.
        field = p < end ? p : L"";
        if (p < end)
            p += wcslen(p) + 1;
    }
    auto store2 = [&](const wchar_t* tag, const wchar_t* english, const wchar_t* japanese) {
        // The Japanese text is preferred; the English one fills in when it is empty.
        const wchar_t* value = japanese[0] ? japanese : english;
        if (value[0])
            store->SetValueWW(tag, -1, value, -1);
    };
    store2(L"Title", fields[0], fields[1]);
    store2(L"Game", fields[2], fields[3]);
    store2(L"Machine", fields[4], fields[5]);
    store2(L"Artist", fields[6], fields[7]);
    store2(L"Date", fields[8], L"");
    store2(L"Dumper", fields[9], L"");
    store2(L"Comment", fields[10], L"");
    // fields points into texts, so this has to follow the last store2.
    free(texts);
    return 1;
}

int ZrReadSc68Head(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count < 56)
        return 0;
    if (!StartsWith(data, count, "SC68 Music-file") || count <= 64)
        return 1;
    uint64_t pos = 56;
    // pos cannot pass count: a step is taken after at least 17 bytes were seen or the whole chunk
    // was checked. The unsigned difference relies on that.
    while (count - pos >= 17) {
        Bytes chunk = data + pos;
        int32_t size = int32_t(ZrLittle32(chunk + 4));
        // A size with the top bit set would turn into a negative length for SetValueWA.
        if (size < 0)
            break;
        // This one is a container: stepping over its 8-byte head alone lets the chunks inside it
        // be read next.
        if (memcmp(chunk, "SC68", 4) == 0) {
            pos += 8;
            continue;
        }
        if (pos + 8 + uint64_t(size) > count)
            break;
        const wchar_t* tag = nullptr;
        if (memcmp(chunk, "SCFN", 4) == 0 || memcmp(chunk, "SCMN", 4) == 0)
            tag = L"Title";
        else if (memcmp(chunk, "SCAN", 4) == 0)
            tag = L"Artist";
        else if (memcmp(chunk, "SCCN", 4) == 0)
            tag = L"Composer";
        if (tag)
            store->SetValueWA(tag, -1, reinterpret_cast<const char*>(chunk + 8), size);
        pos += 8 + uint64_t(size);
    }
    return 1;
}

int ZrReadVtxHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    // Sixteen spare zero bytes end the last string even when the data fills all 8160, so strlen
    // stays in the buffer. Short input leaves zeros, which read as empty fields.
    char head[8160 + 16] = {};
    memcpy(head, raw, count < 8160 ? count : 8160);
    const wchar_t* const kTags[] = {L"Title", L"Artist", L"Album", L"Genre", L"Comment"};
    const char* p = head + 16;
    for (const wchar_t* tag : kTags) {
        if (p >= head + 8160)
            break;
        if (*p)
            store->SetValueWA(tag, -1, p, -1);
        p += strlen(p) + 1;
    }
    // A 16-bit year has five digits at most, which fit the 8 units of text. Zero means no date.
    unsigned year = ZrLittle16(reinterpret_cast<Bytes>(head) + 10);
    if (year != 0) {
        wchar_t text[8];
        ZrSPrintf(text, sizeof(text), L"%d", int(year));
        store->SetValueWW(L"Date", -1, text, -1);
    }
    return 1;
}

int ZrReadVqfHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count < 100)
        return 0;
    if (!StartsWith(data, count, "TWIN"))
        return 1;
    uint64_t pos = 16;
    while (pos + 8 <= count) {
        Bytes chunk = data + pos;
        // The walk ends at DATA or at a size of 2 GB and more, which would not fit the signed
        // length of SetValueWA.
        if (memcmp(chunk, "DATA", 4) == 0 || (chunk[4] & 0x80))
            break;
        uint32_t size = ZrBig32(chunk + 4);
        if (pos + 8 + size > count)
            break;
        const wchar_t* tag = memcmp(chunk, "NAME", 4) == 0   ? L"Title"
                             : memcmp(chunk, "AUTH", 4) == 0 ? L"Artist"
                             : memcmp(chunk, "(c) ", 4) == 0 ? L"Copyright"
                             : memcmp(chunk, "COMT", 4) == 0 ? L"Comment"
                                                             : nullptr;
        if (tag)
            store->SetValueWA(tag, -1, reinterpret_cast<const char*>(chunk + 8), int32_t(size));
        // Sizes are big-endian and leave out the 8-byte head: size 12 moves on by 20.
        pos += 8 + size;
    }
    return 1;
}

int ZrReadVivHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    uint32_t start = 0;
    while (start < count && data[start] != '\r')
        ++start;
    start += 2;  // the CR and the byte after it
    if (start >= count)
        return 0;
    Lines lines(data + start, count - start, ZrTextBuffer::kAnsi);
    static const struct {
        const wchar_t* key;
        const wchar_t* tag;
    } kKeys[] = {{L"title:", L"Title"},
                 {L"author:", L"Artist"},
                 {L"copyright:", L"Copyright"},
                 {L"producer:", L"Comment"}};
    while (const wchar_t* line = lines.Next()) {
        for (const auto& key : kKeys) {
            if (StartsWithI(line, key.key)) {
                store->SetValueWW(key.tag, -1, line + ZrStrLen(key.key), -1);
                break;
            }
        }
    }
    return 1;
}

int ZrReadMgsHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count <= 9)
        return 0;
    bool mgs = StartsWith(data, count, "MGS");
    if (!mgs && !StartsWith(data, count, "MPK"))
        return 0;
    // The text starts behind the line end that follows the first six bytes: at 8 when that begins
    // with a CR, at 7 otherwise.
    uint32_t pos = data[6] == '\r' ? 8 : 7;
    const wchar_t* const kTags[] = {L"Title", L"Artist", L"Arranger", L"Comment"};
    for (const wchar_t* tag : kTags) {
        unsigned char field[1024];
        uint32_t length = 0;
        // Stays true when 0x1A or the end of the data closes the field; a CR LF in MPK data clears
        // it and lets the next tag follow. MGS data does not split at CR LF, so its whole text
        // becomes Title.
        bool endsAll = true;
        while (pos < count) {
            unsigned char c = data[pos];
            if (c == 0x1A)
                break;
            if (!mgs && c == '\r' && pos + 1 < count && data[pos + 1] == '\n') {
                pos += 2;
                endsAll = false;
                break;
            }
            uint32_t width = ZrIsLeadByte(c) && pos + 1 < count ? 2 : 1;
            for (uint32_t i = 0; i < width; ++i) {
                // Bytes beyond 1023 are dropped but still passed over, so the next field starts in
                // the right place; the last slot is for the NUL.
                if (length < 1023)
                    field[length++] = data[pos + i];
            }
            pos += width;
        }
        // Circled numbers of one code page become those of another.
        for (uint32_t i = 0; i + 1 < length; ++i) {
            if (field[i] == 0x81 && field[i + 1] >= 0xAF && field[i + 1] <= 0xB8) {
                // 0x81AF to 0x81B8 map to 0x8754 to 0x875D: 0x81B1 becomes 0x8756.
                field[i] = 0x87;
                field[i + 1] = static_cast<unsigned char>(field[i + 1] - 0xAF + 0x54);
            }
            // Steps over the whole pair, or its second byte could be taken for the first of
            // another.
            if (ZrIsLeadByte(field[i]))
                ++i;
        }
        field[length] = 0;
        store->SetValueWA(tag, -1, reinterpret_cast<const char*>(field), int32_t(length));
        if (endsAll || pos >= count)
            break;
    }
    return 1;
}

int ZrReadBmsHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    static const wchar_t* const kKeys[] = {
        L"PLAYER",     L"GENRE",     L"TITLE",  L"ARTIST",  L"BPM",      L"MIDIFILE",
        L"PLAYLEVEL",  L"RANK",      L"VOLWAV", L"TOTAL",   L"SUBTITLE", L"SUBARTIST",
        L"DIFFICULTY", L"STAGEFILE", L"BANNER", L"COMMENT", L"DEFEXRANK"};
    Lines lines(static_cast<Bytes>(raw), count, ZrTextBuffer::kDetect);
    for (int n = 0; n < 65; ++n) {
        const wchar_t* line = lines.Next();
        if (!line)
            break;
        if (line[0] == L'#') {
            for (const wchar_t* key : kKeys) {
                int length = ZrStrLen(key);
                wchar_t after = line[1 + length];
                // The blank after the key keeps longer words apart: #BPM 150 gives 150 from line +
                // 5, while #BPM01 does not match BPM.
                if (ZrStrNCmpI(line + 1, key, length) == 0 && (after == L' ' || after == L'\t')) {
                    store->SetValueWW(key, -1, line + 2 + length, -1);
                    break;
                }
            }
        } else if (line[0] == L'%') {
            for (const wchar_t* key : {L"EMAIL", L"URL"}) {
                int length = ZrStrLen(key);
                wchar_t after = line[1 + length];
                if (ZrStrNCmpI(line + 1, key, length) == 0 && (after == L' ' || after == L'\t')) {
                    store->SetValueWW(key, -1, line + 2 + length, -1);
                    break;
                }
            }
        }
    }
    return 1;
}

int ZrReadTssHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Lines lines(static_cast<Bytes>(raw), count, ZrTextBuffer::kDetect);
    while (const wchar_t* line = lines.Next()) {
        wchar_t text[1024];
        ZrStrCpy(text, line, sizeof(text));
        wchar_t* trimmed = ZrStrTrim(text);
        if (!StartsWithI(trimmed, L"#title"))
            continue;
        // For #title <A\>B> the opening bracket goes first, then the backslash, then the text from
        // the last closing bracket on, which leaves A>B. The first #title line ends the search.
        wchar_t* title = ZrStrTrim(trimmed + 6);
        if (title[0] == L'<')
            ++title;
        wchar_t* out = title;
        for (wchar_t* p = title; *p; ++p) {
            if (*p != L'\\')
                *out++ = *p;
        }
        *out = 0;
        if (wchar_t* close = ZrStrRChr(title, L'>'))
            *close = 0;
        store->SetValueWW(L"Title", -1, title, -1);
        break;
    }
    return 1;
}

int ZrReadTsdHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count < 18 || ZrStrNCmpIA(reinterpret_cast<const char*>(data), "T'SoundSystem", 13) != 0)
        return 1;
    // One length byte at 17 and the text at 18; the minimum of 18 bytes covers the length but not
    // the text, hence the second test.
    uint32_t length = data[17];
    if (uint64_t(18) + length <= count)
        store->SetValueWA(L"Title", -1, reinterpret_cast<const char*>(data + 18), int32_t(length));
    return 1;
}

int ZrReadMioHead(const void* raw, uint32_t count, IGixTagInfo* store, ZrTagFlags) {
    Bytes data = static_cast<Bytes>(raw);
    if (count < 96)
        return 0;
    // Records follow one another from byte 80: an 8-byte name, a 64-bit size, then the content. A
    // size of 100 at 80 leads to the next record at 196.
    uint64_t pos = 80;
    Bytes record = nullptr;
    uint64_t recordSize = 0;
    while (pos + 16 <= count) {
        int64_t size = int64_t(ZrLittle64(data + pos + 8));
        if (memcmp(data + pos, "descript", 8) == 0) {
            if (size > 0 && pos + 16 + uint64_t(size) < count) {
                record = data + pos + 16;
                recordSize = uint64_t(size);
            }
            break;
        }
        // The comparison with count comes before the doubling, so the sum cannot overflow, and a
        // negative size cannot send the walk backwards.
        if (size <= 0 || uint64_t(size) > count || 2 * uint64_t(size) + pos + 32 >= count)
            return 1;
        pos += 16 + uint64_t(size);
    }
    if (!record)
        return 1;
    static const struct {
        const wchar_t* key;
        const wchar_t* tag;
    } kKeys[] = {{L"#title", L"Title"}, {L"#vocal-player", L"Artist"}, {L"#composer", L"Composer"},
                 {L"#genre", L"Genre"}, {L"#comment", L"Comment"},     {L"#release-date", L"Date"},
                 {L"#source", L"Album"}};
    Lines lines(record, uint32_t(recordSize), ZrTextBuffer::kDetect);
    const wchar_t* line = lines.Next();
    while (line) {
        const wchar_t* tag = nullptr;
        for (const auto& key : kKeys) {
            if (StartsWithI(line, key.key))
                tag = key.tag;
        }
        if (!tag) {
            line = lines.Next();
            continue;
        }
        wchar_t collected[4096];
        collected[0] = 0;
        // Text runs up to the next line with a single #. That line stays in line, and the outer
        // loop tests it as a key without reading on.
        while ((line = lines.Next()) != nullptr) {
            if (line[0] == L'#' && line[1] != L'#')
                break;
            if (collected[0])
                ZrStrCat(collected, L" ", sizeof(collected));
            // A doubled # stands for one: the lines First and ##2 under #comment are joined to
            // First #2.
            ZrStrCat(collected, line[0] == L'#' ? line + 1 : line, sizeof(collected));
        }
        store->SetValueWW(tag, -1, collected, -1);
    }
    return 1;
}
