/*
 * Presents a byte vector in memory as a read-only file. The bytes are constant and shared between
 * a file and its clones, while each object has its own position.
 */
#include "midi/midi_memory_file.h"

#include <cstring>

ZrMidiMemoryFile* ZrMidiMemoryFile::Create(std::vector<uint8_t> bytes, const wchar_t* name) {
    return new ZrMidiMemoryFile(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)),
                                name ? name : L"");
}

uint32_t ZrMidiMemoryFile::Read(void* buffer, uint32_t count) {
    uint64_t size = bytes->size();
    if (!buffer || position >= size)
        return 0;
    // Near the end the count shrinks to the bytes left, so a short read is no error.
    uint64_t take = size - position < count ? size - position : count;
    std::memcpy(buffer, bytes->data() + position, size_t(take));
    position += take;
    return uint32_t(take);
}

int64_t ZrMidiMemoryFile::Seek(int64_t offset, uint32_t origin) {
    int64_t base = origin == 0 ? 0 : origin == 1 ? int64_t(position) : int64_t(bytes->size());
    // A failed seek leaves the position alone. Seeking past the end is allowed, and Read then
    // returns 0.
    if (origin > 2 || base + offset < 0)
        return -1;
    position = uint64_t(base + offset);
    return int64_t(position);
}

int64_t ZrMidiMemoryFile::GetSize() {
    return int64_t(bytes->size());
}

uint32_t ZrMidiMemoryFile::Clone(IGixFile** out) {
    if (!out)
        return 0;
    *out = new ZrMidiMemoryFile(bytes, name);
    return 1;
}

uint32_t ZrMidiMemoryFile::GetFileName(wchar_t* buffer, uint32_t count) {
    // Sizes are in bytes with the terminator: "a.mid" needs 6 * 2 = 12 on Windows. A smaller
    // buffer receives an empty string, never a cut name.
    uint32_t need = uint32_t((name.size() + 1) * sizeof(wchar_t));
    if (buffer && count >= need)
        std::memcpy(buffer, name.c_str(), need);
    else if (buffer && count >= sizeof(wchar_t))
        buffer[0] = 0;
    return need;
}

uint32_t ZrMidiMemoryFile::GetRealFileW(const wchar_t** path) {
    if (path)
        *path = nullptr;
    return 0;
}

uint32_t ZrMidiMemoryFile::GetRealFileA(const char** path) {
    if (path)
        *path = nullptr;
    return 0;
}

// Lends the vector's own memory, valid while a file sharing it lives.
uint32_t ZrMidiMemoryFile::GetBuffer(const void** data, uint64_t* size) {
    if (!data || !size)
        return 0;
    *data = bytes->data();
    *size = bytes->size();
    return 1;
}

uint32_t ZrMidiMemoryFile::Abort() {
    return 0;
}
