// The play list's operations that the song-to-song logic, the command lines
// and dropped files use, over its entries: adding files, folders and lists
// with the duplicate rule, the playing entry, the next entry by play mode,
// played marks. The list view (TZrPlayListView) shows these entries and
// keeps the selection; until it exists the main window keeps them here.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/play_list_items.h"

class ZrArcNode;
class ZrMediaPlayer;

// Shown while an addition of files and folders runs: Begin and End around
// it, Step after every file and folder with the entries added so far (the
// place where the user may cancel: false stops the addition, what was added
// stays and the duplicate rule still runs).
class ZrAddProgress {
public:
    virtual void Begin() = 0;
    virtual bool Step(const wchar_t* path, int added) = 0;
    virtual void End() = 0;
    // Another addition joined the running one: the window comes to the front.
    virtual void BringToFront() {}

protected:
    ~ZrAddProgress() = default;
};

class ZrPlayList {
public:
    ZrPlayList() = default;
    ~ZrPlayList() = default;
    ZrPlayList(const ZrPlayList&) = delete;
    ZrPlayList& operator=(const ZrPlayList&) = delete;

    // Adds files, folders (their playable files and archives, sub-folders
    // included, in name order), archives (every playable member) and archive
    // members; with clear the list is emptied first. The duplicate rule
    // follows, then OnFirstAdd (the first entry added) and OnArranged.
    // An addition that comes while one runs joins it.
    void AddFiles(const ZrFileNameList& files, bool clear);
    // An addition runs: the list is not cleared, sorted or edited meanwhile.
    bool Busy() const { return adding; }
    // For a program that ends under a running addition (the session's end
    // does not wait for the addition's loop to return): the addition stops
    // where it stands and the songs it added so far are merged by the
    // duplicate rule as its own end merges them, so that SaveListState keeps
    // them. Nothing when no addition runs.
    void EndAddition();
    ZrAddProgress* addProgress = nullptr;
    // One playable file (a decoder, player or converter plug-in knows its
    // extension), CD track, multi-song file (an entry per song whose tags
    // read) or CUE sheet (an entry per track). -1 when the path was refused,
    // -2 when the addition was stopped, otherwise the index of the last
    // entry added (0 when nothing was added: a CD that cannot be read, a
    // multi-song file without a readable song).
    int AddFile(const ZrFileName& path);
    // One member of an archive (a "::" and a number after it pick a sub-song),
    // or with an empty member every playable member in archive order, nested
    // archives included: plain songs, every song of a multi-song file, every
    // track of a CUE sheet. -2 when the addition was stopped, else -1.
    int AddArchive(const wchar_t* archive, const wchar_t* member);
    // Appends (or replaces the list by) the entries of a play-list file;
    // false when it is none, and refused (false) while an addition runs.
    bool LoadList(const ZrFileName& list, bool append);
    // Merges entries of one path (the later one stays, taking what the
    // earlier knew), removes queued paths, then fires OnFirstAdd and OnArranged.
    void MergeDuplicates();
    void Clear();

    int Count() const { return items.Count(); }
    ZrPlayListItem* Get(int index) const { return items.Get(index); }
    // An entry whose information is being read; the answer takes it back in
    // constant time wherever its row went (null when it left the list).
    void AwaitInfo(ZrPlayListItem* entry) { items.Await(entry); }
    ZrPlayListItem* TakeAwaited(const void* entry) { return items.TakeAwaited(entry); }
    // Changes whenever the rows were put in another order.
    uint32_t Sorts() const { return items.Sorts(); }
    // -1 when absent.
    int IndexOf(const ZrFileName& path);

    // The playing row; false when the path is not in the list.
    bool SetPlaying(const ZrFileName& path);
    void ClearPlaying() { playing = -1; }
    int Playing() const { return playing; }
    void Select(int index) { selected = index >= 0 && index < Count() ? index : -1; }
    int Selected() const { return selected; }
    // The view's focused row (-1 none): where the next entry starts when
    // nothing plays and no row is selected.
    void Focus(int index) { focused = index >= 0 && index < Count() ? index : -1; }
    int Focused() const { return focused; }
    // The first entry of the latest addition; -1 when none.
    int Remembered() const { return remembered; }

    // The next (forward) or previous entry for the play mode; false when none.
    bool GetNext(bool forward, ZrFileName* out);
    // The next entry forward as if item were playing; the playing entry
    // stays. False when item is not in the list or nothing follows it.
    bool GetNextAfter(const ZrFileName& item, ZrFileName* out);
    bool GetRandom(ZrFileName* out);
    bool GetFirst(ZrFileName* out);
    bool GetLast(ZrFileName* out);
    void MarkPlayed(int index, bool played);
    // Every mark cleared; fires OnArranged, then OnListChanged (the song
    // after the playing one may have changed). byUser: the user's command,
    // which changes the list (its ZRM file keeps the marks) when a mark was
    // set, as a mark changed by Space or a check box does; the round of a
    // repeat is no change of the list.
    void ClearPlayedMarks(bool byUser);
    // The user's marks of the rows (rows outside the list ignored) set or
    // cleared, the list changed when a mark did; fires OnArranged, then
    // OnListChanged.
    void SetPlayedOfRows(const std::vector<int>& rows, bool played);

    // Play mode (0 sequential, 1 random, 2 medley, 3 single) and whether only
    // unplayed entries are chosen; fires OnListChanged when either changed.
    void SetPlayMode(int mode, bool marks);
    int PlayMode() const { return playMode; }
    bool PlayedMarks() const { return playedMarks; }

    // What the controller learnt of the song it opened from the entry of path:
    // title, artist, length, kind and companions. A plain entry of a file
    // the controller found several songs in is renamed to its first song
    // ("::0001"), an entry with a song number of a file of one song loses the
    // number (only while the controller plays the first song). Whether the
    // list counts as changed follows what its file keeps: an M3U list
    // without extended information keeps no titles or lengths. A renamed
    // entry that meets another of its new name merges with it as the
    // duplicate rule merges an addition's (OnArranged, then OnListChanged);
    // the song's entry may then stand elsewhere. *nowNamed (when given)
    // gets the name the song goes by. False when path is not in the list.
    bool UpdateEntryFromPlayer(ZrMediaPlayer& controller, const ZrFileName& path,
                               ZrFileName* nowNamed = nullptr);

    // Display order. Each of these keeps the playing entry, the first entry
    // of the latest addition and the selected rows (given in *selection,
    // given back where their entries went) on their entries.
    // A header click: the column cycles unsorted, ascending, descending; a
    // negative column clears every sort state and restores the list's own order.
    void ColumnClick(int column, std::vector<int>* selection);
    // Moves the selected rows as one block before row target (after it when
    // it lies at or past the first selected row); false when nothing changed.
    bool MoveSelection(int target, std::vector<int>* selection);
    // The displayed order becomes the list's own order.
    void MakeCurrentOrderDefault();
    // Removes one entry; the playing and remembered rows stay on their
    // entries. Fires OnListChanged.
    void DeleteAt(int index);
    // Removes the rows (any order, repeats and rows outside the list
    // ignored) in one pass; the playing and remembered rows stay on their
    // entries. Fires OnListChanged once.
    void DeleteRows(const std::vector<int>& rows);
    // Removes the entries whose file (the container) is no longer there: CD
    // tracks and songs of deleted files and archives. How many went.
    int RemoveMissing();
    // Entries and played entries; the sum of the known lengths, negated when
    // any length is unknown; the played entries' lengths.
    void GetTotals(int* count, int* played, int64_t* totalMs, int64_t* playedMs) const;
    // The first entry from the row after start, wrapping up to the row
    // before it, whose path, title, artist or kind text contains text (A-Z
    // folded); -1 when none.
    int Find(const wchar_t* text, int start) const;
    // The first entry from the row after start, wrapping, whose title begins
    // with the letter or digit (A-Z folded); -1 when none.
    int FindInitial(wchar_t key, int start) const;
    // The column whose sort state is set (0..4), -1 when none; its state is
    // 1 ascending or 255 descending.
    int SortColumn() const;
    uint8_t SortState(int column) const {
        return column >= 0 && column < ColumnCount ? sortStates[column] : 0;
    }
    bool Arranged() const { return arranged; }

    // List files (play_list_files.cpp). By the extension: ".m3u" and ".m3u8"
    // through SaveM3U, ".zrm" in ANSI, any other as ZRMU (UTF-16). The file is
    // written under a temporary name that then replaces it, so a failed save
    // keeps the old file; false then, with the list's name and modified flag
    // unchanged. Refused (false) while an addition runs.
    bool SaveList(const wchar_t* path, int options);
    // options: bit 0 extended information, bit 1 paths relative to the
    // list's folder, bit 2 paths without the drive.
    bool SaveM3U(const wchar_t* path, int options);
    // The list kept between runs: the working list (ZRMU, the list's own
    // order) and the state file beside it (list name and time, modified flag,
    // played marks, the displayed order). The state is written only after the
    // working list it describes; false when either cannot be written, or
    // while an addition runs that EndAddition did not end.
    bool SaveListState(const wchar_t* statePath, const wchar_t* workingListPath);
    // Restores what SaveListState kept when the state names expectedName
    // (A-Z folded) and that list file has not changed since; false (and
    // nothing applied but possibly the working list) otherwise. With
    // unreadable, tells whether the state file was missing or could not be
    // read as a state (cut short, a name longer than any, a count of marks
    // that does not fit the working list), as against a state of another
    // list or of a list file changed since.
    bool LoadListState(const wchar_t* statePath, const wchar_t* workingListPath,
                       const wchar_t* expectedName, bool* unreadable = nullptr);
    // The working list as it was written, without a state: named name, and
    // then changed when it holds other entries than that file now does (or
    // other played marks, where the file keeps them), as at the last close.
    // Its entries keep the played marks written with them; the displayed
    // order is the list's own. False when it cannot be read.
    bool LoadWorkingList(const wchar_t* workingListPath, const wchar_t* name);
    // The entries of the list file listFileName names, read now, are this
    // list's entries in its own order (and their played marks, where that
    // file keeps them). False when the file cannot be read.
    bool HoldsWhatItsFileHolds();
    int m3uOptions = 0;

    // An addition stopped at the list's limit; the handler tells the user.
    std::function<void()> OnLimitReached;
    // An addition left out folders whose paths are too long to hold a song
    // the player can open (the first of them, and how many); the handler
    // tells the user.
    std::function<void(const std::wstring& first, int count)> OnFoldersTooDeep;
    static constexpr int ColumnCount = 5;

    std::wstring listFileName;
    bool modified = false;
    // The first entry of an addition; set by the caller before adding, it
    // removes itself.
    std::function<void(const ZrFileName& entry)> OnFirstAdd;
    std::function<void()> OnArranged;
    std::function<void()> OnListChanged;
    // An addition put an entry at the end of the list (the view shows one
    // row more while the addition goes on).
    std::function<void()> OnEntryAdded;
    // The rows the view has selected, asked before a merge moves entries,
    // and the rows where those entries stand after it. Unset, only the
    // selected index kept here goes along.
    std::function<std::vector<int>()> SelectedRows;
    std::function<void(const std::vector<int>& rows)> OnSelectionMoved;

private:
    // The special rows marked, sort(items) run, and the rows found again.
    void ReportLimit();
    void ReportFoldersTooDeep();
    void Rearrange(std::vector<int>* selection, const std::function<void()>& sort);
    // False when the addition was stopped.
    bool AddFolder(const wchar_t* folder);
    // An item of an addition: an archive member, a whole archive, a file or
    // a CD track (AddFile's results).
    int AddItem(const ZrFileName& path);
    // One entry per track of the sheet; -1 when it does not read.
    int AddCueSheet(const ZrFileName& sheet);
    int AddCdTrack(const ZrFileName& path);
    // The songs of the multi-song file that node has selected (file: its
    // name as an entry's path), with the companion flags found beside it.
    int AddSongs(ZrArcNode* node, const ZrFileName& file, uint32_t companions);
    // The member node has selected (AddArchive's rules); song above 0: that
    // sub-song alone.
    int AddMember(ZrArcNode* node, const wchar_t* archive, int song);
    // Room for one more entry; false (and the limit noted) when the list is full.
    bool HasRoom();
    // Tells the progress about an entry or item looked at; false once the
    // addition is to stop (cancelled, or the list is full).
    bool Going(const wchar_t* path);
    int PickRandom(int start);
    // The duplicate rule's merge and removals; whether there was anything to
    // merge (two entries or more).
    bool MergeEntries();
    // The entry UpdateEntryFromPlayer just renamed, merged with another of
    // its new name when the list holds one.
    void MergeRenamed(const ZrPlayListItem* entry);
    // Hands OnFirstAdd the first entry of the addition that began at row
    // first (before the merge), or the entry the play mode picks from there.
    void OpenFirstAdded(int first, bool merging);
    // The list's file is an M3U list (the member's extension for a list in
    // an archive).
    bool ListFileIsM3u() const;
    void NewEntry(ZrPlayListItem* entry);
    // An emptied list starts its own order afresh: numbers from 0, nothing
    // sorted or arranged.
    void StartOwnOrder();

    ZrPlayListItems items;
    ZrRemoveList removals;
    int playing = -1;
    int selected = -1;
    int focused = -1;
    int remembered = -1;  // the first entry of the latest addition
    int lastIndex = -1;   // the index IndexOf found last
    int32_t nextNumber = 0;
    int playMode = 0;
    bool playedMarks = false;
    uint8_t sortStates[ColumnCount] = {};  // 0 unsorted, 1 ascending, 255 descending
    bool arranged = false;                 // the displayed order is not the list's own
    bool limitReached = false;             // an addition met the limit
    std::wstring firstTooDeep;             // the first folder an addition left out
    int tooDeep = 0;                       // and how many it left out
    bool adding = false;                   // AddFiles runs
    bool stopped = false;                  // the running addition was cancelled
    bool endedAndMerged = false;           // EndAddition merged the running addition
    int addStartCount = 0;                 // entries when it began
    ZrFileNameList jobFiles;               // what it adds; grows while it runs
};
