// Files for a decoder under test: the host's own files on disk and over
// memory, and the bytes of a whole file.
#pragma once

#include <string>
#include <vector>

#include "gix/files/local_file.h"
#include "gix/files/memory_file.h"

// The file at path opened as the host opens it; null when it cannot be
// opened. The result holds one reference.
ZrGixLocalFile* ZrOpenLocalFile(const std::wstring& path);

// A memory file that owns a copy of bytes. The result holds one reference.
ZrGixMemoryFile* ZrMemoryFileOf(const std::vector<unsigned char>& bytes, const wchar_t* name);

// The whole content of the file at path; empty when it cannot be read.
std::vector<unsigned char> ZrReadWholeFile(const std::wstring& path);
