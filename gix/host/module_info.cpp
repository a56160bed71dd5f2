#include "gix/host/module_info.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

ZrGixModuleInfo::ZrGixModuleInfo() : data(nullptr) {
    Clear();
}

ZrGixModuleInfo::~ZrGixModuleInfo() {
    free(data);
}

void ZrGixModuleInfo::Clear() {
    free(data);
    data = static_cast<unsigned char*>(calloc(1, ClearedBytes));
    if (data) {
        const uint32_t size = ClearedBytes;
        memcpy(data, &size, 4);
    }
}

uint32_t ZrGixModuleInfo::Field(uint32_t offset) const {
    uint32_t value = 0;
    if (data)
        memcpy(&value, data + offset, 4);
    return value;
}

void ZrGixModuleInfo::SetBits(uint32_t bits) {
    if (data)
        memcpy(data + 4, &bits, 4);
}

GUID ZrGixModuleInfo::Guid() const {
    GUID guid{};
    if (data)
        memcpy(&guid, data + 20, sizeof(guid));
    return guid;
}

const wchar_t* ZrGixModuleInfo::Text(int index) const {
    if (!data)
        return L"";
    const wchar_t* text = reinterpret_cast<const wchar_t*>(data + HeaderBytes);
    for (int i = 0; i < index; ++i)
        text += wcslen(text) + 1;
    return text;
}

bool ZrGixModuleInfo::Set(uint32_t bits, uint32_t interfaceVersion, uint32_t pluginVersion,
                          int32_t instanceLimit, const GUID& guid, uint32_t hasSettings,
                          uint32_t tagFlags, const wchar_t* description, const wchar_t* credits,
                          const wchar_t* extensions, const wchar_t* multiSongExtensions) {
    const wchar_t* texts[4] = {description ? description : L"", credits ? credits : L"",
                               extensions ? extensions : L"",
                               multiSongExtensions ? multiSongExtensions : L""};
    size_t units = 0;
    for (const wchar_t* text : texts)
        units += wcslen(text) + 1;
    const size_t bytes = HeaderBytes + units * sizeof(wchar_t);
    if (bytes > 0x7FFFFFFF)
        return false;
    unsigned char* block = static_cast<unsigned char*>(calloc(1, bytes));
    if (!block)
        return false;
    const uint32_t header[] = {static_cast<uint32_t>(bytes), bits, interfaceVersion, pluginVersion,
                               static_cast<uint32_t>(instanceLimit)};
    memcpy(block, header, sizeof(header));
    memcpy(block + 20, &guid, sizeof(guid));
    memcpy(block + 36, &hasSettings, 4);
    memcpy(block + 40, &tagFlags, 4);
    wchar_t* at = reinterpret_cast<wchar_t*>(block + HeaderBytes);
    for (const wchar_t* text : texts) {
        const size_t length = wcslen(text) + 1;
        wmemcpy(at, text, length);
        at += length;
    }
    free(data);
    data = block;
    return true;
}

bool ZrGixModuleInfo::SetBytes(const void* source, uint32_t bytes) {
    if (!source || bytes <= 55 || bytes % 2 != 0)
        return false;
    // Copied first and checked in the copy: the source may be memory that
    // another process writes while it is read.
    unsigned char* block = static_cast<unsigned char*>(malloc(bytes));
    if (!block)
        return false;
    memcpy(block, source, bytes);
    uint32_t size = 0;
    memcpy(&size, block, 4);
    // The four texts must end inside the record: the cache file is outside input.
    int terminators = 0;
    for (uint32_t at = HeaderBytes; at + 1 < bytes && terminators < 4; at += 2) {
        if (block[at] == 0 && block[at + 1] == 0)
            ++terminators;
    }
    if (size != bytes || terminators < 4) {
        free(block);
        return false;
    }
    free(data);
    data = block;
    return true;
}

void ZrGixModuleInfo::CopyFrom(const ZrGixModuleInfo& other) {
    if (&other == this || !other.data)
        return;
    unsigned char* block = static_cast<unsigned char*>(malloc(other.Size()));
    if (!block)
        return;
    memcpy(block, other.data, other.Size());
    free(data);
    data = block;
}
