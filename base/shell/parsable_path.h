// Which names are handed to the shell's parsing of a name (ParseDisplayName,
// SHParseDisplayName, ILCreateFromPathW). Folders come from outside the
// program (a command line, a DDE execute, the favourites file, a stored or
// typed folder), and the shell's reading of other forms than its own can
// crash the program (Wine's of a name that begins with "/"), so only these
// are ever parsed. Any thread.
#pragma once

// True for an absolute drive path ("X:\...") or UNC path ("\\server\share...")
// of a file or folder that exists, and for a name of the shell's namespace as
// the explorer's own nodes have one ("::{GUID}", such pieces joined by '\').
bool ZrIsShellParsablePath(const wchar_t* path);
