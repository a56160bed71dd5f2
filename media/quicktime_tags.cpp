/*
 * Walks the top-level atoms to moov and moov's children to the first udta with content, then
 * stores the text atoms in it whose type is in the table. At all three levels an atom starts with
 * a big-endian 32-bit size, which includes the 8-byte header, and a type. The walks only step
 * forward by these sizes, and a read that fails or a size below 8 ends the whole search, keeping
 * what was stored before.
 */
#include "media/quicktime_tags.h"

#include <cstdlib>
#include <cstring>

#include "base/text/text_encoding.h"
#include "media/file_bytes.h"

namespace {

struct AtomRow {
    char letters[4];  // after the byte 0xA9
    const wchar_t* tag;
};

// Several types share a tag, such as nam and des for Title, so a file with both makes two store
// calls under the same name, in file order.
const AtomRow kAtoms[] = {
    {"arg", L"Arranger"}, {"com", L"Composer"},     {"cpy", L"Copyright"},   {"day", L"Date"},
    {"dir", L"Director"}, {"fmt", L"Movie Format"}, {"inf", L"Information"}, {"isr", L"ISRC"},
    {"nam", L"Title"},    {"des", L"Title"},        {"aut", L"Artist"},      {"cmt", L"Comment"},
    {"prd", L"Producer"}, {"prf", L"Performer"},    {"src", L"Source"},      {"swf", L"SongWriter"},
    {"wrt", L"Writer"},   {"ART", L"Artist"},
};

const wchar_t* AtomTag(const unsigned char* type) {
    if (type[0] != 0xA9)
        return nullptr;
    // The comparison is case-sensitive, which is why "ART" needs its own row.
    for (const AtomRow& row : kAtoms) {
        if (memcmp(type + 1, row.letters, 3) == 0)
            return row.tag;
    }
    return nullptr;
}

// The text atoms of a udta atom whose content spans [start, end).
void ReadUserData(IGixFile* file, IGixTagInfo* store, int64_t start, int64_t end) {
    int64_t pos = start;
    while (end - pos >= 8) {
        unsigned char head[8];
        if (!ZrReadFileAt(file, pos, 0, head, 8))
            return;
        uint32_t size = ZrBig32(head);
        // A smaller size cannot cover the header, and a size of 0 would keep the loop on the same
        // atom forever.
        if (size < 8)
            return;
        const wchar_t* tag = AtomTag(head + 4);
        // The text starts 12 bytes in: the header takes 8, a 16-bit length 2, and 2 more bytes are
        // read but not used.
        if (tag && size >= 12) {
            unsigned char lengths[4];
            if (!ZrReadFileAt(file, pos + 8, 0, lengths, 4))
                return;
            uint32_t length = ZrBig16(lengths);
            if (pos + 12 + length > end)
                return;
            // Two spare units for the terminator of a UTF-16 text.
            unsigned char* text = static_cast<unsigned char*>(malloc(size_t(length) + 4));
            if (!text)
                return;
            if (!ZrReadFileAt(file, pos + 12, 0, text, length)) {
                free(text);
                return;
            }
            // An odd length is rounded up for decoding, so its last byte pairs with a zero: 5
            // bytes are decoded as 6, and bytes 6 and 7 still form a terminator.
            memset(text + length, 0, 4);
            wchar_t* decoded = nullptr;
            wchar_t* made = nullptr;
            if (ZrDecodeText(text, &decoded, &made, int(length + (length & 1))) && decoded)
                store->SetValueWW(tag, -1, decoded, -1);
            free(made);
            free(text);
        }
        pos += size;
    }
}

}  // namespace

int ZrReadQuickTimeTags(IGixFile* file, IGixTagInfo* store, ZrTagFlags) {
    int64_t fileSize = file ? file->GetSize() : 0;
    if (fileSize <= 0)
        return 1;
    int64_t pos = 0;
    while (fileSize - pos >= 8) {
        unsigned char head[8];
        if (!ZrReadFileAt(file, pos, 0, head, 8))
            return 1;
        uint32_t size = ZrBig32(head);
        if (size < 8)
            return 1;
        if (memcmp(head + 4, "moov", 4) == 0) {
            int64_t child = pos + 8;
            // A moov that claims more than the file holds is clipped: at offset 100 with size 500
            // in a 400-byte file, it ends at 400.
            int64_t moovEnd = pos + size < fileSize ? pos + size : fileSize;
            while (moovEnd - child >= 8) {
                unsigned char childHead[8];
                if (!ZrReadFileAt(file, child, 0, childHead, 8))
                    return 1;
                uint32_t childSize = ZrBig32(childHead);
                if (childSize < 8)
                    return 1;
                // A size of 8 is a bare header; such an udta is passed over so that a later one
                // can still be found.
                if (memcmp(childHead + 4, "udta", 4) == 0 && childSize != 8) {
                    int64_t end = child + childSize < fileSize ? child + childSize : fileSize;
                    ReadUserData(file, store, child + 8, end);
                    return 1;
                }
                child += childSize;
            }
        }
        // Also reached after a moov without a usable udta, so the search goes on with the atoms
        // behind it.
        pos += size;
    }
    return 1;
}
