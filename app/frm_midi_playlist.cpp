// The main window's play list: the list kept between runs, saving its file,
// the message when an addition meets the list's limit, and the parts of the
// pages that are made after the window is first shown.
#include "app/frm_midi.h"
#include "app/document_memo.h"
#include "app/dde_server.h"
#include "app/list_columns.h"
#include "app/play_list_files.h"
#include "settings/explorer/file_view.h"

#include <commctrl.h>
#include <shlwapi.h>

#include <algorithm>
#include <vector>

#include "base/files/file_queries.h"
#include "base/text/zr_string.h"
#include "media/play_list_reader.h"
#include "playback/media_player.h"
#include "ui/menu.h"
#include "base/text/string_table.h"
#include "resources/string_ids.h"
#include "ui/application.h"
#include "ui/error_boxes.h"

namespace {

const wchar_t MessageCaption[] = L"Orvane Player";

// What the list holds and how it is shown, boiled down: its name and changed
// mark, each entry's path and played mark, the rows' order.
uint64_t ListPrint(const ZrPlayList& list) {
    uint64_t print = 14695981039346656037ull;
    const auto mix = [&print](const void* data, size_t bytes) {
        for (size_t n = 0; n < bytes; ++n) {
            print ^= static_cast<const unsigned char*>(data)[n];
            print *= 1099511628211ull;
        }
    };
    mix(list.listFileName.data(), list.listFileName.size() * sizeof(wchar_t));
    const uint32_t header[3] = {list.modified ? 1u : 0u, uint32_t(list.Count()), list.Sorts()};
    mix(header, sizeof(header));
    for (int index = 0; index < list.Count(); ++index) {
        const ZrPlayListItem* item = list.Get(index);
        const wchar_t* path = item->path.full ? item->path.full : L"";
        mix(path, (size_t(ZrStrLen(path)) + 1) * sizeof(wchar_t));
        const uint8_t played = item->played ? 1 : 0;
        mix(&played, 1);
    }
    return print;
}

}  // namespace

void TFrmMIDI::RestorePlayList() {
    storedListKept = false;
    const std::wstring working = ZrWorkingListPath();
    RestoreStoredList();
    // A working list there that cannot be read (another program holds it
    // without sharing) is no empty list to write at the close.
    if (!ZrFileExists(working.c_str()) || ZrPlayListReader().Open(ZrFileName(working.c_str())))
        return;
    storedListKept = true;
    storedListPrint = ListPrint(playList);
    if (playList.Count() > 0)
        return;
    std::wstring text = ZrPlayListText(IDS_WORKING_LIST_UNREADABLE);
    const size_t path = text.find(L"%s");
    if (path != std::wstring::npos)
        text.replace(path, 2, working);
    Application.MessageBox(text.c_str(), MessageCaption, MB_OK | MB_ICONWARNING);
}

void TFrmMIDI::RestoreStoredList() {
    // The working list with its marks and order when it still belongs to the
    // remembered list file; the list file as it now is otherwise.
    bool stateUnreadable = false;
    if (playList.LoadListState(ZrListStatePath().c_str(), ZrWorkingListPath().c_str(),
                               options.ListFile_u, &stateUnreadable))
        return;
    // A damaged state says nothing against the working list written with it,
    // the user's list at the last close: it stays, without the state's order.
    if (stateUnreadable &&
        playList.LoadWorkingList(ZrWorkingListPath().c_str(), options.ListFile_u))
        return;
    if (options.ListFile_u[0]) {
        // "songs.zip>lists/a.zrmu": a list inside an archive.
        ZrFileName list;
        list.FromFullName(options.ListFile_u);
        playList.LoadList(list, false);
        playList.modified = false;
    }
}

void TFrmMIDI::SavePlayListState() {
    if (storedListKept && ListPrint(playList) == storedListPrint)
        return;
    playList.SaveListState(ZrListStatePath().c_str(), ZrWorkingListPath().c_str());
}

bool TFrmMIDI::SavePlayList(const std::wstring& path) {
    if (playList.SaveList(path.c_str(), playList.m3uOptions))
        return true;
    ZrErrorBox(ZrPlayListText(IDS_SAVE_FAILED_FILE_IN_USE).c_str(), false);
    return false;
}

void TFrmMIDI::ReportListLimit() {
    Application.MessageBox(ZrPlayListText(IDS_PLAYLIST_LIMIT_REACHED).c_str(), MessageCaption,
                           MB_OK | MB_ICONWARNING);
}

void TFrmMIDI::ReportFoldersTooDeep(const std::wstring& first, int count) {
    std::wstring text = ZrPlayListText(IDS_PLAYLIST_FOLDERS_TOO_DEEP);
    const size_t number = text.find(L"%d");
    if (number != std::wstring::npos)
        text.replace(number, 2, std::to_wstring(count));
    // The folder's path shortened in its middle: a whole one would make the
    // box as wide as the path.
    wchar_t shown[MAX_PATH] = L"";
    if (!PathCompactPathExW(shown, first.c_str(), 80, 0))
        lstrcpynW(shown, first.substr(0, 79).c_str(), MAX_PATH);
    const size_t path = text.find(L"%s");
    if (path != std::wstring::npos)
        text.replace(path, 2, shown);
    Application.MessageBox(text.c_str(), MessageCaption, MB_OK | MB_ICONWARNING);
}

void TFrmMIDI::CreatePageParts(bool startPageOnly) {
    TTabSheet* start = PageCtrl.ActivePage();
    if (!view.Handle() && (!startPageOnly || start == tsPlayList)) {
        iconList.Load(options.Icons);
        TStatusBarArgs status;
        status.parent = tsPlayList;
        status.name = L"stBar";
        status.font = &uiFont;
        status.sizeGrip = false;
        status.style = CCS_NORESIZE;  // as high as the window's font says
        status.panels.resize(6);
        stBar.Create(status);
        FitStatusBar();
        TWindowArgs place;
        place.parent = tsPlayList;
        place.name = L"view";
        place.align = alClient;
        view.ImageSource = [this]() { return iconList.Handle(); };
        view.Create(place);
        ApplyListLook();
        ApplyPlayListColumns();
    }
    if (!docMemo && (!startPageOnly || start == tsDoc)) {
        auto memo = std::make_unique<TZrMemo>();
        TMemoArgs document;
        document.parent = tsDoc;
        document.name = L"Memo";
        document.align = alClient;
        memo->Create(document);
        docMemo = std::move(memo);
        ApplyDocumentLook();
    }
    if (!startPageOnly && !listJob.Handle()) {
        listJob.Create(Font());
        playList.addProgress = &listJob;
    }
}

void TFrmMIDI::WatchJobsForClose() {
    closeAfterJobs.Watch([this] { return playList.Busy(); }, [this] { listJob.Cancel(); });
    closeAfterJobs.Watch([this] { return modalListJob != nullptr; },
                         [this] { modalListJob->Cancel(); });
    closeAfterJobs.Watch([this] { return tagMaker && tagMaker->Busy(); },
                         [this] { tagMaker->Button3Click(); });
    closeAfterJobs.Watch([this] { return readingCommandLine; }, nullptr);
    // Command lines taken before the close are carried out before it, those
    // still on their way from the door too.
    closeAfterJobs.Watch([this] { return !waitingLines.empty() || ZrPostedDdeCommandLines() > 0; },
                         nullptr);
    // A song that opens (an error box of the open may be up meanwhile).
    closeAfterJobs.Watch([this] { return control.IsBusy(); }, nullptr);
    // The explorer page's list and the detached explorer's, which the close
    // destroys.
    closeAfterJobs.Watch(
        [this] {
            const TZrFileView* list = ExplorerList();
            const TZrFileView* detached = DetachedExplorerList();
            return (list && list->IsListing()) || (detached && detached->IsListing());
        },
        [this] {
            for (TZrFileView* list : {ExplorerList(), DetachedExplorerList()})
                if (list)
                    list->StopListing();
        });
}

void TFrmMIDI::DeleteSelectedEntries() {
    view.DeleteSelected();
}

void TFrmMIDI::RemoveMissingEntries() {
    RunPlayListJob(TPlayListForm::JobMissingFiles, {}, false);
}

void TFrmMIDI::CalcLengths(int which) {
    if (which == 0)
        RunPlayListJob(TPlayListForm::JobSelectedLengths, view.Selection(), true);
    else
        RunPlayListJob(TPlayListForm::JobLengths, {}, which == 2);
}

int TFrmMIDI::BackgroundCalcMode() {
    return view.backgroundMode;
}

void TFrmMIDI::SetBackgroundCalcMode(int mode) {
    view.backgroundMode = mode >= 0 && mode <= 2 ? mode : 0;
    options.CalcLength = view.backgroundMode;
    ApplyBackgroundCalcMode();
}

void TFrmMIDI::ApplyPlayListColumns() {
    // Before the view is made, the settings wait for it.
    if (!view.Handle())
        return;
    ZrApplyListColumns(view.Handle(), options.ColWidthL, options.PlsColOrder);
    view.compactPaths = options.PlsFilePathCompact != 0;
    view.Invalidate();
}

void TFrmMIDI::ReadPlayListColumns() {
    // A window closed before its view was made keeps the settings it read.
    if (!view.Handle())
        return;
    ZrReadListColumns(view.Handle(), options.ColWidthL, sizeof(options.ColWidthL),
                      options.PlsColOrder, sizeof(options.PlsColOrder));
    options.PlsFilePathCompact = view.compactPaths ? 1 : 0;
}

void TFrmMIDI::SortList(int column) {
    if (column < 0) {
        view.ColumnClick(-1);
        return;
    }
    // The menu asks for an order, not a cycle: ascending, or descending
    // when the column is already ascending.
    const uint8_t before = playList.SortState(column);
    view.ColumnClick(column);
    if (before == 255 && playList.SortState(column) == 0)
        view.ColumnClick(column);
}

void TFrmMIDI::MakeOrderDefault() {
    playList.MakeCurrentOrderDefault();
    view.UpdateColumnCaptions();
}

void TFrmMIDI::FillPlayListColumnMenu(TMenuItem* menu) {
    view.BuildColumnMenu(menu);
}
