#pragma once

// The program's main settings record: every main-window, playback, effect,
// priority, display and document option, loaded from and saved to the
// program's registry key (ZrRegKey) through row tables. Each field is named
// after the registry value that holds it; limits are applied after loading,
// never when saving.

#include <cstdint>

#include "base/settings/option_rows.h"

class ZrRegKey;

// VCL colour values: a negative value is a system colour (its index in the
// low byte); -1 means none, so that the default colour applies.
constexpr int32_t kZrClWindowText = static_cast<int32_t>(0xFF000008);
constexpr int32_t kZrClWindow = static_cast<int32_t>(0xFF000005);
constexpr int32_t kZrClHighlight = static_cast<int32_t>(0xFF00000D);
constexpr int32_t kZrClNone = -1;

// The names of the MIDI map modes, by index of ZrOptions::MapMode.
constexpr int kZrMapModeCount = 11;
extern const wchar_t* const ZrMapModeNames[kZrMapModeCount];

class ZrOptions {
public:
    ZrOptions();
    ~ZrOptions();
    ZrOptions(const ZrOptions&) = delete;
    ZrOptions& operator=(const ZrOptions&) = delete;

    // Every field to its default (PlsFilePathCompact and MinWindowPosHeight
    // excepted); all texts empty.
    void Defaults();
    // Playback, effect, priority and advanced values (root, "Effect",
    // "Priority", "Advanced", "Tool"); writes the program path under Advanced.
    void LoadMain();
    // Window, view, skin, document and hot-key values (root, "Skin2",
    // "Document", "HotKey"); Skin2 is only read when it exists.
    void LoadView();
    // Writes every value back (keys created as needed), except the program path,
    // PLS2TAG and MinWindowPosHeight.
    void Save();

    int32_t LCDHeightIndex{};
    int32_t ShowTrackNo{};

    wchar_t FileName[260]{};
    wchar_t ArchiveFileName[260]{};
    wchar_t ListFile_u[260]{};
    wchar_t MultiSongExts[1024]{};
    wchar_t Title[64]{};

    int32_t WindowPosLeft{};
    int32_t WindowPosTop{};
    int32_t WindowWidth{};
    int32_t WindowHeight{};
    int32_t MinWindowPosLeft{};
    int32_t MinWindowPosTop{};
    int32_t MinWindowPosWidth{};
    int32_t MinWindowPosHeight{};  // not stored

    uint8_t DisableRevGixX86{};
    uint8_t DisableRevGixX64{};
    uint8_t* DisableRevGixOwn = nullptr;  // the flag of this build's own architecture

    uint8_t SingleRepeat{};
    uint8_t SinglePlay{};
    uint8_t Repeat{};
    uint8_t OnDblClickSinglePlay{};
    uint8_t ConfirmClearPlayList{};
    uint8_t FindVisible{};
    uint8_t FavVisible{};
    uint8_t VolVisible{};
    uint8_t HotKeyEnable{};  // HotKey\Enable
    uint8_t IsMinimized{};
    uint8_t LCDMinimized{};
    uint8_t LCDSpectrum{};
    uint8_t ShowAlbumArt{};
    uint8_t Scaling{};
    uint8_t ShowTaskTray{};
    uint8_t SkipPlayDone{};
    uint8_t MovTopMost{};
    uint8_t EchoOnOff{};
    uint8_t WaveIn{};
    uint8_t MidiDeviceClose{};
    uint8_t PLS2TAG{};
    uint8_t LCDVisible{};
    uint8_t IsZoomed{};
    uint8_t UseExpl{};
    uint8_t UseVolCtrl{};
    uint8_t ShowWrd{};
    uint8_t PlsFilePathCompact{};

    int32_t MedleyTimeMS{};
    int32_t ResumePos{};
    int32_t ResumeFlag{};
    int32_t M3USaveFlag{};
    int32_t EchoTime{};
    int32_t EchoIntensity{};
    int32_t PitchScaler{};
    int32_t LCDColor{};
    int32_t Movie{};
    int32_t MovSize3{};
    int32_t MovWindowPosLeft{};
    int32_t MovWindowPosTop{};
    int32_t MovWidth{};
    int32_t InfoFontSize{};
    int32_t Color{};
    int32_t BkColor{};
    int32_t DocFontSize{};   // Document\FontSize
    int32_t DocTextColor{};  // Document\TextColor
    int32_t DocBackColor{};  // Document\BackColor
    int32_t HttpColor{};
    int32_t EmailColor{};
    int32_t MxFontSize{};
    int32_t MxFontColor{};
    int32_t MxBackColor{};
    int32_t MxSelColor{};
    int32_t MxSelBkColor{};
    int32_t AaInterval{};
    int32_t PlayMode{};
    int32_t CalcLength{};
    int32_t MapMode{};  // 0..10, stored by name (ZrMapModeNames)
    int32_t PortMode{};
    int32_t ReplayGain{};
    int32_t VolValue{};
    int32_t ActivePage{};
    int32_t Process{};
    int32_t Decode{};
    int32_t MIDI{};
    int32_t LCD{};
    int32_t Preload{};
    int32_t MMCSSPrior{};
    int32_t MMCSSMode{};
    int32_t GixCfgLeft{};
    int32_t GixCfgTop{};
    int32_t GixCfgWidth{};
    int32_t GixCfgHeight{};
    int32_t GixCfgTreeWidth{};
    int32_t GixCfgListHeight{};
    int32_t PreloadBufSizeMS{};
    int32_t FadeIn{};
    int32_t FadeOut{};
    int32_t FadeOutStart{};
    int32_t Continuous{};

    uint8_t CrossFade{};
    uint8_t CrossFade2{};

    int32_t DefaultLengthMS{};
    int32_t DefaultFadeOut{};
    int32_t DefaultLoopCount{};
    int32_t LoopFlags{};
    int32_t SilenceMS{};
    int32_t SilenceDB{};
    int32_t IgnoreLoopLength{};
    int32_t IgnoreOutro{};

    wchar_t DialogPath[260]{};
    wchar_t SkinFileName[260]{};  // Skin2\FileName
    wchar_t Icons[260]{};
    wchar_t ToolBar[260]{};
    wchar_t InfoFont[64]{};
    wchar_t DocFontName[64]{};  // Document\FontName
    wchar_t MxFont[64]{};
    wchar_t ColWidthL[64]{};
    wchar_t PlsColOrder[64]{};
    // Two texts that only construction touches (emptied).
    wchar_t SpareText1[64]{};
    wchar_t SpareText2[64]{};

private:
    // The row tables, in the order of reading and writing; each ends with a row
    // whose name is null.
    static constexpr int kMaxRows = 32;
    struct NumberTable {
        ZrOptionNumberRow rows[kMaxRows];
    };
    struct TextTable {
        ZrOptionTextRow rows[12];
    };
    NumberTable RootMainRows();
    TextTable RootTextRows();
    NumberTable RootViewRows();
    NumberTable EffectRows();
    NumberTable PriorityRows();
    NumberTable AdvancedRows();
    NumberTable Skin2Rows();
    TextTable Skin2TextRows(bool forSave);
    NumberTable DocumentRows();
};
