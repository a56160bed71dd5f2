/*
 * Gives the serving side a bounded view of a request that another process wrote. ZrPeerPayload
 * attaches to the shared bytes, by UseInline or OpenNamed, and has to do so before Copy;
 * ZrPayloadReader then walks the private copy. Answers go the other way, through Write, into the
 * shared bytes.
 */
#include "gix/remote/remote_payload.h"

#include <cstring>

#include "gix/remote/remote_channel.h"

ZrPeerPayload::~ZrPeerPayload() {
    if (view)
        UnmapViewOfFile(view);
    if (mapping)
        CloseHandle(mapping);
}

void ZrPeerPayload::UseInline(unsigned char* at, uint32_t bytes) {
    shared = at;
    size = bytes;
}

bool ZrPeerPayload::OpenNamed(const wchar_t* field) {
    wchar_t name[ZrChannelNameLetters + 1];
    // The name is copied first, so that the name checked is the name opened.
    if (!ZrCopyPeerText(name, sizeof(name), field, sizeof(name)) || !ZrIsChannelName(name))
        return false;
    // On a later failure the handle and view stay in the members, and the destructor frees them.
    mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name);
    if (!mapping)
        return false;
    view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0);
    if (!view)
        return false;
    MEMORY_BASIC_INFORMATION info;
    // RegionSize counts whole pages: with 4096-byte pages a mapping of 70000 bytes reports 73728.
    if (!VirtualQuery(view, &info, sizeof(info)) || info.RegionSize > 0x7FFFFFFF)
        return false;
    shared = static_cast<unsigned char*>(view);
    size = static_cast<uint32_t>(info.RegionSize);
    return true;
}

const unsigned char* ZrPeerPayload::Copy() {
    if (!copied) {
        copy.assign(shared, shared + size);
        copied = true;
    }
    return copy.data();
}

bool ZrPeerPayload::Write(uint32_t offset, const void* bytes, uint32_t count) {
    // Subtracting avoids the overflow that offset + count could have.
    if (!shared || offset > size || count > size - offset)
        return false;
    memcpy(shared + offset, bytes, count);
    return true;
}

const wchar_t* ZrPayloadReader::NextString() {
    if (failed)
        return nullptr;
    // Strings start on even offsets: everything before them is UTF-16 text.
    for (uint32_t at = offset; at + 2 <= size; at += 2) {
        if (bytes[at] == 0 && bytes[at + 1] == 0) {
            const wchar_t* text = reinterpret_cast<const wchar_t*>(bytes + offset);
            offset = at + 2;
            return text;
        }
    }
    // A failure sticks: every later read gives null too, so testing the last string of a row
    // covers those before it.
    failed = true;
    return nullptr;
}

const unsigned char* ZrPayloadReader::NextBytes(uint32_t count) {
    if (failed || offset > size || count > size - offset) {
        failed = true;
        return nullptr;
    }
    const unsigned char* at = bytes + offset;
    offset += count;
    return at;
}
