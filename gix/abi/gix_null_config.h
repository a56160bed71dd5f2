// A settings store that keeps nothing: getters give their defaults. Handed out
// when a plug-in has no real store.
#pragma once

#include <cstring>

#include "gix/abi/gix_config.h"
#include "gix/abi/gix_unknown_impl.h"

class ZrGixNullConfig : public ZrGixUnknownImpl<IGixConfig> {
public:
    uint32_t GIX_CALL SetInt(const wchar_t*, const wchar_t*, int64_t) override { return 0; }
    int64_t GIX_CALL GetInt(const wchar_t*, const wchar_t*, int64_t defaultValue) override {
        return defaultValue;
    }
    uint32_t GIX_CALL SetFloat(const wchar_t*, const wchar_t*, double) override { return 0; }
    double GIX_CALL GetFloat(const wchar_t*, const wchar_t*, double defaultValue) override {
        return defaultValue;
    }
    uint32_t GIX_CALL SetStr(const wchar_t*, const wchar_t*, const wchar_t*) override { return 0; }

    // Copies the default (at most bytes/2 units with the terminator) and returns
    // its size in bytes with the terminator.
    uint32_t GIX_CALL GetStr(const wchar_t*, const wchar_t*, wchar_t* buffer, uint32_t bytes,
                             const wchar_t* defaultValue) override {
        if (!defaultValue)
            defaultValue = L"";
        uint32_t length = static_cast<uint32_t>(wcslen(defaultValue));
        uint32_t units = bytes / 2;
        if (buffer && units > 0) {
            uint32_t keep = length < units - 1 ? length : units - 1;
            std::memcpy(buffer, defaultValue, keep * sizeof(wchar_t));
            buffer[keep] = 0;
        }
        return (length + 1) * sizeof(wchar_t);
    }

    uint32_t GIX_CALL SetBin(const wchar_t*, const wchar_t*, const void*, uint32_t) override {
        return 0;
    }

    uint32_t GIX_CALL GetBin(const wchar_t*, const wchar_t*, void* buffer,
                             uint32_t bytes) override {
        if (buffer)
            std::memset(buffer, 0, bytes);
        return 0;
    }
};
