// The host's flat copy of a plug-in's module information. It is stored as one
// Base64 value in the cache file, so its layout is a file format:
//   0 size (52 + 2 per character of the four texts), 4 bits, 8 interface
//   version, 12 plug-in version, 16 instance limit, 20 GUID, 36 has-settings,
//   40 tag flags, 44 description, credits, extensions, second extension list
//   (each a zero-terminated UTF-16 text).
#pragma once

#include <windows.h>

#include <cstdint>

class ZrGixModuleInfo {
public:
    static constexpr uint32_t HeaderBytes = 44;
    // A cleared record: size 56, everything else zero.
    static constexpr uint32_t ClearedBytes = 56;
    // The header and four empty texts.
    static constexpr uint32_t MinimumBytes = HeaderBytes + 4 * sizeof(wchar_t);

    ZrGixModuleInfo();
    ~ZrGixModuleInfo();
    ZrGixModuleInfo(const ZrGixModuleInfo&) = delete;
    ZrGixModuleInfo& operator=(const ZrGixModuleInfo&) = delete;

    void Clear();
    // The longest text a module may hand over, in UTF-16 units.
    static constexpr int64_t MaxTextUnits = 1 << 20;

    // Builds the record from a module's fields (null texts as empty). The
    // texts are the plug-in's memory: each is read only where it is readable
    // and up to MaxTextUnits; one without a terminator there fails the call.
    bool Set(uint32_t bits, uint32_t interfaceVersion, uint32_t pluginVersion,
             int32_t instanceLimit, const GUID& guid, uint32_t hasSettings, uint32_t tagFlags,
             const wchar_t* description, const wchar_t* credits, const wchar_t* extensions,
             const wchar_t* multiSongExtensions);
    // Takes over a stored record: at least MinimumBytes, its size field equal
    // to bytes, and its four texts terminated within it; false leaves it as it
    // was.
    bool SetBytes(const void* data, uint32_t bytes);
    void CopyFrom(const ZrGixModuleInfo& other);

    const void* Bytes() const { return data; }
    uint32_t Size() const { return Field(0); }
    bool IsEmpty() const { return Size() <= 52 || InterfaceVersion() == 0; }
    uint32_t Bits() const { return Field(4); }
    void SetBits(uint32_t bits);
    uint32_t InterfaceVersion() const { return Field(8); }
    uint32_t PluginVersion() const { return Field(12); }
    int32_t InstanceLimit() const { return static_cast<int32_t>(Field(16)); }
    GUID Guid() const;
    uint32_t HasSettings() const { return Field(36); }
    uint32_t TagFlags() const { return Field(40); }
    const wchar_t* Description() const { return Text(0); }
    const wchar_t* CopyrightText() const { return Text(1); }
    const wchar_t* ExtensionList() const { return Text(2); }
    const wchar_t* MultiExtensionList() const { return Text(3); }

private:
    uint32_t Field(uint32_t offset) const;
    const wchar_t* Text(int index) const;

    unsigned char* data;
};
