/*
 * Shows the program's own version data and, per tab, whether an outside component is present. A
 * tab change runs OnTabCtrlChange, which has ZrFindComponent locate the component by loading it,
 * asking the 32-bit side, reading the registry or testing for a file. ZrReadVersionResource adds
 * the file's details and ZrComponentText turns the result into the memo's text. A component for
 * which no path was found counts as not installed. No result is kept, so a tab change looks
 * everything up again. The tab index links TabNames to the switch in ZrFindComponent, so both must
 * keep the same order.
 */
#include "app/about_box.h"

#include <commctrl.h>

#include <cwchar>
#include <vector>

#include "base/files/mapped_file_name.h"
#include "gix/host/plugin_record.h"
#include "wrd/wrd_viewer_link.h"

namespace {

// No maker's addresses have been given to this program: placeholders.
const wchar_t MakerSitePlaceholder[] = L"orvanplay.example.org/";
const wchar_t MakerMailPlaceholder[] = L"orvanplay@example.org";

// A name's position is the tab number handed to ZrFindComponent. The array has TabCount slots, so
// raising TabCount without adding a name here would pass a null pointer to AddTab.
const wchar_t* const TabNames[TAboutBox::TabCount] = {
    L"VS2026 Runtime", L"DPWWRD.DPX", L"mp3infp/u", L"PsxMC", L"QuickTime", L"Vivo Active Player"};

// format with its "%s" replaced by value.
std::wstring Format(const wchar_t* format, const std::wstring& value) {
    // Just the first "%s" is replaced, and the inserted value is not searched again, so a value
    // may itself contain "%s". A format without one comes back unchanged.
    std::wstring out = format;
    const size_t at = out.find(L"%s");
    if (at != std::wstring::npos)
        out.replace(at, 2, value);
    return out;
}

std::wstring InstalledLine(const std::wstring& name, bool installed) {
    return installed ? Format(L"%s はインストールされています。", name)
                     : Format(L"%s はインストールされていません。\r\n", name);
}

// A folder that happens to bear the file's name does not count.
bool FileExists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The result keeps its final backslash so that a file name can be appended directly:
// "C:\Apps\x.exe" has its last backslash at 7, and the first 8 characters give "C:\Apps\".
std::wstring ProgramFolder() {
    wchar_t path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    // A length equal to the buffer size means that the path was cut off, so it is treated like a
    // failure.
    if (length == 0 || length >= MAX_PATH)
        return std::wstring();
    std::wstring folder(path, length);
    return folder.substr(0, folder.rfind(L'\\') + 1);
}

void ReadBuild(const std::wstring& path, ZrComponentInfo::Build* build) {
    build->installed = !path.empty();
    build->path = path;
    if (build->installed)
        ZrReadVersionResource(path, &build->version, &build->copyright, &build->timestamp);
}

}  // namespace

std::wstring ZrProgramFile() {
    wchar_t path[MAX_PATH * 2] = L"";
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH * 2);
    // A full buffer means a truncated path, which would name the wrong file; the caller gets an
    // empty string instead.
    return length > 0 && length < MAX_PATH * 2 ? path : L"";
}

std::wstring ZrProgramVersionText() {
    std::wstring version;
    std::wstring copyright;
    std::wstring stamp;
    ZrReadVersionResource(ZrProgramFile(), &version, &copyright, &stamp);
    return version;
}

std::wstring ZrReleaseDate(const std::wstring& version) {
    // "a.b.c.d n.nx yyyy mm/dd": the last two fields.
    const size_t last = version.rfind(L' ');
    // A blank at position 0 has nothing before it, and last - 1 would wrap round to npos and make
    // the next search start from the end again.
    if (last == std::wstring::npos || last == 0)
        return L"";
    const size_t year = version.rfind(L' ', last - 1);
    if (year == std::wstring::npos)
        return L"";
    return version.substr(year + 1, last - year - 1) + L"/" + version.substr(last + 1);
}

// Opens an address (the shell, as for links).
extern void (*zrUrlMemoOpen)(const std::wstring& target);

// Asks the x86 runner where the 32-bit run time is; tests replace it.
bool (*zrAboutFind32BitRuntime)(wchar_t* buffer, int bytes) = [](wchar_t* buffer, int bytes) {
    return ZrFindGixRuntime(buffer, bytes, false);
};

// The description is put together first because both layouts below end with it. The texts use
// "\r\n" throughout, as the edit control behind a memo needs for a line break.
std::wstring ZrComponentText(const ZrComponentInfo& info) {
    std::wstring description =
        info.role + L"\r\n\r\n" +
        Format(L"Orvane Player で動作確認しているバージョンは %s です。", info.knownGood) + L"\r\n";
    if (info.twoBuilds)
        description += InstalledLine(info.name + L"(x64)", info.builds[0].installed) + L"\r\n" +
                       InstalledLine(info.name + L"(x86)", info.builds[1].installed);
    else
        description += InstalledLine(info.name, info.builds[0].installed);

    std::wstring copyright = info.builds[0].copyright;
    if (copyright.empty() && info.twoBuilds)
        copyright = info.builds[1].copyright;
    if (copyright.empty())
        copyright = info.credit;
    auto version = [](const ZrComponentInfo::Build& b) {
        return !b.installed        ? std::wstring(L"Not installed")
               : b.version.empty() ? std::wstring(L"????")
                                   : b.version;
    };
    // A missing build and an unreadable file time look the same here, as the version line already
    // tells them apart.
    auto stamp = [](const ZrComponentInfo::Build& b) {
        return !b.installed || b.timestamp.empty() ? std::wstring(L"----") : b.timestamp;
    };
    if (!info.twoBuilds)
        return L"Copyright : " + copyright + L"\r\nVersion   : " + version(info.builds[0]) +
               L"\r\nTimeStamp : " + stamp(info.builds[0]) + L"\r\nDownload  : " + info.download +
               L"\r\nPath      : " + info.builds[0].path + L"\r\n\r\n" + description;
    // With two builds each value gets its own line, and the second line repeats only the colon in
    // the label column. With the 64-bit build alone present this reads "Version   :
    // 14.51.36247.0(x64)" and below it "          : Not installed(x86)".
    return L"Copyright : " + copyright + L"\r\nVersion   : " + version(info.builds[0]) +
           L"(x64)\r\n          : " + version(info.builds[1]) + L"(x86)\r\nTimeStamp : " +
           stamp(info.builds[0]) + L"(x64)\r\n          : " + stamp(info.builds[1]) +
           L"(x86)\r\nPath      : " + info.builds[0].path + L"(x64)\r\n          : " +
           info.builds[1].path + L"(x86)\r\nDownload: " + info.download + L"\r\n\r\n" + description;
}

// The version resource and the file time are read independently, so a file without a version
// resource still gets its time stamp.
void ZrReadVersionResource(const std::wstring& file, std::wstring* version, std::wstring* copyright,
                           std::wstring* timestamp) {
    // Cleared first, so that a failure further down leaves empty strings and not the values of an
    // earlier file.
    version->clear();
    copyright->clear();
    timestamp->clear();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size > 0) {
        // VerQueryValueW returns pointers into this block, so the query below copies its text out
        // before the block goes away.
        std::vector<unsigned char> data(size);
        if (GetFileVersionInfoW(file.c_str(), 0, size, data.data())) {
            auto query = [&](DWORD translation, const wchar_t* field, std::wstring* out) {
                wchar_t key[80];
                // The block name is eight hexadecimal digits, so the leading zero must be kept:
                // 0x041103A4 and LegalCopyright give "\StringFileInfo\041103A4\LegalCopyright".
                swprintf(key, 80, L"\\StringFileInfo\\%08X\\%ls", translation, field);
                wchar_t* value = nullptr;
                UINT length = 0;
                // The length is an upper bound for the copy, capped at 255 characters; wcsnlen
                // stops at the terminator if it comes earlier, so no null ends up inside the
                // string.
                if (!VerQueryValueW(data.data(), key, reinterpret_cast<void**>(&value), &length) ||
                    !value)
                    return false;
                *out = std::wstring(value, wcsnlen(value, length < 255 ? length : 255));
                return true;
            };
            std::vector<DWORD> translations;
            WORD* pair = nullptr;
            UINT length = 0;
            // One translation is a pair of 16-bit words, hence at least 4 bytes. The language goes
            // into the high half and the code page into the low half: 0x0409 and 0x04B0 become
            // 0x040904B0.
            if (VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&pair), &length) &&
                pair && length >= 4)
                translations.push_back(static_cast<DWORD>(pair[0]) << 16 | pair[1]);
            // These two are tried after the file's own translation, or alone when it declares
            // none.
            translations.push_back(0x041103A4);
            translations.push_back(0x040904E4);
            for (DWORD translation : translations) {
                const bool gotCopyright = query(translation, L"LegalCopyright", copyright);
                const bool gotVersion = query(translation, L"ProductVersion", version);
                if (gotCopyright || gotVersion)
                    break;
            }
        }
    }
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    FILETIME local;
    SYSTEMTIME time;
    // Each call needs the result of the one before; if one fails, the time stamp stays empty and
    // the tab shows "----".
    if (GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &attributes) &&
        FileTimeToLocalFileTime(&attributes.ftLastWriteTime, &local) &&
        FileTimeToSystemTime(&local, &time)) {
        wchar_t text[40];
        // This is the same form as the TimeStamp in the knownGood texts, such as "1997/12/11
        // 01:04:00", so a user can compare the two by eye.
        swprintf(text, 40, L"%4d/%02d/%02d %02d:%02d:%02d", time.wYear, time.wMonth, time.wDay,
                 time.wHour, time.wMinute, time.wSecond);
        *timestamp = text;
    }
}

bool ZrReadRegistryDefault(HKEY root, const wchar_t* subkey, std::wstring* value) {
    value->clear();
    HKEY key = nullptr;
    // A 64-bit process would otherwise be shown the 64-bit view, where the entries of 32-bit
    // components are not found.
    const REGSAM access = KEY_READ | (root == HKEY_CURRENT_USER ? 0 : KEY_WOW64_32KEY);
    if (RegOpenKeyExW(root, subkey, 0, access, &key) != ERROR_SUCCESS)
        return false;
    wchar_t data[260] = {};
    DWORD type = 0;
    // One character less than the buffer, which is zero-filled, so the text stays terminated even
    // when the stored data has no terminator. That leaves 518 bytes; a longer value makes the
    // query fail.
    DWORD bytes = sizeof(data) - sizeof(wchar_t);
    const LONG result =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), &bytes);
    RegCloseKey(key);
    // Variables in a REG_EXPAND_SZ value are not expanded; the text is returned as it is stored.
    if (result != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || bytes < 1 ||
        bytes > 519)
        return false;
    std::wstring text(data, wcsnlen(data, bytes / sizeof(wchar_t)));
    // The first and last characters go: a quoted "C:\a.dll" has 10 characters and keeps the 8 in
    // between. A lone quote becomes empty, which is reported as no value.
    if (!text.empty() && text[0] == L'"')
        text = text.size() >= 2 ? text.substr(1, text.size() - 2) : std::wstring();
    *value = text;
    return !text.empty();
}

// Tabs 0 and 1 fill their builds themselves and return early. The others just set path and leave
// the switch for the shared ReadBuild at the end, where an empty path means not installed. An
// unknown tab gives an info with no texts.
ZrComponentInfo ZrFindComponent(int tab) {
    ZrComponentInfo info;
    std::wstring path;
    switch (tab) {
    case 0: {
        info.name = L"VS2026 Runtime";
        info.twoBuilds = true;
        info.role = L"プラグインや DLL の動作に必要です。";
        info.knownGood = L"14.51.36247.0";
        info.download = L"https://aka.ms/vs/17/release/vc_redist.x64.exe";
        info.credit = L"Copyright (C) Microsoft Corporation.";
        // Loaded from the system folder only.
        HMODULE module =
            LoadLibraryExW(L"vcruntime140_1.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        // If the library cannot be loaded, path stays empty and the 64-bit build is shown as not
        // installed.
        if (module) {
            wchar_t buffer[MAX_PATH] = {};
            // The path has to be asked for while the module is still loaded, as the handle means
            // nothing after FreeLibrary. The size is passed in bytes, not characters.
            ZrGetModulePath(module, buffer, sizeof(buffer));
            FreeLibrary(module);
            wchar_t real[MAX_PATH] = {};
            ZrGetRealFileName(real, buffer, sizeof(real));
            path = real;
        }
        ReadBuild(path, &info.builds[0]);
        wchar_t buffer32[MAX_PATH] = {};
        // This build is looked up apart from the 64-bit one, so either can be missing without
        // hiding the other.
        ReadBuild(zrAboutFind32BitRuntime(buffer32, sizeof(buffer32)) ? buffer32 : L"",
                  &info.builds[1]);
        return info;
    }
    case 1: {
        // The outside WRD viewer runs in the 32-bit runner: its path,
        // copyright and version are its own answers; only the time stamp
        // is the file's.
        info.name = L"DPWWRD.DPX";
        info.download = L"https://orvanplay.example.org/wrd/";
        info.role = L"MIMPI WRD の表示に必要です。";
        info.knownGood = L"1.4(TimeStamp=1997/12/11 01:04:00)";
        info.credit = L"MIMPI WRD viewer";
        wchar_t library[MAX_PATH] = {};
        wchar_t copyright[128] = {};
        wchar_t version[256] = {};
        // The buffers start out zeroed, so an unanswered query leaves the library name empty and
        // the viewer counts as not installed.
        ZrWrdViewerQueryInfo(library, sizeof(library), copyright, sizeof(copyright), version,
                             sizeof(version));
        ZrComponentInfo::Build& build = info.builds[0];
        build.installed = library[0] != 0;
        build.path = library;
        if (build.installed) {
            std::wstring ignored;
            // One string can serve for both unwanted outputs because neither is read afterwards.
            ZrReadVersionResource(build.path, &ignored, &ignored, &build.timestamp);
            build.copyright = copyright;
            build.version = version;
        }
        return info;
    }
    case 2:
        info.name = L"mp3infp";
        info.download = L"https://orvanplay.example.org/mp3infp/";
        info.role = L"ファイルのプロパティシートに使います。";
        info.knownGood = L"2.55.97.0(TimeStamp=2018/10/23 12:45:28)";
        info.credit = L"mp3infp";
        // From the program's folder only, as a data file: its code never runs.
        if (HMODULE module = LoadLibraryExW((ProgramFolder() + L"mp3infp.dll").c_str(), nullptr,
                                            LOAD_LIBRARY_AS_DATAFILE)) {
            // The load just proves that the file is there and can be mapped, so the module is let
            // go at once and only its path is kept.
            FreeLibrary(module);
            path = ProgramFolder() + L"mp3infp.dll";
        }
        break;
    case 3: {
        info.name = L"PsxMC";
        info.download = L"https://orvanplay.example.org/psxmc/";
        info.role = L"ゲーム機の動画の再生に使います。";
        info.knownGood = L"2.53(TimeStamp=2004/05/29 03:55:28)";
        info.credit = L"PsxMC";
        std::wstring home;
        // The registry entry may outlive the program it points to, so the library itself must
        // exist as well.
        if (ZrReadRegistryDefault(HKEY_LOCAL_MACHINE, L"SOFTWARE\\PSXMC_FAMILY\\HOME", &home) &&
            FileExists(home + L"\\PSXPUB.DLL"))
            path = home + L"\\PSXPUB.DLL";
        break;
    }
    case 4: {
        info.name = L"QuickTime";
        info.download = L"https://support.apple.com/downloads/quicktime";
        info.role = L"QuickTime ムービーとその MIDI シンセサイザに使います。";
        info.knownGood = L"7.7.9 (1680.95.84)(TimeStamp=2015/12/09 13:59:36)";
        info.credit = L"QuickTime";
        wchar_t folder[MAX_PATH] = {};
        // This gives the folder of the 32-bit system files. It returns 0 on failure, and a length
        // of MAX_PATH or more when the buffer is too small.
        const UINT length = GetSystemWow64DirectoryW(folder, MAX_PATH);
        if (length > 0 && length < MAX_PATH &&
            FileExists(std::wstring(folder) + L"\\quicktime.qts"))
            path = std::wstring(folder) + L"\\quicktime.qts";
        break;
    }
    case 5:
        info.name = L"Vivo Active Player";
        info.download = L"https://orvanplay.example.org/vivo/";
        info.role = L"Vivo Active ムービーの再生に使います。";
        info.knownGood = L"2, 1, 0, 0(TimeStamp=1997/09/03 06:49:14)";
        info.credit = L"Vivo Active Player";
        // The result needs no check: on failure path is left empty, which already means not
        // installed.
        ZrReadRegistryDefault(HKEY_CLASSES_ROOT,
                              L"CLSID\\{02466323-75ed-11cf-a267-0020af2546ea}\\InprocServer32",
                              &path);
        break;
    default: return info;
    }
    ReadBuild(path, &info.builds[0]);
    return info;
}

// Parents are created before their children, since each child's arguments point to its parent. The
// tabs must exist before the memo inside them is measured, and the first lookup comes last, when
// the memo is ready to take its text.
bool TAboutBox::Create(TForm* owner) {
    TFormArgs args;
    args.className = L"TAboutBox";
    args.owner = owner;
    args.borderStyle = bsDialog;
    args.position = poScreenCenter;
    args.clientWidth = 414;
    args.clientHeight = 381;
    args.dialogKeys = true;
    args.helpContext = 44;
    if (!TForm::Create(args))
        return false;
    SetName(L"AboutBox");
    SetCaption(L"Orvane Player のバージョン情報");

    TPanelArgs panel;
    panel.parent = this;
    panel.name = L"Pn1";
    panel.left = 8, panel.top = 8, panel.width = 398, panel.height = 150;
    pn1_.Create(panel);

    TSpeedButtonArgs button;
    button.parent = &pn1_;
    button.name = L"SpdBtn";
    button.left = 8, button.top = 8, button.width = 52, button.height = 52;
    // Loaded without LR_SHARED, so this function owns the icon and destroys it once it has been
    // drawn into iconGlyph_. If loading fails, the button is still created, just without a
    // picture.
    HICON icon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON, 48, 48, LR_DEFAULTCOLOR));
    if (icon && iconGlyph_.SetSize(48, 48)) {
        RECT whole = {0, 0, 48, 48};
        // The strip's bottom-left colour is transparent: a face that the icon's
        // round shape leaves there.
        FillRect(iconGlyph_.DC(), &whole, GetSysColorBrush(COLOR_BTNFACE));
        DrawIconEx(iconGlyph_.DC(), 0, 0, icon, 48, 48, 0, nullptr, DI_NORMAL);
        button.glyphs = &iconGlyph_;
        button.glyphWidth = 48;
    }
    if (icon)
        DestroyIcon(icon);
    spdBtn_.Create(button);
    spdBtn_.OnClick = [this] { SpdBtnClick(); };
    spdBtn_.OnMessage = [](UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message != WM_SETCURSOR)
            return false;
        // The hand set here would be replaced by the default handling of WM_SETCURSOR; returning
        // true with a TRUE result marks the message as handled.
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        *result = TRUE;
        return true;
    };

    boldFont_.SetStyle(fsBold);
    boldFont_.SetSize(12);
    TLabelArgs label;
    label.parent = &pn1_;
    label.name = L"AppName";
    label.text = L"Orvane Player for Windows";
    label.left = 72, label.top = 22, label.width = 300, label.height = 24;
    label.font = &boldFont_;
    // A static control without SS_NOTIFY lets the mouse through to its parent, and the handler
    // below would see neither the cursor message nor the click.
    label.style = SS_NOTIFY;
    appName_.Create(label);
    appName_.OnMessage = [this](UINT message, WPARAM, LPARAM, LRESULT* result) {
        if (message == WM_SETCURSOR) {
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            *result = TRUE;
            return true;
        }
        if (message == WM_LBUTTONUP)
            SpdBtnClick();
        // The click is acted on but not swallowed, so the label's usual handling still follows.
        return false;
    };

    TMemoArgs memo;
    memo.parent = &pn1_;
    memo.name = L"ProgramMemo";
    memo.left = 8, memo.top = 66, memo.width = 382, memo.height = 78;
    programMemo_.Create(memo);
    // Clearing the extended styles removes the sunken edge. Windows keeps the old frame until
    // SWP_FRAMECHANGED makes it work the frame out again, which is why the SetWindowPos call below
    // moves and sizes nothing.
    SetWindowLongW(programMemo_.Handle(), GWL_EXSTYLE, 0);
    ShowScrollBar(programMemo_.Handle(), SB_VERT, FALSE);
    SetWindowPos(programMemo_.Handle(), nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    TWindowArgs tabs;
    tabs.parent = this;
    tabs.name = L"TabCtrl";
    tabs.left = 8, tabs.top = 164, tabs.width = 398, tabs.height = 176;
    tabCtrl_.Create(tabs);
    // Added to the styles already set, as a plain assignment would drop the child and visible
    // bits.
    SetWindowLongW(tabCtrl_.Handle(), GWL_STYLE,
                   GetWindowLongW(tabCtrl_.Handle(), GWL_STYLE) | TCS_HOTTRACK);
    for (const wchar_t* name : TabNames)
        tabCtrl_.AddTab(name);
    tabCtrl_.OnChange = [this] { OnTabCtrlChange(); };
    // Asked for after the tabs are added, because the height of the tab row decides how much room
    // is left for the memo.
    const RECT inner = tabCtrl_.DisplayRect();
    TMemoArgs tabMemo;
    tabMemo.parent = &tabCtrl_;
    tabMemo.name = L"TabMemo";
    tabMemo.left = inner.left, tabMemo.top = inner.top;
    tabMemo.width = inner.right - inner.left, tabMemo.height = inner.bottom - inner.top;
    tabMemo_.Create(tabMemo);

    TButtonArgs ok;
    ok.parent = this;
    ok.name = L"btnOK";
    ok.text = L"OK";
    ok.left = 331, ok.top = 348, ok.width = 75, ok.height = 25;
    ok.modalResult = 1;
    ok.isDefault = true;
    ok.isCancel = true;
    btnOK_.Create(ok);

    for (TZrURLMemo* m : {&programMemo_, &tabMemo_}) {
        m->SetTextColor(clWindowText);
        m->SetHttpColor(0x00FF0000);
        m->SetMailColor(0x00FF0000);
        m->SetBackColor(clBtnFace);
    }
    // "Label     : value": a blank after the colon, as the component texts
    // of the tabs have it, so that both memos read alike.
    auto line = [](const wchar_t* label, const std::wstring& value) {
        wchar_t padded[16];
        swprintf(padded, 16, L"%-10ls", label);
        return std::wstring(padded) + L": " + value + L"\r\n";
    };
    std::wstring version;
    std::wstring copyright;
    std::wstring stamp;
    ZrReadVersionResource(ZrProgramFile(), &version, &copyright, &stamp);
    programMemo_.SetLinkedText(line(L"Copyright", copyright) + line(L"Version", version) +
                               line(L"Platform", L"x64(64bit)") +
                               line(L"Release", ZrReleaseDate(version)) +
                               line(L"Mail", MakerMailPlaceholder) +
                               line(L"Download", std::wstring(L"https://") + MakerSitePlaceholder));

    // Lets the user drag the box by the bare areas of the form, the panel and the tab control, not
    // just by its caption.
    for (TWindow* w : std::initializer_list<TWindow*>{this, &pn1_, &tabCtrl_}) {
        // The capture copies the old handler before the assignment replaces it, so a handler set
        // earlier keeps running after the drag check.
        w->OnMessage = [this, w, previous = w->OnMessage](UINT message, WPARAM wParam,
                                                          LPARAM lParam, LRESULT* result) {
            if (message == WM_LBUTTONDOWN)
                mDwn(mbLeft);
            return previous && previous(message, wParam, lParam, result);
        };
    }
    tabCtrl_.SetTabIndex(0);
    // Called directly so that the first tab has its text when the box opens, without waiting for a
    // click.
    OnTabCtrlChange();
    return true;
}

void TAboutBox::OnTabCtrlChange() {
    // The index is negative when no tab is selected; the memo then keeps its text.
    const int tab = tabCtrl_.TabIndex();
    if (tab < 0 || tab >= TabCount)
        return;
    tabMemo_.SetLinkedText(ZrComponentText(ZrFindComponent(tab)));
}

void TAboutBox::mDwn(TMouseButton button) {
    if (button != mbLeft)
        return;
    // The mouse capture is given up first, since the window's own handling of the system command
    // has to take the mouse over.
    ReleaseCapture();
    SendMessageW(Handle(), WM_SYSCOMMAND, 0xF012, 0);
}

void TAboutBox::SpdBtnClick() {
    // Opening the address can take a while, so the wait cursor is shown during the call and the
    // former cursor is put back afterwards.
    HCURSOR old = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
    zrUrlMemoOpen(ZrMakerSiteAddress());
    SetCursor(old);
}

std::wstring ZrMakerSiteAddress() {
    OSVERSIONINFOW version = {};
    // GetVersionExW refuses a structure whose size is not filled in. The rest is zeroed, so after
    // a failure the major version is 0 and the plain address is used.
    version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    GetVersionExW(&version);
#pragma GCC diagnostic pop
    // Newer systems may report 6.2 to a program that does not declare support for them; that still
    // passes this test.
    return std::wstring(version.dwMajorVersion >= 6 ? L"https://" : L"http://") +
           MakerSitePlaceholder;
}
