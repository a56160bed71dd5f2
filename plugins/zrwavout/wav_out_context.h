// What the module and its devices of one loaded library share: the recipe,
// the call log, the folder the files go to and the open counter.
#pragma once

#include <atomic>
#include <string>

#include "plugins/zrwavout/call_log.h"
#include "plugins/zrwavout/wav_recipe.h"

struct ZrWavOutContext {
    explicit ZrWavOutContext(const ZrWavRecipe& settings, const std::wstring& outputFolder)
        : recipe(settings), log(recipe), folder(outputFolder) {}

    const ZrWavRecipe recipe;
    ZrWavCallLog log;
    const std::wstring folder;
    std::atomic<uint32_t> opens{0};
};
