// The calls a zrwavout module and its devices receive: each is counted, may
// be made to fail by the recipe, and gets one line in the log file:
//   <time> <device> <Call>[ <details>] -> <result>
// time: microseconds, on the device's virtual clock for a virtual-clock
// device, else since the module was made; device: the device's open number
// (1, 2, ... per module), 0 for the module's own calls. Lines are UTF-8;
// the file is opened for each line, so it can be read while devices live.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>

#include "plugins/zrwavout/wav_recipe.h"

class ZrWavCallLog {
public:
    explicit ZrWavCallLog(const ZrWavRecipe& recipe);
    ~ZrWavCallLog();
    ZrWavCallLog(const ZrWavCallLog&) = delete;
    ZrWavCallLog& operator=(const ZrWavCallLog&) = delete;

    // Counts one call of that name; true when the recipe makes it fail.
    bool Count(const char* call);
    void Write(uint64_t timeUs, uint32_t device, const char* call, const std::string& details,
               uint64_t result);
    uint64_t RealMicroseconds() const;

    static std::string Utf8(const wchar_t* text);

private:
    const ZrWavRecipe& recipe;
    CRITICAL_SECTION lock;
    uint64_t total = 0;
    std::map<std::string, uint64_t> counts;
    LARGE_INTEGER start;
    LARGE_INTEGER frequency;
};
