/*
 * Restores and saves the column widths and column order of a list view as comma-separated numbers.
 * ZrApplyListColumns parses both texts, sets the widths one by one and then the order in one
 * message; ZrReadListColumns asks the control for the same values and writes them in the form the
 * other reads. Widths are listed by column index, the order by position on screen. The list view's
 * header must already hold its columns.
 */
#include "app/list_columns.h"

#include <commctrl.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// Above this count Apply leaves the order alone, and Read reports only this many columns.
constexpr int MaxOrderedColumns = 32;
constexpr size_t MaxTextChars = 255;  // what a buffer of 512 bytes holds

// The comma-separated fields of text (its first 255 characters).
std::vector<std::wstring> Fields(const wchar_t* text) {
    std::vector<std::wstring> fields;
    std::wstring all = text ? text : L"";
    if (all.size() > MaxTextChars)
        all.resize(MaxTextChars);
    if (all.empty())
        return fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = all.find(L',', start);
        // Empty fields are kept so that later ones stay at their column: "80,,60" gives three
        // fields, and the middle column keeps its width.
        fields.push_back(all.substr(start, comma == std::wstring::npos ? comma : comma - start));
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
    return fields;
}

// A whole decimal number (blanks around it allowed); false when it is none.
bool ParseNumber(const std::wstring& field, long* value) {
    const wchar_t* start = field.c_str();
    wchar_t* end = nullptr;
    *value = wcstol(start, &end, 10);
    // wcstol leaves end at start when it finds no digits. What follows the number may only be
    // spaces, so "12px" is refused.
    if (end == start)
        return false;
    while (*end == L' ')
        ++end;
    return *end == 0;
}

void Append(std::wstring* text, long value, size_t limit) {
    std::wstring next = text->empty() ? L"" : L",";
    next += std::to_wstring(value);
    *text += next;
    // The limit is not reached by the calls below: 32 numbers of at most 11 characters and their
    // commas stay under 400.
    if (text->size() > limit)
        text->resize(limit);
}

void Store(const std::wstring& text, wchar_t* out, int capacity) {
    if (!out || capacity < 2)
        return;
    // The capacity counts bytes, at two per character, with one character kept for the terminator:
    // 512 gives 255 characters. Longer text is cut there.
    const size_t limit = static_cast<size_t>(capacity) / 2 - 1;
    const size_t n = text.size() < limit ? text.size() : limit;
    wmemcpy(out, text.c_str(), n);
    out[n] = 0;
}

}  // namespace

void ZrApplyListColumns(HWND view, const wchar_t* widths, const wchar_t* order) {
    HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0));
    if (!header)
        return;
    const int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    const std::vector<std::wstring> widthFields = Fields(widths);
    bool anyPositive = false;
    if (!widthFields.empty() && count > 0) {
        for (int column = 0; column < count && column < static_cast<int>(widthFields.size());
             ++column) {
            long width = 0;
            if (!ParseNumber(widthFields[static_cast<size_t>(column)], &width) || width < 0)
                continue;
            SendMessageW(view, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                         MAKELPARAM(static_cast<WORD>(width), 0));
            // A zero width is valid and hides its column, as in "80,0,60". Only when no field
            // gives a positive width are all columns sized automatically below, so the list cannot
            // come up with every column hidden.
            anyPositive = anyPositive || width > 0;
        }
    }
    if (!anyPositive) {
        for (int column = 0; column < count; ++column)
            SendMessageW(view, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                         MAKELPARAM(static_cast<WORD>(LVSCW_AUTOSIZE_USEHEADER), 0));
    }
    if (count > MaxOrderedColumns || count <= 0)
        return;
    std::vector<int> columns(static_cast<size_t>(count));
    const std::vector<std::wstring> orderFields = Fields(order);
    if (orderFields.empty()) {
        for (int n = 0; n < count; ++n)
            columns[static_cast<size_t>(n)] = n;
    } else {
        // The order must name each column once. For three columns "2,0,1" puts column 2 first,
        // while "0,0,1" or "2,0" leaves the present order as it is; fields beyond the column count
        // are ignored.
        if (static_cast<int>(orderFields.size()) < count)
            return;
        std::vector<bool> seen(static_cast<size_t>(count), false);
        for (int n = 0; n < count; ++n) {
            long index = 0;
            if (!ParseNumber(orderFields[static_cast<size_t>(n)], &index) || index < 0 ||
                index >= count || seen[static_cast<size_t>(index)])
                return;
            seen[static_cast<size_t>(index)] = true;
            columns[static_cast<size_t>(n)] = static_cast<int>(index);
        }
    }
    // Sent only once the whole order has passed, so a bad entry never leaves the columns half
    // moved.
    SendMessageW(view, LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(count),
                 reinterpret_cast<LPARAM>(columns.data()));
}

void ZrReadListColumns(HWND view, wchar_t* widths, int widthsCapacity, wchar_t* order,
                       int orderCapacity) {
    // Both buffers are written before the control is asked, so that the early returns below do not
    // leave old contents in them.
    Store(L"", widths, widthsCapacity);
    Store(L"", order, orderCapacity);
    HWND header = reinterpret_cast<HWND>(SendMessageW(view, LVM_GETHEADER, 0, 0));
    if (!header)
        return;
    int count = static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0));
    if (count > MaxOrderedColumns)
        count = MaxOrderedColumns;
    if (count <= 0)
        return;
    // Starts as zeros, so the entries are defined even if the control does not fill them.
    std::vector<int> columns(static_cast<size_t>(count), 0);
    SendMessageW(view, LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(count),
                 reinterpret_cast<LPARAM>(columns.data()));
    std::wstring widthText;
    std::wstring orderText;
    // One counter serves two meanings: for the widths it is the column index, for the order the
    // position on screen.
    for (int column = 0; column < count; ++column) {
        Append(&widthText,
               static_cast<long>(
                   SendMessageW(view, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0)),
               4096);
        Append(&orderText, columns[static_cast<size_t>(column)], 4096);
    }
    Store(widthText, widths, widthsCapacity);
    Store(orderText, order, orderCapacity);
}
