// The play list at size: reading a list of 100,000 entries (time and peak
// memory), saving and reading it back in each of the four forms, sorting it by
// each column, the background reading of titles and companions for all of it
// with the longest time the main thread served no message meanwhile (a 1 ms
// timer measures the gaps between its ticks), a page of a 1,000,000-entry
// view scrolled and painted beside the same for the window layer's bare
// list (its floor), and the titles of its first rows applied after
// the list was sorted the other way round meanwhile, Ctrl+A over it, a plain
// click on one of the rows chosen, and its close (the working list and the
// state written, the entries freed). No plug-ins are loaded: the titles read
// are the file names, so the figure is the work of the list and its worker,
// not of a tag reader.
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/play_list_view.h"
#include "base/settings/app_init.h"
#include "base/text/string_table.h"
#include "bench/bench_clock.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/list_view.h"

namespace {

std::wstring WriteList(const std::wstring& folder, int count) {
    const std::wstring path = folder + L"\\list" + std::to_wstring(count) + L".m3u";
    std::string text;
    text.reserve(size_t(count) * 40);
    char line[64];
    for (int n = 0; n < count; ++n) {
        snprintf(line, sizeof(line), "C:\\music\\album%04d\\song%07d.mpc\r\n", n / 12, n);
        text += line;
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double PeakMb() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return double(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

}  // namespace

int main() {
    ZrAppInit();
    ZrStringTableCreate();
    Application.Initialize();
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder =
        std::wstring(temp) + L"OrvanPlayListBench" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    constexpr int Count = 100000;
    const std::wstring source = WriteList(folder, Count);

    ZrPlayList list;
    double start = NowMs();
    list.LoadList(ZrFileName(source.c_str()), false);
    std::printf("playlist_read_100000: %.1f ms\n", NowMs() - start);
    std::printf("playlist_read_100000_peak_memory: %.1f MB\n", PeakMb());
    for (int n = 0; n < list.Count(); ++n) {
        ZrPlayListItem* entry = list.Get(n);
        entry->SetText((L"Title " + std::to_wstring((n * 7919) % Count)).c_str(),
                       (L"Artist " + std::to_wstring(n % 97)).c_str());
        entry->length = (n * 131) % 600000;
        entry->played = n % 3 == 0;
    }

    for (const wchar_t* form : {L"zrmu", L"zrm", L"m3u", L"m3u8"}) {
        const std::wstring path = folder + L"\\saved." + form;
        start = NowMs();
        list.SaveList(path.c_str(), 1);
        const double saved = NowMs() - start;
        ZrPlayList back;
        start = NowMs();
        back.LoadList(ZrFileName(path.c_str()), false);
        const double read = NowMs() - start;
        std::printf("playlist_save_100000_%ls: %.1f ms\n", form, saved);
        std::printf("playlist_load_100000_%ls: %.1f ms\n", form, read);
        DeleteFileW(path.c_str());
    }

    std::vector<int> selection;
    for (int column = 0; column < ZrPlayList::ColumnCount; ++column) {
        start = NowMs();
        list.ColumnClick(column, &selection);
        std::printf("playlist_sort_100000_column%d: %.1f ms\n", column, NowMs() - start);
        list.ColumnClick(-1, &selection);
    }

    // Titles and companions of every entry on the worker.
    TForm form;
    TFormArgs formArgs;
    formArgs.className = L"TFrmPlayListBench";
    formArgs.clientWidth = 640;
    formArgs.clientHeight = 480;
    form.Create(formArgs);
    ZrPlayList fresh;
    fresh.LoadList(ZrFileName(source.c_str()), false);
    TZrPlayListView view(fresh);
    TWindowArgs args;
    args.parent = &form;
    args.align = alClient;
    view.Create(args);
    form.Show();
    const UINT_PTR timer = MessageGaps::Start();
    start = NowMs();
    view.Refresh();
    while (view.InfoPending() > 0 || fresh.Get(Count - 1)->title[0] == 0) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        Application.ProcessMessages();
    }
    KillTimer(nullptr, timer);
    std::printf("playlist_info_100000: %.1f ms\n", NowMs() - start);
    std::printf("playlist_info_100000_longest_stall: %.1f ms\n", MessageGaps::longest);

    // A list of a million rows.
    const std::wstring million = WriteList(folder, 1000000);
    fresh.LoadList(ZrFileName(million.c_str()), false);
    view.Refresh();
    UpdateWindow(view.Handle());
    // Titles read for rows that moved before they came back: the first rows'
    // answers wait while the list is sorted the other way round; then the
    // time until they all landed and the longest single message meanwhile
    // (answers come in batches of up to 64, one message each).
    Sleep(1000);  // the worker answers its whole queue meanwhile
    fresh.ColumnClick(4, &selection);
    fresh.ColumnClick(4, &selection);  // descending: every row moved
    const ZrPlayListItem* firstAsked = fresh.Get(fresh.Count() - 1);
    const ZrPlayListItem* lastAsked = fresh.Get(fresh.Count() - 200);
    double longest = 0;
    start = NowMs();
    while (firstAsked->title[0] == 0 || lastAsked->title[0] == 0) {
        MSG message;
        if (!PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
            continue;
        }
        const double before = NowMs();
        Application.HandleMessage();
        longest = std::max(longest, NowMs() - before);
    }
    std::printf("playlist_info_moved_rows_1000000: %.1f ms\n", NowMs() - start);
    std::printf("playlist_info_moved_rows_1000000_longest_message: %.1f ms\n", longest);

    // A page of it scrolled and painted, and the same for the window layer's
    // bare list of a million rows in a form of the same size beside it (the
    // system's own cost of a page, its floor), in alternation so that both
    // meet the same machine; the medians of the rounds.
    TForm bareForm;
    formArgs.className = L"TFrmPlayListBenchBare";
    formArgs.left = 660;
    formArgs.top = 0;
    bareForm.Create(formArgs);
    TListView bare;
    TListViewArgs bareArgs;
    bareArgs.parent = &bareForm;
    bareArgs.align = alClient;
    bareArgs.columns = {{L"#", 80}, {L"Title", 300}, {L"Time", 80}};
    bare.Create(bareArgs);
    bare.OnData = [](int row, int column, wchar_t* buffer, int size) {
        swprintf(buffer, size_t(size), column == 1 ? L"Song title %d" : L"%d", row);
    };
    bareForm.Show();
    bare.SetRowCount(1000000);
    UpdateWindow(bare.Handle());
    constexpr int Pages = 50;
    constexpr int PageRounds = 5;
    const auto pageTime = [](HWND list) {
        const double begin = NowMs();
        for (int page = 0; page < Pages; ++page) {
            SendMessageW(list, WM_VSCROLL, SB_PAGEDOWN, 0);
            UpdateWindow(list);
        }
        return (NowMs() - begin) / Pages;
    };
    std::vector<double> viewPages;
    std::vector<double> barePages;
    std::vector<double> pageRatios;
    for (int round = 0; round < PageRounds; ++round) {
        viewPages.push_back(pageTime(view.Handle()));
        barePages.push_back(pageTime(bare.Handle()));
        pageRatios.push_back(viewPages.back() / barePages.back());
    }
    std::printf("playlist_view_1000000_page: %.2f ms\n", Median(viewPages));
    std::printf("playlist_bare_list_1000000_page: %.2f ms\n", Median(barePages));
    std::printf("playlist_view_1000000_page_to_bare_list: %.2f ratio\n", Median(pageRatios));
    bareForm.Hide();

    // Ctrl+A in the view of a million rows, as the key comes to it.
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    start = NowMs();
    SendMessageW(view.Handle(), WM_KEYDOWN, 'A', 0);
    Application.ProcessMessages();
    UpdateWindow(view.Handle());
    std::printf("playlist_select_all_1000000: %.1f ms (%d selected)\n", NowMs() - start,
                view.SelCount());
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);

    // A plain click on one of the rows Ctrl+A chose: that row alone stays
    // chosen once the button is up.
    const int clicked = view.TopItem() + 2;
    const RECT row = view.RowRect(clicked);
    const LPARAM at = MAKELPARAM(row.left + 40, (row.top + row.bottom) / 2);
    start = NowMs();
    PostMessageW(view.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(view.Handle(), WM_LBUTTONUP, 0, at);
    Application.ProcessMessages();
    UpdateWindow(view.Handle());
    std::printf("playlist_click_chosen_row_1000000: %.1f ms (%d selected, row %d of %d)\n",
                NowMs() - start, view.SelCount(), view.NextSelected(-1), clicked);

    // The close of a million entries: the working list and the state
    // written, the entries freed and the view emptied.
    const std::wstring state = folder + L"\\state.bin";
    const std::wstring working = folder + L"\\working.zrmu";
    start = NowMs();
    fresh.SaveListState(state.c_str(), working.c_str());
    const double written = NowMs() - start;
    fresh.Clear();
    const double freed = NowMs() - start - written;
    view.Refresh();
    UpdateWindow(view.Handle());
    const double total = NowMs() - start;
    std::printf("playlist_close_1000000: %.1f ms (state and working list %.1f ms, entries freed "
                "%.1f ms, view emptied %.1f ms)\n",
                total, written, freed, total - written - freed);
    DeleteFileW(state.c_str());
    DeleteFileW(working.c_str());

    DeleteFileW(source.c_str());
    DeleteFileW(million.c_str());
    RemoveDirectoryW(folder.c_str());
    return 0;
}
