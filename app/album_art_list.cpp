/*
 * Builds the ranked list of a song's pictures and decodes the chosen one. Collect drops the old
 * list, takes the embedded pictures, walks the folder once for picture files and song names,
 * removes pictures that go with other songs and sorts the rest; Select then decodes by position.
 * An embedded candidate holds a reference on its file, while a folder candidate has just a name,
 * so the folder stays referenced to open it later. Clear gives all these references back.
 */
#include "app/album_art_list.h"

#include <algorithm>
#include <cwchar>

#include "media/file_types.h"
#include "media/media_info.h"

// Whether an extension is played by some plug-in; tests replace it.
bool (*zrAlbumArtIsSongExt)(const wchar_t* ext) = ZrIsSupportedExt;

namespace {

// Just a to z change, 'a' (97) becoming 'A' (65); accented and other letters must match exactly.
wchar_t FoldAscii(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
}

// Same length and the same characters with A-Z folded.
bool FoldedEqual(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

// The name cut at its last '.'.
std::wstring Stem(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring ExtensionOf(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    // The dot stays in the result, as the picture table and the song test expect it.
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

// The picture kind of a name's extension, -1 for any other.
int PictureKind(const std::wstring& name) {
    static const wchar_t* const kinds[] = {L".jpg", L".jpeg", L".png", L".gif", L".bmp"};
    const std::wstring ext = ExtensionOf(name);
    for (int i = 0; i < 5; ++i) {
        if (FoldedEqual(ext, kinds[i]))
            return i;
    }
    return -1;
}

// The song's name without extension from its "Filepath": the part after the
// last '\', after the last '>' (an archive member) and after the last '/'.
std::wstring SongStem(const wchar_t* path) {
    std::wstring name = path;
    // The order matters: "C:\m\a.zip>disc/01 x.mp3" shrinks to "a.zip>disc/01 x.mp3", then
    // "disc/01 x.mp3", then "01 x.mp3".
    for (wchar_t separator : {L'\\', L'>', L'/'}) {
        const size_t at = name.rfind(separator);
        if (at != std::wstring::npos)
            name.erase(0, at + 1);
    }
    return Stem(name);
}

std::wstring FolderName(IGixFolder* folder) {
    wchar_t name[MAX_PATH];
    const uint32_t needed = folder->GetName(name, sizeof(name));
    // Sizes are in bytes. A missing or overlong name becomes empty, which Collect leaves out of
    // the ranking.
    return needed && needed <= sizeof(name) ? std::wstring(name) : std::wstring();
}

}  // namespace

ZrAlbumArtList::~ZrAlbumArtList() {
    Clear();
}

void ZrAlbumArtList::Clear() {
    for (Candidate& candidate : candidates_) {
        if (candidate.file)
            candidate.file->Release();
    }
    candidates_.clear();
    if (folder_)
        folder_->Release();
    folder_ = nullptr;
    Reset();
    // Without this the next Select could take the emptied picture for the current one and skip
    // decoding.
    current_ = -1;
}

void ZrAlbumArtList::Collect(IGixFolder* folder, ZrMediaInfo* info) {
    Clear();
    if (!folder)
        return;
    // The position in this table is the rank, so reordering it changes which picture is shown
    // first.
    const std::wstring names[NoNameRank] = {
        L"front",           L"cover",
        L"folder",          L"back",
        L"artist",          info ? SongStem(info->Lookup(L"Filepath")) : std::wstring(),
        FolderName(folder), info ? std::wstring(info->Lookup(L"Album")) : std::wstring()};

    const int pictures = info ? info->GetPictureCount() : 0;
    for (int n = 0; n < pictures; ++n) {
        IGixFile* file = nullptr;
        if (!info->GetPicture(n, &file) || !file)
            continue;
        wchar_t name[MAX_PATH];
        const uint32_t needed = file->GetFileName(name, sizeof(name));
        const int kind = needed && needed <= sizeof(name) ? PictureKind(name) : -1;
        if (kind < 0) {
            file->Release();
            continue;
        }
        // The reference from GetPicture passes to the candidate and is released in Clear; rejected
        // pictures gave theirs back above.
        candidates_.push_back({Embedded, 0, kind, n, file, name});
    }

    const int embedded = static_cast<int>(candidates_.size());
    std::vector<std::wstring> songs;
    std::vector<wchar_t> entry(1024);
    for (uint32_t index = 0; index < MaxEntries; ++index) {
        entry[0] = 0;
        uint32_t needed = folder->EnumEntries(
            index, entry.data(), static_cast<uint32_t>(entry.size() * sizeof(wchar_t)), 0);
        // The entry did not fit, so the buffer grows and the same index is asked for again: 3000
        // bytes needed make 1501 characters.
        if (needed > entry.size() * sizeof(wchar_t)) {
            entry.assign(needed / sizeof(wchar_t) + 1, 0);
            needed = folder->EnumEntries(index, entry.data(),
                                         static_cast<uint32_t>(entry.size() * sizeof(wchar_t)), 0);
        }
        if (needed == 0)
            break;
        const std::wstring name = entry.data();
        const int kind = PictureKind(name);
        if (kind >= 0) {
            const std::wstring stem = Stem(name);
            int rank = NoNameRank;
            for (int r = 0; r < NoNameRank; ++r) {
                // The first match wins, so in a folder called "Cover" the file "cover.jpg" gets
                // rank 1, not 6. Empty names are skipped, or a file called just ".jpg" would match
                // them.
                if (!names[r].empty() && FoldedEqual(stem, names[r])) {
                    rank = r;
                    break;
                }
            }
            candidates_.push_back(
                {FolderFile, rank, kind, embedded + static_cast<int>(index), nullptr, name});
        } else {
            const std::wstring ext = ExtensionOf(name);
            if (!ext.empty() && zrAlbumArtIsSongExt(ext.c_str()))
                songs.push_back(Stem(name));
        }
    }

    // A picture named after another song of the folder is that song's.
    for (size_t i = embedded; i < candidates_.size();) {
        const Candidate& candidate = candidates_[i];
        auto song = songs.end();
        // A picture that matched the table stays, even if a song in the folder has the same name.
        if (candidate.rank == NoNameRank) {
            const std::wstring stem = Stem(candidate.name);
            song = std::find_if(songs.begin(), songs.end(),
                                [&](const std::wstring& s) { return FoldedEqual(s, stem); });
        }
        if (song == songs.end()) {
            ++i;
            continue;
        }
        songs.erase(song);
        candidates_.erase(candidates_.begin() + static_cast<ptrdiff_t>(i));
    }

    std::stable_sort(candidates_.begin(), candidates_.end(),
                     [](const Candidate& a, const Candidate& b) {
                         // Embedded pictures come first, then the better rank: "cover.jpg" (1)
                         // goes before "back.png" (3) even if the folder lists it later.
                         if (a.source != b.source)
                             return a.source < b.source;
                         if (a.rank != b.rank)
                             return a.rank < b.rank;
                         if (a.order != b.order)
                             return a.order < b.order;
                         return a.kind < b.kind;
                     });
    folder_ = folder;
    folder_->AddRef();
}

ZrAlbumArtList* ZrAlbumArtList::Select(int index) {
    const int count = Count();
    if (count == 0)
        return nullptr;
    // The second modulo brings negative indexes into range: with 5 pictures, -1 gives 4 and 7
    // gives 2, so stepping wraps at both ends.
    const int j = ((index % count) + count) % count;
    if (j == current_)
        return this;
    // Emptied before loading, so a picture that fails to decode does not leave the previous one
    // showing.
    Reset();
    Candidate& candidate = candidates_[j];
    if (candidate.file) {
        // The file stays open between calls and an earlier decode may have left it at its end.
        candidate.file->Seek(0, GixSeekBegin);
        LoadFromFile(candidate.file);
    } else if (folder_) {
        IGixFile* file = nullptr;
        if (folder_->OpenFile(candidate.name.c_str(), &file) && file) {
            LoadFromFile(file);
            file->Release();
        }
    }
    // Set even when decoding failed, so a broken picture is not tried again while it stays
    // selected.
    current_ = j;
    return this;
}
