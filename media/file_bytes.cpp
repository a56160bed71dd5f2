/*
 * Reads an exact number of bytes: the position is made absolute when it counts from the end, then
 * short reads are joined until the request is full or a read returns nothing.
 */
#include "media/file_bytes.h"

bool ZrReadFileAt(IGixFile* file, int64_t offset, uint32_t origin, void* buffer, uint32_t bytes) {
    if (!file)
        return false;
    if (origin == 2) {
        // Seeking before the start would clamp to 0 and read the wrong bytes.
        int64_t size = file->GetSize();
        if (size < 0 || size + offset < 0)
            return false;
        offset += size;
        origin = 0;
    }
    if (offset < 0 || file->Seek(offset, origin) < 0)
        return false;
    uint32_t total = 0;
    while (total < bytes) {
        uint32_t got = file->Read(static_cast<unsigned char*>(buffer) + total, bytes - total);
        if (got == 0)
            break;
        total += got;
    }
    // On false the buffer may hold part of the data.
    return total == bytes;
}
