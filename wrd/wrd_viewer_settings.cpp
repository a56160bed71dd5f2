/*
 * Moves the viewer's settings between a fixed-layout record and the registry under the current
 * user. One table gives each stored field's value name, kind and place in the record, and both
 * loading and saving walk it, so the two directions cannot drift apart. Loading starts from the
 * defaults and replaces only what the key holds in a fitting form; applying saves first and then
 * passes the record to the link. The free functions wrap this for callers that keep a record of
 * their own.
 */
#include "wrd/wrd_viewer_settings.h"

#include <windows.h>

#include <cstring>
#include <string>

#include "base/settings/product_names.h"
#include "base/settings/settings_records.h"
#include "base/text/zr_string.h"
#include "wrd/wrd_viewer_link.h"

namespace {

const wchar_t SettingsKey[] =
    L"Software\\" ZR_MAKER_NAME L"\\" ZR_REGISTRY_PROGRAM_NAME L"\\DPX\\DpwWRD";

enum class Kind {
    Text,
    Flag,
    Number
};

// The offset and size address the field as raw bytes in the record; the size is used for texts
// only, since a flag is one byte and a number four.
struct Row {
    const wchar_t* name;
    Kind kind;
    size_t offset;
    size_t bytes;
};

// The value name is given apart from the field because names such as "40Attr" are not valid
// identifiers.
#define ZR_ROW(name, kind, field)                                                                  \
    { name, kind, offsetof(ZrWrdViewerSettings, field), sizeof(ZrWrdViewerSettings::field) }

// In the table's order.
const Row Rows[] = {
    ZR_ROW(L"WindowsFont", Kind::Text, WindowsFont),
    ZR_ROW(L"FontX2Font01", Kind::Text, FontX2Font01),
    ZR_ROW(L"FontX2Font02", Kind::Text, FontX2Font02),
    ZR_ROW(L"FontX2Font03", Kind::Text, FontX2Font03),
    ZR_ROW(L"FontX2Enable01", Kind::Flag, FontX2Enable01),
    ZR_ROW(L"FontX2Enable02", Kind::Flag, FontX2Enable02),
    ZR_ROW(L"FontX2Enable03", Kind::Flag, FontX2Enable03),
    ZR_ROW(L"UseGRPH", Kind::Flag, UseGRPH),
    ZR_ROW(L"Quick", Kind::Flag, Quick),
    ZR_ROW(L"WaitEmu", Kind::Flag, WaitEmu),
    ZR_ROW(L"Offset", Kind::Number, Offset),
    ZR_ROW(L"TextDot", Kind::Flag, TextDot),
    ZR_ROW(L"DirCMD", Kind::Flag, DirCMD),
    ZR_ROW(L"SmoothFade", Kind::Flag, SmoothFade),
    ZR_ROW(L"40Attr", Kind::Flag, Attr40),
    ZR_ROW(L"PreferDV", Kind::Flag, PreferDV),
    ZR_ROW(L"ProgressDV", Kind::Flag, ProgressDV),
    ZR_ROW(L"BeatBug", Kind::Flag, BeatBug),
    ZR_ROW(L"Registry Data Version", Kind::Number, RegistryDataVersion),
};

#undef ZR_ROW

}  // namespace

void ZrWrdViewerSettings::SetDefaults() {
    memset(this, 0, sizeof(*this));
    ZrStrCpy(WindowsFont, L"ＭＳ ゴシック", sizeof(WindowsFont));
    UseGRPH = 1;
    WaitEmu = 1;
    DirCMD = 1;
    Attr40 = 1;
    PreferDV = 1;
    ProgressDV = 1;
    // No table row covers this byte, so it is neither loaded nor saved, and a loaded record has 1
    // here.
    reserved3 = 1;
    BeatBug = 1;
    RegistryDataVersion = 1;
}

void ZrWrdViewerSettings::Load() {
    SetDefaults();
    // A second copy is needed because a text query writes straight into the record and may spoil
    // the default there before the value is rejected.
    ZrWrdViewerSettings defaults;
    defaults.SetDefaults();
    HKEY key = nullptr;
    if (RegOpenKeyW(HKEY_CURRENT_USER, SettingsKey, &key) != ERROR_SUCCESS)
        return;
    uint8_t* record = reinterpret_cast<uint8_t*>(this);
    for (const Row& row : Rows) {
        DWORD type = 0;
        if (row.kind == Kind::Text) {
            DWORD bytes = DWORD(row.bytes);
            wchar_t* field = reinterpret_cast<wchar_t*>(record + row.offset);
            const LONG result = RegQueryValueExW(key, row.name, nullptr, &type,
                                                 reinterpret_cast<BYTE*>(field), &bytes);
            // Missing, too long, of another type, or without its terminator
            // within the field: the default.
            const size_t chars = row.bytes / sizeof(wchar_t);
            // WindowsFont has 128 characters, so a text of 127 is the longest accepted.
            if (result != ERROR_SUCCESS || type != REG_SZ || wcsnlen(field, chars) >= chars) {
                memcpy(field, reinterpret_cast<const uint8_t*>(&defaults) + row.offset, row.bytes);
            } else {
                // What the value did not fill stays cleared.
                memset(reinterpret_cast<uint8_t*>(field) + bytes, 0, row.bytes - bytes);
            }
            continue;
        }
        DWORD value = 0, bytes = sizeof(value);
        const bool read =
            RegQueryValueExW(key, row.name, nullptr, &type, reinterpret_cast<BYTE*>(&value),
                             &bytes) == ERROR_SUCCESS &&
            type == REG_DWORD && bytes == sizeof(value);
        if (!read)
            continue;  // the default stays
        // Any nonzero value becomes 1, so 5 in the registry loads as 1.
        if (row.kind == Kind::Flag)
            record[row.offset] = value ? 1 : 0;
        else
            memcpy(record + row.offset, &value, sizeof(value));
    }
    RegCloseKey(key);
}

void ZrWrdViewerSettings::Save() {
    HKEY key = nullptr;
    if (RegCreateKeyW(HKEY_CURRENT_USER, SettingsKey, &key) != ERROR_SUCCESS)
        return;
    const uint8_t* record = reinterpret_cast<const uint8_t*>(this);
    for (const Row& row : Rows) {
        if (row.kind == Kind::Text) {
            const wchar_t* text = reinterpret_cast<const wchar_t*>(record + row.offset);
            // Leaves room for the terminator, so that Load accepts what is written: at most 127
            // characters plus the terminator fill the 256 bytes of WindowsFont.
            const size_t chars = wcsnlen(text, row.bytes / sizeof(wchar_t) - 1);
            std::wstring value(text, chars);
            RegSetValueExW(key, row.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                           DWORD((chars + 1) * sizeof(wchar_t)));
            continue;
        }
        DWORD value = 0;
        if (row.kind == Kind::Flag)
            value = record[row.offset];
        else
            memcpy(&value, record + row.offset, sizeof(value));
        RegSetValueExW(key, row.name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof(value));
    }
    RegCloseKey(key);
}

void ZrWrdViewerSettings::Apply() {
    // A failed save is not reported, and the viewer is still handed the record.
    Save();
    ZrWrdViewerApplySettings(*this);
}

void ZrLoadDpwWrdSettings(ZrWrdViewerSettings* settings) {
    settings->Load();
}

void ZrSaveDpwWrdSettings(const ZrWrdViewerSettings& settings) {
    // Save is not const, hence the copy; unlike Apply, this does not reach the viewer.
    ZrWrdViewerSettings copy = settings;
    copy.Save();
}

void ZrGetDpwWrdPath(wchar_t* buffer, int bytes) {
    ZrSearchPathOptions paths;
    paths.LoadSave(true);
    ZrStrCpy(buffer, paths.DpwWRD, bytes);
}
