// Reads the titles, artists and companion files of play-list entries on a
// worker thread, so that a list of many thousand songs fills in without the
// main thread waiting on any file. Requests and results pass the entry's row
// at the time of the request (a hint), the entry itself (a tag the worker
// never touches) and its path; the main thread applies a result to its entry
// when that is still in the list with that path. While the list is being
// scrolled or painted the worker starts no new read: it goes on a few
// milliseconds after, so that its file queries do not compete with the page
// being drawn.
#pragma once

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/files/zr_file_name.h"

class ZrPlayListInfoReader {
public:
    struct Result {
        int hint = -1;
        const void* entry = nullptr;
        std::wstring path;  // the joined text
        std::wstring title;
        std::wstring artist;
        uint32_t companions = 0;
    };
    // deliver runs on the thread that made the reader (through the
    // application's posted closures), with the results of a batch.
    explicit ZrPlayListInfoReader(std::function<void(std::vector<Result>&)> deliver);
    // Stops the worker after the file it reads; undelivered results are dropped.
    ~ZrPlayListInfoReader();
    ZrPlayListInfoReader(const ZrPlayListInfoReader&) = delete;
    ZrPlayListInfoReader& operator=(const ZrPlayListInfoReader&) = delete;

    // Queues an entry; first: before everything queued (a row being shown).
    void Request(int hint, const void* entry, const wchar_t* path, bool first);
    // Drops what is queued (the list was cleared or replaced).
    void Cancel();
    // Requests queued or being read.
    int Pending() const;
    // The list is being scrolled or painted (true), or has been until now
    // (false). Main thread.
    void SetListBusy(bool busy);

private:
    struct Shared;
    void Run();

    std::shared_ptr<Shared> shared;
    std::thread worker;
};
