// Lines of the play-list files and the paths of the list kept between runs.
// The writers themselves are ZrPlayList's (SaveList, SaveM3U, SaveListState).
#pragma once

#include <string>

enum ZrListEncoding {
    ZrListUtf16 = 0,  // little-endian
    ZrListAnsi = 1,   // the system code page; unmapped characters become its default
    ZrListUtf8 = 2,
};

// Appends prefix + text + CR LF in the encoding to out.
void ZrWriteListLine(std::string& out, const wchar_t* prefix, const wchar_t* text,
                     ZrListEncoding encoding);

// The working list and the state file in the settings folder's "cache" folder.
std::wstring ZrWorkingListPath();
std::wstring ZrListStatePath();
