// The module data area of a runner channel: what the player and the runner
// exchange about one plug-in module, followed by the kind area of the
// plug-in's kind. Offsets are from the start of the channel's data area.
#pragma once

#include <cstdint>

enum : uint32_t {
    ZrModulePluginPath = 0,     // 520 bytes, UTF-16
    ZrModuleFileChannel = 520,  // 128 bytes each: 48-letter channel names
    ZrModuleFolderChannel = 648,
    ZrModuleTagChannel = 776,
    ZrModuleConfigChannel = 904,
    ZrModulePlayerBits = 1032,    // u32, 64
    ZrModuleSection = 1036,       // 2048 bytes
    ZrModuleKey = 3084,           // 2048 bytes
    ZrModuleText = 5132,          // 8192 bytes
    ZrModuleInt = 13324,          // i64
    ZrModuleFloat = 13332,        // double
    ZrModuleApplyResult = 13340,  // i32
    ZrModuleEvents = 13344,       // 3 x 8 bytes
    ZrModuleInfoRecord = 13368,   // 16384 bytes, the flattened module information
    ZrModuleKindArea = 29752,

    ZrModulePathBytes = 520,
    ZrModuleSectionBytes = 2048,
    ZrModuleTextBytes = 8192,
    ZrModuleInfoBytes = 16384,

    ZrKindAreaConverter = 648,
    ZrKindAreaDecoder = 65768,
    ZrKindAreaDevice = 33832,
    ZrKindAreaPlayer = 16484,
    ZrKindAreaUnArc = 2180,
};

// Module commands; the kinds' own commands are numbered from 0.
enum : int32_t {
    ZrModuleLoad = 1024,
    ZrModuleUnload = 1025,
    ZrModuleReleaseAll = 1026,
    ZrModuleUpdateConfig = 1027,
    ZrModuleApplyConfig = 1028,
    ZrModuleEnumConfig = 1029,
    ZrModuleGetInfo = 1030,
};

// The three settings events that a runner signals when an ApplyConfig has
// ended are named after the module channel: name + "_cfg1" to "_cfg3". The
// player opens them by name rather than taking handle values from the
// runner, which could name any handle of the player.
inline constexpr const wchar_t* ZrModuleEventSuffixes[3] = {L"_cfg1", L"_cfg2", L"_cfg3"};
