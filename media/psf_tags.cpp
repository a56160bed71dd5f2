/*
 * Locates the text area behind a PSF file's header and its two data blocks, cuts it into
 * name=value lines and passes the pairs to the tag store. Storing waits until the whole area is
 * scanned, because a utf8 line may stand after the pairs whose encoding it decides. The pairs
 * point into the area buffer, so that buffer must live until the last one is stored.
 */
#include "media/psf_tags.h"

#include <cstdlib>
#include <cstring>

#include "base/text/zr_string.h"
#include "media/file_bytes.h"

namespace {

// A longer area is read only up to this size; the rest is ignored.
constexpr uint32_t kMaxTagArea = 0x400000;  // 4 MB

// Neither part is zero-terminated, so the lengths must travel with the pointers.
struct Pair {
    const char* name;
    int nameLength;
    const char* value;
    int valueLength;
};

}  // namespace

int ZrReadPsfTags(IGixFile* file, IGixTagInfo* store) {
    unsigned char head[16];
    if (!ZrReadFileAt(file, 0, 0, head, 16) || memcmp(head, "PSF", 3) != 0)
        return 1;
    // 64-bit: the two sizes from the file may add up past 4 GB.
    int64_t tagStart = 16 + int64_t(ZrLittle32(head + 4)) + int64_t(ZrLittle32(head + 8));
    // With block sizes 0x100 and 0x2000, for example, the tag area starts at 16 + 256 + 8192 =
    // 8464.
    int64_t fileSize = file->GetSize();
    if (fileSize < 0 || tagStart >= fileSize)
        return 1;
    int64_t rest = fileSize - tagStart;
    uint32_t count = rest > kMaxTagArea ? kMaxTagArea : uint32_t(rest);
    char fixed[4096];
    // The strict comparison keeps one byte free for the terminator: 4095 bytes still fit the stack
    // buffer, 4096 go to the heap.
    char* area = count < sizeof(fixed) ? fixed : static_cast<char*>(malloc(size_t(count) + 1));
    if (!area)
        return 1;
    int result = 1;
    if (ZrReadFileAt(file, tagStart, 0, area, count) && count >= 5 &&
        memcmp(area, "[TAG]", 5) == 0) {
        area[count] = 0;
        result = 0;
        // Lines at runs of CR and LF; a line with '=' is a pair.
        int pairCount = 0;
        int capacity = 0;
        Pair* pairs = nullptr;
        bool utf8 = false;
        char* p = area + 5;
        char* end = area + count;
        while (p < end) {
            while (p < end && (*p == '\r' || *p == '\n'))
                ++p;
            char* line = p;
            while (p < end && *p != '\r' && *p != '\n' && *p)
                ++p;
            char* lineEnd = p;
            // A zero byte ends the whole area, not just the line; the line before it still counts.
            if (p < end && *p == 0)
                p = end;
            char* equals = static_cast<char*>(memchr(line, '=', size_t(lineEnd - line)));
            if (!equals)
                continue;
            if (pairCount == capacity) {
                capacity = capacity ? capacity * 2 : 32;
                Pair* grown = static_cast<Pair*>(realloc(pairs, size_t(capacity) * sizeof(Pair)));
                // After a failed realloc the old block is still valid, so the pairs gathered so
                // far are stored and freed below.
                if (!grown)
                    break;
                pairs = grown;
            }
            // "title=Song" gives a name length of 5 and a value length of 10 - 5 - 1 = 4.
            Pair& pair = pairs[pairCount++];
            pair.name = line;
            pair.nameLength = int(equals - line);
            pair.value = equals + 1;
            pair.valueLength = int(lineEnd - equals - 1);
            // Only the start of the name is compared; the value plays no part.
            if (pair.nameLength >= 4 && ZrStrNCmpIA(line, "utf8", 4) == 0)
                utf8 = true;
        }
        for (int i = 0; i < pairCount; ++i) {
            const Pair& pair = pairs[i];
            if (utf8)
                store->SetValueU8U8(pair.name, pair.nameLength, pair.value, pair.valueLength);
            else
                store->SetValueAA(pair.name, pair.nameLength, pair.value, pair.valueLength);
        }
        free(pairs);
    }
    if (area != fixed)
        free(area);
    return result;
}
