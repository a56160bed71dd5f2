#include "app/play_list.h"

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

#include "base/files/file_queries.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "base/threads/zr_random.h"
#include "gix/files/arc_node.h"
#include "gix/files/archive_paths.h"
#include "media/companion_files.h"
#include "media/cue_sheet.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "media/play_list_reader.h"
#include "media/track_info_loader.h"
#include "playback/cd_toc_cache.h"
#include "playback/cd_track_number.h"
#include "playback/media_player.h"
#include "ui/screen.h"

namespace {

// The last part of an item's path: the file name, or for a member of an
// archive the member's own name (the last of nested members), with any
// sub-song number after "::".
const wchar_t* LastName(const ZrFileName& path) {
    const wchar_t* text = path.member && *path.member ? path.member : path.container;
    const wchar_t* name = text ? text : L"";
    for (const wchar_t* p = name; *p; ++p) {
        if (*p == L'\\' || *p == L'/' || *p == L'>')
            name = p + 1;
    }
    return name;
}

// The extension that decides whether an item plays (a sub-song number after
// "::" is no part of it).
std::wstring PlayableExt(const ZrFileName& path) {
    const wchar_t* dot = wcsrchr(LastName(path), L'.');
    const std::wstring ext = dot ? dot : L"";
    return ext.substr(0, ext.find(L"::"));
}

// The item names one song of its file ("song.nsf::0003").
bool HasSongNumber(const ZrFileName& path) {
    return wcsstr(LastName(path), L"::") != nullptr;
}

// The tags the additions read: title, artist and the others.
constexpr uint32_t AddTagFlags = 0x103;

std::wstring SongSuffix(int song) {
    wchar_t number[16];
    swprintf(number, 16, L"::%04d", song);
    return number;
}

// Where the "::" of a song number begins in the last name of a path; npos
// when it has none.
size_t SongNumberAt(const std::wstring& text) {
    const size_t separator = text.find_last_of(L"\\/>");
    return text.find(L"::", separator == std::wstring::npos ? 0 : separator + 1);
}

// An entry of a file of several songs names one of them: a plain entry of a
// file the player found several songs in becomes its first song ("::0001"),
// and an entry with a song number of a file that holds one loses the number.
// The number belongs to the member when there is one, else to the container.
// False when the name stays.
bool RenameForSongCount(ZrFileName* path, uint32_t songs) {
    if (!ZrIsMultiSongFile(PlayableExt(*path).c_str()))
        return false;
    const std::wstring container = path->container ? path->container : L"";
    const std::wstring member = path->member ? path->member : L"";
    if (HasSongNumber(*path)) {
        if (songs != 1)
            return false;
        const size_t inContainer = SongNumberAt(container);
        if (inContainer != std::wstring::npos)
            return path->Set(container.substr(0, inContainer).c_str(), member.c_str());
        return path->Set(container.c_str(), member.substr(0, SongNumberAt(member)).c_str());
    }
    if (songs < 2)
        return false;
    if (!member.empty())
        return path->Set(container.c_str(), (member + SongSuffix(1)).c_str());
    return path->Set((container + SongSuffix(1)).c_str(), nullptr);
}

// The companions of the player's song: its WRD kinds as the player found
// them and the kind of the lyrics it shows. A player that did not look for
// lyrics (no LCD) leaves the lyric kinds the entry knew.
uint32_t PlayerCompanions(const ZrMediaPlayer& controller, uint32_t known) {
    uint32_t flags = 0;
    if (controller.mimpiWrd)
        flags |= ZrCompanionMimpiWrd;
    if (controller.sherryWrd)
        flags |= ZrCompanionSherryWrd;
    if (controller.neoWrd)
        flags |= ZrCompanionNeoWrd;
    if (!controller.LooksForLyrics())
        return flags | (known & ZrCompanionLyrics);
    switch (controller.GetLyricKind()) {
    case 3: flags |= ZrCompanionKra; break;
    case 2: flags |= ZrCompanionLrc; break;
    case 1: flags |= ZrCompanionTxt; break;
    default: break;
    }
    return flags;
}

}  // namespace

void ZrPlayList::NewEntry(ZrPlayListItem* entry) {
    // Entries whose tags were read (or need none) and have no title keep
    // their file's name as one: shown, sorted and saved alike. The others
    // get theirs when their tags are read.
    if (entry->infoLoaded)
        ZrTitleFromFileName(entry);
    entry->number = nextNumber++;
    entry->icon = ZrCompanionFlagsToIndex(entry->companions);
    if (remembered < 0)
        remembered = Count() - 1;
    modified = true;
    if (adding && OnEntryAdded)
        OnEntryAdded();
}

bool ZrPlayList::HasRoom() {
    if (Count() < ZrPlayListRemovalMark)
        return true;
    limitReached = true;
    return false;
}

bool ZrPlayList::Going(const wchar_t* path) {
    if (!stopped && adding && addProgress && !addProgress->Step(path, Count() - addStartCount))
        stopped = true;
    return !stopped && !limitReached;
}

int ZrPlayList::AddFile(const ZrFileName& path) {
    if (!path.full || !path.full[0])
        return -1;
    const std::wstring ext = PlayableExt(path);
    if (ZrIsCdaExt(ext.c_str()) || ZrStrStrI(path.full, L"::AudioCD::"))
        return AddCdTrack(path);
    if (!ZrIsSupportedExt(ext.c_str()))
        return -1;
    if (!HasRoom())
        return -1;
    if (!HasSongNumber(path)) {
        if (ZrIsCueFile(ext.c_str()))
            return AddCueSheet(path);
        if (ZrIsMultiSongFile(ext.c_str())) {
            const bool inArchive = path.member && *path.member;
            ZrArcNode* node = new ZrArcNode;
            int result = 0;
            if (node->OpenMember(path.container, path.member)) {
                const uint32_t companions =
                    inArchive ? ZrFindCompanionFiles(path.member, node, false)
                              : ZrFindCompanionFiles(path.container, nullptr, false);
                result = AddSongs(node, path, companions);
            }
            node->Release();
            return result;
        }
    }
    ZrPlayListItem* entry = items.AddNew();
    entry->path = path;
    entry->infoLoaded = false;
    NewEntry(entry);
    return Count() - 1;
}

// The drive's table of contents gives the track's length; a track is named
// by the drive and its number whether it came as "E:\Track03.cda" or as
// "e:\::AudioCD::3".
int ZrPlayList::AddCdTrack(const ZrFileName& path) {
    constexpr int MaxTrack = 254;
    constexpr int TableLengths = 100;
    uint32_t lengths[TableLengths] = {};
    int32_t tracks = 0;
    if (!ZrCDGetToc(path.full, &tracks, nullptr, lengths, TableLengths))
        return 0;
    const int track = ZrCDTrackNumber(path.full);
    if (track < 0 || track > MaxTrack)
        return -1;
    if (track > 0 && (track >= TableLengths || lengths[track] == 0))
        return -1;
    if (!HasRoom())
        return -1;
    ZrPlayListItem* entry = items.AddNew();
    if (track == 0) {
        entry->path = path;
    } else {
        wchar_t text[32];
        swprintf(text, 32, L"%c:\\::AudioCD::%04d", ZrCharUpper(path.full[0]), track);
        entry->path.SetPath(text);
    }
    entry->length = int32_t(lengths[track]);
    entry->infoLoaded = true;
    NewEntry(entry);
    return Count() - 1;
}

int ZrPlayList::AddSongs(ZrArcNode* node, const ZrFileName& file, uint32_t companions) {
    const bool inArchive = file.member && *file.member;
    ZrTrackInfoLoader loader;
    const int count = loader.Open(node);
    int last = 0;
    for (int song = 1; song <= count; ++song) {
        unsigned char pool[4096];
        ZrMediaInfo* info = new ZrMediaInfo(pool, sizeof(pool));
        const bool read = loader.GetSongTags(song, info, AddTagFlags) != 0;
        if (read && HasRoom()) {
            ZrPlayListItem* entry = items.AddNew();
            if (count == 1)
                entry->path = file;
            else if (inArchive)
                entry->path.Set(file.container, (file.member + SongSuffix(song)).c_str());
            else
                entry->path.SetPath((file.container + SongSuffix(song)).c_str());
            entry->SetText(info->Lookup(L"Title"), info->GetDisplayArtist());
            entry->companions = companions;
            entry->infoLoaded = true;
            NewEntry(entry);
            last = Count() - 1;
        }
        info->Release();
        if (!Going(file.full))
            break;
    }
    return stopped ? -2 : last;
}

int ZrPlayList::AddArchive(const wchar_t* archive, const wchar_t* member) {
    ZrArcNode* node = new ZrArcNode;
    if (!node->Open(archive)) {
        node->Release();
        return -1;
    }
    int result = -1;
    std::wstring wanted = member ? member : L"";
    int song = 0;
    const size_t mark = wanted.find(L"::");
    if (mark != std::wstring::npos) {
        const wchar_t* digits = wanted.c_str() + mark + 2;
        song = *digits ? ZrStrToInt(digits, -1) : -1;
        wanted.resize(mark);
    }
    if (!Going(archive)) {
        result = stopped ? -2 : -1;
    } else if (song < 0) {
        result = -1;
    } else if (!wanted.empty()) {
        if (node->SelectMember(wanted.c_str()) && AddMember(node, archive, song) == -2)
            result = -2;
    } else {
        wchar_t path[2 * MAX_PATH];
        do {
            if (AddMember(node, archive, 0) == -2 ||
                !Going(node->GetFullPath(path, sizeof(path)))) {
                result = stopped ? -2 : -1;
                break;
            }
        } while (node->SelectNext());
    }
    node->Release();
    return result;
}

int ZrPlayList::AddMember(ZrArcNode* node, const wchar_t* archive, int song) {
    wchar_t member[2 * MAX_PATH];
    node->GetMemberPath(member, sizeof(member));
    const int length = ZrStrLen(member);
    // Folders and the slots of nested archives are walked, not listed.
    if (length == 0 || member[length - 1] == L'/' || member[length - 1] == L'>')
        return -1;
    const ZrFileName path(archive, member);
    const std::wstring ext = PlayableExt(path);
    if (!ZrIsSupportedExt(ext.c_str()))
        return -1;
    unsigned char pool[4096];
    ZrMediaInfo* info = new ZrMediaInfo(pool, sizeof(pool));
    const bool read = node->GetMediaInfo(info, AddTagFlags) != 0;
    std::wstring title = read ? info->Lookup(L"Title") : L"";
    std::wstring artist = read ? info->GetDisplayArtist() : L"";
    info->Release();
    if (!read)
        return -1;
    if (song == 0 && ZrIsCueFile(ext.c_str()))
        return AddCueSheet(path);
    const uint32_t companions = ZrFindCompanionFiles(member, node, false);
    if (song == 0 && ZrIsMultiSongFile(ext.c_str()))
        return AddSongs(node, path, companions);
    if (!HasRoom())
        return -1;
    ZrPlayListItem* entry = items.AddNew();
    // The tags read are the file's first song's.
    if (song > 0)
        entry->path.Set(archive, (member + SongSuffix(song)).c_str());
    else
        entry->SetText(title.c_str(), artist.c_str());
    if (song == 0)
        entry->path = path;
    entry->companions = companions;
    NewEntry(entry);
    return Count() - 1;
}

int ZrPlayList::AddItem(const ZrFileName& path) {
    if (!path.container || !path.container[0])
        return -1;
    const bool archive = ZrIsArchivePath(ZrGetExt(path.container)) && ZrFileExists(path.container);
    if (archive)
        return AddArchive(path.container, path.member);
    if (path.member && path.member[0])
        return -1;
    if (ZrFileExists(path.container) || ZrStrStrI(path.container, L"::AudioCD::"))
        return AddFile(path);
    return -1;
}

// A sheet named without a track number stands for its tracks: each is an
// entry of its own, with its title, artist and length; the songs they cut
// are queued to leave the list.
int ZrPlayList::AddCueSheet(const ZrFileName& sheetPath) {
    auto* node = new ZrArcNode;
    IGixFile* file = nullptr;
    ZrCueSheet sheet;
    int last = -1;
    const std::wstring member = sheetPath.member ? sheetPath.member : L"";
    // The folder of the sheet: on disk, or inside its archive (a nested
    // archive's top ends at its '>').
    std::wstring folder = sheetPath.container;
    if (member.empty())
        folder.resize(folder.rfind(L'\\') + 1);
    else
        folder += L">" + member.substr(0, member.find_last_of(L"/>") + 1);
    if (node->OpenMember(sheetPath.container, member.c_str()) &&
        node->OpenFile(&file, node->GetMemberSize()) && sheet.Open(file)) {
        for (int i = 0; i < sheet.GetTrackCount(); ++i) {
            if (!HasRoom())
                break;
            const ZrCueTrack* track = sheet.GetTrack(i);
            ZrPlayListItem* entry = items.AddNew();
            if (member.empty())
                entry->path.SetPath(
                    (std::wstring(sheetPath.container) + SongSuffix(track->trackNumber)).c_str());
            else
                entry->path.Set(sheetPath.container,
                                (member + SongSuffix(track->trackNumber)).c_str());
            // The whole song the track plays, beside the sheet, leaves the list.
            removals.Add((folder + track->filePath).c_str());
            entry->SetText(track->info->Lookup(L"Title"), track->info->GetDisplayArtist());
            const int64_t start = track->GetStartTime();
            const int64_t end = track->GetEndTime();
            if (end >= 0 && end >= start)
                entry->length = static_cast<int32_t>((end - start) / 10000);
            entry->infoLoaded = true;
            NewEntry(entry);
            last = Count() - 1;
            if (!Going(sheetPath.full))
                break;
        }
    }
    if (file)
        file->Release();
    node->Release();
    return stopped ? -2 : last;
}

bool ZrPlayList::AddFolder(const wchar_t* folder) {
    if (!Going(folder))
        return false;
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\')
        base += L'\\';
    // A folder without room for a file in it holds nothing the player could
    // open, and is left out with what is below it (the user is told at the
    // end).
    if (!ZrFolderHasRoomForFile(base.c_str())) {
        if (tooDeep++ == 0)
            firstTooDeep = folder;
        return true;
    }
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((base + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    std::vector<std::wstring> files;
    std::vector<std::wstring> folders;
    do {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            // A link to a folder (a junction, a symbolic link) may lead back
            // up the tree, and the walk would go round it to the depth
            // limit, each level doubling the paths: never entered.
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                folders.push_back(base + found.cFileName);
        } else
            files.push_back(base + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    auto byName = [](const std::wstring& a, const std::wstring& b) {
        return ZrStrCmpI(a.c_str(), b.c_str()) < 0;
    };
    std::sort(files.begin(), files.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);
    for (const std::wstring& file : files) {
        const ZrFileName item(file.c_str());
        const std::wstring ext = PlayableExt(item);
        int result = -1;
        if (ZrIsSupportedExt(ext.c_str()) || ZrIsCdaExt(ext.c_str()))
            result = AddFile(item);
        else if (ZrIsArchivePath(ext.c_str()))
            result = AddArchive(item.container, L"");
        if (result == -2 || !Going(file.c_str()))
            return false;
    }
    for (const std::wstring& sub : folders) {
        if (!AddFolder(sub.c_str()))
            return false;
    }
    return true;
}

void ZrPlayList::AddFiles(const ZrFileNameList& files, bool clear) {
    if (adding) {
        // An addition runs (this one came while it let messages through):
        // the files join it, and its window comes to the front.
        jobFiles.AddList(&files);
        if (addProgress)
            addProgress->BringToFront();
        return;
    }
    if (clear)
        Clear();
    remembered = -1;
    adding = true;
    stopped = false;
    endedAndMerged = false;
    const std::function<void(const ZrFileName&)> firstAdd = OnFirstAdd;
    addStartCount = Count();
    jobFiles.Clear();
    jobFiles.AddList(&files);
    // A walk through folders, archives or several files runs while the user
    // goes on working (its window shows after a while): the cursor says work
    // goes on in the background. One file is a short wait.
    const ZrFileName* only = jobFiles.items.count == 1 ? jobFiles.Get(0) : nullptr;
    const bool walks =
        !only || !only->container || ZrFolderExists(only->container) ||
        (ZrIsArchivePath(ZrGetExt(only->container)) && !(only->member && only->member[0]));
    TCursorScope cursor(walks ? crAppStart : crHourGlass);
    // A drive with no disc in it, met on the way, fails quietly: no system
    // box asks to insert one for every folder the walk looks at.
    DWORD errorMode = 0;
    const bool errorModeSet =
        SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &errorMode);
    if (addProgress)
        addProgress->Begin();
    // The list may grow while it is walked.
    bool going = true;
    for (int n = 0; going && n < jobFiles.items.count; ++n) {
        const ZrFileName file = *jobFiles.Get(n);
        if (ZrFolderExists(file.container) && !(file.member && file.member[0]))
            going = AddFolder(file.container);
        else
            going = AddItem(file) != -2 && Going(file.full);
    }
    jobFiles.Clear();
    if (errorModeSet)
        SetThreadErrorMode(errorMode, nullptr);
    adding = false;
    stopped = false;
    endedAndMerged = false;
    // An addition that joined this one may have changed the handler.
    const std::function<void(const ZrFileName&)> given = OnFirstAdd;
    OnFirstAdd = firstAdd;
    MergeDuplicates();
    OnFirstAdd = given;
    if (addProgress)
        addProgress->End();
    ReportLimit();
    ReportFoldersTooDeep();
}

void ZrPlayList::EndAddition() {
    if (!adding || endedAndMerged)
        return;
    stopped = true;
    MergeEntries();
    endedAndMerged = true;
}

void ZrPlayList::ReportLimit() {
    const bool reached = limitReached;
    limitReached = false;
    if (reached && OnLimitReached)
        OnLimitReached();
}

void ZrPlayList::ReportFoldersTooDeep() {
    const int count = std::exchange(tooDeep, 0);
    const std::wstring first = std::exchange(firstTooDeep, std::wstring());
    if (count > 0 && OnFoldersTooDeep)
        OnFoldersTooDeep(first, count);
}

bool ZrPlayList::LoadList(const ZrFileName& list, bool append) {
    if (adding) {
        // Read now, the list would take the running addition's entries
        // under the list file's name (a save would then write both into
        // it): refused, and the addition's window comes to the front.
        if (addProgress)
            addProgress->BringToFront();
        return false;
    }
    TCursorScope wait(crHourGlass);
    ZrPlayListReader reader;
    if (!reader.Open(list))
        return false;
    const bool wasEmpty = Count() == 0;
    const bool wasNamed = !listFileName.empty();
    const bool wasModified = modified;
    if (!append) {
        Clear();
        listFileName = list.full;
    }
    remembered = -1;
    // A whole archive named in the list stands for its members: it is walked
    // as an added archive is, with the addition's window, its progress and
    // its Cancel (which leaves the list's further archives out, and reads
    // its songs on). Files added meanwhile join the walk.
    bool walking = false;
    DWORD errorMode = 0;
    bool errorModeSet = false;
    for (;;) {
        auto* entry = new ZrPlayListItem();
        if (!reader.ReadNext(*entry)) {
            delete entry;
            break;
        }
        if (!HasRoom()) {
            // The rest of the list stays out.
            delete entry;
            break;
        }
        if (!(entry->path.member && entry->path.member[0]) &&
            ZrIsArchivePath(ZrGetExt(entry->path.container)) &&
            ZrFileExists(entry->path.container)) {
            const ZrFileName archive = entry->path;
            delete entry;
            if (!walking) {
                walking = true;
                adding = true;
                stopped = false;
                endedAndMerged = false;
                addStartCount = Count();
                jobFiles.Clear();
                errorModeSet =
                    SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, &errorMode);
                if (addProgress)
                    addProgress->Begin();
            }
            if (!stopped)
                AddArchive(archive.container, L"");
            if (limitReached)
                break;
            continue;
        }
        entry->infoLoaded = entry->title[0] != 0;
        items.Add(entry);
        NewEntry(entry);
    }
    if (walking) {
        for (int n = 0; !stopped && !limitReached && n < jobFiles.items.count; ++n) {
            const ZrFileName file = *jobFiles.Get(n);
            if (ZrFolderExists(file.container) && !(file.member && file.member[0]))
                AddFolder(file.container);
            else if (AddItem(file) != -2)
                Going(file.full);
        }
        jobFiles.Clear();
        if (errorModeSet)
            SetThreadErrorMode(errorMode, nullptr);
        adding = false;
        stopped = false;
        endedAndMerged = false;
    }
    // The list's name and state are settled before its first entry opens:
    // what the player then learns of the song may change the list.
    const int first = remembered;
    const bool merging = MergeEntries();
    if (!append || wasEmpty)
        listFileName = list.full;
    // Appended to an empty list without a name: what it was (a list just
    // closed stays to be saved).
    modified = append && wasEmpty && !wasNamed ? wasModified : append;
    OpenFirstAdded(first, merging);
    if (OnArranged)
        OnArranged();
    if (walking && addProgress)
        addProgress->End();
    ReportLimit();
    ReportFoldersTooDeep();
    return true;
}

void ZrPlayList::MergeDuplicates() {
    const int first = remembered;
    const bool merging = MergeEntries();
    OpenFirstAdded(first, merging);
    if (OnArranged)
        OnArranged();
}

bool ZrPlayList::MergeEntries() {
    const int first = remembered;
    remembered = -1;
    // The added songs stand after the rows as they were shown, out of the
    // header's order: the arrow goes, the shown order stays the list's
    // arrangement.
    if (first >= 0) {
        for (uint8_t& each : sortStates)
            each = 0;
    }
    const bool merging = Count() >= 2;
    if (merging) {
        TCursorScope wait(crHourGlass);
        for (int index = 0; index < Count(); ++index) {
            ZrPlayListItem* entry = items.Get(index);
            entry->temporary = index;
            entry->marks = 0;
            if (index == playing)
                entry->marks |= ZrPlayListMarkPlaying;
        }
        // Every row the user chose stays chosen on its entry, wherever the
        // merge moves it: a Delete then removes those songs, no others.
        std::vector<int> rows;
        if (SelectedRows)
            rows = SelectedRows();
        else if (selected >= 0)
            rows.push_back(selected);
        for (int row : rows) {
            if (ZrPlayListItem* entry = items.Get(row))
                entry->marks |= ZrPlayListMarkSelected;
        }
        items.FileNameSort_unstable();
        ZrPlayListItem* survivor = items.Get(0);
        for (int index = 1; index < Count(); ++index) {
            ZrPlayListItem* other = items.Get(index);
            if (!survivor->path.IsEqual(other->path)) {
                survivor = other;
                continue;
            }
            ZrPlayListItem* stays = survivor->temporary > other->temporary ? survivor : other;
            ZrPlayListItem* goes = stays == survivor ? other : survivor;
            if (stays->length < 0) {
                stays->SetText(goes->title, goes->artist);
                stays->module = goes->module;
                stays->length = goes->length;
                stays->companions = goes->companions;
            }
            if (goes->played)
                stays->played = true;
            if (goes->temporary == first)
                stays->temporary = first;
            stays->marks |= goes->marks;
            goes->temporary = ZrPlayListRemovalMark;
            survivor = stays;
        }
        removals.DoRemove(&items);
        items.TemporarySort();
        int keep = Count();
        while (keep > 0 && items.Get(keep - 1)->temporary >= ZrPlayListRemovalMark)
            --keep;
        if (keep < Count()) {
            items.DeleteRange(keep, Count() - 1);
            modified = true;
        }
        if (Count() == 0)
            StartOwnOrder();
        if (focused >= Count())
            focused = -1;
        playing = -1;
        selected = -1;
        rows.clear();
        for (int index = 0; index < Count(); ++index) {
            const uint32_t marks = items.Get(index)->marks;
            if (marks & ZrPlayListMarkPlaying)
                playing = index;
            if (marks & ZrPlayListMarkSelected) {
                rows.push_back(index);
                if (selected < 0)
                    selected = index;
            }
            items.Get(index)->marks = 0;
        }
        if (OnSelectionMoved)
            OnSelectionMoved(rows);
    }
    removals.Clear();
    return merging;
}

void ZrPlayList::OpenFirstAdded(int first, bool merging) {
    if (OnFirstAdd && first >= 0) {
        // The first entry of the addition, where the merge left it.
        int candidate = -1;
        for (int index = 0; index < Count() && candidate < 0; ++index) {
            if (!merging || items.Get(index)->temporary >= first)
                candidate = merging ? index : first;
        }
        if (candidate >= 0) {
            int chosen = candidate;
            if (playMode == 1 || playMode == 2) {
                chosen = PickRandom(candidate);
                if (chosen < 0)
                    chosen = ZrRandomRange(candidate, Count() - 1);
            } else if (playedMarks) {
                for (int index = candidate; index < Count(); ++index) {
                    if (!items.Get(index)->played) {
                        chosen = index;
                        break;
                    }
                }
            }
            const ZrFileName path = items.Get(chosen)->path;
            // The handler may remove itself.
            const std::function<void(const ZrFileName&)> handler = OnFirstAdd;
            handler(path);
        }
    }
}

void ZrPlayList::StartOwnOrder() {
    nextNumber = 0;
    for (uint8_t& each : sortStates)
        each = 0;
    arranged = false;
}

void ZrPlayList::Clear() {
    if (adding)
        return;
    items.Clear();
    removals.Clear();
    playing = -1;
    selected = -1;
    focused = -1;
    remembered = -1;
    lastIndex = -1;
    StartOwnOrder();
    modified = true;
    if (OnListChanged)
        OnListChanged();
}

int ZrPlayList::IndexOf(const ZrFileName& path) {
    if (lastIndex >= 0 && lastIndex < Count() && items.Get(lastIndex)->path.IsEqual(path))
        return lastIndex;
    for (int index = 0; index < Count(); ++index) {
        if (items.Get(index)->path.IsEqual(path)) {
            lastIndex = index;
            return index;
        }
    }
    return -1;
}

bool ZrPlayList::SetPlaying(const ZrFileName& path) {
    const int index = IndexOf(path);
    playing = index;
    return index >= 0;
}

int ZrPlayList::PickRandom(int start) {
    if (start < 0 || start >= Count())
        return -1;
    if (playedMarks) {
        int unplayed = 0;
        for (int index = start; index < Count(); ++index)
            unplayed += items.Get(index)->played ? 0 : 1;
        if (unplayed == 0)
            return -1;
        int n = ZrRandomRange(1, unplayed);
        for (int index = start; index < Count(); ++index) {
            if (!items.Get(index)->played && --n == 0)
                return index;
        }
        return -1;
    }
    int index = ZrRandomRange(start, Count() - 1);
    while (Count() - start > 1 && index == playing)
        index = ZrRandomRange(start, Count() - 1);
    return index;
}

bool ZrPlayList::GetNext(bool forward, ZrFileName* out) {
    *out = ZrFileName();
    int found = -1;
    if (playMode == 3) {
        return false;
    } else if (playMode == 1 || playMode == 2) {
        found = PickRandom(0);
    } else {
        int start = playing;
        if (start < 0) {
            start = selected >= 0 ? selected : focused;
            if (start < 0 || start >= Count())
                return false;
            if (!(playedMarks && items.Get(start)->played)) {
                *out = items.Get(start)->path;
                return true;
            }
        }
        const int step = forward ? 1 : -1;
        for (int index = start + step; index >= 0 && index < Count() && found < 0; index += step) {
            if (!playedMarks || !items.Get(index)->played)
                found = index;
        }
        if (found < 0 && playedMarks) {
            // Wrap to the unplayed entries on the other side of the start.
            if (forward) {
                for (int index = 0; index < start && found < 0; ++index)
                    found = items.Get(index)->played ? -1 : index;
            } else {
                for (int index = Count() - 1; index > start && found < 0; --index)
                    found = items.Get(index)->played ? -1 : index;
            }
        }
    }
    if (found < 0)
        return false;
    *out = items.Get(found)->path;
    return true;
}

bool ZrPlayList::GetNextAfter(const ZrFileName& item, ZrFileName* out) {
    const int index = IndexOf(item);
    if (index < 0)
        return false;
    const int current = playing;
    playing = index;
    const bool found = GetNext(true, out);
    playing = current;
    return found;
}

bool ZrPlayList::GetRandom(ZrFileName* out) {
    const int index = PickRandom(0);
    if (index < 0)
        return false;
    *out = items.Get(index)->path;
    return true;
}

bool ZrPlayList::GetFirst(ZrFileName* out) {
    if (Count() == 0)
        return false;
    *out = items.Get(0)->path;
    return true;
}

bool ZrPlayList::GetLast(ZrFileName* out) {
    if (Count() == 0)
        return false;
    *out = items.Get(Count() - 1)->path;
    return true;
}

void ZrPlayList::MarkPlayed(int index, bool played) {
    if (ZrPlayListItem* entry = items.Get(index))
        entry->played = played;
}

void ZrPlayList::ClearPlayedMarks(bool byUser) {
    for (int index = 0; index < Count(); ++index) {
        ZrPlayListItem* entry = items.Get(index);
        if (byUser && entry->played)
            modified = true;
        entry->played = false;
    }
    if (OnArranged)
        OnArranged();
    if (OnListChanged)
        OnListChanged();
}

void ZrPlayList::SetPlayedOfRows(const std::vector<int>& rows, bool played) {
    for (int row : rows) {
        ZrPlayListItem* entry = items.Get(row);
        if (entry && entry->played != played) {
            entry->played = played;
            modified = true;
        }
    }
    if (OnArranged)
        OnArranged();
    if (OnListChanged)
        OnListChanged();
}

void ZrPlayList::SetPlayMode(int mode, bool marks) {
    const bool changed = mode != playMode || marks != playedMarks;
    playMode = mode;
    playedMarks = marks;
    if (changed && OnListChanged)
        OnListChanged();
}

bool ZrPlayList::UpdateEntryFromPlayer(ZrMediaPlayer& controller, const ZrFileName& path,
                                       ZrFileName* nowNamed) {
    const int index = IndexOf(path);
    ZrPlayListItem* entry = items.Get(index);
    if (!entry)
        return false;
    // An M3U list keeps titles, artists and lengths only with its extended
    // information: without it, what the player learns changes nothing the
    // list file would hold.
    const bool m3u = ListFileIsM3u();
    const bool extended = (m3uOptions & 1) != 0;
    const bool textsKept = !m3u || extended;

    const bool renamed =
        controller.currentSong == 1 && RenameForSongCount(&entry->path, controller.songCount);
    if (renamed)
        modified = true;

    const int32_t length = static_cast<int32_t>(controller.GetLength());
    const int32_t module = controller.GetFileTypeCode();
    const wchar_t* title = controller.GetTitle();
    const wchar_t* artist = controller.GetArtist();
    const uint32_t companions = PlayerCompanions(controller, entry->companions);

    if (!modified && (!entry->title[0] || companions != entry->companions) && textsKept)
        modified = true;
    if (ZrStrCmp(entry->title, title ? title : L"") != 0 ||
        ZrStrCmp(entry->artist, artist ? artist : L"") != 0) {
        const std::wstring oldTitle = entry->title;
        const std::wstring oldArtist = entry->artist;
        std::wstring newTitle = title ? title : L"";
        std::wstring newArtist = artist ? artist : L"";
        entry->SetText(ZrStrTrim(newTitle.data()), ZrStrTrim(newArtist.data()));
        if ((oldTitle != entry->title || oldArtist != entry->artist) && textsKept)
            modified = true;
    }
    entry->companions = companions;
    entry->infoLoaded = true;
    entry->icon = ZrCompanionFlagsToIndex(companions);

    if (!modified) {
        const int32_t known = entry->length;
        if (length != known) {
            // An M3U list holds whole seconds.
            if (!m3u || (extended && length / 1000 * 1000 != known))
                modified = true;
        } else if (!m3u) {
            wchar_t before[64];
            wchar_t after[64];
            ZrGetKindText(before, sizeof(before), entry);
            const int32_t oldModule = entry->module;
            entry->module = module;
            ZrGetKindText(after, sizeof(after), entry);
            entry->module = oldModule;
            if (ZrStrCmp(before, after) != 0)
                modified = true;
        }
    }
    entry->length = length;
    entry->module = module;
    if (nowNamed)
        nowNamed->FromFullName(entry->path.full);
    if (renamed)
        MergeRenamed(entry);
    return true;
}

void ZrPlayList::MergeRenamed(const ZrPlayListItem* entry) {
    // A running addition merges its duplicates when it ends; its rows stay
    // where it put them until then.
    if (adding)
        return;
    bool twice = false;
    for (int index = 0; index < Count() && !twice; ++index) {
        const ZrPlayListItem* other = items.Get(index);
        twice = other != entry && other->path.IsEqual(entry->path);
    }
    if (!twice)
        return;
    // The two become one as in an addition: the later stays, with what the
    // earlier knew and its marks (the playing row among them).
    MergeEntries();
    lastIndex = -1;
    modified = true;
    if (OnArranged)
        OnArranged();
    if (OnListChanged)
        OnListChanged();
}

bool ZrPlayList::ListFileIsM3u() const {
    ZrFileName list;
    list.FromFullName(listFileName.c_str());
    return ZrIsM3uExt(list.member && list.member[0] ? list.GetMemberExt() : list.GetExt());
}

// Display order.

void ZrPlayList::Rearrange(std::vector<int>* selection, const std::function<void()>& sort) {
    for (int index = 0; index < Count(); ++index)
        items.Get(index)->marks = 0;
    if (ZrPlayListItem* entry = items.Get(playing))
        entry->marks |= ZrPlayListMarkPlaying;
    if (ZrPlayListItem* entry = items.Get(remembered))
        entry->marks |= ZrPlayListMarkRemembered;
    if (ZrPlayListItem* entry = items.Get(selected))
        entry->marks |= ZrPlayListMarkSelected;
    if (selection) {
        for (int row : *selection) {
            if (ZrPlayListItem* entry = items.Get(row))
                entry->marks |= ZrPlayListMarkSelected;
        }
        selection->clear();
    }
    sort();
    playing = -1;
    remembered = -1;
    const bool hadSelected = selected >= 0;
    selected = -1;
    for (int index = 0; index < Count(); ++index) {
        ZrPlayListItem* entry = items.Get(index);
        if (entry->marks & ZrPlayListMarkPlaying)
            playing = index;
        if (entry->marks & ZrPlayListMarkRemembered)
            remembered = index;
        if (entry->marks & ZrPlayListMarkSelected) {
            if (selection)
                selection->push_back(index);
            if (hadSelected && selected < 0)
                selected = index;
        }
        entry->marks = 0;
    }
    lastIndex = -1;
}

int ZrPlayList::SortColumn() const {
    for (int column = 0; column < ColumnCount; ++column) {
        if (sortStates[column])
            return column;
    }
    return -1;
}

void ZrPlayList::ColumnClick(int column, std::vector<int>* selection) {
    if (adding)
        return;
    if (column >= ColumnCount)
        return;
    uint8_t state = 0;
    if (column < 0) {
        for (uint8_t& each : sortStates)
            each = 0;
        arranged = false;
    } else {
        state = sortStates[column] == 0 ? 1 : sortStates[column] == 1 ? 255 : 0;
        for (uint8_t& each : sortStates)
            each = 0;
        sortStates[column] = state;
        arranged = state != 0;
    }
    Rearrange(selection, [&]() {
        if (state)
            items.Sort(column, state == 1 ? 1 : -1);
        else
            items.NumberSort();
    });
    if (OnArranged)
        OnArranged();
}

bool ZrPlayList::MoveSelection(int target, std::vector<int>* selection) {
    if (adding)
        return false;
    if (target < 0 || target >= Count() || !selection || selection->empty())
        return false;
    std::vector<int> rows = *selection;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const int first = rows.front();
    const int insertion = target >= first ? target + 1 : target;
    const bool contiguous = rows.back() - first + 1 == static_cast<int>(rows.size());
    if (target >= first && target <= rows.back() && contiguous && !arranged)
        return false;
    std::vector<bool> chosen(Count(), false);
    for (int row : rows)
        chosen[row] = true;
    int next = insertion;
    for (int index = 0; index < Count(); ++index) {
        ZrPlayListItem* entry = items.Get(index);
        if (chosen[index])
            entry->temporary = next++;
        else if (index < insertion)
            entry->temporary = index;
        else
            entry->temporary = index + Count() + ZrPlayListRemovalMark;
    }
    Rearrange(selection, [this]() { items.TemporarySort(); });
    for (uint8_t& each : sortStates)
        each = 0;
    arranged = true;
    if (OnArranged)
        OnArranged();
    if (OnListChanged)
        OnListChanged();
    return true;
}

void ZrPlayList::MakeCurrentOrderDefault() {
    for (int index = 0; index < Count(); ++index)
        items.Get(index)->number = index;
    nextNumber = Count();
    if (arranged)
        modified = true;
    for (uint8_t& each : sortStates)
        each = 0;
    arranged = false;
    if (OnArranged)
        OnArranged();
}

void ZrPlayList::DeleteAt(int index) {
    if (adding)
        return;
    if (index < 0 || index >= Count())
        return;
    items.Delete(index);
    auto follow = [index](int& row) {
        if (row == index)
            row = -1;
        else if (row > index)
            --row;
    };
    follow(playing);
    follow(remembered);
    follow(selected);
    // The view's focus stays on its row.
    if (focused >= Count())
        focused = -1;
    lastIndex = -1;
    if (Count() == 0)
        StartOwnOrder();
    modified = true;
    if (OnListChanged)
        OnListChanged();
}

int ZrPlayList::Find(const wchar_t* text, int start) const {
    if (!text || !*text || Count() == 0)
        return -1;
    // The start row itself is not looked at again: from the row after it to
    // the end, then from the first row to the one before it.
    const bool fromRow = start >= 0 && start < Count();
    const int from = fromRow ? start + 1 : 0;
    const int rows = fromRow ? Count() - 1 : Count();
    for (int step = 0; step < rows; ++step) {
        const int index = (from + step) % Count();
        const ZrPlayListItem* entry = items.Get(index);
        wchar_t kind[64];
        if ((entry->path.full && ZrStrStrI(entry->path.full, text)) ||
            ZrStrStrI(entry->title, text) || ZrStrStrI(entry->artist, text) ||
            ZrStrStrI(ZrGetKindText(kind, sizeof(kind), entry), text))
            return index;
    }
    return -1;
}

int ZrPlayList::FindInitial(wchar_t key, int start) const {
    if (key >= L'a' && key <= L'z')
        key = static_cast<wchar_t>(key - L'a' + L'A');
    const int from = start >= 0 && start < Count() ? start + 1 : 0;
    for (int step = 0; step < Count(); ++step) {
        const int index = (from + step) % Count();
        wchar_t first = items.Get(index)->title[0];
        if (first >= L'a' && first <= L'z')
            first = static_cast<wchar_t>(first - L'a' + L'A');
        if (first == key)
            return index;
    }
    return -1;
}

void ZrPlayList::DeleteRows(const std::vector<int>& rows) {
    if (adding)
        return;
    std::vector<bool> gone(size_t(Count()), false);
    bool any = false;
    for (int row : rows) {
        if (row >= 0 && row < Count()) {
            gone[size_t(row)] = true;
            any = true;
        }
    }
    if (!any)
        return;
    for (int index = 0; index < Count(); ++index)
        items.Get(index)->temporary = gone[size_t(index)] ? ZrPlayListRemovalMark : index;
    Rearrange(nullptr, [this]() { items.TemporarySort(); });
    int keep = Count();
    while (keep > 0 && items.Get(keep - 1)->temporary >= ZrPlayListRemovalMark)
        --keep;
    items.DeleteRange(keep, Count() - 1);
    for (int* row : {&playing, &remembered, &selected, &focused}) {
        if (*row >= Count())
            *row = -1;
    }
    if (Count() == 0)
        StartOwnOrder();
    modified = true;
    if (OnListChanged)
        OnListChanged();
}

void ZrPlayList::GetTotals(int* count, int* played, int64_t* totalMs, int64_t* playedMs) const {
    *count = Count();
    *played = 0;
    *totalMs = 0;
    *playedMs = 0;
    bool unknown = false;
    for (int index = 0; index < Count(); ++index) {
        const ZrPlayListItem* entry = items.Get(index);
        if (entry->length < 0)
            unknown = true;
        else
            *totalMs += entry->length;
        if (entry->played) {
            ++*played;
            if (entry->length >= 1)
                *playedMs += entry->length;
        }
    }
    if (unknown)
        *totalMs = -*totalMs;
}

int ZrPlayList::RemoveMissing() {
    if (adding)
        return 0;
    std::vector<int> gone;
    for (int index = 0; index < Count(); ++index) {
        const wchar_t* container = items.Get(index)->path.container;
        if (!container || !ZrFileExists(container))
            gone.push_back(index);
    }
    DeleteRows(gone);
    return int(gone.size());
}
