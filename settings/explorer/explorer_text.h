// Texts shared by the media explorer's views.
#pragma once
#include <windows.h>

#include <shlobj.h>

#include <string>

// TAB, CR and LF become blanks; blanks at both ends go.
std::wstring ZrExplorerNormalised(const wchar_t* text);
// A child's name from its folder (SHGDN_* flags); empty when there is none.
std::wstring ZrShellChildName(IShellFolder* folder, PCUITEMID_CHILD child, SHGDNF flags);
