#include "app/play_list_view_info.h"

#include <objbase.h>

#include <atomic>

#include "app/play_list_items.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "media/companion_files.h"
#include "media/cue_sheet.h"
#include "media/file_types.h"
#include "media/media_info.h"
#include "media/track_info_loader.h"
#include "ui/application.h"

namespace {

constexpr uint32_t TagFlags = 0x103;
// Results go to the main thread in batches of at most this many, or sooner
// when the queue runs dry or this much time passed since the last batch.
constexpr size_t BatchSize = 64;
constexpr DWORD BatchMs = 50;
// A read waits until the list has been neither scrolled nor painted for this
// long (a page follows the one before within this time while it is scrolled
// without a pause).
constexpr DWORD ListQuietMs = 3;

// The song a path names after its file's name ("album.cue::0002",
// "songs.nsf::0003"): its number, and the file in *file; 0 when it names
// none (a CD track's "::AudioCD::" is no song number).
int SongOfPath(const std::wstring& path, std::wstring* file) {
    const size_t name = path.find_last_of(L"\\/");
    const size_t mark = path.find(L"::", name == std::wstring::npos ? 0 : name + 1);
    if (mark == std::wstring::npos)
        return 0;
    const int song = ZrStrToInt(path.c_str() + mark + 2, 0);
    if (song <= 0)
        return 0;
    *file = path.substr(0, mark);
    return song;
}

// The tags of one song of a CUE sheet (its track of that number) or of a
// file of several songs; nothing when it has no such song.
void ReadSongTags(const std::wstring& file, int song, ZrPlayListInfoReader::Result* result) {
    const wchar_t* ext = ZrGetExt(file.c_str());
    ZrArcNode* node = new ZrArcNode;
    if (node->Open(file.c_str())) {
        if (ZrIsCueFile(ext)) {
            IGixFile* sheetFile = nullptr;
            ZrCueSheet sheet;
            if (node->OpenFile(&sheetFile, node->GetMemberSize()) && sheet.Open(sheetFile)) {
                if (const ZrCueTrack* track = sheet.FindTrack(song)) {
                    result->title = track->info->Lookup(L"Title");
                    result->artist = track->info->GetDisplayArtist();
                }
            }
            if (sheetFile)
                sheetFile->Release();
        } else if (ZrIsMultiSongFile(ext)) {
            ZrTrackInfoLoader loader;
            if (song <= loader.Open(node)) {
                unsigned char pool[4096];
                ZrMediaInfo* info = new ZrMediaInfo(pool, sizeof(pool));
                if (loader.GetSongTags(song, info, TagFlags)) {
                    result->title = info->Lookup(L"Title");
                    result->artist = info->GetDisplayArtist();
                }
                info->Release();
            }
        }
    }
    node->Release();
}

// Plain files get their tags read, a song of a CUE sheet or of a file of
// several songs its own; members of archives and CD tracks keep the file
// name until they are played.
void ReadEntryFromFile(ZrPlayListInfoReader::Result* result) {
    ZrFileName name;
    name.FromFullName(result->path.c_str());
    const bool plain = !name.member || !*name.member;
    std::wstring songFile;
    const int song = plain && name.container ? SongOfPath(name.container, &songFile) : 0;
    if (song > 0) {
        if (ZrIsSupportedExt(ZrGetExt(songFile.c_str())))
            ReadSongTags(songFile, song, result);
    } else if (plain && name.container && ZrIsSupportedExt(ZrGetExt(name.container))) {
        ZrArcNode* node = new ZrArcNode;
        if (node->Open(name.container)) {
            unsigned char pool[4096];
            ZrMediaInfo* info = new ZrMediaInfo(pool, sizeof(pool));
            if (node->GetMediaInfo(info, TagFlags)) {
                result->title = info->Lookup(L"Title");
                result->artist = info->GetDisplayArtist();
            }
            info->Release();
        }
        node->Release();
    }
    if (result->title.empty())
        result->title = ZrFileNameTitle(name);
    if (plain && name.container)
        result->companions = ZrFindCompanionFiles(name.container, nullptr, false);
}

}  // namespace

struct ZrPlayListInfoReader::Shared {
    std::mutex lock;
    std::condition_variable wake;
    std::deque<Result> queue;
    int inFlight = 0;  // taken by the worker and not yet delivered
    std::atomic<bool> stop{false};
    std::atomic<bool> listBusy{false};
    std::atomic<DWORD> listQuietFrom{0};  // GetTickCount when the list was last busy
    std::function<void(std::vector<Result>&)> deliver;
};

ZrPlayListInfoReader::ZrPlayListInfoReader(std::function<void(std::vector<Result>&)> deliver)
    : shared(std::make_shared<Shared>()) {
    shared->deliver = std::move(deliver);
    worker = std::thread([this]() { Run(); });
}

ZrPlayListInfoReader::~ZrPlayListInfoReader() {
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        shared->stop = true;
        shared->queue.clear();
    }
    shared->wake.notify_all();
    worker.join();
    shared->deliver = nullptr;
}

void ZrPlayListInfoReader::Request(int hint, const void* entry, const wchar_t* path, bool first) {
    Result request;
    request.hint = hint;
    request.entry = entry;
    request.path = path ? path : L"";
    {
        std::lock_guard<std::mutex> hold(shared->lock);
        if (first)
            shared->queue.push_front(std::move(request));
        else
            shared->queue.push_back(std::move(request));
    }
    shared->wake.notify_one();
}

void ZrPlayListInfoReader::Cancel() {
    std::lock_guard<std::mutex> hold(shared->lock);
    shared->queue.clear();
}

int ZrPlayListInfoReader::Pending() const {
    std::lock_guard<std::mutex> hold(shared->lock);
    return int(shared->queue.size()) + shared->inFlight;
}

void ZrPlayListInfoReader::SetListBusy(bool busy) {
    if (!busy)
        shared->listQuietFrom.store(GetTickCount(), std::memory_order_relaxed);
    shared->listBusy.store(busy, std::memory_order_release);
}

void ZrPlayListInfoReader::Run() {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::shared_ptr<Shared> state = shared;
    std::vector<Result> batch;
    DWORD batchStart = GetTickCount();
    // Hands the batch to the main thread; a reader gone by then drops it.
    auto post = [&]() {
        if (batch.empty())
            return;
        std::weak_ptr<Shared> weak = state;
        auto results = std::make_shared<std::vector<Result>>(std::move(batch));
        batch.clear();
        Application.Post([weak, results]() {
            std::shared_ptr<Shared> alive = weak.lock();
            if (!alive)
                return;
            {
                std::lock_guard<std::mutex> hold(alive->lock);
                alive->inFlight -= int(results->size());
            }
            if (alive->deliver)
                alive->deliver(*results);
        });
        batchStart = GetTickCount();
    };
    for (;;) {
        Result item;
        {
            std::unique_lock<std::mutex> hold(state->lock);
            if (state->queue.empty() && !batch.empty()) {
                hold.unlock();
                post();
                hold.lock();
            }
            state->wake.wait(hold, [&]() { return state->stop || !state->queue.empty(); });
            if (state->stop)
                break;
            item = std::move(state->queue.front());
            state->queue.pop_front();
            ++state->inFlight;
        }
        // Polled: the main thread marks its pages with two stores and no
        // wake-up.
        while (
            !state->stop &&
            (state->listBusy.load(std::memory_order_acquire) ||
             GetTickCount() - state->listQuietFrom.load(std::memory_order_relaxed) < ListQuietMs))
            Sleep(1);
        if (state->stop)
            break;
        ReadEntryFromFile(&item);
        batch.push_back(std::move(item));
        if (batch.size() >= BatchSize || GetTickCount() - batchStart >= BatchMs)
            post();
    }
    if (SUCCEEDED(com))
        CoUninitialize();
}
