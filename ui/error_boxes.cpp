/*
 * Shows the program's error boxes and breaks long file names into lines for them.
 * ZrFileNotFoundBox puts the broken name into its message and hands that to ZrErrorBox.
 */
#include "ui/error_boxes.h"

#include <algorithm>
#include <cwchar>
#include <vector>

#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "resources/string_ids.h"
#include "ui/application.h"
#include "ui/screen.h"

namespace {

constexpr size_t BoxLineChars = 64;
constexpr size_t BoxLines = 10;

}  // namespace

std::wstring ZrNameForBox(const wchar_t* name) {
    const std::wstring text = name ? name : L"";
    std::vector<std::wstring> lines;
    for (size_t at = 0; at < text.size();) {
        size_t end = std::min(text.size(), at + BoxLineChars);
        if (end < text.size()) {
            // Looks backwards for the last separator, which stays at the end of its line. For a
            // line starting at 0 the cuts from 64 down to 33 are tried; with no separator there,
            // the line is cut at 64.
            for (size_t cut = end; cut > at + BoxLineChars / 2; --cut) {
                if (wcschr(L"\\/>", text[cut - 1])) {
                    end = cut;
                    break;
                }
            }
            // A character of two units stays whole.
            if (IS_HIGH_SURROGATE(text[end - 1]))
                --end;
        }
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    if (lines.size() > BoxLines) {
        // Five lines from the start and four from the end stay, which with the ellipsis makes ten.
        // Of twelve lines, the sixth to the eighth go.
        const size_t head = BoxLines / 2;
        const size_t tail = BoxLines - head - 1;
        lines.erase(lines.begin() + head, lines.end() - tail);
        lines.insert(lines.begin() + head, L"\u2026");
    }
    std::wstring shown;
    for (const std::wstring& line : lines) {
        if (!shown.empty())
            shown += L"\r\n";
        shown += line;
    }
    return shown;
}

void ZrErrorBox(const wchar_t* text, bool fatal) {
    Screen.SetCursor(crDefault);
    Application.MessageBox(text, fatal ? L"Fatal Error" : L"Error", MB_ICONERROR);
    Screen.SetCursor(crDefault);
}

void ZrFileNotFoundBox(const wchar_t* path) {
    wchar_t text[1024];
    ZrSPrintf(text, sizeof(text), ZrLoadStr(IDS_FILE_NOT_FOUND), ZrNameForBox(path).c_str());
    ZrErrorBox(text, false);
}
