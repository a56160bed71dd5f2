// Path text functions. '\' separates folders, '>' separates an archive path
// from a member path, '/' separates folders inside a member path. Sizes are
// buffer sizes in bytes; results are always terminated. The getters return a
// pointer into the path, or a shared empty text that must not be written.
#pragma once

// The extension with its dot (the last '.' after the last '\'), or empty.
const wchar_t* ZrGetExt(const wchar_t* path);
const char* ZrGetExtA(const char* path);
// The text after the last '\', or the whole path.
const wchar_t* ZrGetFileName(const wchar_t* path);
const char* ZrGetFileNameA(const char* path);
// dst = the path up to and including its last '\'; empty when there is none
// or when that part does not fit.
wchar_t* ZrGetFolder(wchar_t* dst, const wchar_t* path, int bytes);
// The text after the last '>' and, within it, after the last '/'.
const wchar_t* ZrGetMemberName(const wchar_t* path);
// dst = the path up to and including the last '/' after the last '>', else up
// to and including the last '>', else empty; cut like ZrStrCpy.
wchar_t* ZrGetMemberFolder(wchar_t* dst, const wchar_t* path, int bytes);
// dst = path without its extension, followed by ext (which carries its dot).
wchar_t* ZrChangeExt(wchar_t* dst, const wchar_t* path, const wchar_t* ext, int bytes);
// Appends '\' unless the text ends with one; the caller guarantees the room.
wchar_t* ZrAddBackslash(wchar_t* text);
// dst = folder, '\' when needed and it fits, then name.
wchar_t* ZrCombinePath(wchar_t* dst, const wchar_t* folder, const wchar_t* name, int bytes);
// Removes a trailing '\' from the fourth unit on, so "C:\" keeps it.
wchar_t* ZrRemoveBackslash(wchar_t* text);
// Whether a folder's path (its trailing '\' given or not) leaves room for a
// file in it: the system opens a plain path only when it is shorter than
// MAX_PATH. A walk that enters only such folders goes no deeper than a file
// can lie, each level taking at least two characters.
bool ZrFolderHasRoomForFile(const wchar_t* folder);
// Every '/' to '\', or every '\' to '/', in place.
wchar_t* ZrSlashToBackslash(wchar_t* text);
wchar_t* ZrBackslashToSlash(wchar_t* text);

// The song number after the first "::" of a path (as "song.nsf::0003");
// 0 when there is none or it is not positive.
int ZrGetSubSongNumber(const wchar_t* path);
