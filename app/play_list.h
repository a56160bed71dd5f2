// The play list's operations that the song-to-song logic, the command lines
// and dropped files use, over its entries: adding files, folders and lists
// with the duplicate rule, the playing entry, the next entry by play mode,
// played marks. The list view (TZrPlayListView) shows these entries and
// keeps the selection; until it exists the main window keeps them here.
// Main thread only.
#pragma once

#include <functional>
#include <string>

#include "app/play_list_items.h"

class ZrMediaPlayer;

class ZrPlayList {
public:
    ZrPlayList() = default;
    ~ZrPlayList() = default;
    ZrPlayList(const ZrPlayList&) = delete;
    ZrPlayList& operator=(const ZrPlayList&) = delete;

    // Adds files, folders (their playable files, sub-folders included, in name
    // order) and archive members; with clear the list is emptied first. The
    // duplicate rule follows, then OnFirstAdd (the first entry added) and
    // OnArranged.
    void AddFiles(const ZrFileNameList& files, bool clear);
    // One playable file (a decoder, player or converter plug-in knows its
    // extension): the index of its new entry, or -1 when it was refused.
    int AddFile(const ZrFileName& path);
    // Appends (or replaces the list by) the entries of a play-list file;
    // false when it is none.
    bool LoadList(const ZrFileName& list, bool append);
    // Merges entries of one path (the later one stays, taking what the
    // earlier knew), removes queued paths, then fires OnFirstAdd and OnArranged.
    void MergeDuplicates();
    void Clear();

    int Count() const { return items.Count(); }
    ZrPlayListItem* Get(int index) const { return items.Get(index); }
    // -1 when absent.
    int IndexOf(const ZrFileName& path);

    // The playing row; false when the path is not in the list.
    bool SetPlaying(const ZrFileName& path);
    void ClearPlaying() { playing = -1; }
    int Playing() const { return playing; }
    void Select(int index) { selected = index >= 0 && index < Count() ? index : -1; }
    int Selected() const { return selected; }

    // The next (forward) or previous entry for the play mode; false when none.
    bool GetNext(bool forward, ZrFileName* out);
    bool GetRandom(ZrFileName* out);
    bool GetFirst(ZrFileName* out);
    bool GetLast(ZrFileName* out);
    void MarkPlayed(int index, bool played);
    void ClearPlayedMarks();

    // Play mode (0 sequential, 1 random, 2 medley, 3 single) and whether only
    // unplayed entries are chosen; fires OnListChanged when either changed.
    void SetPlayMode(int mode, bool marks);
    int PlayMode() const { return playMode; }
    bool PlayedMarks() const { return playedMarks; }

    // Title, artist, length, kind and companions of the controller's current
    // song into its entry (index -1: the entry of the controller's path).
    bool UpdateEntryFromPlayer(ZrMediaPlayer& controller, const ZrFileName& path);

    std::wstring listFileName;
    bool modified = false;
    // The first entry of an addition; set by the caller before adding, it
    // removes itself.
    std::function<void(const ZrFileName& entry)> OnFirstAdd;
    std::function<void()> OnArranged;
    std::function<void()> OnListChanged;

private:
    void AddFolder(const wchar_t* folder, int depth);
    int PickRandom(int start);
    void NewEntry(ZrPlayListItem* entry);

    ZrPlayListItems items;
    ZrRemoveList removals;
    int playing = -1;
    int selected = -1;
    int remembered = -1;  // the first entry of the latest addition
    int lastIndex = -1;   // the index IndexOf found last
    int32_t nextNumber = 0;
    int playMode = 0;
    bool playedMarks = false;
};
