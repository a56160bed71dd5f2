/*
 * Ties the fields of ZrOptions to registry values through tables that are built afresh on each
 * call and refer to the fields themselves. The constructor sets the defaults through these tables;
 * LoadMain and LoadView each read one half of the values with the same tables and then correct
 * some of them; Save writes both halves back. Both loads therefore belong before the first Save,
 * or defaults would replace the stored values. Values that need more than a plain number or text,
 * such as the map mode, are handled beside the tables.
 */
#include "base/settings/app_options.h"

#include <initializer_list>

#include "base/files/file_queries.h"
#include "base/settings/app_init.h"
#include "base/settings/reg_key.h"
#include "base/settings/settings_paths.h"
#include "base/shell/monitor_fit.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "resources/string_ids.h"

namespace {

// String-table texts of the default fonts.

constexpr int32_t kWhite = 0xFFFFFF;

// Limits compared as unsigned numbers, so negative values take the limit too.
void CapUnsigned(int32_t& value, uint32_t limit) {
    // A value of -1 turns into 0xFFFFFFFF here, so an EchoTime of -1 becomes 1000 while 0 stays 0.
    if (static_cast<uint32_t>(value) > limit) {
        value = static_cast<int32_t>(limit);
    }
}

}  // namespace

// The position is the mode: LoadMain turns a stored name into its index and Save writes the name
// at that index. Reordering would change what the MapMode numbers mean, and a renamed entry would
// no longer match names already stored.
const wchar_t* const ZrMapModeNames[kZrMapModeCount] = {
    L"Normal",         L"Ignore Bank Select", L"55Map",       L"88Map",          L"88ProMap",
    L"8850Map",        L"Force 55Map",        L"Force 88Map", L"Force 88ProMap", L"Force 8850Map",
    L"CM64 Emulation",
};

// DisableRevGixOwn points at a field of this same object; a memberwise copy would still point at
// the source, which is why copying is deleted. PlsFilePathCompact and MinWindowPosHeight keep the
// zero of their initialisers, as Defaults passes them by.
ZrOptions::ZrOptions() {
    DisableRevGixOwn = &DisableRevGixX64;
    DisableRevGixX86 = 1;
    DisableRevGixX64 = 1;
    Defaults();
}

ZrOptions::~ZrOptions() = default;

// VolValue stands in both the effect and the advanced table, with 100 in each, so the order of
// those two makes no difference here. The fields set singly at the end have no row in any table.
void ZrOptions::Defaults() {
    ZrDefaultNumberRows(RootMainRows().rows);
    ZrDefaultTextRows(RootTextRows().rows);
    ZrDefaultNumberRows(RootViewRows().rows);
    ZrDefaultNumberRows(EffectRows().rows);
    ZrDefaultNumberRows(PriorityRows().rows);
    ZrDefaultNumberRows(AdvancedRows().rows);
    ZrDefaultNumberRows(Skin2Rows().rows);
    ZrDefaultTextRows(Skin2TextRows(false).rows);
    ZrDefaultNumberRows(DocumentRows().rows);
    DocFontName[0] = L'\0';
    MapMode = 0;
    PLS2TAG = 0;
    HotKeyEnable = 0;
    SpareText1[0] = L'\0';
    SpareText2[0] = L'\0';
}

// Fills 21 of the 32 rows; the rest are zeroed, and the first of them, with its null name, ends
// the table. At least one row has to stay free for that.
ZrOptions::NumberTable ZrOptions::RootMainRows() {
    return {{
        ZrFlagRow(L"OnDblClickSinglePlay", OnDblClickSinglePlay, 1),
        ZrFlagRow(L"SinglePlay", SinglePlay, 0),
        ZrFlagRow(L"SingleRepeat", SingleRepeat, 0),
        ZrFlagRow(L"Repeat", Repeat, 1),
        ZrFlagRow(L"ShowTaskTray", ShowTaskTray, 0),
        ZrIntRow(L"Movie", Movie, -1),
        ZrIntRow(L"MovWindowPosLeft", MovWindowPosLeft, 0),
        ZrIntRow(L"MovWindowPosTop", MovWindowPosTop, 0),
        ZrIntRow(L"MovSize3", MovSize3, 0),
        ZrIntRow(L"MovWidth", MovWidth, 0),
        ZrFlagRow(L"MovTopMost", MovTopMost, 0),
        ZrFlagRow(L"CrossFade", CrossFade, 0),
        ZrFlagRow(L"CrossFade2", CrossFade2, 0),
        ZrIntRow(L"FadeIn", FadeIn, 5000),
        ZrIntRow(L"FadeOut", FadeOut, 5000),
        ZrIntRow(L"FadeOutStart", FadeOutStart, 0),
        ZrIntRow(L"Continuous", Continuous, 5000),
        ZrIntRow(L"PlayMode", PlayMode, 0),
        ZrFlagRow(L"SkipPlayDone", SkipPlayDone, 1),
        ZrFlagRow(L"ConfirmClearPlayList", ConfirmClearPlayList, 1),
        ZrIntRow(L"CalcLength", CalcLength, 0),
    }};
}

// Sizes are in bytes, not characters: FileName holds 260 wide characters and is passed as 520.
ZrOptions::TextTable ZrOptions::RootTextRows() {
    return {{
        {L"ListFile_u", ListFile_u, sizeof(ListFile_u)},
        {L"FileName", FileName, sizeof(FileName)},
        {L"ArchiveFileName", ArchiveFileName, sizeof(ArchiveFileName)},
        {L"Title", Title, sizeof(Title)},
        {L"MultiSongExts", MultiSongExts, sizeof(MultiSongExts)},
        {L"DialogPath", DialogPath, sizeof(DialogPath)},
        {L"ColWidthL", ColWidthL, sizeof(ColWidthL)},
        {L"PlsColOrder", PlsColOrder, sizeof(PlsColOrder)},
    }};
}

// Without "PlsFilePathCompact", which LoadView reads after these and Save
// writes before them.
ZrOptions::NumberTable ZrOptions::RootViewRows() {
    // With 27 of the 32 rows in use, four more fit before the closing empty row is lost.
    return {{
        ZrFlagRow(L"DisableRevGixX86", DisableRevGixX86, 1),
        ZrFlagRow(L"DisableRevGixX64", DisableRevGixX64, 1),
        ZrIntRow(L"WindowPosLeft", WindowPosLeft, 0),
        ZrIntRow(L"WindowPosTop", WindowPosTop, 0),
        ZrIntRow(L"WindowWidth", WindowWidth, 640),
        ZrIntRow(L"WindowHeight", WindowHeight, 480),
        ZrIntRow(L"MinWindowPosLeft", MinWindowPosLeft, 0),
        ZrIntRow(L"MinWindowPosTop", MinWindowPosTop, 0),
        ZrIntRow(L"MinWindowPosWidth", MinWindowPosWidth, 640),
        ZrIntRow(L"GixCfgLeft", GixCfgLeft, 0),
        ZrIntRow(L"GixCfgTop", GixCfgTop, 0),
        ZrIntRow(L"GixCfgWidth", GixCfgWidth, -1),
        ZrIntRow(L"GixCfgHeight", GixCfgHeight, -1),
        ZrIntRow(L"GixCfgTreeWidth", GixCfgTreeWidth, -1),
        ZrIntRow(L"GixCfgListHeight", GixCfgListHeight, -1),
        ZrFlagRow(L"IsMinimized", IsMinimized, 0),
        ZrFlagRow(L"IsZoomed", IsZoomed, 0),
        ZrFlagRow(L"FindVisible", FindVisible, 1),
        ZrFlagRow(L"FavVisible", FavVisible, 1),
        ZrIntRow(L"ActivePage", ActivePage, 0),
        ZrIntRow(L"LCDHeightIndex", LCDHeightIndex, 8),
        ZrFlagRow(L"LCDMinimized", LCDMinimized, 0),
        ZrFlagRow(L"LCDSpectrum", LCDSpectrum, 0),
        ZrFlagRow(L"VolVisible", VolVisible, 1),
        ZrIntRow(L"LCDColor", LCDColor, 16),
        ZrFlagRow(L"LCDVisible", LCDVisible, 1),
        ZrFlagRow(L"ShowWrd", ShowWrd, 1),
    }};
}

// MapMode lives under the same key but has no row here, since it is stored by name.
ZrOptions::NumberTable ZrOptions::EffectRows() {
    return {{
        ZrIntRow(L"EchoTime", EchoTime, 250),
        ZrIntRow(L"EchoIntensity", EchoIntensity, 50),
        ZrIntRow(L"VolValue", VolValue, 100),
        ZrIntRow(L"ResumeFlag", ResumeFlag, 0),
        ZrIntRow(L"ResumePos", ResumePos, 0),
        ZrFlagRow(L"EchoOnOff", EchoOnOff, 0),
        ZrIntRow(L"PortMode", PortMode, 0),
        ZrIntRow(L"ReplayGain", ReplayGain, 0),
        ZrIntRow(L"PitchScaler", PitchScaler, 0),
    }};
}

// LoadMain applies no limits to these values after reading them.
ZrOptions::NumberTable ZrOptions::PriorityRows() {
    return {{
        ZrIntRow(L"Process", Process, NORMAL_PRIORITY_CLASS),
        ZrIntRow(L"Decode", Decode, 6),
        ZrIntRow(L"MIDI", MIDI, 6),
        ZrIntRow(L"LCD", LCD, 3),
        ZrIntRow(L"Preload", Preload, 4),
        ZrIntRow(L"MMCSSMode", MMCSSMode, -1),
        ZrIntRow(L"MMCSSPrior", MMCSSPrior, 1),
    }};
}

// LoadMain limits several of these after reading. Their defaults lie inside the limits, for
// example SilenceDB with -75 between -200 and -50, so a default is not altered by them; a changed
// default should stay within them too.
ZrOptions::NumberTable ZrOptions::AdvancedRows() {
    return {{
        ZrIntRow(L"DefaultLengthMS", DefaultLengthMS, 180000),
        ZrIntRow(L"DefaultFadeOut", DefaultFadeOut, 5000),
        ZrIntRow(L"DefaultLoopCount", DefaultLoopCount, 2),
        ZrIntRow(L"LoopFlags", LoopFlags, 3),
        ZrIntRow(L"SilenceMS", SilenceMS, 5000),
        ZrIntRow(L"SilenceDB", SilenceDB, -75),
        ZrIntRow(L"IgnoreLoopLength", IgnoreLoopLength, 2000),
        ZrIntRow(L"IgnoreOutro", IgnoreOutro, 1000),
        ZrIntRow(L"MedleyTimeMS", MedleyTimeMS, 30000),
        ZrIntRow(L"VolValue", VolValue, 100),
        ZrIntRow(L"M3USaveFlag", M3USaveFlag, 0),
        ZrFlagRow(L"WaveIn", WaveIn, 1),
        ZrFlagRow(L"MidiDeviceClose", MidiDeviceClose, 0),
        ZrIntRow(L"PreloadBufSizeMS", PreloadBufSizeMS, 5000),
    }};
}

// LoadView uses this table with an open key to read the values, and with a closed one to obtain
// the defaults.
ZrOptions::NumberTable ZrOptions::Skin2Rows() {
    return {{
        ZrIntRow(L"Color", Color, kZrClWindowText),
        ZrIntRow(L"BkColor", BkColor, kZrClNone),
        ZrIntRow(L"InfoFontSize", InfoFontSize, 9),
        ZrFlagRow(L"Scaling", Scaling, 0),
        ZrFlagRow(L"ShowAlbumArt", ShowAlbumArt, 1),
        ZrIntRow(L"AaInterval", AaInterval, 10000),
        ZrIntRow(L"ShowTrackNo", ShowTrackNo, -1),
        ZrIntRow(L"MxFontSize", MxFontSize, 9),
        ZrIntRow(L"MxFontColor", MxFontColor, kZrClWindowText),
        ZrIntRow(L"MxBackColor", MxBackColor, kZrClWindow),
        ZrIntRow(L"MxSelColor", MxSelColor, kZrClWindowText),
        ZrIntRow(L"MxSelBkColor", MxSelBkColor, kZrClHighlight),
        ZrFlagRow(L"UseExpl", UseExpl, 1),
        ZrFlagRow(L"UseVolCtrl", UseVolCtrl, 1),
    }};
}

// LoadView reads the texts in one order, Save writes them in another.
ZrOptions::TextTable ZrOptions::Skin2TextRows(bool forSave) {
    // Both orders are built from the same five rows; only MxFont and ToolBar change places. The
    // value name FileName also occurs at the root, where it fills the field FileName instead of
    // SkinFileName.
    ZrOptionTextRow infoFont = {L"InfoFont", InfoFont, sizeof(InfoFont)};
    ZrOptionTextRow fileName = {L"FileName", SkinFileName, sizeof(SkinFileName)};
    ZrOptionTextRow icons = {L"Icons", Icons, sizeof(Icons)};
    ZrOptionTextRow mxFont = {L"MxFont", MxFont, sizeof(MxFont)};
    ZrOptionTextRow toolBar = {L"ToolBar", ToolBar, sizeof(ToolBar)};
    if (forSave) {
        return {{infoFont, fileName, icons, toolBar, mxFont}};
    }
    return {{infoFont, fileName, icons, mxFont, toolBar}};
}

// The fields carry a Doc prefix where the value name alone would be too general. 0xFF0000 is blue,
// since VCL colours keep red in the low byte.
ZrOptions::NumberTable ZrOptions::DocumentRows() {
    return {{
        ZrIntRow(L"FontSize", DocFontSize, 9),
        ZrIntRow(L"TextColor", DocTextColor, kZrClWindowText),
        ZrIntRow(L"BackColor", DocBackColor, kZrClWindow),
        ZrIntRow(L"HttpColor", HttpColor, 0xFF0000),
        ZrIntRow(L"EmailColor", EmailColor, 0xFF0000),
    }};
}

// One key object is reopened for each subkey, so whatever is read or written between two Open
// calls belongs to the key opened last.
void ZrOptions::LoadMain() {
    ZrRegKey key;
    key.Open(L"", true);
    ZrLoadNumberRows(key, RootMainRows().rows);
    ZrLoadTextRows(key, RootTextRows().rows);
    // Just negative times are replaced, and by 4000 rather than the default 5000; zero is kept.
    // FadeOutStart is left as read.
    for (int32_t* time : {&FadeIn, &FadeOut, &Continuous}) {
        if (*time < 0) {
            *time = 4000;
        }
    }

    key.Open(L"Effect", true);
    ZrLoadNumberRows(key, EffectRows().rows);
    // The position counts only while the lowest bit of ResumeFlag is set: flags 1 and 3 keep it, 0
    // and 2 reset it.
    if ((ResumeFlag & 1) == 0) {
        ResumePos = 0;
    }
    CapUnsigned(EchoTime, 1000);
    CapUnsigned(EchoIntensity, 75);
    // Set first, because the loop assigns only on a match: "88Map" gives 3, while a name not in
    // the list leaves 0.
    MapMode = 0;
    wchar_t mapMode[128];
    key.GetStr(L"MapMode", mapMode, sizeof(mapMode));
    for (int i = 0; i < kZrMapModeCount; ++i) {
        if (ZrStrCmpI(mapMode, ZrMapModeNames[i]) == 0) {
            MapMode = i;
            break;
        }
    }

    key.Open(L"Priority", true);
    ZrLoadNumberRows(key, PriorityRows().rows);

    key.Open(L"Advanced", true);
    // This also reads VolValue, which EffectRows has filled before; the number obtained here is
    // the one that remains.
    ZrLoadNumberRows(key, AdvancedRows().rows);
    // The length may reach 1800000 ms, half an hour; a negative one becomes that maximum, while
    // zero passes.
    CapUnsigned(DefaultLengthMS, 1800000);
    CapUnsigned(DefaultFadeOut, 30000);
    CapUnsigned(SilenceMS, 60000);
    CapUnsigned(DefaultLoopCount, 16);
    // The range is negative, so it needs signed comparisons: -300 becomes -200 and 0 becomes -50.
    if (SilenceDB < -200) {
        SilenceDB = -200;
    } else if (SilenceDB > -50) {
        SilenceDB = -50;
    }
    // Both sides fall to the lower bound: 5000 and 400000 alike become 10000.
    if (MedleyTimeMS < 10000 || MedleyTimeMS > 300000) {
        MedleyTimeMS = 10000;
    }
    // CapUnsigned would turn -5 into 100; a negative volume has to end at 0 instead.
    if (VolValue > 100) {
        VolValue = 100;
    } else if (VolValue < 0) {
        VolValue = 0;
    }
    // Lands under Advanced because that key is still open, so it has to stay ahead of the next
    // Open.
    key.SetStr(L"Orvanplay", ZrModulePath);

    key.Open(L"Tool", true);
    PLS2TAG = key.GetInt(L"PLS2TAG", 0) != 0 ? 1 : 0;
    key.Close();
}

void ZrOptions::LoadView() {
    ZrRegKey key;
    key.Open(L"", true);
    ZrLoadNumberRows(key, RootViewRows().rows);
    // The default is 1 here, whereas the field starts at 0; until this line has run, Save would
    // write 0.
    PlsFilePathCompact = key.GetInt(L"PlsFilePathCompact", 1) != 0 ? 1 : 0;
    // Follows the reading of the rows, as it works on the loaded positions and sizes.
    ZrFitToMonitor(WindowPosLeft, WindowPosTop, WindowWidth, WindowHeight);
    ZrFitToMonitor(MinWindowPosLeft, MinWindowPosTop, MinWindowPosWidth, MinWindowPosHeight);
    CapUnsigned(LCDHeightIndex, 8);

    // Opened without creating it, because the absence of Skin2 is what selects the default skin
    // below.
    if (key.Open(L"Skin2", false)) {
        ZrLoadNumberRows(key, Skin2Rows().rows);
        ZrLoadTextRows(key, Skin2TextRows(false).rows);
    } else {
        ZrLoadNumberRows(key, Skin2Rows().rows);  // the key is closed: the defaults
        InfoFont[0] = L'\0';
        ZrGetDefaultSkinImage(SkinFileName, sizeof(SkinFileName));
        // Has to follow the table load above, which puts the ordinary default into Color. White
        // applies only when the default image exists.
        Color = ZrFileExists(SkinFileName) ? kWhite : kZrClWindowText;
    }
    // Serves both branches: the font emptied just above and an empty one read from the registry.
    if (InfoFont[0] == L'\0') {
        ZrStrCpy(InfoFont, ZrLoadStr(IDS_DEFAULT_INFO_FONT), sizeof(InfoFont));
    }

    key.Open(L"Document", true);
    ZrLoadNumberRows(key, DocumentRows().rows);
    key.GetStr(L"FontName", DocFontName, sizeof(DocFontName));
    // An empty name is replaced in the field itself, so the next Save stores the default font like
    // a chosen one.
    if (DocFontName[0] == L'\0') {
        ZrStrCpy(DocFontName, ZrLoadStr(IDS_DEFAULT_DOCUMENT_FONT), sizeof(DocFontName));
    }

    key.Open(L"HotKey", true);
    HotKeyEnable = key.GetInt(L"Enable", 0) != 0 ? 1 : 0;
    key.Close();
}

// VolValue goes out under both Effect and Advanced with the same number, so the two agree after a
// save.
void ZrOptions::Save() {
    ZrRegKey key;
    key.Open(L"", true);
    ZrSaveNumberRows(key, RootMainRows().rows);
    key.SetInt(L"PlsFilePathCompact", PlsFilePathCompact != 0 ? 1 : 0);
    ZrSaveNumberRows(key, RootViewRows().rows);
    ZrSaveTextRows(key, RootTextRows().rows);

    key.Open(L"Effect", true);
    ZrSaveNumberRows(key, EffectRows().rows);
    // Guards the array access below; an index such as 11 is replaced by 0 in the field too, not
    // just in the stored name.
    if (MapMode < 0 || MapMode >= kZrMapModeCount) {
        MapMode = 0;
    }
    key.SetStr(L"MapMode", ZrMapModeNames[MapMode]);

    key.Open(L"Priority", true);
    ZrSaveNumberRows(key, PriorityRows().rows);

    key.Open(L"Advanced", true);
    ZrSaveNumberRows(key, AdvancedRows().rows);

    key.Open(L"Skin2", true);
    ZrSaveNumberRows(key, Skin2Rows().rows);
    ZrSaveTextRows(key, Skin2TextRows(true).rows);

    key.Open(L"Document", true);
    ZrSaveNumberRows(key, DocumentRows().rows);
    key.SetStr(L"FontName", DocFontName);

    key.Open(L"HotKey", true);
    key.SetInt(L"Enable", HotKeyEnable != 0 ? 1 : 0);
    key.Close();
}
