// The text of a document file shown in the main window's document tab.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Decodes a document's bytes by its extension (".diz" and ".nfo" with
// box-drawing bytes as code page 437, setting *fixedPitch; everything else
// by its byte-order mark, else UTF-8 when valid, else ANSI). A Word file gives
// a notice instead. Line ends become CR LF, tabs spaces to the next multiple
// of four columns, and tabs, Ctrl+Z, ideographic spaces and line ends at the
// end are cut. Empty for a file of NUL bytes only.
std::wstring ZrDecodeDocument(const std::vector<uint8_t>& bytes, const std::wstring& ext,
                              bool* fixedPitch);

// The document files among the entries of a song's folder, in reading order:
// those named like the song first, then the others by name (A-Z folded); a
// document named like another song of the folder (an entry with an extension
// isSongExt accepts) is left out. songName is the song's file name.
std::vector<std::wstring> ZrOrderDocuments(const std::wstring& songName,
                                           const std::vector<std::wstring>& entries,
                                           bool (*isSongExt)(const wchar_t* ext));
