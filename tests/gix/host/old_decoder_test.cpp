// Older (hux) decoder libraries in a decoder folder: found by the decoder
// manager, adapted to version-100 decoder modules, played, refused when their
// songs cannot be played, and their settings window waited for.
#include "gix/host/old_decoder_module.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/files/zr_path.h"
#include "base/shell/message_box.h"
#include "base/text/text_encoding.h"
#include "gix/host/config_enumerator.h"
#include "gix/host/decoder_manager.h"
#include "gix/files/local_file.h"
#include "tests/gix/host/ansi_file.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/gix/host/recording_tags.h"
#include "tests/harness/scoped_seam.h"

namespace {

// Runs older plug-in libraries through the host and compares what the host objects answer with the
// calls the libraries report. A test copies libraries into the plug-in folder, each with a recipe
// beside it that steers its behaviour, and then has a decoder manager load that folder; a record
// found in the manager makes wrappers, and an opened wrapper gives the decoder. The copies must
// therefore be in place before Manager() runs. The libraries of one test write into the same log,
// so a search of it sees the calls of all of them.
class OlderTree : public ::testing::Test {
protected:
    // Copies an older test library to Plugins\<relative> with the recipe lines.
    std::wstring Add(const std::wstring& relative, const std::string& recipe,
                     const wchar_t* library = L"gix_test_hux_decoder.gix") {
        const char* folder = std::getenv("ORVAN_TEST_PLUGINS");
        std::wstring source = std::wstring(folder, folder + strlen(folder)) + L"\\" + library;
        std::wstring target = Plugins() + relative;
        EXPECT_TRUE(CopyFileW(source.c_str(), target.c_str(), FALSE));
        const std::wstring log = LogPath();
        WriteBytes(target + L".recipe",
                   recipe + "\ncalllog=" + std::string(log.begin(), log.end()) + "\n");
        return target;
    }
    std::wstring Plugins() {
        std::wstring plugins = folders.program() + L"Plugins\\";
        ZrCreateFolders(plugins.c_str(), true);
        return plugins;
    }
    std::wstring LogPath() const { return folders.root() + L"calls.log"; }
    std::string Calls() const { return ReadBytes(LogPath()); }
    // Finds a log line that begins with the given text. The line break put in front of both
    // strings ties the match to the start of a line and lets the first line of the log match too;
    // the end is left open, so "Open Z:" matches whatever path follows.
    bool Called(const std::string& line) const {
        return ("\n" + Calls()).find("\n" + line) != std::string::npos;
    }
    // A song file of the given name (its bytes do not matter).
    IGixFile* Song(const std::wstring& name) {
        const std::wstring path = folders.root() + name;
        WriteBytes(path, "song");
        return new AnsiFile(path);
    }
    ZrDecGixManager* Manager() {
        manager = new ZrDecGixManager;
        manager->Load(nullptr, nullptr, nullptr);
        return manager;
    }
    // The manager goes while the folders still exist, since the fixture's members are destroyed
    // after TearDown. A test that never asked for a manager leaves the pointer null, and deleting
    // null does nothing.
    void TearDown() override { delete manager; }

    HostFolders folders;
    ZrDecGixManager* manager = nullptr;
};

GixOpenRequest Request(uint32_t rate, int32_t format) {
    GixOpenRequest request = {};
    request.size = sizeof(request);
    request.sampleRate = rate;
    request.sampleFormat = format;
    return request;
}

// The record of each library is compared after loading. The reentrancy of the older interface
// becomes an instance limit: -1 gives 1, 0 gives 2 and 5 gives 0, as does the plain library
// without the setting. A library of another version keeps its record in the manager, but with
// LoadSuccess 0 and empty module information.
TEST_F(OlderTree, ModuleRecordsBecomeVersion100ModulesOrAreRefused) {
    struct Case {
        const wchar_t* name;
        const char* recipe;
        const wchar_t* library;
        bool ini;
        int32_t loads;  // LoadSuccess
        int32_t limit;
        uint32_t tagFlags;
        uint32_t hasSettings;
        const wchar_t* extensions;
        const wchar_t* multiSong;  // against the host's default multi-song list
    };
    const Case cases[] = {
        {L"v101.gix", "version=101\nexts=.tha", L"gix_test_hux_decoder.gix", false, 0, 0, 0, 0, L"",
         L""},
        {L"one.gix", "reentrancy=-1\nexts=.thb", L"gix_test_hux_decoder.gix", false, 1, 1, 3, 1,
         L".thb", L""},
        {L"two.gix", "reentrancy=0\nexts=.thc", L"gix_test_hux_decoder.gix", false, 1, 2, 3, 1,
         L".thc", L""},
        {L"any.gix", "reentrancy=5\nexts=.kss/.thd", L"gix_test_hux_decoder.gix", false, 1, 0, 3, 1,
         L".kss/.thd", L".kss"},
        {L"plain.gix", "exts=.the", L"gix_test_hux_plain.gix", false, 1, 0, 0, 0, L".the", L""},
        {L"plainini.gix", "exts=.thf", L"gix_test_hux_plain.gix", true, 1, 0, 0, 1, L".thf", L""},
    };
    for (const Case& c : cases) {
        const std::wstring path = Add(c.name, c.recipe, c.library);
        if (c.ini)
            WriteBytes(path.substr(0, path.size() - 4) + L".ini", "[x]\r\n");
    }
    Manager();
    for (const Case& c : cases) {
        ZrDecGix* record =
            manager->FindByPath((L"..\\x64\\Plugins\\" + std::wstring(c.name)).c_str());
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->LoadSuccess, c.loads) << c.name;
        const ZrGixModuleInfo& info = record->GetModuleInfo();
        EXPECT_EQ(info.InterfaceVersion(), c.loads ? 100u : 0u) << c.name;
        EXPECT_EQ(info.InstanceLimit(), c.limit) << c.name;
        EXPECT_EQ(info.TagFlags(), c.tagFlags) << c.name;
        EXPECT_EQ(info.HasSettings(), c.hasSettings) << c.name;
        EXPECT_STREQ(info.ExtensionList(), c.extensions) << c.name;
        EXPECT_STREQ(info.MultiExtensionList(), c.multiSong) << c.name;
        if (c.loads) {
            EXPECT_STREQ(info.Description(), L"Older test decoder") << c.name;
            EXPECT_STREQ(info.CopyrightText(), L"Orvanplay tests") << c.name;
        }
    }
}

TEST_F(OlderTree, TheHostsMultiSongListPicksTheMultiSongExtensions) {
    const std::wstring path = Add(L"direct.gix", "exts=.mid/.xyz\nplugin=7");
    HMODULE library = LoadLibraryW(path.c_str());
    ASSERT_NE(library, nullptr);
    ZrGixOldDecoderModule* module = ZrLoadHuxModule(library, L"mid/rmi", nullptr);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(Called("Init"));
    const GixDecoderModuleInfo* info = nullptr;
    ASSERT_EQ(module->GetModuleInfo(&info), 1u);
    EXPECT_EQ(info->interfaceVersion, 100u);
    EXPECT_EQ(info->pluginVersion, 7u);
    EXPECT_EQ(info->size, 104u);
    EXPECT_STREQ(info->extensions, L".mid/.xyz");
    EXPECT_STREQ(info->multiSongExtensions, L".mid");
    void* answered = nullptr;
    // QueryInterface adds a second reference to the same object. The first Release below therefore
    // leaves the module alive, and the second one ends it and calls Deinit in the library, which
    // must still be loaded at that moment.
    ASSERT_EQ(module->QueryInterface(&IID_ZrGixOldDecoderModule, &answered), GixOk);
    EXPECT_EQ(answered, module);
    module->Release();
    EXPECT_FALSE(Called("Deinit"));
    module->Release();
    EXPECT_TRUE(Called("Deinit"));
    // A library of the current interface is not an older plug-in.
    const char* folder = std::getenv("ORVAN_TEST_PLUGINS");
    std::wstring current =
        std::wstring(folder, folder + strlen(folder)) + L"\\gix_test_decoder.gix";
    HMODULE other = LoadLibraryW(current.c_str());
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(ZrLoadHuxModule(other, L"", nullptr), nullptr);
    FreeLibrary(other);
    FreeLibrary(library);
}

// Follows one song through the adapter. The recipe's 2000 ms become a length of 20000000 in units
// of 100 ns, and 88200 frames at 44100 Hz. The preferred 4000 bytes become 1000 frames, since a
// frame of two 16-bit channels takes 4 bytes.
TEST_F(OlderTree, TheOlderDecoderPlaysThroughTheAdapterAsAVersion100Decoder) {
    Add(L"older.gix", "exts=.thx\nrate=44100\nchannels=2\nformat=16\nlength=2000\npreferred=4000");
    ZrDecGix* record = Manager()->FindForFile(L".thx");
    ASSERT_NE(record, nullptr);
    IGixDecoderWrapper* wrapper = record->CreateWrapper();
    ASSERT_NE(wrapper, nullptr);
    IGixFile* file = Song(L"song.thx");
    const GixOpenRequest request = Request(48000, GixSampleFloat32);
    ASSERT_EQ(wrapper->Open(&request, file, nullptr), 1u);
    file->Release();
    EXPECT_TRUE(Called("Open Z:") || Called("Open C:")) << Calls();
    EXPECT_NE(Calls().find("song.thx 48000 -32\n"), std::string::npos) << Calls();

    IGixDecoder* decoder = wrapper->GetDecoder();
    const GixSoundInfo* info = nullptr;
    ASSERT_EQ(decoder->Select(1, &info, nullptr, 0), 1u);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->size, 100u);
    EXPECT_EQ(info->song, 1u);
    EXPECT_EQ(info->songCount, 1u);
    EXPECT_EQ(info->sampleRate, 44100u);
    EXPECT_EQ(info->sampleFormat, GixSampleInt16);
    EXPECT_EQ(info->channels, 2u);
    EXPECT_EQ(info->length, 20000000u);
    EXPECT_EQ(info->capabilities, 7u);
    EXPECT_EQ(info->maxRenderFrames, 1000u);
    EXPECT_EQ(info->loopLength, 0);

    // Every frame arrives, in order.
    std::vector<int16_t> samples(2 * 1024);
    uint64_t frames = 0;
    bool inOrder = true;
    for (uint32_t got; (got = decoder->Render(samples.data(), 1024)) > 0; frames += got) {
        for (uint32_t f = 0; f < got; ++f) {
            const double left = static_cast<double>(frames + f) / 1048576.0;
            inOrder = inOrder && samples[2 * f] == static_cast<int16_t>(left * 32767.0) &&
                      samples[2 * f + 1] == static_cast<int16_t>(0.5 * 32767.0);
        }
    }
    EXPECT_EQ(frames, 88200u);
    EXPECT_TRUE(inOrder);
    // The adapter seeks in frames and the plug-in in milliseconds: 44100 frames at 44100 Hz are
    // position 1000. The next left sample must then be that of frame 44100, which is 1378 after
    // truncation.
    EXPECT_EQ(decoder->Seek(44100, 1), 44100u);
    EXPECT_TRUE(Called("SetPosition song 1000"));
    ASSERT_EQ(decoder->Render(samples.data(), 1), 1u);
    EXPECT_EQ(samples[0], static_cast<int16_t>(44100.0 / 1048576.0 * 32767.0));

    // The status mapping is named by the plug-in's own handle.
    const std::string calls = Calls();
    const size_t opened = calls.find("Opened ");
    ASSERT_NE(opened, std::string::npos);
    // Skips the 7 characters of "Opened " and takes the rest of that line as the handle. The
    // mapping name must end in an underscore and this handle, and the Close at the end must name
    // it too.
    const std::string handle = calls.substr(opened + 7, calls.find('\n', opened) - opened - 7);
    wchar_t name[160];
    wrapper->GetStatusMappingName(name, sizeof(name));
    const std::wstring text(name);
    EXPECT_EQ(text.substr(text.rfind(L'_') + 1), std::wstring(handle.begin(), handle.end()));

    wrapper->Release();
    EXPECT_TRUE(Called("Close " + handle));
}

// Each recipe makes a divisor zero: no channels give a frame of no bytes, 4 or 7 bits come to 0
// whole bytes (7 / 8 = 0), and a rate of 0 leaves nothing to convert time with. Open must refuse
// the song and leave no decoder, while the module itself stays usable.
TEST_F(OlderTree, SongsThatWouldDivideByZeroAreRefused) {
    struct Case {
        const wchar_t* name;
        const char* recipe;
    };
    const Case cases[] = {
        {L"nochannels.gix", "exts=.th0\nchannels=0"},
        {L"fourbits.gix", "exts=.th1\nformat=4"},
        {L"float7.gix", "exts=.th2\nformat=-7"},
        {L"norate.gix", "exts=.th3\nrate=0"},
    };
    for (const Case& c : cases)
        Add(c.name, c.recipe);
    Manager();
    for (const Case& c : cases) {
        ZrDecGix* record =
            manager->FindByPath((L"..\\x64\\Plugins\\" + std::wstring(c.name)).c_str());
        ASSERT_NE(record, nullptr) << c.name;
        EXPECT_EQ(record->LoadSuccess, 1) << c.name;  // the module itself is fine
        IGixDecoderWrapper* wrapper = record->CreateWrapper();
        ASSERT_NE(wrapper, nullptr) << c.name;
        IGixFile* file = Song(L"song.th");
        // A request of zeros, not null, is needed here: it makes the plug-in really open the song,
        // so there is a handle to close again after the refusal.
        const GixOpenRequest request = Request(0, 0);
        EXPECT_EQ(wrapper->Open(&request, file, nullptr), 0u) << c.name;
        EXPECT_EQ(wrapper->GetDecoder(), nullptr) << c.name;
        file->Release();
        wrapper->Release();
    }
    const std::string calls = Calls();
    size_t opens = 0;
    size_t closes = 0;
    for (size_t at = 0; (at = calls.find("Opened ", at)) != std::string::npos; ++at)
        ++opens;
    for (size_t at = 0; (at = calls.find("Close ", at)) != std::string::npos; ++at)
        ++closes;
    EXPECT_EQ(opens, 4u);
    EXPECT_EQ(closes, 4u);  // each refused song's handle is closed again
    EXPECT_EQ(calls.find("Render"), std::string::npos);
}

// Without a request, a song of a single-song extension is answered by the adapter itself: it has
// one song, but no sound information, no frames and no seeking. Neither reading tags nor these
// calls may lead to an Open in the plug-in.
TEST_F(OlderTree, ASongOpenedForTagsOnlyNeverReachesThePluginWithoutAHandle) {
    Add(L"older.gix", "exts=.thx");
    ZrDecGix* record = Manager()->FindForFile(L".thx");
    ASSERT_NE(record, nullptr);
    IGixFile* file = Song(L"tagged.thx");
    RecordingTags* tags = new RecordingTags;
    EXPECT_EQ(record->ReadTags(file, nullptr, tags, GixTagTitle | GixTagOthers), 1u);
    ASSERT_EQ(tags->values.size(), 2u);
    EXPECT_EQ(tags->values[0].first, L"Title");
    EXPECT_EQ(tags->values[0].second, L"tagged.thx");
    EXPECT_EQ(tags->values[1].second, L"Older plug-in");
    tags->Release();

    IGixDecoderWrapper* wrapper = record->CreateWrapper();
    ASSERT_EQ(wrapper->Open(nullptr, file, nullptr), 1u);
    IGixDecoder* decoder = wrapper->GetDecoder();
    // Starts as a pointer that is not null, so the check below shows that Select has written null
    // and not merely left the variable alone.
    const GixSoundInfo* info = reinterpret_cast<const GixSoundInfo*>(1);
    EXPECT_EQ(decoder->Select(1, &info, nullptr, 0), 1u);
    EXPECT_EQ(info, nullptr);  // no sound information without the plug-in's song
    EXPECT_EQ(decoder->Select(2, nullptr, nullptr, 0), 0u);
    char buffer[64];
    EXPECT_EQ(decoder->Render(buffer, 8), 0u);
    EXPECT_EQ(decoder->Seek(100, 1), 0u);
    wrapper->Release();
    file->Release();
    EXPECT_EQ(Calls().find("null"), std::string::npos) << Calls();
    EXPECT_EQ(Calls().find("Open"), std::string::npos) << Calls();
}

// In a multi-song file the plug-in's position carries the song number: song 3 is chosen with
// position 3 * 1000 = 3000. The length is then reported as all bits set and the capabilities as 0,
// where the single song above had a duration and 7.
TEST_F(OlderTree, AMultiSongFileSelectsItsSongsByPosition) {
    Add(L"multi.gix", "exts=.kss\nsongs=5\nrate=8000");
    ZrDecGix* record = Manager()->FindForFile(L".kss");
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(record->IsMultiSongExt(L".kss"));
    IGixFile* file = Song(L"many.kss");

    // Without a request a file of a multi-song extension is opened to count its songs.
    IGixDecoderWrapper* counting = record->CreateWrapper();
    EXPECT_EQ(counting->Open(nullptr, file, nullptr), 5u);
    EXPECT_NE(Calls().find("many.kss 0 0\n"), std::string::npos) << Calls();
    counting->Release();

    IGixDecoderWrapper* wrapper = record->CreateWrapper();
    const GixOpenRequest request = Request(44100, GixSampleInt16);
    ASSERT_EQ(wrapper->Open(&request, file, nullptr), 5u);
    IGixDecoder* decoder = wrapper->GetDecoder();
    const GixSoundInfo* info = nullptr;
    ASSERT_EQ(decoder->Select(3, &info, nullptr, 0), 3u);
    EXPECT_TRUE(Called("SetPosition song 3000"));
    EXPECT_EQ(info->song, 3u);
    EXPECT_EQ(info->songCount, 5u);
    EXPECT_EQ(info->length, ~0ull);
    EXPECT_EQ(info->capabilities, 0u);
    EXPECT_EQ(decoder->Select(6, &info, nullptr, 0), 0u);
    int16_t samples[2 * 100];
    EXPECT_EQ(decoder->Render(samples, 100), 100u);
    wrapper->Release();
    file->Release();
}

// The fakes are plain functions without a context of their own, so they report to the test through
// these variables. boxes and cancelBox are set anew for each case; opened keeps growing over the
// whole test.
int boxes = 0;
bool cancelBox = false;
std::vector<std::wstring> opened;

int WINAPI FakeBox(HWND, const wchar_t*, const wchar_t* caption, UINT type) {
    ++boxes;
    EXPECT_STREQ(caption, L"");
    EXPECT_EQ(type, static_cast<UINT>(MB_OKCANCEL | MB_SYSTEMMODAL));
    if (cancelBox)
        return IDCANCEL;
    MSG message;
    // Takes messages off the thread's queue until WM_QUIT, for which GetMessageW returns 0, or an
    // error, for which it returns -1. The box thus stays up until the host ends it from outside,
    // and the result 0 belongs to neither button.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    }
    return 0;
}

HINSTANCE WINAPI FakeShellOpen(HWND, const wchar_t* verb, const wchar_t* file, const wchar_t*,
                               const wchar_t*, int show) {
    EXPECT_STREQ(verb, L"open");
    EXPECT_EQ(show, SW_SHOWNORMAL);
    opened.emplace_back(file);
    // ShellExecute reports success with a value above 32.
    return reinterpret_cast<HINSTANCE>(33);
}

// The plug-in's window may close before its Config call returns (modal) or outlive it. In the
// second case one message box waits for the window; ending without a button it gives 3, like the
// modal case, and cancelling it gives 0. After each case the window must be gone, after a cancel
// as well.
TEST_F(OlderTree, TheSettingsButtonWaitsForThePluginsOwnWindow) {
    const ScopedSeam<ZrMessageBoxApi> boxesBack(ZrMessageBoxes);
    const ScopedSeam<ZrShellOpenApi> shellBack(ZrShellOpen);
    ZrMessageBoxes.show = FakeBox;
    ZrShellOpen.open = FakeShellOpen;
    struct Case {
        const wchar_t* name;
        const char* recipe;
        bool cancel;
        int32_t result;
        int boxes;
    };
    const Case cases[] = {
        {L"modal.gix", "exts=.th5\nconfig=modal", false, 3, 0},
        {L"open.gix", "exts=.th6\nconfig=open", false, 3, 1},
        {L"stuck.gix", "exts=.th7\nconfig=stuck", true, 0, 1},
    };
    for (const Case& c : cases)
        Add(c.name, c.recipe);
    const std::wstring plain = Add(L"plain.gix", "exts=.th8", L"gix_test_hux_plain.gix");
    WriteBytes(folders.program() + L"Plugins\\plain.ini", "[x]\r\n");
    Manager();
    for (const Case& c : cases) {
        ZrDecGix* record =
            manager->FindByPath((L"..\\x64\\Plugins\\" + std::wstring(c.name)).c_str());
        ASSERT_NE(record, nullptr) << c.name;
        ZrGixConfigEnumerator* items = new ZrGixConfigEnumerator;
        EXPECT_EQ(record->EnumConfig(items), 1u) << c.name;
        ASSERT_EQ(items->GetSectionCount(), 2) << c.name;
        EXPECT_STREQ(items->GetSection(1)->name, c.name);
        ASSERT_EQ(items->GetSection(1)->itemCount, 1) << c.name;
        EXPECT_STREQ(items->GetSection(1)->items[0].key, L"hux_Config");
        EXPECT_NE(wcsstr(items->GetSection(1)->items[0].description, c.name), nullptr);
        EXPECT_NE(wcsstr(items->GetSection(1)->items[0].description, L"%Orvanplay%"), nullptr);
        items->Release();

        boxes = 0;
        cancelBox = c.cancel;
        EXPECT_EQ(record->ApplyConfig(c.name, L"hux_Config", 0, 0, nullptr), c.result) << c.name;
        EXPECT_EQ(boxes, c.boxes) << c.name;
        EXPECT_EQ(FindWindowW(L"Static", L"hux test settings"), nullptr) << c.name;
    }
    EXPECT_NE(Calls().find("Config 0 0 0"), std::string::npos);

    // A plug-in without a settings window offers the ini file beside it.
    ZrDecGix* record = manager->FindByPath(L"..\\x64\\Plugins\\plain.gix");
    ZrGixConfigEnumerator* items = new ZrGixConfigEnumerator;
    EXPECT_EQ(record->EnumConfig(items), 1u);
    ASSERT_EQ(items->GetSectionCount(), 2);
    EXPECT_STREQ(items->GetSection(1)->items[0].key, L"plain.ini");
    items->Release();
    // The key is matched without regard to case: the item is listed as plain.ini and asked for as
    // PLAIN.INI. Opening the file gives 0, not the 3 of a settings window.
    EXPECT_EQ(record->ApplyConfig(L"plain.gix", L"PLAIN.INI", 0, 0, nullptr), 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(ZrStrCmpI(opened[0].c_str(), (plain.substr(0, plain.size() - 4) + L".ini").c_str()),
              0)
        << opened[0];
    EXPECT_EQ(record->ApplyConfig(L"plain.gix", L"hux_Config", 0, 0, nullptr), 0);
}

}  // namespace
