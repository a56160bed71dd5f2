// The track that a CD play item names: "E:\::AudioCD::05" or "E:\Track05.cda"
// give 5, "E:\::AudioCD::####" the whole disc (0); -1 when the path names no
// track.
#pragma once

int ZrCDTrackNumber(const wchar_t* path);
