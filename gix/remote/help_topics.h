// The pages of the program's compiled help file that its help requests name.
#pragma once

#include <cstdint>
#include <string>

// The help command that asks for the page of a context number.
constexpr uint16_t ZrHelpContextCommand = 1;

// The page (inside the help file) for a help context; "main.html" for a
// context that has none.
const wchar_t* ZrHelpPage(int64_t context);

// Writes the address the help viewer shows into buffer (bytes): the program's
// folder, "../ORVANPLAY.CHM::/_RESOURCE/" and, for ZrHelpContextCommand, the
// page of context. False when it does not fit (buffer then holds nothing).
bool ZrHelpAddress(wchar_t* buffer, int bytes, const wchar_t* programFolder, uint16_t command,
                   int64_t context);

// The help file's path: in the folder above the program's, named without
// "..".
std::wstring ZrHelpFilePath(const wchar_t* programFolder);
