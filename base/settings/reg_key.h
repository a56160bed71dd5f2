#pragma once
#include <windows.h>

// The program's registry settings: every key lies below
// HKEY_CURRENT_USER\Software\Tesmer's Soft\ZrMIDI Player\ and callers name only
// the subkey (empty for that root). Reads take defaults; no operation reports
// the platform's error code.
class ZrRegKey {
public:
    ZrRegKey();
    ~ZrRegKey();
    ZrRegKey(const ZrRegKey&) = delete;
    ZrRegKey& operator=(const ZrRegKey&) = delete;

    // Closes any open key first. A null subkey counts as empty, one leading
    // '\' is dropped, 215 characters or more are refused. True when a key is
    // open afterwards.
    bool Open(const wchar_t* subkey, bool create);
    void Close();
    bool IsOpen() const { return key != nullptr; }

    // A REG_DWORD value, else the default.
    int GetInt(const wchar_t* name, int defaultValue);
    // A REG_SZ or REG_EXPAND_SZ value (unexpanded) that fits bytes with its
    // terminator (stored or added); the empty string otherwise (never cut).
    // Returns buffer.
    wchar_t* GetStr(const wchar_t* name, wchar_t* buffer, int bytes);
    void SetInt(const wchar_t* name, int value);
    // Null writes the empty string.
    void SetStr(const wchar_t* name, const wchar_t* text);
    bool DeleteValue(const wchar_t* name);
    // Deletes a subkey of the open key with everything below it.
    bool DeleteSubKey(const wchar_t* name);
    // Deletes the whole "ZrMIDI Player" tree, and the maker's key when no other
    // product's key is left in it (true then). No key is open afterwards.
    bool DeleteAllSettings();

    HKEY Handle() const { return key; }

private:
    HKEY key;
    HKEY root;
};

// The maker's key and the program's key below HKEY_CURRENT_USER.
extern const wchar_t ZrRegMakerKey[];    // Software\Tesmer's Soft\ (with the '\')
extern const wchar_t ZrRegProgramKey[];  // ZrMIDI Player\ (with the '\')
