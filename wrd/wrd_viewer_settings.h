#pragma once

// The settings of the external 32-bit WRD viewer (DPWWRD.DPX). The record is
// handed to the viewer whole, so its layout is fixed: 1844 bytes, integers
// little-endian, texts UTF-16. Each field is named after the registry value
// that stores it (HKEY_CURRENT_USER\Software\Tesmer's Soft\ZrMIDI Player\DPX\DpwWRD).

#include <cstddef>
#include <cstdint>

struct ZrWrdViewerSettings {
    // The table's defaults, the whole record cleared first.
    void SetDefaults();
    // The defaults, then each value that the key holds in a fitting form.
    void Load();
    // Every value into the key (made when missing).
    void Save();
    // Save, then hand the record to the viewer that is connected.
    void Apply();

    wchar_t WindowsFont[128];   // Windows font face for text
    wchar_t FontX2Font01[260];  // paths of FONTX2 font files
    wchar_t FontX2Font02[260];
    wchar_t FontX2Font03[260];
    uint8_t FontX2Enable01;
    uint8_t FontX2Enable02;
    uint8_t FontX2Enable03;
    uint8_t UseGRPH;
    uint8_t reserved1[5];
    uint8_t Quick;
    uint8_t WaitEmu;
    uint8_t reserved2;
    int32_t Offset;
    uint8_t TextDot;
    uint8_t DirCMD;
    uint8_t SmoothFade;
    uint8_t Attr40;  // "40Attr"
    uint8_t PreferDV;
    uint8_t ProgressDV;
    uint8_t reserved3;
    uint8_t BeatBug;
    int32_t RegistryDataVersion;  // "Registry Data Version"
};

// The record in the registry, and the viewer's library path (the "DpwWRD"
// search path).
void ZrLoadDpwWrdSettings(ZrWrdViewerSettings* settings);
void ZrSaveDpwWrdSettings(const ZrWrdViewerSettings& settings);
void ZrGetDpwWrdPath(wchar_t* buffer, int bytes);

static_assert(sizeof(wchar_t) == 2, "UTF-16 texts");
static_assert(sizeof(ZrWrdViewerSettings) == 1844, "size of the viewer's record");
static_assert(offsetof(ZrWrdViewerSettings, FontX2Font01) == 256);
static_assert(offsetof(ZrWrdViewerSettings, FontX2Font02) == 776);
static_assert(offsetof(ZrWrdViewerSettings, FontX2Font03) == 1296);
static_assert(offsetof(ZrWrdViewerSettings, FontX2Enable01) == 1816);
static_assert(offsetof(ZrWrdViewerSettings, UseGRPH) == 1819);
static_assert(offsetof(ZrWrdViewerSettings, Quick) == 1825);
static_assert(offsetof(ZrWrdViewerSettings, WaitEmu) == 1826);
static_assert(offsetof(ZrWrdViewerSettings, Offset) == 1828);
static_assert(offsetof(ZrWrdViewerSettings, TextDot) == 1832);
static_assert(offsetof(ZrWrdViewerSettings, Attr40) == 1835);
static_assert(offsetof(ZrWrdViewerSettings, BeatBug) == 1839);
static_assert(offsetof(ZrWrdViewerSettings, RegistryDataVersion) == 1840);
