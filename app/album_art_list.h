// The pictures that belong to a song, ranked: pictures embedded in its tags
// first, then picture files of its folder (or of the archive folder holding
// it) by name: "front", "cover", "folder", "back", "artist", the song's own
// name, the folder's name, the album's name, then any other. Pictures named
// after another song of the folder are left out. The list is itself the
// picture being shown.
#pragma once

#include <string>
#include <vector>

#include "app/graphic.h"
#include "gix/abi/gix_folder.h"

class ZrMediaInfo;

class ZrAlbumArtList : public ZrGraphic {
public:
    enum Source {
        Embedded = 0,
        FolderFile = 1
    };
    // The rank of a picture whose name matches none of the table.
    static constexpr int NoNameRank = 8;
    // Entries of a folder looked at, at most.
    static constexpr uint32_t MaxEntries = 1025;

    struct Candidate {
        int source;
        int rank;
        int kind;  // 0 ".jpg", 1 ".jpeg", 2 ".png", 3 ".gif", 4 ".bmp"
        int order;
        IGixFile* file;     // embedded pictures only, one reference held
        std::wstring name;  // the picture's file name
    };

    ZrAlbumArtList() = default;
    ~ZrAlbumArtList() override;

    // Replaces the candidates by the pictures of the song that info
    // describes (its "Filepath" and "Album" tags, its embedded pictures) and
    // of folder; a null folder leaves the list empty. The list takes its own
    // reference on folder.
    void Collect(IGixFolder* folder, ZrMediaInfo* info);
    // Makes candidate (index modulo the count) current and decodes it; null
    // without candidates, else the list (whose picture is empty when the
    // candidate could not be decoded). The current candidate is not decoded
    // again.
    ZrAlbumArtList* Select(int index);
    // Releases the folder and the candidates and empties the picture.
    void Clear();

    int Count() const { return static_cast<int>(candidates_.size()); }
    int Current() const { return current_; }
    const Candidate& At(int index) const { return candidates_[index]; }

private:
    std::vector<Candidate> candidates_;
    IGixFolder* folder_ = nullptr;
    int current_ = -1;
};
