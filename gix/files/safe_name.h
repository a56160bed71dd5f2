// The rule for one part of a path made from a name that comes from outside
// (an archive's member names): the host's extractions and the test archive
// plug-in check every part with it. Header only, so that a plug-in can use
// it without the host's libraries.
#pragma once

#include <cwchar>

namespace zr_safe_name {

// Names Windows opens as devices whatever the folder and extension.
inline bool IsDeviceName(const wchar_t* name) {
    static const wchar_t* const deviceNames[] = {L"CON",    L"PRN",     L"AUX",   L"NUL",
                                                 L"CONIN$", L"CONOUT$", L"CLOCK$"};
    // The device part ends at the first '.', blanks before it do not count.
    size_t length = 0;
    while (name[length] && name[length] != L'.')
        ++length;
    while (length > 0 && name[length - 1] == L' ')
        --length;
    for (const wchar_t* device : deviceNames) {
        if (wcslen(device) == length && _wcsnicmp(name, device, length) == 0)
            return true;
    }
    // COM0 to COM9 and LPT0 to LPT9, also with the superscript digits.
    if (length == 4 && (_wcsnicmp(name, L"COM", 3) == 0 || _wcsnicmp(name, L"LPT", 3) == 0)) {
        const wchar_t digit = name[3];
        return (digit >= L'0' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
    }
    return false;
}

}  // namespace zr_safe_name

// True when name can be one part of a path as it stands: not empty, not "."
// or "..", no separator, drive, stream or wildcard character, no control
// character, no trailing dot or blank (Windows would drop them and name
// another file), and no device name (CON, NUL, COM1 ...).
inline bool ZrIsSafeNamePart(const wchar_t* name) {
    if (!name || !*name)
        return false;
    for (const wchar_t* c = name; *c; ++c) {
        if (*c < 32 || wcschr(L"<>:\"/\\|?*", *c))
            return false;
    }
    const size_t length = wcslen(name);
    if (name[length - 1] == L'.' || name[length - 1] == L' ')
        return false;  // also refuses "." and ".."
    return !zr_safe_name::IsDeviceName(name);
}
