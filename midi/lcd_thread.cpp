#include "midi/lcd_thread.h"

#include <cwchar>

#include "base/text/zr_string.h"

void ZrLCDThread::Reset() {
    if (!status && !title[0])
        return;
    ++resets;
    status = nullptr;
    title[0] = 0;
}

void ZrLCDThread::PauseDrawing() {
    ++pauseDepth;
}

void ZrLCDThread::ResumeDrawing() {
    if (pauseDepth > 0)
        --pauseDepth;
}

void ZrLCDThread::StartSong(ZrPlayStatus* song, const wchar_t* songTitle, const wchar_t* songPath,
                            int announce) {
    status = song;
    ++starts;
    const wchar_t* newPath = songPath ? songPath : L"";
    if (announce == 1 || wcscmp(newPath, path) != 0) {
        ++announces;
        ZrStrCpy(title, songTitle ? songTitle : L"", sizeof(title));
    }
    ZrStrCpy(path, newPath, sizeof(path));
}
