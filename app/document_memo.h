// The main window's document tab: for a song, its tags as a text, the text
// documents beside it (in its folder or its archive folder) and its lyric
// file, one after the other with their names.
#pragma once

#include <string>

#include "app/url_memo.h"
#include "base/files/zr_file_name.h"

class ZrArcNode;
class ZrMediaInfo;
class ZrMediaPlayer;

// The tag document of a song named name: every tag with a value, the
// well-known ones first in table order, values aligned by tabs; then the
// RCP memo and a ".mus" song's source when there are.
std::wstring ZrTagDocument(const std::wstring& name, ZrMediaInfo* info, const wchar_t* musSource);

class TZrMemo : public TZrURLMemo {
public:
    // Documents shown at most, the tag document included, and the bytes
    // read of each file.
    static constexpr int MaxDocuments = 16;
    static constexpr uint32_t MaxDocumentBytes = 0x1FFFF;

    // The documents of path, or of the player's current song when player is
    // given (its tags first); node is the song's opened node (one is opened
    // on the path when null). Empties the memo first.
    std::wstring ShowDocuments(const ZrFileName& path, ZrMediaPlayer* player, ZrArcNode* node);
    // The current song's documents, shown.
    void ShowSongDocuments(ZrMediaPlayer* player, ZrArcNode* node);
};
