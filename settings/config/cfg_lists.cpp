/*
 * Helpers shared by settings windows: they fill combo boxes with colours, fonts and sizes, turn
 * list positions into settings and back, read numbers from text, and prepare, place and measure
 * windows and controls. Each colour or size list has its index function, which must agree with the
 * order its fill function adds entries in. The colour and font lists also install a draw handler
 * that holds its own copy of the data, so the caller's list may go once the box is filled. The
 * font functions share one enumeration callback, AddFamily, which decides which families count at
 * all.
 */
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
#include "base/settings/app_options.h"
#include "ui/combo_box.h"
#include "ui/graphics.h"
#include "ui/form.h"
#include "ui/window.h"

namespace {

// The colour names are the strings 270..289, in table order.
constexpr int kFirstColourName = IDS_COLOUR_BLACK;
// The position ties a colour to its name string, so a colour inserted in the middle needs its name
// moved in the string table too. Raising the count without adding a value here would give a second
// black, as missing elements are zero.
constexpr int32_t kColours[kZrCfgColourCount] = {
    0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF,
    0xFFFFFF, 0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080,
    0x808080, 0xC0C0C0, 0xF0CAA6, 0xF0FBFF, 0xC0DCC0, 0xA4A0A0,
};
constexpr int kSmallestSize = 6;
constexpr int kLargestSize = 18;
constexpr int kDefaultSize = 9;

// The table position of an exact match, or -1 for a colour it does not hold.
int TableIndex(int32_t colour) {
    for (int i = 0; i < kZrCfgColourCount; i++)
        if (kColours[i] == colour)
            return i;
    return -1;
}

// Called by GDI for each font found. It returns 1 in every case because 0 would end the
// enumeration. Symbol fonts and the "@" faces for vertical writing are left out, and a family
// reported again, for another style or character set, keeps its first entry.
int CALLBACK AddFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
    auto* families = reinterpret_cast<std::vector<ZrFontFamily>*>(data);
    if (font->lfCharSet == SYMBOL_CHARSET || font->lfFaceName[0] == L'@')
        return 1;
    std::wstring name(font->lfFaceName, wcsnlen(font->lfFaceName, 31));
    for (const ZrFontFamily& entry : *families)
        if (entry.name == name)
            return 1;
    // The low two bits of the field hold the pitch, the rest the family, hence the mask.
    families->push_back({name, (font->lfPitchAndFamily & 3) == FIXED_PITCH});
    return 1;
}

// The background of an owner-drawn entry: the highlight for the entry under
// the selection, the window colour otherwise; the text colour to go with it.
void PaintEntryBack(const DRAWITEMSTRUCT& entry) {
    const bool highlighted = (entry.itemState & (ODS_SELECTED | ODS_FOCUS)) != 0;
    FillRect(entry.hDC, &entry.rcItem,
             GetSysColorBrush(highlighted ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    SetTextColor(entry.hDC, GetSysColor(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    SetBkMode(entry.hDC, TRANSPARENT);
}

std::wstring EntryText(const DRAWITEMSTRUCT& entry) {
    // The length leaves out the terminator, so the buffer gets one character more and is cut back
    // to what was copied. An error is negative and gives an empty text, like an empty entry.
    const LRESULT length = SendMessageW(entry.hwndItem, CB_GETLBTEXTLEN, entry.itemID, 0);
    if (length <= 0)
        return {};
    std::wstring text(size_t(length) + 1, L'\0');
    const LRESULT got =
        SendMessageW(entry.hwndItem, CB_GETLBTEXT, entry.itemID, LPARAM(text.data()));
    text.resize(got > 0 ? size_t(got) : 0);
    return text;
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

// A position outside the table gives 0, which is also the value of its first colour, so the result
// does not tell the two apart.
int32_t ZrCfgColour(int index) {
    return index >= 0 && index < kZrCfgColourCount ? kColours[index] : 0;
}

// With an extra entry the table starts at position 1: 0xFF0000, second in the table, is at 2. A
// colour outside the table selects the extra entry, or without one the list's own colour, or the
// first entry if the table lacks that too.
int ZrColourListIndex(const ZrColourList& list, int32_t colour) {
    int index = TableIndex(colour);
    if (index < 0) {
        if (list.extra)
            return 0;
        index = std::max(0, TableIndex(list.own));
    }
    return index + (list.extra ? 1 : 0);
}

// The reverse of ZrColourListIndex: with an extra entry, position 2 is table position 1. No
// selection (-1) gives the list's own colour in both layouts. A colour outside the table does not
// survive the round trip, as it comes back as the own colour.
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
    // This entry must come first, since both index functions take position 0 for it.
    if (list.extra)
        box.Add(ZrLoadStr(extraString));
    for (int i = 0; i < kZrCfgColourCount; i++)
        box.Add(ZrLoadStr(kFirstColourName + i));
    box.OnDrawEntry = [list](const DRAWITEMSTRUCT& entry) {
        PaintEntryBack(entry);
        // Windows passes -1 when there is no entry to draw; the background is all that is painted
        // then.
        if (int(entry.itemID) < 0)
            return;
        // A square as high as the entry, inset by a pixel, then the name.
        const RECT& item = entry.rcItem;
        const int side = item.bottom - item.top;
        RECT swatch = {item.left + 1, item.top + 1, item.left + side - 1, item.bottom - 1};
        const int32_t colour = ZrColourListValue(list, int(entry.itemID));
        // The "none" colour leaves the square unfilled, showing the background inside its frame.
        if (colour != kZrClNone) {
            HBRUSH fill = CreateSolidBrush(ColorToRGB(colour));
            FillRect(entry.hDC, &swatch, fill);
            DeleteObject(fill);
        }
        // A stock brush belongs to the system and needs no DeleteObject, unlike the solid one
        // above.
        FrameRect(entry.hDC, &swatch, HBRUSH(GetStockObject(BLACK_BRUSH)));
        const std::wstring name = EntryText(entry);
        RECT text = {swatch.right + 2, item.top, item.right, item.bottom};
        DrawTextW(entry.hDC, name.c_str(), int(name.size()), &text,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    };
}

// The pitch flags are looked up by entry position, so the box has to keep the entries in the order
// they are added here.
void ZrFillFontList(TComboBox& box, const std::vector<ZrFontFamily>& families) {
    box.Clear();
    std::vector<bool> fixedPitch;
    for (const ZrFontFamily& family : families) {
        box.Add(family.name);
        fixedPitch.push_back(family.fixedPitch);
    }
    box.OnDrawEntry = [fixedPitch](const DRAWITEMSTRUCT& entry) {
        PaintEntryBack(entry);
        const int index = int(entry.itemID);
        if (index < 0)
            return;
        HFONT bold = nullptr;
        HGDIOBJ old = nullptr;
        // Fixed-pitch families are drawn in bold, made from the font already in the device context
        // so that face and size stay. The bounds check lets an entry added to the box later draw
        // in the normal weight.
        if (size_t(index) < fixedPitch.size() && fixedPitch[size_t(index)]) {
            LOGFONTW face = {};
            GetObjectW(GetCurrentObject(entry.hDC, OBJ_FONT), sizeof(face), &face);
            face.lfWeight = FW_BOLD;
            bold = CreateFontIndirectW(&face);
            old = SelectObject(entry.hDC, bold);
        }
        const std::wstring name = EntryText(entry).substr(0, 31);
        RECT text = entry.rcItem;
        text.left += 2;
        text.top += 1;
        DrawTextW(entry.hDC, name.c_str(), int(name.size()), &text, DT_SINGLELINE | DT_NOPREFIX);
        // The old font goes back first: a font must not be deleted while it is selected into a
        // device context.
        if (bold) {
            SelectObject(entry.hDC, old);
            DeleteObject(bold);
        }
    };
}

void ZrFillSizeList(TComboBox& box) {
    box.Clear();
    for (int size = kSmallestSize; size <= kLargestSize; size++)
        box.Add(std::to_wstring(size));
}

// The position in the list of ZrFillSizeList, which starts at 6: size 9 is at 3. A size outside 6
// to 18 selects the default, so 30 gives 3 as well.
int ZrSizeListIndex(int32_t size) {
    if (size < kSmallestSize || size > kLargestSize)
        size = kDefaultSize;
    return size - kSmallestSize;
}

// The face name stays empty, which asks GDI for the families of the whole character set.
// Fixed-pitch families come first, then the others, each group by name in plain character code
// order.
std::vector<ZrFontFamily> ZrFontFamilyList(uint8_t charSet) {
    std::vector<ZrFontFamily> families;
    LOGFONTW wanted = {};
    wanted.lfCharSet = charSet;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &wanted, AddFamily, reinterpret_cast<LPARAM>(&families), 0);
    ReleaseDC(nullptr, dc);
    std::stable_sort(families.begin(), families.end(),
                     [](const ZrFontFamily& a, const ZrFontFamily& b) {
                         if (a.fixedPitch != b.fixedPitch)
                             return a.fixedPitch;
                         return a.name < b.name;
                     });
    return families;
}

std::vector<std::wstring> ZrFontFamilies(uint8_t charSet) {
    std::vector<std::wstring> names;
    for (const ZrFontFamily& family : ZrFontFamilyList(charSet))
        names.push_back(family.name);
    return names;
}

// Looks for the exact name, letter case included. As the families come through AddFamily, a symbol
// font or a face starting with "@" counts as not installed.
bool ZrFontFamilyInstalled(const std::wstring& face, uint8_t charSet) {
    // A face name holds at most 31 characters; an empty one would ask for
    // every family.
    if (face.empty() || face.size() > 31)
        return false;
    LOGFONTW wanted = {};
    wanted.lfCharSet = charSet;
    // The structure was zeroed, so even a name of 31 characters stays terminated.
    wcsncpy(wanted.lfFaceName, face.c_str(), 31);
    std::vector<ZrFontFamily> families;
    HDC dc = GetDC(nullptr);
    EnumFontFamiliesExW(dc, &wanted, AddFamily, reinterpret_cast<LPARAM>(&families), 0);
    ReleaseDC(nullptr, dc);
    // The system matches the name without regard to case; the list does not.
    for (const ZrFontFamily& family : families)
        if (family.name == face)
            return true;
    return false;
}

// Without the wanted face it takes the first of the sorted list, which is a fixed-pitch one if
// there is any. With no Japanese font at all it returns the wanted name anyway, so the result is
// not empty.
std::wstring ZrJapaneseUiFace() {
    const std::wstring wanted = L"MS UI Gothic";
    if (ZrFontFamilyInstalled(wanted, SHIFTJIS_CHARSET))
        return wanted;
    const std::vector<std::wstring> faces = ZrFontFamilies(SHIFTJIS_CHARSET);
    if (faces.empty())
        return wanted;
    return faces.front();
}

// Accepts white space around an optional sign and decimal digits; anything else, such as "12a" or
// a lone "-", gives the fallback, as does a number outside 32 bits.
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
        // Stops long before 64 bits could overflow, yet lets 2147483648 through, since with a
        // minus sign it is the smallest 32-bit value. Without the sign the range check below
        // refuses it.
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
    // The whole text must be used up, so "1.5x" gives the fallback. "1e999" is read as infinity
    // and is refused too.
    if (end != number.c_str() + number.size() || !std::isfinite(value))
        return fallback;
    return value;
}

// Writes three decimals and then strips what says nothing: 1500 gives "1.5" and 2000 gives "2".
// The zeros of 10000 before the point are kept, because the loop stops at the point, which is
// removed after it.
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
    // Copied before the buffer is freed; a null text gives an empty result.
    std::wstring result = text ? text : L"";
    free(text);
    return result;
}

// Moves the window without changing its size, its place in the stacking order or the activation.
// The first time there is nothing to go back to, so it centres the window and records that place
// for the next call.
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

// Gives the font again to the controls that already use this very TFont object, found by address,
// so that they take up a change made to it. The search covers children at any depth, also below
// controls with another font, but the window itself is not set.
void ZrRefreshFont(TWindow& window, TFont& font) {
    std::vector<TWindow*> pending(window.Controls().begin(), window.Controls().end());
    while (!pending.empty()) {
        TWindow* control = pending.back();
        pending.pop_back();
        if (control->Font() == &font)
            control->SetFont(&font);
        pending.insert(pending.end(), control->Controls().begin(), control->Controls().end());
    }
}

// The width in pixels of the text alone; room for a border or a check box is up to the caller.
// With showsPrefix an "&" is measured as a visible character; otherwise "&Apply" is as wide as
// "Apply".
int ZrCaptionWidth(TWindow& control, bool showsPrefix) {
    const std::wstring text = control.Text();
    HDC dc = GetDC(control.Handle());
    // A fresh device context has the system font, so the control's own one must be selected for
    // the measure to fit.
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(control.Handle(), WM_GETFONT, 0, 0)));
    RECT box = {};
    DrawTextW(dc, text.c_str(), int(text.size()), &box,
              DT_CALCRECT | DT_SINGLELINE | (showsPrefix ? DT_NOPREFIX : 0));
    SelectObject(dc, old);
    ReleaseDC(control.Handle(), dc);
    return box.right - box.left;
}

TFormArgs ZrSettingsFormArgs(const wchar_t* className, const wchar_t* caption, TForm* owner,
                             bool dialogBorder, int clientWidth, int clientHeight, TFont& font) {
    TFormArgs args;
    args.className = className;
    // The form's name is the class name without its first letter, so "TCfgForm" gives "CfgForm";
    // the class name must not be empty.
    args.name = className + 1;
    args.caption = caption;
    args.owner = owner;
    args.borderStyle = dialogBorder ? bsDialog : bsSingle;
    args.clientWidth = clientWidth;
    args.clientHeight = clientHeight;
    args.dialogKeys = true;
    // Changes the caller's font, and the arguments then point to it, so it has to outlive their
    // use.
    font.SetName(ZrJapaneseUiFace());
    args.font = &font;
    return args;
}
