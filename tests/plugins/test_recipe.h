// What the test plug-ins share: the recipe that makes a copy of a plug-in
// behave one way, and the log files through which it tells the tests what
// the host asked of it.
//
// A recipe is the text file "<library path>.recipe" beside the library (UTF-8,
// one "key=value" a line), read once when the library loads. Tests copy a
// plug-in under other names with other recipes to build a plug-in tree.
#pragma once

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cwchar>

// One line of a recipe. Each field of the plug-in's recipe is offered the line
// by its key; only the field whose key matches takes the value.
class TestRecipeLine {
public:
    TestRecipeLine(const wchar_t* key, const wchar_t* value) : key_(key), value_(value) {}

    template <typename Value>
    void Number(const wchar_t* key, Value* field) const {
        if (!wcscmp(key_, key))
            *field = static_cast<Value>(_wtoi64(value_));
    }

    template <size_t Size>
    void Text(const wchar_t* key, wchar_t (&field)[Size]) const {
        if (!wcscmp(key_, key)) {
            wcsncpy(field, value_, Size - 1);
            field[Size - 1] = 0;
        }
    }

    // For plug-ins of the older interface, which speak ANSI.
    template <size_t Size>
    void Text(const wchar_t* key, char (&field)[Size]) const {
        if (!wcscmp(key_, key) &&
            !WideCharToMultiByte(CP_ACP, 0, value_, -1, field, Size, nullptr, nullptr))
            field[0] = 0;
    }

private:
    const wchar_t* key_;
    const wchar_t* value_;
};

// Reads the recipe beside `library` and hands each "key=value" line to
// `take` as a TestRecipeLine. No recipe file leaves every field as it is.
template <typename Take>
void ReadTestRecipe(HMODULE library, Take take) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(library, path, MAX_PATH);
    if (length == 0 || length + 8 > MAX_PATH)
        return;
    wcscat(path, L".recipe");
    FILE* file = _wfopen(path, L"rt, ccs=UTF-8");
    if (!file)
        return;
    wchar_t line[512];
    while (fgetws(line, 512, file)) {
        wchar_t* end = line + wcslen(line);
        while (end > line && (end[-1] == L'\n' || end[-1] == L'\r'))
            *--end = 0;
        wchar_t* equal = wcschr(line, L'=');
        if (!equal)
            continue;
        *equal = 0;
        take(TestRecipeLine(line, equal + 1));
    }
    fclose(file);
}

// The module-information fields that every gix test plug-in takes from its
// recipe: "interface", "version", "limit", "tags", "config", "guid" (1 and up:
// a fixed GUID made from the number) and "exts". The defaults are the kind's.
struct TestModuleRecipe {
    TestModuleRecipe(uint32_t interface, uint32_t tagFlags, uint32_t config,
                     const wchar_t* extensions)
        : interfaceVersion(interface), tags(tagFlags), hasConfig(config) {
        wcsncpy(exts, extensions, 255);
    }

    void Take(const TestRecipeLine& line) {
        line.Number(L"interface", &interfaceVersion);
        line.Number(L"version", &version);
        line.Number(L"limit", &limit);
        line.Number(L"tags", &tags);
        line.Number(L"config", &hasConfig);
        line.Number(L"guid", &guid);
        line.Text(L"exts", exts);
    }

    uint32_t interfaceVersion;
    uint32_t version = 1;
    int32_t limit = 0;
    uint32_t tags;
    uint32_t hasConfig;
    uint32_t guid = 0;
    wchar_t exts[256] = {};
};

// Appends one printf-formatted line to the log file `path`; an empty path
// means the recipe asked for no log.
inline void AppendTestLog(const wchar_t* path, const char* format, ...) {
    if (!path || !path[0])
        return;
    FILE* log = _wfopen(path, L"ab");
    if (!log)
        return;
    va_list arguments;
    va_start(arguments, format);
    vfprintf(log, format, arguments);
    va_end(arguments);
    fputc('\n', log);
    fclose(log);
}
