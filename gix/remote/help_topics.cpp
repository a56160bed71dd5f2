/*
 * Maps help context numbers to pages and builds the two forms in which the help file is named: the
 * address a viewer shows and a plain file path. Both start from the program's folder, which must
 * be non-null and end with a separator, since none is added.
 */
#include "gix/remote/help_topics.h"

#include <windows.h>

#include <cwchar>

namespace {

struct HelpTopic {
    int64_t context;
    const wchar_t* page;
};

const HelpTopic Topics[] = {
    {0, L"index.html"},
    {30, L"winMediaExplorer.html"},
    {31, L"winPlayList.html"},
    {32, L"winDocument.html"},
    {33, L"winSWRD.html"},
    {34, L"Uninstall.html"},
    {35, L"trouble.html#trouble_playing"},
    {36, L"winFavorite.html"},
    {40, L"trouble.html"},
    {41, L"FAQ.html"},
    {42, L"DLL.html"},
    {43, L"Plugin.html"},
    {44, L"menuHelp.html#about"},
    {50, L"WaveDeviceSetup.html"},
    {51, L"MidiDeviceSetup.html"},
    {100, L"ConfigureSurface.html"},
    {101, L"ConfigureSurface2.html"},
    {102, L"ConfigurePriority.html"},
    {103, L"ConfigurePlaying.html"},
    {104, L"ConfigurePath1.html"},
    {105, L"ConfigurePath2.html"},
    {106, L"ConfigureSendTo.html"},
    {107, L"ConfigureOthers.html"},
    {108, L"ConfigurePlugin.html"},
    {109, L"ConfigureMwrd.html"},
    {-1, L"main.html"},  // the table's end: every other context
};

const wchar_t HelpFileName[] = L"ORVANPLAY.CHM";
const wchar_t HelpFile[] = L"../ORVANPLAY.CHM::/_RESOURCE/";

}  // namespace

const wchar_t* ZrHelpPage(int64_t context) {
    for (const HelpTopic& topic : Topics) {
        // The first match wins, and the closing -1 row matches whatever is left: 35 gives its own
        // page, while 37, which has no row, falls through to "main.html".
        if (topic.context == context || topic.context == -1)
            return topic.page;
    }
    return L"main.html";
}

bool ZrHelpAddress(wchar_t* buffer, int bytes, const wchar_t* programFolder, uint16_t command,
                   int64_t context) {
    if (!buffer || bytes < 2)
        return false;
    buffer[0] = 0;
    // Any other command leaves the page empty, so the address ends at the resource folder.
    const wchar_t* page = command == ZrHelpContextCommand ? ZrHelpPage(context) : L"";
    const size_t units = static_cast<size_t>(bytes) / sizeof(wchar_t);
    // Equality is refused too, because the terminator needs a unit. A folder of 9 units, the fixed
    // 29 and "main.html" with 9 make 47, so 48 units or 96 bytes are needed. The copies below rely
    // on this test.
    if (wcslen(programFolder) + wcslen(HelpFile) + wcslen(page) >= units)
        return false;
    wcscpy(buffer, programFolder);
    wcscat(buffer, HelpFile);
    wcscat(buffer, page);
    return true;
}

std::wstring ZrHelpFilePath(const wchar_t* programFolder) {
    const std::wstring path = std::wstring(programFolder) + L"..\\" + HelpFileName;
    wchar_t full[MAX_PATH];
    const DWORD length = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
    // A length of MAX_PATH or more means the result did not fit; the path then keeps its "..".
    return length > 0 && length < MAX_PATH ? std::wstring(full, length) : path;
}
