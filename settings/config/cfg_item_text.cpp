/*
 * Translates a settings item's text between three forms: the stored value, the label shown for it,
 * and whatever the user typed or picked. ZrCfgItemText does the mapping in both directions, and
 * ZrCfgNormalizeValue builds on it: label to value first, then the type's own tidying, then for
 * numbers and extension lists a second mapping, so that the corrected text can meet a listed
 * choice again. ZrCfgPickList offers the same labels that ZrCfgItemText can turn back into values.
 * The code keeps no state, and the item is read but not changed.
 */
#include "settings/config/cfg_item_text.h"

#include <cwchar>
#include <cwctype>
#include <utility>

#include "base/text/zr_string.h"
#include "gix/host/config_enumerator.h"

// A const at namespace scope is local to its file by default; the extern declarations in the
// header included above give these three their external linkage.
const wchar_t ZrCfgBinaryText[] = L"Click '...' or Ctrl+Enter";
const wchar_t ZrCfgPickEntry[] = L"...";
const wchar_t ZrCfgOpenFolderEntry[] = L"<Open folder>";

namespace {

// The longest text the window works with.
constexpr size_t kWorkingLength = 4095;

// The first count texts of a NUL-separated list (an empty text may be one).
std::vector<const wchar_t*> Entries(const wchar_t* list, int count) {
    // The entries point into the list itself and live no longer than it does. A null list or a
    // count of 0 gives none, and the count is what ends the walk, since an empty text does not.
    std::vector<const wchar_t*> entries;
    for (const wchar_t* at = list; at && int(entries.size()) < count; at += wcslen(at) + 1)
        entries.push_back(at);
    return entries;
}

// Values with the labels they show: a missing label lends the value.
std::vector<std::pair<const wchar_t*, const wchar_t*>> Choices(const ZrGixConfigEntry& item) {
    // Labels pair with values by position: three values with two labels show the third value as
    // itself, and labels beyond the last value are dropped.
    const auto values = Entries(item.values, item.valueCount);
    const auto labels = Entries(item.valueLabels, item.valueLabelCount);
    std::vector<std::pair<const wchar_t*, const wchar_t*>> choices;
    for (size_t i = 0; i < values.size(); ++i)
        choices.push_back({values[i], i < labels.size() ? labels[i] : values[i]});
    return choices;
}

// Whether the item has choices of its own (not just its default).
bool HasChoices(const ZrGixConfigEntry& item) {
    // Compares the pointers, not the texts: a values list that is the very default text counts as
    // no choices.
    return item.values && item.values != item.defaultText;
}

// Lowers A to Z and leaves other letters as they are, whatever the locale.
std::wstring Lowered(std::wstring text) {
    for (wchar_t& c : text)
        if (c >= L'A' && c <= L'Z')
            c = wchar_t(c - L'A' + L'a');
    return text;
}

// Takes the list apart at each slash and rebuilds it in the same order, lower case, with a leading
// dot on each extension and without repeats. "MID/.mid//kar" becomes ".mid/.kar": the second piece
// is already held, and the empty third one turns into a lone dot and is dropped.
std::wstring TidyExtensions(const std::wstring& text) {
    const std::wstring lowered = Lowered(text);
    std::wstring result;
    size_t start = 0;
    while (start <= lowered.size()) {
        size_t end = lowered.find(L'/', start);
        if (end == std::wstring::npos)
            end = lowered.size();
        std::wstring piece = lowered.substr(start, end - start);
        start = end + 1;
        if (piece.empty() || piece[0] != L'.')
            piece.insert(piece.begin(), L'.');
        // Pieces of nothing but dots, and pieces with a character from this set, are left out
        // without a message.
        if (piece.find_first_not_of(L'.') == std::wstring::npos ||
            piece.find_first_of(L"\"*:<>?\\|") != std::wstring::npos)
            continue;
        bool held = false;
        // Compares with whole entries of the result, so ".mi" is still added when ".mid" is there.
        for (size_t at = 0; at <= result.size() && !held;) {
            size_t next = result.find(L'/', at);
            if (next == std::wstring::npos)
                next = result.size();
            held = !result.empty() && result.compare(at, next - at, piece) == 0 &&
                   next - at == piece.size();
            at = next + 1;
        }
        if (held)
            continue;
        if (!result.empty())
            result += L'/';
        result += piece;
    }
    return result;
}

// The item's maximum counts one character more than the text may hold: 260 leaves 259. A maximum
// below 2 sets no limit of its own, and the working length alone applies.
std::wstring Cut(const std::wstring& text, const ZrGixConfigEntry& item) {
    std::wstring cut = text.substr(0, kWorkingLength);
    if (item.maximum.i >= 2 && cut.size() > size_t(item.maximum.i - 1))
        cut.resize(size_t(item.maximum.i - 1));
    return cut;
}

}  // namespace

// The names stand in the order of ZrCfgItemType, whose numbers index them.
const wchar_t* ZrCfgTypeName(unsigned type) {
    static const wchar_t* const names[] = {L"bool",   L"int",  L"float",  L"str",
                                           L"binary", L"file", L"folder", L"ext"};
    return type < 8 ? names[type] : L"unknown";
}

std::wstring ZrCfgItemText(const std::wstring& text, const ZrGixConfigEntry& item, bool toLabel) {
    if (item.type == ZrCfgBool) {
        bool on;
        // The words count in any letter case; other text is read as a number, with the item's
        // current value as the fallback, and anything but 0 is true.
        if (_wcsicmp(text.c_str(), L"true") == 0)
            on = true;
        else
            on = _wcsicmp(text.c_str(), L"false") != 0 &&
                 ZrStrToInt64(text.c_str(), item.value.i) != 0;
        return toLabel ? (on ? L"true" : L"false") : (on ? L"1" : L"0");
    }
    if (item.type == ZrCfgBinary)
        return ZrCfgBinaryText;
    // The first matching choice wins, so of two values with the same label the earlier one is
    // stored.
    for (const auto& [value, shown] : Choices(item)) {
        bool match;
        if (!toLabel) {
            match = text == value || text == shown;
        } else if (item.type == ZrCfgFloat) {
            // Reads twice with different fallbacks, to tell a real number from a fallback. With a
            // current value of 5, "abc" reads as 5 and then as 6, so it does not match the choice
            // "5", while "5.0" reads as 5 both times and does.
            const double read = ZrStrToDouble(text.c_str(), item.value.f);
            match = text == shown || (read == ZrStrToDouble(value, 0) &&
                                      ZrStrToDouble(text.c_str(), item.value.f + 1.0) == read);
        } else if (item.type == ZrCfgInt) {
            const long long read = ZrStrToInt64(text.c_str(), item.value.i);
            match = text == shown || (read == ZrStrToInt64(value, 0) &&
                                      ZrStrToInt64(text.c_str(), item.value.i + 1) == read);
        } else {
            match = text == value || text == shown;
        }
        if (match)
            return toLabel ? shown : value;
    }
    // No choice matched. An item with choices and no minimum or maximum text takes nothing outside
    // its list, so its default stands in; folders and the other items keep the text as given.
    if (item.type != ZrCfgFolder && !item.minimumText[0] && !item.maximumText[0] &&
        HasChoices(item))
        return item.defaultText;
    return text;
}

std::wstring ZrCfgNormalizeValue(const std::wstring& text, const ZrGixConfigEntry& item) {
    switch (item.type) {
    case ZrCfgBool:
    case ZrCfgBinary: return ZrCfgItemText(text, item, false);
    case ZrCfgExt:
        // Mapped before tidying, so that a label becomes its value and is not itself taken for an
        // extension, and again afterwards, so that the tidied list can match a choice.
        return ZrCfgItemText(TidyExtensions(ZrCfgItemText(text, item, false)), item, false);
    case ZrCfgFloat: {
        // Text that is no number falls back to the item's current value, which is then clamped
        // like typed input.
        double x = ZrStrToDouble(ZrCfgItemText(text, item, false).c_str(), item.value.f);
        if (x < item.minimum.f)
            x = item.minimum.f;
        if (x > item.maximum.f)
            x = item.maximum.f;
        wchar_t formatted[64];
        // Sixteen significant digits keep 0.1 as "0.1"; seventeen would store 0.10000000000000001.
        swprintf(formatted, 64, L"%.16g", x);
        return ZrCfgItemText(formatted, item, false);
    }
    case ZrCfgInt: {
        long long n = ZrStrToInt64(ZrCfgItemText(text, item, false).c_str(), item.value.i);
        if (n < item.minimum.i)
            n = item.minimum.i;
        if (n > item.maximum.i)
            n = item.maximum.i;
        // With limits 0 and 100, "250" is stored as "100", unless the item has a closed list of
        // choices without it; then the mapping gives the default.
        return ZrCfgItemText(std::to_wstring(n), item, false);
    }
    default: {
        std::wstring value = Cut(ZrCfgItemText(text, item, false), item);
        // The two picker entries are commands, not paths, so picking one must not store its
        // caption.
        if ((item.type == ZrCfgFile || item.type == ZrCfgFolder) &&
            (value == ZrCfgPickEntry || value == ZrCfgOpenFolderEntry))
            value.clear();
        return value;
    }
    }
}

std::vector<std::wstring> ZrCfgPickList(const ZrGixConfigEntry& item) {
    if (item.type == ZrCfgBool)
        return {L"false", L"true"};
    std::vector<std::wstring> list;
    if (item.type == ZrCfgBinary)
        return list;
    // Empty labels are skipped, so a position in this list need not be the position of the choice;
    // go back to the value through the text.
    for (const auto& choice : Choices(item))
        if (*choice.second)
            list.push_back(choice.second);
    if (item.type == ZrCfgFile || item.type == ZrCfgFolder) {
        list.push_back(ZrCfgPickEntry);
        list.push_back(ZrCfgOpenFolderEntry);
    }
    return list;
}
