// Which container paths the archive plug-ins open, and the other kinds of
// container path a play item may name.
#pragma once

// True when the archive manager has a usable plug-in for the extension
// (with its dot); false without an archive manager.
bool ZrIsArchivePath(const wchar_t* extension);
// True when the archive plug-in chosen for the extension lists it as one
// that holds several songs (folder views browse such archives like folders).
bool ZrIsArchiveMultiSongPath(const wchar_t* extension);

// A text that begins with "http://" (case-sensitive).
bool ZrIsHttpPath(const wchar_t* path);
// An HTTP address that contains "cgi" or "php" anywhere (A-Z folded).
bool ZrIsStreamPath(const wchar_t* path);
// A text that contains "::AudioCD::" (case-sensitive).
bool ZrIsCdTrackPath(const wchar_t* path);
