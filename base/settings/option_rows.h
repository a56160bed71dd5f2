#pragma once

// The row tables through which settings records load from and save to the
// registry: each row names a value and points to the field that holds it. A
// table ends at a row whose name is null.

#include <cstdint>

class ZrRegKey;

// A number value: exactly one of the two fields is set. A flag is read as a
// DWORD and holds 1 when that is not 0; it is written as the DWORD 0 or 1.
struct ZrOptionNumberRow {
    const wchar_t* name;
    int32_t* integer;
    int32_t integerDefault;
    uint8_t* flag;
    uint8_t flagDefault;
};

// A text value read into a buffer of bytes bytes; a missing value or one that
// does not fit reads as the empty text.
struct ZrOptionTextRow {
    const wchar_t* name;
    wchar_t* buffer;
    int bytes;
};

inline ZrOptionNumberRow ZrIntRow(const wchar_t* name, int32_t& field, int32_t defaultValue) {
    return {name, &field, defaultValue, nullptr, 0};
}
inline ZrOptionNumberRow ZrFlagRow(const wchar_t* name, uint8_t& field, uint8_t defaultValue) {
    return {name, nullptr, 0, &field, defaultValue};
}

// Reading from a key that is not open gives every row its default.
void ZrLoadNumberRows(ZrRegKey& key, const ZrOptionNumberRow* rows);
void ZrLoadTextRows(ZrRegKey& key, const ZrOptionTextRow* rows);
void ZrSaveNumberRows(ZrRegKey& key, const ZrOptionNumberRow* rows);
void ZrSaveTextRows(ZrRegKey& key, const ZrOptionTextRow* rows);
// Every field of the rows to its default; texts to empty.
void ZrDefaultNumberRows(const ZrOptionNumberRow* rows);
void ZrDefaultTextRows(const ZrOptionTextRow* rows);
