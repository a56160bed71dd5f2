// Plays a play list from its first entry to its last as the player does
// between songs, over the pieces that exist without the play controller:
// each entry opened by a track loader, its decode contexts handed to the
// decoder player, and the next entry queued once the current one has been
// decoded to its end, so that songs of one format follow without a gap.
// Entries of another format start a new player (and a new output file).
// The play controller takes this over: the harness then drives it instead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/files/zr_file_name.h"

class ZrTrackLoader;

struct PlayListEntryResult {
    bool opened = false;
    int outputFile = 0;  // the n-th output file the entry went to (1, 2, ...)
    std::wstring title;  // the tags' Title, empty when none
};

class LoaderPlayList {
public:
    LoaderPlayList();
    ~LoaderPlayList();
    LoaderPlayList(const LoaderPlayList&) = delete;
    LoaderPlayList& operator=(const LoaderPlayList&) = delete;

    // Plays every entry; one result per entry. False when the list could not
    // be played to its end in time (a message on stderr says why).
    bool Play(const std::vector<ZrFileName>& entries, std::vector<PlayListEntryResult>* results);

private:
    std::vector<std::unique_ptr<ZrTrackLoader>> loaders;
};
