#pragma once

// Fixed paths of the program's settings files.

// The working play list and its played marks in the settings folder's cache.
void ZrGetDefaultPlaylistFiles(wchar_t* listPath, int bytes, wchar_t* marksPath);
// "default.jpg" in the folder above the program's folder (in the program's
// folder itself when that has no parent).
void ZrGetDefaultSkinImage(wchar_t* buffer, int bytes);
// The favourites file in the settings folder's cache. With fallBack, when that
// file does not exist, the file named by the older "SearchPath" values
// "Favorite_u", else "Favorite" (whatever it holds).
void ZrGetFavoritesFile(wchar_t* buffer, int bytes, bool fallBack);
// The external WRD viewer DPWWRD.DPX in the folder of an installed Decoplay
// (its "ExeDir" in the 32-bit registry view); empty when there is none.
void ZrGetDecoplayWrdPath(wchar_t* buffer, int bytes);
