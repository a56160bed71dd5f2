#include "app/play_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/files/file_queries.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "base/threads/zr_random.h"
#include "gix/files/arc_node.h"
#include "gix/files/archive_paths.h"
#include "media/cue_sheet.h"
#include "media/file_types.h"
#include "media/play_list_reader.h"
#include "playback/media_player.h"

namespace {

// Folders below the one named are walked this deep at most (a link circle
// ends there).
constexpr int MaxFolderDepth = 32;

// The extension that decides whether an item plays: the file's, or for a
// member of an archive the member's own (the last of nested members; a
// sub-song number after "::" is no part of it).
std::wstring PlayableExt(const ZrFileName& path) {
    const wchar_t* member = path.member ? path.member : L"";
    if (!*member)
        return path.GetExt();
    const wchar_t* name = member;
    for (const wchar_t* p = member; *p; ++p) {
        if (*p == L'/' || *p == L'>')
            name = p + 1;
    }
    const wchar_t* dot = wcsrchr(name, L'.');
    const std::wstring ext = dot ? dot : L"";
    return ext.substr(0, ext.find(L"::"));
}

}  // namespace

void ZrPlayList::NewEntry(ZrPlayListItem* entry) {
    entry->number = nextNumber++;
    entry->icon = ZrCompanionFlagsToIndex(entry->companions);
    if (remembered < 0)
        remembered = Count() - 1;
    modified = true;
}

int ZrPlayList::AddFile(const ZrFileName& path) {
    if (Count() >= ZrPlayListRemovalMark) {
        limitReached = true;
        return -1;
    }
    const bool cdTrack = path.full && ZrIsCdTrackPath(path.full);
    if (!cdTrack && !ZrIsSupportedExt(PlayableExt(path).c_str()))
        return -1;
    if (ZrIsCueFile(PlayableExt(path).c_str()) && !wcsstr(path.full, L"::"))
        return AddCueSheet(path);
    ZrPlayListItem* entry = items.AddNew();
    entry->path = path;
    entry->infoLoaded = false;
    NewEntry(entry);
    return Count() - 1;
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
    // The folder of the sheet: on disk, or inside its archive.
    std::wstring folder = sheetPath.container;
    if (member.empty())
        folder.resize(folder.rfind(L'\\') + 1);
    else
        folder += L">" + member.substr(0, member.rfind(L'/') + 1);
    if (node->OpenMember(sheetPath.container, member.c_str()) &&
        node->OpenFile(&file, node->GetMemberSize()) && sheet.Open(file)) {
        for (int i = 0; i < sheet.GetTrackCount(); ++i) {
            if (Count() >= ZrPlayListRemovalMark) {
                limitReached = true;
                break;
            }
            const ZrCueTrack* track = sheet.GetTrack(i);
            wchar_t number[16];
            swprintf(number, 16, L"::%04d", track->trackNumber);
            ZrPlayListItem* entry = items.AddNew();
            if (member.empty())
                entry->path.SetPath((std::wstring(sheetPath.container) + number).c_str());
            else
                entry->path.Set(sheetPath.container, (member + number).c_str());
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
        }
    }
    if (file)
        file->Release();
    node->Release();
    return last;
}

bool ZrPlayList::AddFolder(const wchar_t* folder, int depth) {
    if (depth > MaxFolderDepth)
        return true;
    if (addProgress && !addProgress->Step(folder, Count() - addStartCount))
        return false;
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\')
        base += L'\\';
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((base + L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return true;
    std::vector<std::wstring> files;
    std::vector<std::wstring> folders;
    do {
        if (wcscmp(found.cFileName, L".") == 0 || wcscmp(found.cFileName, L"..") == 0)
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            folders.push_back(base + found.cFileName);
        else
            files.push_back(base + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    auto byName = [](const std::wstring& a, const std::wstring& b) {
        return ZrStrCmpI(a.c_str(), b.c_str()) < 0;
    };
    std::sort(files.begin(), files.end(), byName);
    std::sort(folders.begin(), folders.end(), byName);
    for (const std::wstring& file : files) {
        AddFile(ZrFileName(file.c_str()));
        if (addProgress && !addProgress->Step(file.c_str(), Count() - addStartCount))
            return false;
    }
    for (const std::wstring& sub : folders) {
        if (!AddFolder(sub.c_str(), depth + 1))
            return false;
    }
    return true;
}

void ZrPlayList::AddFiles(const ZrFileNameList& files, bool clear) {
    if (adding) {
        // An addition runs (this one came while it let messages through):
        // the files join it.
        jobFiles.AddList(&files);
        return;
    }
    if (clear)
        Clear();
    remembered = -1;
    adding = true;
    const std::function<void(const ZrFileName&)> firstAdd = OnFirstAdd;
    addStartCount = Count();
    jobFiles.Clear();
    jobFiles.AddList(&files);
    if (addProgress)
        addProgress->Begin();
    // The list may grow while it is walked.
    bool going = true;
    for (int n = 0; going && n < jobFiles.items.count; ++n) {
        const ZrFileName file = *jobFiles.Get(n);
        if (ZrFolderExists(file.container)) {
            going = AddFolder(file.container, 0);
        } else {
            AddFile(file);
            going = !addProgress || addProgress->Step(file.full, Count() - addStartCount);
        }
    }
    jobFiles.Clear();
    adding = false;
    // An addition that joined this one may have changed the handler.
    const std::function<void(const ZrFileName&)> given = OnFirstAdd;
    OnFirstAdd = firstAdd;
    MergeDuplicates();
    OnFirstAdd = given;
    if (addProgress)
        addProgress->End();
    ReportLimit();
}

void ZrPlayList::ReportLimit() {
    const bool reached = limitReached;
    limitReached = false;
    if (reached && OnLimitReached)
        OnLimitReached();
}

bool ZrPlayList::LoadList(const ZrFileName& list, bool append) {
    ZrPlayListReader reader;
    if (!reader.Open(list))
        return false;
    const bool wasEmpty = Count() == 0;
    const bool wasNamed = !listFileName.empty();
    if (!append) {
        Clear();
        listFileName = list.full;
    }
    remembered = -1;
    for (;;) {
        auto* entry = new ZrPlayListItem();
        if (!reader.ReadNext(*entry)) {
            delete entry;
            break;
        }
        if (Count() >= ZrPlayListRemovalMark) {
            // The rest of the list stays out.
            delete entry;
            limitReached = true;
            break;
        }
        entry->infoLoaded = entry->title[0] != 0;
        items.Add(entry);
        NewEntry(entry);
    }
    MergeDuplicates();
    if (!append || wasEmpty)
        listFileName = list.full;
    if (append && wasEmpty && !wasNamed)
        listFileName = list.full;
    modified = append && !(wasEmpty && !wasNamed);
    ReportLimit();
    return true;
}

void ZrPlayList::MergeDuplicates() {
    const int first = remembered;
    remembered = -1;
    const bool merging = Count() >= 2;
    if (merging) {
        for (int index = 0; index < Count(); ++index) {
            ZrPlayListItem* entry = items.Get(index);
            entry->temporary = index;
            entry->marks = 0;
            if (index == playing)
                entry->marks |= ZrPlayListMarkPlaying;
            if (index == selected)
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
            nextNumber = 0;
        playing = -1;
        selected = -1;
        for (int index = 0; index < Count(); ++index) {
            const uint32_t marks = items.Get(index)->marks;
            if (marks & ZrPlayListMarkPlaying)
                playing = index;
            if ((marks & ZrPlayListMarkSelected) && selected < 0)
                selected = index;
            items.Get(index)->marks = 0;
        }
    }
    removals.Clear();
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
    if (OnArranged)
        OnArranged();
}

void ZrPlayList::Clear() {
    if (adding)
        return;
    items.Clear();
    removals.Clear();
    playing = -1;
    selected = -1;
    remembered = -1;
    lastIndex = -1;
    nextNumber = 0;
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
            start = selected;
            if (start < 0)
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

void ZrPlayList::ClearPlayedMarks() {
    for (int index = 0; index < Count(); ++index)
        items.Get(index)->played = false;
}

void ZrPlayList::SetPlayMode(int mode, bool marks) {
    const bool changed = mode != playMode || marks != playedMarks;
    playMode = mode;
    playedMarks = marks;
    if (changed && OnListChanged)
        OnListChanged();
}

bool ZrPlayList::UpdateEntryFromPlayer(ZrMediaPlayer& controller, const ZrFileName& path) {
    const int index = IndexOf(path);
    ZrPlayListItem* entry = items.Get(index);
    if (!entry)
        return false;
    const wchar_t* title = controller.GetTitle();
    const wchar_t* artist = controller.GetArtist();
    if (ZrStrCmp(entry->title, title ? title : L"") != 0 ||
        ZrStrCmp(entry->artist, artist ? artist : L"") != 0) {
        entry->SetText(title, artist);
        modified = true;
    }
    entry->length = static_cast<int32_t>(controller.GetLength());
    entry->module = controller.GetFileTypeCode();
    entry->infoLoaded = true;
    entry->icon = ZrCompanionFlagsToIndex(entry->companions);
    return true;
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
    lastIndex = -1;
    if (Count() == 0)
        nextNumber = 0;
    modified = true;
    if (OnListChanged)
        OnListChanged();
}

int ZrPlayList::Find(const wchar_t* text, int start) const {
    if (!text || !*text || Count() == 0)
        return -1;
    const int from = start >= 0 && start < Count() ? start + 1 : 0;
    for (int step = 0; step < Count(); ++step) {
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
    for (int* row : {&playing, &remembered, &selected}) {
        if (*row >= Count())
            *row = -1;
    }
    if (Count() == 0)
        nextNumber = 0;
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
