/*
 * Reads, writes and deletes registry values below the program's own key, holding at most one open
 * handle, which Open replaces and the destructor closes. Open must succeed before the value
 * methods have any effect: with no key open, reads give the default or an empty text, writes do
 * nothing and deletions return false. DeleteAllSettings is the exception, as it closes the key and
 * works from the maker's key instead.
 */
#include "base/settings/reg_key.h"

#include <cwchar>

#include "base/settings/product_names.h"

const wchar_t ZrRegMakerKey[] = L"Software\\" ZR_MAKER_NAME L"\\";
const wchar_t ZrRegProgramKey[] = ZR_REGISTRY_PROGRAM_NAME L"\\";

namespace {

const int fullPathUnits = 256;
// The two fixed prefixes take 23 and 14 characters, so with a subkey of 214 and the terminator a
// path needs 252 of the 256 units. Longer maker or program names must lower this limit.
const int longestSubkey = 214;
const DWORD largestString = 4 * 1024 * 1024;

// Works depth first, because RegDeleteKeyW refuses a key that still has subkeys. A descendant that
// cannot be deleted makes the delete of its parent fail in turn, so false may follow a partial
// deletion.
bool DeleteTree(HKEY parent, const wchar_t* name) {
    HKEY child;
    if (RegOpenKeyExW(parent, name, 0, KEY_ALL_ACCESS, &child) == ERROR_SUCCESS) {
        DWORD subkeys = 0;
        if (RegQueryInfoKeyW(child, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
            // Counting down keeps the remaining indexes usable: of three subkeys, 2, 1 and 0 are
            // taken in turn, while counting up would skip the one that moves into a freed place.
            for (DWORD i = subkeys; i-- > 0;) {
                wchar_t subkey[256];
                DWORD units = 256;
                if (RegEnumKeyExW(child, i, subkey, &units, nullptr, nullptr, nullptr, nullptr) ==
                    ERROR_SUCCESS)
                    DeleteTree(child, subkey);
            }
        }
        RegCloseKey(child);
    }
    return RegDeleteKeyW(parent, name) == ERROR_SUCCESS;
}

}  // namespace

ZrRegKey::ZrRegKey() : key(nullptr), root(HKEY_CURRENT_USER) {}

ZrRegKey::~ZrRegKey() {
    Close();
}

bool ZrRegKey::Open(const wchar_t* subkey, bool create) {
    Close();
    if (!subkey)
        subkey = L"";
    if (*subkey == L'\\')
        ++subkey;
    size_t length = wcslen(subkey);
    // Must come before the unbounded copies below. A leading '\' is already dropped and does not
    // count towards the limit.
    if (length > size_t(longestSubkey))
        return false;
    wchar_t path[fullPathUnits];
    wcscpy(path, ZrRegMakerKey);
    wcscat(path, ZrRegProgramKey);
    wcscat(path, subkey);
    HKEY opened = nullptr;
    LONG result;
    if (create)
        result = RegCreateKeyExW(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                 nullptr, &opened, nullptr);
    else
        result = RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &opened);
    if (result != ERROR_SUCCESS)
        return false;
    key = opened;
    return true;
}

void ZrRegKey::Close() {
    if (key) {
        RegCloseKey(key);
        key = nullptr;
    }
}

int ZrRegKey::GetInt(const wchar_t* name, int defaultValue) {
    if (!key)
        return defaultValue;
    DWORD type = 0, value = 0, size = sizeof(value);
    // Only four bytes are offered, so a longer value fails the call itself; the size test catches
    // shorter ones.
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof(value))
        return defaultValue;
    return int(value);
}

wchar_t* ZrRegKey::GetStr(const wchar_t* name, wchar_t* buffer, int bytes) {
    if (!buffer || bytes < 2)
        return buffer;
    buffer[0] = 0;
    if (!key)
        return buffer;
    DWORD type = 0, size = 0;
    // Asks for type and size only, so an unsuitable value is refused before its bytes reach the
    // buffer.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return buffer;
    if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 || size > largestString ||
        size > DWORD(bytes))
        return buffer;
    // Offers the measured size, not the whole buffer: a value that has grown since the first query
    // fails here and reads as empty.
    DWORD read = size;
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &read) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ) || read > DWORD(bytes)) {
        buffer[0] = 0;
        return buffer;
    }
    // A stored value need not carry its terminator: one is added when there
    // is room; a value that fills the buffer must end with its own.
    const DWORD units = read / sizeof(wchar_t);
    // With an 8-byte buffer, "abc" stored without terminator (6 bytes) gets one at index 3, "abc"
    // stored with it (8 bytes) returns as it is, and "abcd" without one fills all four units and
    // becomes empty.
    if (units > 0 && buffer[units - 1] == 0)
        return buffer;
    if (units < DWORD(bytes) / sizeof(wchar_t))
        buffer[units] = 0;
    else
        buffer[0] = 0;
    return buffer;
}

void ZrRegKey::SetInt(const wchar_t* name, int value) {
    if (!key)
        return;
    DWORD data = DWORD(value);
    RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof(data));
}

void ZrRegKey::SetStr(const wchar_t* name, const wchar_t* text) {
    if (!key)
        return;
    if (!text)
        text = L"";
    // The registry expects the terminator in the byte count, so "ab" is written as 6 bytes.
    DWORD size = DWORD((wcslen(text) + 1) * sizeof(wchar_t));
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), size);
}

bool ZrRegKey::DeleteValue(const wchar_t* name) {
    if (!name || !key)
        return false;
    return RegDeleteValueW(key, name) == ERROR_SUCCESS;
}

bool ZrRegKey::DeleteSubKey(const wchar_t* name) {
    if (!name || !key)
        return false;
    wchar_t subkey[fullPathUnits];
    size_t length = wcslen(name);
    if (length >= size_t(fullPathUnits))
        return false;
    wcscpy(subkey, name);
    if (length > 0 && subkey[length - 1] == L'\\')
        subkey[length - 1] = 0;
    return DeleteTree(key, subkey);
}

bool ZrRegKey::DeleteAllSettings() {
    Close();
    HKEY maker;
    if (RegOpenKeyExW(root, ZrRegMakerKey, 0, KEY_ALL_ACCESS, &maker) != ERROR_SUCCESS)
        return false;
    wchar_t program[64];
    wcscpy(program, ZrRegProgramKey);
    // Cuts the final '\', leaving the bare key name for DeleteTree.
    program[wcslen(program) - 1] = 0;
    DeleteTree(maker, program);
    // Counted after the deletion, so a program key that survived it still counts and keeps the
    // maker's key in place, as does a failed query.
    DWORD subkeys = 1;
    bool empty = RegQueryInfoKeyW(maker, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                  nullptr, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                 subkeys == 0;
    RegCloseKey(maker);
    if (empty) {
        HKEY software;
        if (RegOpenKeyExW(root, L"Software", 0, KEY_ALL_ACCESS, &software) == ERROR_SUCCESS) {
            RegDeleteKeyW(software, ZR_MAKER_NAME);
            RegCloseKey(software);
        }
    }
    return empty;
}
