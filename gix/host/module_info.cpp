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

namespace {

constexpr DWORD ReadableProtections = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                                      PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                                      PAGE_EXECUTE_WRITECOPY;

// The end of the readable memory that starts at `at`; `at` itself when it is
// not readable.
const unsigned char* ReadableEnd(const unsigned char* at) {
    MEMORY_BASIC_INFORMATION region;
    if (!VirtualQuery(at, &region, sizeof(region)) || region.State != MEM_COMMIT ||
        (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) || !(region.Protect & ReadableProtections))
        return at;
    return static_cast<const unsigned char*>(region.BaseAddress) + region.RegionSize;
}

// The length of a text in a plug-in's memory, read only where that memory is
// readable and only up to the limit; -1 when no terminator lies there.
int64_t PluginTextLength(const wchar_t* text) {
    const unsigned char* at = reinterpret_cast<const unsigned char*>(text);
    const unsigned char* readable = at;
    for (int64_t units = 0; units <= ZrGixModuleInfo::MaxTextUnits; ++units, at += 2) {
        while (readable < at + 2) {
            const unsigned char* end = ReadableEnd(readable);
            if (end == readable)
                return -1;
            readable = end;
        }
        wchar_t c;
        memcpy(&c, at, sizeof(c));
        if (!c)
            return units;
    }
    return -1;
}

}  // namespace

bool ZrGixModuleInfo::Set(uint32_t bits, uint32_t interfaceVersion, uint32_t pluginVersion,
                          int32_t instanceLimit, const GUID& guid, uint32_t hasSettings,
                          uint32_t tagFlags, const wchar_t* description, const wchar_t* credits,
                          const wchar_t* extensions, const wchar_t* multiSongExtensions) {
    const wchar_t* texts[4] = {description ? description : L"", credits ? credits : L"",
                               extensions ? extensions : L"",
                               multiSongExtensions ? multiSongExtensions : L""};
    size_t units = 0;
    size_t lengths[4];
    for (int i = 0; i < 4; ++i) {
        const int64_t length = PluginTextLength(texts[i]);
        if (length < 0)
            return false;
        lengths[i] = static_cast<size_t>(length);
        units += lengths[i] + 1;
    }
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
    for (int i = 0; i < 4; ++i) {
        wmemcpy(at, texts[i], lengths[i]);
        at[lengths[i]] = 0;
        at += lengths[i] + 1;
    }
    free(data);
    data = block;
    return true;
}

bool ZrGixModuleInfo::SetBytes(const void* source, uint32_t bytes) {
    // Room for the header and four empty texts: a module whose texts are all
    // empty makes a record of 52 bytes. (The plug-in cache keeps a stricter
    // rule of its own for what it reads.)
    if (!source || bytes < MinimumBytes || bytes % 2 != 0)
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
