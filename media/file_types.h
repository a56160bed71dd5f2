// Extension lists of the player, the file-type family of a file, and the
// process-wide table of extensions whose files hold several songs.
// Extensions carry their leading '.' and compare with A-Z folded.
#pragma once

#include <cstdint>

enum ZrFormatFamily : uint32_t {
    ZrFamilyOtherAudio = 4096,
    ZrFamilyMpegAudio = 4097,
    ZrFamilyWindowsMedia = 4098,
    ZrFamilyOgg = 4099,
    ZrFamilyTrackerModule = 4100,
    ZrFamilyGameMusic = 4101,
    ZrFamilyOtherLossy = 4102,
    ZrFamilyLossless = 4103,
    ZrFamilyChipTune = 4104,
    ZrFamilyCdAudio = 4105,
    ZrFamilySpc = 4106,
    ZrFamilyVideo = 0x10000,
};

bool ZrIsVideoExt(const wchar_t* ext);
// .mid .rmi .mds, or an extension whose converter plug-in lists ".mid" among
// its outputs (and the user has not disabled it there).
bool ZrIsMidiExt(const wchar_t* ext);
// ".mid", ".rmi" and ".mds" alone: the files the program reads as MIDI itself.
bool ZrIsMidiFileExt(const wchar_t* ext);
bool ZrIsMpegAudioExt(const wchar_t* ext);
bool ZrIsWindowsMediaExt(const wchar_t* ext);
bool ZrIsOggExt(const wchar_t* ext);
bool ZrIsModuleExt(const wchar_t* ext);
bool ZrIsSpcExt(const wchar_t* ext);
bool ZrIsGameMusicExt(const wchar_t* ext);
bool ZrIsOtherLossyExt(const wchar_t* ext);
bool ZrIsLosslessExt(const wchar_t* ext);
bool ZrIsChipTuneExt(const wchar_t* ext);
bool ZrIsCdaExt(const wchar_t* ext);
bool ZrIsPlayListExt(const wchar_t* ext);
bool ZrIsUnicodePlayListExt(const wchar_t* ext);
bool ZrIsM3uExt(const wchar_t* ext);

// The family of an extension: the first list that holds it, in the order
// MPEG, Windows Media, Ogg, module, SPC, game music, other lossy, lossless,
// chip tune, CD audio, video; other audio otherwise.
ZrFormatFamily ZrGetFormatFamily(const wchar_t* ext);

// An extension, possibly followed by a "::" sub-song part, that is ".cue".
bool ZrIsCueFile(const wchar_t* ext);

// A decoder plug-in (or the decoder manager itself: .mid .mds .rmi .cda .cue),
// a player plug-in or a converter plug-in plays ext. Asks the process-wide managers; false
// before the plug-in system starts.
bool ZrIsSupportedExt(const wchar_t* ext);
// The plug-in chosen for ext (a decoder's when a decoder plays it, else a
// player's) lists it as a multi-song extension and does not disable it.
bool ZrIsMultiSongFile(const wchar_t* ext);

// The current multi-song table holds ext.
bool ZrIsMultiSongExt(const wchar_t* ext);
// Replaces the table from a '/'-separated text; null or empty restores the
// 20 defaults. Main thread only.
void ZrSetMultiSongExts(const wchar_t* text);
// The current table (null-terminated entries ".ext") and, when text is not
// null, a new "/"-joined lower-case text of it that the caller frees (free).
void ZrGetMultiSongExts(const wchar_t* const** table, wchar_t** text);
void ZrGetDefaultMultiSongExts(const wchar_t* const** table, wchar_t** text);
