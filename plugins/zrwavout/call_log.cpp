/*
 * Counts calls, decides which of them the recipe makes fail, and appends log lines. One lock
 * guards the counters and the file, so several threads can share a log. The recipe is held by
 * reference and must outlive it.
 */
#include "plugins/zrwavout/call_log.h"

#include <cstdio>

ZrWavCallLog::ZrWavCallLog(const ZrWavRecipe& settings) : recipe(settings) {
    InitializeCriticalSection(&lock);
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
}

ZrWavCallLog::~ZrWavCallLog() {
    DeleteCriticalSection(&lock);
}

bool ZrWavCallLog::Count(const char* call) {
    EnterCriticalSection(&lock);
    const uint64_t any = ++total;
    const uint64_t named = ++counts[call];
    bool fail = false;
    for (const ZrWavFailRule& rule : recipe.fails) {
        // A rule without a name counts all calls, one with a name only its own: number 2 for
        // "Open" fails the second Open, whatever came between. Counts start at 1, so number 0
        // never matches.
        if (rule.call.empty() ? rule.number == any : rule.call == call && rule.number == named)
            fail = true;
    }
    LeaveCriticalSection(&lock);
    return fail;
}

void ZrWavCallLog::Write(uint64_t timeUs, uint32_t device, const char* call,
                         const std::string& details, uint64_t result) {
    if (recipe.log.empty())
        return;
    EnterCriticalSection(&lock);
    FILE* file = _wfopen(recipe.log.c_str(), L"ab");
    if (!file) {
        LeaveCriticalSection(&lock);
        return;
    }
    fprintf(file, "%llu %u %s%s%s -> %llu\n", static_cast<unsigned long long>(timeUs), device, call,
            details.empty() ? "" : " ", details.c_str(), static_cast<unsigned long long>(result));
    fclose(file);
    LeaveCriticalSection(&lock);
}

uint64_t ZrWavCallLog::RealMicroseconds() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    const uint64_t ticks = static_cast<uint64_t>(now.QuadPart - start.QuadPart);
    const uint64_t perSecond = static_cast<uint64_t>(frequency.QuadPart);
    // Whole seconds and the remainder are scaled apart so that the product does not overflow:
    // 25000000 ticks at 10000000 per second give 2000000 + 500000.
    return ticks / perSecond * 1000000 + ticks % perSecond * 1000000 / perSecond;
}

std::string ZrWavCallLog::Utf8(const wchar_t* text) {
    if (!text || !*text)
        return std::string();
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminator, so 1 means no text and 0 a failed conversion.
    if (bytes <= 1)
        return std::string();
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    out.resize(static_cast<size_t>(bytes) - 1);
    return out;
}
