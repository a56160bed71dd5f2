// The process-wide cache of the tables of contents of the CD drives opened so
// far, for the tag readers, the play list and the media explorer. Main thread
// only.
#pragma once
#include <windows.h>

#include <cstdint>

class ZrCDPlayer;

// The disc in the drive named by the path's first letter: track count, disc
// id and up to 100 lengths in ms ([0] the total, [n] track n). false, with
// everything 0, when the drive holds no readable disc.
bool ZrCDGetToc(const wchar_t* path, int32_t* trackCount, uint32_t* discId, uint32_t* lengths,
                int n);
// From the main window's WM_DEVICECHANGE: media arrived or went on volumes;
// the player holding such a drive is closed and its table read again later.
void ZrCDOnDeviceChange(WPARAM wParam, LPARAM lParam);
// Forgets every drive (plug-in system shut-down).
void ZrClearCdTocCache();

// For the CD player: the drive's record is filled after an open and released
// by a close.
void ZrCdTocStore(wchar_t drive, const uint32_t* lengths, int32_t trackCount, uint32_t discId,
                  ZrCDPlayer* holder);
void ZrCdTocRelease(ZrCDPlayer* holder);
