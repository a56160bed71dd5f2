/*
 * Wraps the function table of an older plug-in as a decoder module. ZrLoadHuxModule checks the
 * table before anything uses it; the constructor then turns the plug-in's ANSI texts into the
 * module information, which stays unchanged afterwards, and calls Init last. Open makes a
 * ZrGixOldDecoder for each file and decides whether the plug-in itself must open it. EnumConfig
 * offers one settings button, and ApplyConfig receives its key and opens either the plug-in's
 * window or its ini file. The library must stay loaded until the destructor has called Deinit.
 */
#include "gix/host/old_decoder_module.h"

#include <shellapi.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "base/files/zr_path.h"
#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_host_services.h"
#include "gix/host/old_config_wait.h"
#include "gix/host/old_decoder.h"

ZrShellOpenApi ZrShellOpen = {ShellExecuteW};

namespace {

// The key links the two halves of the settings: EnumConfig hands it out and ApplyConfig recognises
// the button by it.
const wchar_t ConfigKey[] = L"hux_Config";

// Used as a format string: %s takes the library's file name, and each doubled percent sign stands
// for a single one.
const wchar_t ConfigHelp[] =
    L"旧仕様プラグインの hux_Config を呼び出して設定画面を開きます。\r\n"
    L"設定の保存場所は %s が独自に管理しているため、\r\n"
    L"「既定値に戻す」は適用されません。\r\n\r\n"
    L"以下の場合には設定が反映されない場合があります。\r\n\r\n"
    L"・設定画面を閉じる前\r\n"
    L"  ・設定の多くは設定画面を閉じてから反映されます。\r\n"
    L"・設定画面上での変更が即座に反映される設定\r\n"
    L"　・設定画面を開く際に再生中だった曲データに対してだけ反映されます。\r\n"
    L"    その設定画面を開いてる間に開き直した曲データには反映されません。\r\n"
    L"  ・その設定がプラグインアンロード時に保存されるのであれば、\r\n"
    L"    設定画面を閉じた後であれば他の曲データに対しても反映されます。\r\n"
    L"・プラグインアンロード時に保存されない設定\r\n"
    L"  ・その設定が設定画面上で即座に反映されるのであれば、設定画面を\r\n"
    L"    開く際に再生中だった曲データに対してだけ反映されます。\r\n"
    L"  ・その設定が設定画面を閉じた後でないと反映されないのであれば、\r\n"
    L"    そのプラグインについては設定することが出来ません。\r\n\r\n"
    L"設定画面を開くと同時に制御を戻すタイプの場合は、設定画面を閉じるまで\r\n"
    L"待ちます。このタイプでは別ダイアログが表示されます。\r\n"
    L"設定画面を閉じることが出来ない場合、別ダイアログの方で「キャンセル」を\r\n"
    L"選択すると強制的に処理を続行します。この場合、プログラムが正常に動作せず、\r\n"
    L"本体を巻き込んで強制終了・フリーズすることがあります。\r\n"
    L"このようなタイプでは %%Orvanplay%% セクションの「別プロセス経由」を true に\r\n"
    L"するか、設定画面を表示しないようにして下さい。\r\n";

const wchar_t IniHelp[] =
    L"プラグインと同じフォルダに %s を検出しました。\r\n"
    L"通常このファイルは設定ファイルとして使用されます。\r\n"
    L"ファイルの記述方法に関してはプラグイン付属のドキュメントを参照して下さい。\r\n";

// A new UTF-16 copy of an ANSI text; null reads as empty.
wchar_t* Widen(const char* text) {
    wchar_t* wide = nullptr;
    if (!text)
        text = "";
    ZrAnsiToWideAlloc(text, &wide, static_cast<int>(strlen(text)));
    return wide;
}

// Puts a '/' between items but none at the ends: ".a" and then ".b" give ".a/.b".
void Append(std::wstring& list, const wchar_t* item) {
    if (!list.empty())
        list += L'/';
    list += item;
}

// The copy comes from the C heap, so the destructor gives it back with free, like the texts of
// Widen.
wchar_t* Duplicate(const std::wstring& text) {
    return _wcsdup(text.c_str());
}

}  // namespace

ZrGixOldDecoderModule* ZrLoadHuxModule(HMODULE library, const wchar_t* multiSongExts,
                                       IGixUnkProvider* record) {
    if (!library)
        return nullptr;
    auto getModule = reinterpret_cast<HuxGetTestModuleProc>(
        reinterpret_cast<void*>(GetProcAddress(library, HUX_GET_TEST_MODULE_NAME)));
    if (!getModule)
        return nullptr;
    const HuxModule* module = getModule();
    // These parts are used later without another test. Init, Deinit and the two texts may be null
    // and are tested where they are used.
    if (!module || module->interfaceVersion != HuxInterfaceVersion || !module->extensions ||
        !module->Open || !module->Close || !module->Render || !module->SetPosition)
        return nullptr;
    return new ZrGixOldDecoderModule(module, library, multiSongExts, record);
}

// The tag and settings exports are optional; a null pointer here switches the matching feature off
// in info, EnumConfig and ApplyConfig.
ZrGixOldDecoderModule::ZrGixOldDecoderModule(const HuxModule* record, HMODULE owner,
                                             const wchar_t* multiSongExts,
                                             IGixUnkProvider* provider)
    : module(record), tagFunction(reinterpret_cast<HuxGetTestTagInfoProc>(reinterpret_cast<void*>(
                          GetProcAddress(owner, HUX_GET_TEST_TAG_INFO_NAME)))),
      configFunction(reinterpret_cast<HuxConfigProc>(
          reinterpret_cast<void*>(GetProcAddress(owner, HUX_CONFIG_NAME)))),
      library(owner) {
    const DWORD length = GetModuleFileNameW(library, libraryPath, MAX_PATH);
    // A result of MAX_PATH means the path was cut. Both paths then stay empty, so no ini file is
    // found and EnumConfig offers nothing.
    if (length == 0 || length >= MAX_PATH)
        libraryPath[0] = 0;
    else
        ZrChangeExt(iniPath, libraryPath, L".ini", sizeof(iniPath));

    // The host's multi-song list with each '/' turned into a NUL.
    const size_t hostLength = multiSongExts ? wcslen(multiSongExts) : 0;
    // The two extra zeroed units become the closing NULs: "abc/de" ends up as "abc", NUL, "de",
    // NUL, NUL. IsHostMultiSong stops at the empty text this leaves.
    hostMultiSong = static_cast<wchar_t*>(calloc(hostLength + 2, sizeof(wchar_t)));
    if (hostMultiSong && hostLength) {
        wmemcpy(hostMultiSong, multiSongExts, hostLength);
        for (wchar_t* at = hostMultiSong; *at; ++at) {
            if (*at == L'/')
                *at = 0;
        }
    }

    std::wstring supported;
    std::wstring multiSong;
    // The plug-in's list ends with a null pointer. Every extension that can be converted goes into
    // the supported list; those the host also names as multi-song go into the second list too.
    for (const char* const* at = module->extensions; *at; ++at) {
        wchar_t* extension = Widen(*at);
        if (!extension)
            continue;
        Append(supported, extension);
        if (extension[0] == L'.' && IsHostMultiSong(extension))
            Append(multiSong, extension);
        free(extension);
    }
    description = Widen(module->description);
    credits = Widen(module->credits);
    extensions = Duplicate(supported);
    multiSongExtensions = Duplicate(multiSong);

    // info borrows the four texts made above, so they must live as long as the module and not be
    // replaced while a caller may hold info.
    info.size = sizeof(info);
    info.interfaceVersion = GixDecoderInterfaceVersion100;
    info.pluginVersion = module->pluginVersion;
    // One or two at a time become limits of 1 and 2; every other value gives 0.
    info.instanceLimit = module->reentrancy == HuxOneAtATime   ? 1
                         : module->reentrancy == HuxTwoAtATime ? 2
                                                               : 0;
    info.description = description;
    info.credits = credits;
    info.extensions = extensions;
    info.multiSongExtensions = multiSongExtensions;
    info.tagFlags = tagFunction ? GixModuleTitleTags | GixModuleExtraTags : 0;
    info.hasConfig = configFunction || HasIniFile() ? 1 : 0;

    // The settings store is fetched only for a plug-in that has its own settings window, and is
    // held until the destructor.
    if (configFunction && provider)
        ZrGetGixConfig(provider, nullptr, nullptr, &config);
    // Comes last, when the information and the settings store are ready; the destructor calls
    // Deinit first, while both still exist.
    if (module->Init)
        module->Init();
}

ZrGixOldDecoderModule::~ZrGixOldDecoderModule() {
    if (module->Deinit)
        module->Deinit();
    if (config)
        config->Release();
    free(hostMultiSong);
    free(description);
    free(credits);
    free(extensions);
    free(multiSongExtensions);
}

HRESULT ZrGixOldDecoderModule::QueryInterface(const GUID* iid, void** out) {
    if (out && iid && GixIsEqualId(*iid, IID_ZrGixOldDecoderModule)) {
        *out = this;
        AddRef();
        return GixOk;
    }
    return ZrGixUnknownImpl<IGixDecoderModule>::QueryInterface(iid, out);
}

bool ZrGixOldDecoderModule::IsHostMultiSong(const wchar_t* extension) const {
    if (!hostMultiSong || !extension || extension[0] != L'.' || !extension[1])
        return false;
    // Steps from one NUL-terminated entry to the next until an empty one. The host's entries have
    // no dot, so ".abc" is compared from its second character.
    for (const wchar_t* at = hostMultiSong; *at; at += wcslen(at) + 1) {
        if (ZrStrCmpI(at, extension + 1) == 0)
            return true;
    }
    return false;
}

bool ZrGixOldDecoderModule::HasIniFile() const {
    // Asks the disk each time, so a file added or deleted later changes what EnumConfig and
    // ApplyConfig do, while info.hasConfig keeps the answer from construction.
    return iniPath[0] && GetFileAttributesW(iniPath) != INVALID_FILE_ATTRIBUTES;
}

// Hands out the module's own record, not a copy; it is valid only while the module lives.
uint32_t ZrGixOldDecoderModule::GetModuleInfo(const GixDecoderModuleInfo** out) {
    if (!out)
        return 0;
    *out = &info;
    return 1;
}

// Returns the number of songs, with the decoder in out, or 0 with out null.
uint32_t ZrGixOldDecoderModule::Open(const GixOpenRequest* request, IGixFile* file, IGixFolder*,
                                     IGixDecoder** out) {
    if (!out)
        return 0;
    *out = nullptr;
    if (!file)
        return 0;
    ZrGixOldDecoder* decoder = new ZrGixOldDecoder(module, tagFunction);
    uint32_t songs;
    if (request) {
        songs = decoder->OpenSong(request, file);
    } else {
        wchar_t name[260];
        const uint32_t needed = file->GetFileName(name, sizeof(name));
        // The size is in bytes, 520 for 260 units. A name that does not fit is refused, since its
        // extension could not be judged.
        if (needed == 0 || needed > sizeof(name)) {
            songs = 0;
        } else if (IsHostMultiSong(ZrGetExt(name))) {
            // Only the plug-in can count the songs of such a file, so it must open it even without
            // a request; the zeroed request passes on rate and format 0.
            GixOpenRequest none = {};
            none.size = sizeof(none);
            songs = decoder->OpenSong(&none, file);
        } else {
            songs = decoder->KeepUnopened(file);
        }
    }
    if (!songs) {
        // Ends the refused decoder, whose destructor closes a handle the plug-in may already have
        // given.
        decoder->Release();
        return 0;
    }
    *out = decoder;
    return songs;
}

// The plug-in's own window has precedence: the ini file is offered only when there is no settings
// export. The section is the library's file name in both cases.
uint32_t ZrGixOldDecoderModule::EnumConfig(IGixConfigEnumerator* enumerator) {
    if (!enumerator || !libraryPath[0])
        return 0;
    const wchar_t* fileName = ZrGetFileName(libraryPath);
    wchar_t text[1024];  // 2048 bytes
    GixConfigItem item{};
    item.type = GixConfigBinary;
    item.section = fileName;
    if (configFunction) {
        ZrSPrintf(text, sizeof(text), ConfigHelp, fileName);
        item.key = ConfigKey;
    } else if (HasIniFile()) {
        const wchar_t* iniName = ZrGetFileName(iniPath);
        ZrSPrintf(text, sizeof(text), IniHelp, iniName);
        // The ini file's name serves as the key, which ApplyConfig compares with the same name.
        item.key = iniName;
    } else {
        return 0;
    }
    item.description = text;
    enumerator->AddItem(&item);
    return 1;
}

int32_t ZrGixOldDecoderModule::ApplyConfig(const wchar_t*, const wchar_t* key, int64_t, double,
                                           const wchar_t*) {
    if (!key)
        return 0;
    // Any other key can only mean the ini file. The editor is started without waiting for it, and
    // 0 tells the host that there is nothing to read again.
    if (ZrStrCmp(key, ConfigKey) != 0) {
        if (HasIniFile() && ZrStrCmpI(key, ZrGetFileName(iniPath)) == 0)
            ZrShellOpen.open(nullptr, L"open", iniPath, nullptr, nullptr, SW_SHOWNORMAL);
        return 0;
    }
    if (!configFunction)
        return 0;
    // Does not return before the plug-in's window is closed or the user cancels the wait.
    return ZrCallOldConfigWindow(configFunction);
}
