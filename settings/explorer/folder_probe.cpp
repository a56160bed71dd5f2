#include "settings/explorer/folder_probe.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "base/files/zr_path.h"
#include "ui/application.h"

struct ZrFolderProbe::State {
    struct Question {
        uint64_t id;
        std::wstring path;
        bool includeHidden;
    };
    Answer answer;
    // Set on the main thread when the probe goes; its posted answers are
    // dropped then, and the thread stops at its next folder.
    std::atomic<bool> ended{false};
    std::mutex lock;  // guards questions and running; taken by no other lock's holder
    std::deque<Question> questions;
    bool running = false;  // a thread takes the questions up
    bool held = false;     // the questions wait (Hold)
};

namespace {

// The folder's pattern; a path too long for the plain calls (a folder some
// hundred levels deep) is given whole.
std::wstring SearchPattern(const std::wstring& path) {
    std::wstring pattern = path;
    if (pattern.empty() || pattern.back() != L'\\')
        pattern += L'\\';
    pattern += L'*';
    if (pattern.size() < MAX_PATH || pattern.compare(0, 4, L"\\\\?\\") == 0)
        return pattern;
    if (pattern.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + pattern.substr(2);
    return L"\\\\?\\" + pattern;
}

// Answers are handed over at most this many at a time, and at least this often.
constexpr size_t BatchAnswers = 256;
constexpr DWORD BatchMs = 20;

}  // namespace

ZrFolderContents ZrFolderProbe::Read(const std::wstring& path, bool includeHidden) {
    ZrFolderContents contents;
    WIN32_FIND_DATAW found = {};
    HANDLE search = FindFirstFileExW(SearchPattern(path).c_str(), FindExInfoBasic, &found,
                                     FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return contents;
    contents.read = true;
    do {
        const wchar_t* name = found.cFileName;
        if (name[0] == L'.' && (!name[1] || (name[1] == L'.' && !name[2])))
            continue;
        if (!includeHidden && (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN))
            continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            contents.subfolder = true;
            break;
        }
        std::wstring ext = ZrGetExt(name);
        if (ext.empty())
            continue;
        std::transform(ext.begin(), ext.end(), ext.begin(), towlower);
        if (std::find(contents.extensions.begin(), contents.extensions.end(), ext) ==
            contents.extensions.end())
            contents.extensions.push_back(std::move(ext));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    if (contents.subfolder)
        contents.extensions.clear();
    return contents;
}

ZrFolderProbe::ZrFolderProbe(Answer answer) : state(std::make_shared<State>()) {
    state->answer = std::move(answer);
}

ZrFolderProbe::~ZrFolderProbe() {
    state->ended = true;
    Forget();
}

bool ZrFolderProbe::Ask(uint64_t question, const std::wstring& path, bool includeHidden) {
    if (!Application.MainThreadId() || state->ended)
        return false;
    std::lock_guard<std::mutex> hold(state->lock);
    state->questions.push_back({question, path, includeHidden});
    if (state->running || state->held)
        return true;
    // The thread starts once the window is back in its message loop: asked
    // while a node is filled, it would read the disk beside that filling,
    // and a fill of 1,000 folders took three times as long.
    if (!Application.Post([shared = state] { StartThread(shared); })) {
        state->questions.pop_back();
        return false;
    }
    state->running = true;
    return true;
}

void ZrFolderProbe::StartThread(const std::shared_ptr<State>& state) {
    try {
        // One thread at a time takes the questions up in order and ends when
        // none is left; it keeps the state alive while it reads.
        std::thread([shared = state] {
            SetThreadErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX, nullptr);
            // The answers go over in batches: one posted message each made
            // a stream that never left the queue empty, and the window's
            // timers (the tree's pieces, a click's repeat) waited for seconds.
            std::vector<std::pair<uint64_t, ZrFolderContents>> batch;
            DWORD batchStart = GetTickCount();
            const auto send = [&] {
                if (batch.empty() || shared->ended)
                    return;
                Application.Post([shared, answers = std::move(batch)] {
                    for (const auto& [id, contents] : answers)
                        if (!shared->ended && shared->answer)
                            shared->answer(id, contents);
                });
                batch.clear();
            };
            for (;;) {
                State::Question next;
                {
                    std::lock_guard<std::mutex> hold(shared->lock);
                    if (shared->questions.empty() || shared->ended || shared->held) {
                        shared->running = false;
                        send();
                        return;
                    }
                    next = std::move(shared->questions.front());
                    shared->questions.pop_front();
                }
                ZrFolderContents contents = Read(next.path, next.includeHidden);
                if (shared->ended)
                    continue;  // nobody takes the answer: the thread ends above
                if (batch.empty())
                    batchStart = GetTickCount();
                batch.emplace_back(next.id, std::move(contents));
                if (batch.size() >= BatchAnswers || GetTickCount() - batchStart >= BatchMs)
                    send();
            }
        }).detach();
    } catch (const std::system_error&) {
        // No answer comes: the folders keep the shell's word.
        std::lock_guard<std::mutex> hold(state->lock);
        state->questions.clear();
        state->running = false;
    }
}

void ZrFolderProbe::Hold(bool held) {
    if (!Application.MainThreadId() || state->ended)
        return;
    std::lock_guard<std::mutex> hold(state->lock);
    state->held = held;
    if (held || state->running || state->questions.empty())
        return;
    if (Application.Post([shared = state] { StartThread(shared); }))
        state->running = true;
}

void ZrFolderProbe::Forget() {
    std::lock_guard<std::mutex> hold(state->lock);
    state->questions.clear();
}
