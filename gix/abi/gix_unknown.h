// The object rules every gix interface follows: a pointer to an object whose
// first member points to a table of functions; slots 0 to 2 are
// QueryInterface, AddRef and Release, the interface's operations follow from
// slot 3 in declaration order. No virtual destructor, no C++ bool and no
// exception crosses the boundary; each slot has a name of its own, since
// overloaded virtual functions are laid out differently by other compilers.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Calling convention of every slot and of the entry point (COM's: stdcall on
// 32-bit Windows, the one convention on x64).
#define GIX_CALL STDMETHODCALLTYPE

constexpr HRESULT GixOk = 0;
constexpr HRESULT GixInvalidArg = static_cast<HRESULT>(0x80070057);   // E_INVALIDARG
constexpr HRESULT GixNoInterface = static_cast<HRESULT>(0x80004002);  // E_NOINTERFACE

// Records that hold pointers have the natural layout of each bitness: the
// documented offsets are those of the 64-bit build, and a 32-bit build (whose
// runner hosts 32-bit plug-ins) lays the same fields out with 4-byte pointers.
// Each record states both layouts with GixLayout(offset in 64-bit, offset in
// 32-bit), checked at compile time in both builds.
constexpr size_t GixLayout(size_t offset64, size_t offset32) {
    return sizeof(void*) == 8 ? offset64 : offset32;
}
static_assert(sizeof(void*) == 8 || sizeof(void*) == 4);

constexpr bool GixIsEqualId(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i])
            return false;
    }
    return true;
}

// IUnknown's identifier {00000000-0000-0000-C000-000000000046}; every object answers it.
inline constexpr GUID IID_IGixUnknown = {
    0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

struct IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixUnknown;
    // 0: E_INVALIDARG when out is null; 0 after storing the object (one more
    // reference) for the own identifier or IUnknown's; else E_NOINTERFACE and null.
    virtual HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) = 0;
    // 1, 2: the new reference count; Release to 0 destroys the object.
    virtual uint32_t GIX_CALL AddRef() = 0;
    virtual uint32_t GIX_CALL Release() = 0;
};
