// What zrwavout does, read from the optional text file "<library>.recipe"
// beside the library (UTF-8, one "key=value" a line; unknown keys and lines
// without '=' are ignored). Every key has a default that suits a user who
// renders to files:
//   interface  the interface version in the module record (9)
//   version    the plug-in version (1)
//   limit      the instance limit (0: no limit)
//   flags      the module's flag word (0)
//   name       the device plug-in's name shown to the user ("WAV file";
//              "name=" leaves it empty)
//   depths     the format codes both devices accept, ',' separated
//              (-64,-32,32,24,16,8); depths1 and depths2 set one device's
//   dsd        1: DSD streams (kind 1) are accepted too (0)
//   clock      "virtual": Wait advances the device's own clock by one block
//              period and plays one block at once; "real" (default): Wait
//              blocks until the device can take a block in real time
//   buffer     the blocks a device holds in real time (2, at least 1)
//   folder     where the WAV files go (default: the user's Music folder)
//   log        a file that gets one line per call (none by default)
//   fail       calls that fail, ',' separated: "N" is the N-th call of any
//              kind, "Call:N" the N-th call of that name (Write:3)
//   volume     the answer of SetVolume (0: the host scales the samples)
//   speed      the answer of SetSpeed (0)
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

enum class ZrWavClock {
    Real,
    Virtual,
};

struct ZrWavFailRule {
    std::string call;  // empty: any call
    uint64_t number;   // 1-based
};

struct ZrWavRecipe {
    uint32_t interfaceVersion = 9;
    uint32_t version = 1;
    int32_t limit = 0;
    uint32_t flags = 0;
    std::wstring name = L"WAV file";
    std::vector<int32_t> depths[2] = {{-64, -32, 32, 24, 16, 8}, {-64, -32, 32, 24, 16, 8}};
    bool dsd = false;
    ZrWavClock clock = ZrWavClock::Real;
    uint32_t bufferBlocks = 2;
    std::wstring folder;
    std::wstring log;
    std::vector<ZrWavFailRule> fails;
    uint32_t volume = 0;
    uint32_t speed = 0;

    // Reads the file; a missing file leaves the defaults.
    void Read(const wchar_t* path);
    bool Accepts(int device, int32_t format) const;
};
