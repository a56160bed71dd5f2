#include "ui/error_boxes.h"

#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "resources/string_ids.h"
#include "ui/application.h"
#include "ui/screen.h"

void ZrErrorBox(const wchar_t* text, bool fatal) {
    Screen.SetCursor(crDefault);
    Application.MessageBox(text, fatal ? L"Fatal Error" : L"Error", MB_ICONERROR);
    Screen.SetCursor(crDefault);
}

void ZrFileNotFoundBox(const wchar_t* path) {
    wchar_t text[1024];
    ZrSPrintf(text, sizeof(text), ZrLoadStr(IDS_FILE_NOT_FOUND), path ? path : L"");
    ZrErrorBox(text, false);
}
