#pragma once
// Test-only access to the album-art list's question whether an extension
// belongs to a song (by default whether a plug-in plays it).

extern bool (*zrAlbumArtIsSongExt)(const wchar_t* ext);
