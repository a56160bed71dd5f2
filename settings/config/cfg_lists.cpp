#include "settings/config/cfg_lists.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "base/text/string_table.h"
#include "media/file_types.h"
#include "resources/string_ids.h"
#include "ui/combo_box.h"
#include "ui/form.h"
#include "ui/window.h"

namespace {

// The colour names are the strings 270..289, in table order.
constexpr int kFirstColourName = IDS_COLOUR_BLACK;
constexpr int32_t kColours[kZrCfgColourCount] = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF,
    0xFFFFFF, 0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080,
    0x808080, 0xC0C0C0, 0xF0CAA6, 0xF0FBFF, 0xC0DCC0, 0xA4A0A0,
};
constexpr int kSmallestSize = 6;
constexpr int kLargestSize = 18;
constexpr int kDefaultSize = 9;

int TableIndex(int32_t colour) {
    for (int i = 0; i < kZrCfgColourCount; i++)
        if (kColours[i] == colour)
            return i;
    return -1;
}

struct FamilyEntry {
    std::wstring name;
    bool fixedPitch;
};

int CALLBACK AddFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
    auto* families = reinterpret_cast<std::vector<FamilyEntry>*>(data);
    if (font->lfCharSet == SYMBOL_CHARSET || font->lfFaceName[0] == L'@')
        return 1;
    std::wstring name(font->lfFaceName, wcsnlen(font->lfFaceName, 31));
    for (const FamilyEntry& entry : *families)
        if (entry.name == name)
            return 1;
    families->push_back({name, (font->lfPitchAndFamily & 3) == FIXED_PITCH});
    return 1;
}

std::wstring Trimmed(const std::wstring& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && iswspace(text[first]))
        first++;
    while (last > first && iswspace(text[last - 1]))
        last--;
    return text.substr(first, last - first);
}

}  // namespace

int32_t ZrCfgColour(int index) {
    return index >= 0 && index < kZrCfgColourCount ? kColours[index] : 0;
}

int ZrColourListIndex(const ZrColourList& list, int32_t colour) {
    int index = TableIndex(colour);
    if (index < 0) {
        if (list.extra)
            return 0;
        index = std::max(0, TableIndex(list.own));
    }
    return index + (list.extra ? 1 : 0);
}

int32_t ZrColourListValue(const ZrColourList& list, int index) {
    if (list.extra) {
        if (index <= 0)
            return list.own;
        index--;
    }
    return index >= 0 && index < kZrCfgColourCount ? kColours[index] : list.own;
}

void ZrFillColourList(TComboBox& box, const ZrColourList& list, int extraString) {
    box.Clear();
    if (list.extra)
        box.Add(ZrLoadStr(extraString));
    for (int i = 0; i < kZrCfgColourCount; i++)
        box.Add(ZrLoadStr(kFirstColourName + i));
}

void ZrFillSizeList(TComboBox& box) {
    box.Clear();
    for (int size = kSmallestSize; size <= kLargestSize; size++)
        box.Add(std::to_wstring(size));
}

int ZrSizeListIndex(int32_t size) {
    if (size < kSmallestSize || size > kLargestSize)
        size = kDefaultSize;
    return size - kSmallestSize;
}

std::vector<std::wstring> ZrFontFamilies(uint8_t charSet) {
    std::vector<FamilyEntry> families;
    LOGFONTW wanted = {};
    wanted.lfCharSet = charSet;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &wanted, AddFamily, reinterpret_cast<LPARAM>(&families), 0);
    ReleaseDC(nullptr, dc);
    std::stable_sort(families.begin(), families.end(),
                     [](const FamilyEntry& a, const FamilyEntry& b) {
                         if (a.fixedPitch != b.fixedPitch)
                             return a.fixedPitch;
                         return a.name < b.name;
                     });
    std::vector<std::wstring> names;
    for (const FamilyEntry& entry : families)
        names.push_back(entry.name);
    return names;
}

std::wstring ZrJapaneseUiFace() {
    const std::wstring wanted = L"MS UI Gothic";
    std::vector<std::wstring> faces = ZrFontFamilies(SHIFTJIS_CHARSET);
    if (faces.empty() || std::find(faces.begin(), faces.end(), wanted) != faces.end())
        return wanted;
    return faces.front();
}

int32_t ZrTextToInt(const std::wstring& text, int32_t fallback) {
    std::wstring number = Trimmed(text);
    if (number.empty())
        return fallback;
    size_t at = number[0] == L'-' || number[0] == L'+' ? 1 : 0;
    if (at == number.size())
        return fallback;
    int64_t value = 0;
    for (size_t i = at; i < number.size(); i++) {
        if (number[i] < L'0' || number[i] > L'9')
            return fallback;
        value = value * 10 + (number[i] - L'0');
        if (value > int64_t(INT32_MAX) + 1)
            return fallback;
    }
    if (number[0] == L'-')
        value = -value;
    if (value > INT32_MAX || value < INT32_MIN)
        return fallback;
    return int32_t(value);
}

double ZrTextToFloat(const std::wstring& text, double fallback) {
    std::wstring number = Trimmed(text);
    if (number.empty())
        return fallback;
    wchar_t* end = nullptr;
    double value = wcstod(number.c_str(), &end);
    if (end != number.c_str() + number.size() || !std::isfinite(value))
        return fallback;
    return value;
}

std::wstring ZrMsToSecondsText(int32_t ms) {
    wchar_t text[32];
    swprintf(text, 32, L"%.3f", ms / 1000.0);
    std::wstring result = text;
    while (!result.empty() && result.back() == L'0')
        result.pop_back();
    if (!result.empty() && result.back() == L'.')
        result.pop_back();
    return result;
}

std::wstring ZrMultiSongExtsText(bool defaults) {
    const wchar_t* const* table = nullptr;
    wchar_t* text = nullptr;
    if (defaults)
        ZrGetDefaultMultiSongExts(&table, &text);
    else
        ZrGetMultiSongExts(&table, &text);
    std::wstring result = text ? text : L"";
    free(text);
    return result;
}

void ZrRememberedPlace::Apply(TForm& form) {
    if (known) {
        SetWindowPos(form.Handle(), nullptr, left, top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return;
    }
    form.CenterOnScreen();
    Keep(form);
}

void ZrRememberedPlace::Keep(const TForm& form) {
    RECT place = form.BoundsRect();
    known = true;
    left = place.left;
    top = place.top;
}

TFormArgs ZrSettingsFormArgs(const wchar_t* className, const wchar_t* caption, TForm* owner,
                             bool dialogBorder, int clientWidth, int clientHeight, TFont& font) {
    TFormArgs args;
    args.className = className;
    args.name = className + 1;
    args.caption = caption;
    args.owner = owner;
    args.borderStyle = dialogBorder ? bsDialog : bsSingle;
    args.clientWidth = clientWidth;
    args.clientHeight = clientHeight;
    args.dialogKeys = true;
    font.SetName(ZrJapaneseUiFace());
    args.font = &font;
    return args;
}
