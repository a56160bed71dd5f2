/*
 * Sorts extensions by asking the archive manager, and paths by looking for marker text in them;
 * null gives false everywhere.
 */
#include "gix/files/archive_paths.h"

#include "base/text/zr_string.h"
#include "gix/host/gix_system.h"
#include "gix/host/unarc_manager.h"

bool ZrIsArchivePath(const wchar_t* extension) {
    return ZrArchiveManager && extension && *extension && ZrArchiveManager->IsSupported(extension);
}

bool ZrIsArchiveMultiSongPath(const wchar_t* extension) {
    return ZrArchiveManager && extension && *extension && ZrArchiveManager->IsMultiSong(extension);
}

bool ZrIsHttpPath(const wchar_t* path) {
    return path && ZrStrNCmp(path, L"http://", 7) == 0;
}

bool ZrIsStreamPath(const wchar_t* path) {
    // ZrIsHttpPath has already turned null away, so both searches get a real text.
    return ZrIsHttpPath(path) && (ZrStrStrI(path, L"cgi") || ZrStrStrI(path, L"php"));
}

bool ZrIsCdTrackPath(const wchar_t* path) {
    return path && ZrStrStr(path, L"::AudioCD::") != nullptr;
}
