/*
 * Reads the recipe's text lines into its fields and answers which sample formats a device takes.
 * Read splits a line at its first '=' and stores the value under the matching key, with two
 * helpers for the comma-separated lists. Lines are applied in file order, so a later one replaces
 * an earlier one.
 */
#include "plugins/zrwavout/wav_recipe.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>

namespace {

// Stops at the first item that is not a number: "32,24" gives both, "16,,8" gives just 16. An
// empty text gives an empty list, with which the device accepts no format.
std::vector<int32_t> ParseDepths(const wchar_t* text) {
    std::vector<int32_t> depths;
    while (*text) {
        wchar_t* end = nullptr;
        const long value = wcstol(text, &end, 10);
        if (end == text)
            break;
        depths.push_back(static_cast<int32_t>(value));
        text = *end == L',' ? end + 1 : end;
    }
    return depths;
}

// "Write:3,7" gives a rule for the third Write and one for the seventh call of any name. Items
// whose number is 0 or unreadable are dropped, since counting starts at 1.
std::vector<ZrWavFailRule> ParseFails(const wchar_t* text) {
    std::vector<ZrWavFailRule> rules;
    std::wstring all(text);
    size_t at = 0;
    while (at < all.size()) {
        size_t end = all.find(L',', at);
        if (end == std::wstring::npos)
            end = all.size();
        const std::wstring item = all.substr(at, end - at);
        const size_t colon = item.find(L':');
        ZrWavFailRule rule;
        const std::wstring number = colon == std::wstring::npos ? item : item.substr(colon + 1);
        rule.number = _wcstoui64(number.c_str(), nullptr, 10);
        if (colon != std::wstring::npos) {
            for (wchar_t c : item.substr(0, colon))
                rule.call.push_back(static_cast<char>(c));
        }
        if (rule.number)
            rules.push_back(rule);
        // After the last item this lies past the end of the text, which ends the loop.
        at = end + 1;
    }
    return rules;
}

}  // namespace

void ZrWavRecipe::Read(const wchar_t* path) {
    FILE* file = _wfopen(path, L"rt, ccs=UTF-8");
    if (!file)
        return;
    wchar_t line[1024];
    while (fgetws(line, 1024, file)) {
        wchar_t* end = line + wcslen(line);
        // The line end must go, or "virtual" would not match in the comparison below and names and
        // paths would end in a line break.
        while (end > line && (end[-1] == L'\n' || end[-1] == L'\r'))
            *--end = 0;
        // Cuts at the first '=', so a value may contain more of them. Spaces are not trimmed:
        // "clock =virtual" has the unknown key "clock ".
        wchar_t* equal = wcschr(line, L'=');
        if (!equal)
            continue;
        *equal = 0;
        const std::wstring key = line;
        const wchar_t* value = equal + 1;
        // Worked out for every key but used by the numeric ones; text that is no number gives 0.
        const long long number = _wtoi64(value);
        if (key == L"interface")
            interfaceVersion = static_cast<uint32_t>(number);
        else if (key == L"version")
            version = static_cast<uint32_t>(number);
        else if (key == L"limit")
            limit = static_cast<int32_t>(number);
        else if (key == L"flags")
            flags = static_cast<uint32_t>(number);
        else if (key == L"name")
            name = value;
        else if (key == L"depths")
            depths[0] = depths[1] = ParseDepths(value);
        else if (key == L"depths1")
            depths[0] = ParseDepths(value);
        else if (key == L"depths2")
            depths[1] = ParseDepths(value);
        else if (key == L"dsd")
            dsd = number != 0;
        else if (key == L"clock")
            clock = wcscmp(value, L"virtual") == 0 ? ZrWavClock::Virtual : ZrWavClock::Real;
        else if (key == L"buffer")
            bufferBlocks = number < 1 ? 1u : static_cast<uint32_t>(number);
        else if (key == L"folder")
            folder = value;
        else if (key == L"log")
            log = value;
        else if (key == L"fail")
            fails = ParseFails(value);
        else if (key == L"volume")
            volume = static_cast<uint32_t>(number);
        else if (key == L"speed")
            speed = static_cast<uint32_t>(number);
    }
    fclose(file);
}

// The sign counts, so -32 and 32 are different formats. The range check keeps the index inside the
// array, also for the -1 of an unknown device.
bool ZrWavRecipe::Accepts(int device, int32_t format) const {
    if (device < 0 || device > 1)
        return false;
    for (int32_t depth : depths[device]) {
        if (depth == format)
            return true;
    }
    return false;
}
