// The main window's play list: the list kept between runs, saving its file,
// and the message when an addition meets the list's limit.
#include "app/frm_midi.h"
#include "app/play_list_files.h"
#include "base/text/string_table.h"
#include "resources/string_ids.h"
#include "ui/application.h"

namespace {

const wchar_t MessageCaption[] = L"Orvane Player";

}  // namespace

void TFrmMIDI::RestorePlayList() {
    // The working list with its marks and order when it still belongs to the
    // remembered list file; the list file as it now is otherwise.
    if (playList.LoadListState(ZrListStatePath().c_str(), ZrWorkingListPath().c_str(),
                               options.ListFile_u))
        return;
    if (options.ListFile_u[0]) {
        playList.LoadList(ZrFileName(options.ListFile_u), false);
        playList.modified = false;
    }
}

void TFrmMIDI::SavePlayListState() {
    playList.SaveListState(ZrListStatePath().c_str(), ZrWorkingListPath().c_str());
}

bool TFrmMIDI::SavePlayList(const std::wstring& path) {
    if (playList.SaveList(path.c_str(), playList.m3uOptions))
        return true;
    Application.MessageBox(ZrPlayListText(IDS_SAVE_FAILED_FILE_IN_USE).c_str(), MessageCaption,
                           MB_OK | MB_ICONERROR);
    return false;
}

void TFrmMIDI::ReportListLimit() {
    Application.MessageBox(ZrPlayListText(IDS_PLAYLIST_LIMIT_REACHED).c_str(), MessageCaption,
                           MB_OK | MB_ICONWARNING);
}

void TFrmMIDI::CreatePlayListJob() {
    listJob.Create(Font());
    playList.addProgress = &listJob;
}

bool TFrmMIDI::PlayListIdleForClose() {
    if (!playList.Busy())
        return true;
    listJob.Cancel();
    PostMessageW(Handle(), WM_CLOSE, 0, 0);
    return false;
}
