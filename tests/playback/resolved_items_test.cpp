// Decode contexts over play items as the media path resolver hands them out:
// CUE tracks over a Musepack file (loose and inside a .tar), a Musepack member
// of a .tar, a CD track and a sub-song, decoded by the installed zrmpc and the
// test decoder and checked against the loose file sample for sample; and the
// files an older plug-in's song names, kept on disk while it plays. Inputs
// come from tests/fixtures/make_engine_fixtures.sh.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/files/zr_file_name.h"
#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "gix/files/arc_node.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "gix/host/gix_system.h"
#include "gix/host/unarc_manager.h"
#include "media/cue_sheet.h"
#include "media/file_types.h"
#include "playback/decode_context.h"
#include "tests/playback/engine_test_support.h"

namespace {

std::wstring Environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + strlen(value)) : std::wstring();
}

std::wstring Fixture(const std::wstring& name) {
    return Environment("ORVAN_BINARY_DIR") + L"\\fixtures\\" + name;
}

// Everything the context renders from its position on, as doubles.
std::vector<double> RenderRest(ZrDecodeContext& context) {
    std::vector<double> samples;
    const uint32_t channels = context.GetOutputFrameSize() / 8;
    std::vector<double> block(4096 * channels);
    for (;;) {
        uint32_t silence = 0;
        const uint32_t got = context.Render(block.data(), 4096, &silence);
        samples.insert(samples.end(), block.begin(), block.begin() + got * channels);
        if (got < 4096)
            return samples;
    }
}

class ResolvedItemsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ZrAppInit();
        const std::wstring name = L"OrvanEngineItems" + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(ZrInitTempFolder(name.c_str(), L"Orvane Player"));
        // After the start-up, which sets the program's folder the plug-in tree replaces.
        decoderTree = std::make_unique<DecoderPlugins>();
        DecoderPlugins& decoders = *decoderTree;
        // zrmpc and the test decoder for ".tdec" (three songs) and ".cda".
        const std::wstring plugins = decoders.folders.program() + L"Plugins\\";
        ZrCreateFolders((plugins + L"zrmpc").c_str(), true);
        ASSERT_TRUE(
            CopyFileW((Environment("ORVAN_DIST_DIR") + L"\\Plugins\\zrmpc\\zrmpc.gix").c_str(),
                      (plugins + L"zrmpc\\zrmpc.gix").c_str(), FALSE));
        decoders.Add(L"tdec.gix", "exts=.tdec\nrate=8000\nframes=700\nframes2=300\nsongs=3");
        decoders.Add(L"cda.gix", "exts=.cda\nrate=44100\nframes=588");
        // An older plug-in, through its adapter.
        ASSERT_TRUE(
            CopyFileW((Environment("ORVAN_TEST_PLUGINS") + L"\\gix_test_hux_decoder.gix").c_str(),
                      (plugins + L"hux.gix").c_str(), FALSE));
        WriteBytes(plugins + L"hux.gix.recipe", "exts=.thx/.mod\n");
        decoders.Load();
        // The test archive plug-in for ".tar".
        const std::wstring unarc = decoders.folders.program() + L"UnArc\\tar\\tar.gix";
        ZrCreateFolders((decoders.folders.program() + L"UnArc\\tar").c_str(), true);
        ASSERT_TRUE(CopyFileW((Environment("ORVAN_TEST_PLUGINS") + L"\\gix_test_unarc.gix").c_str(),
                              unarc.c_str(), FALSE));
        WriteBytes(unarc + L".recipe", "exts=.tar\n");
        archives = new ZrArcGixManager;
        archives->Load(nullptr, nullptr, nullptr);
        savedArchives = ZrArchiveManager;
        ZrArchiveManager = archives;
    }
    void TearDown() override {
        ZrArchiveManager = savedArchives;
        delete archives;
        decoderTree.reset();
        ZrDeleteTempFolder();
        ZrAppDone();
    }

    // Opens the item the way a play item reaches the engine: the resolver
    // gives file and folder; a CUE sheet's track number comes from the path
    // and its file is opened through the sheet's folder; the context gets the
    // track as its range and selects the item's sub-song (1 without one).
    bool OpenItem(const std::wstring& container, const std::wstring& member,
                  ZrDecodeContext* context) {
        const ZrFileName name(container.c_str(), member.c_str());
        ZrArcNode* node = new ZrArcNode;
        IGixFile* file = nullptr;
        IGixFolder* folder = nullptr;
        bool opened = node->OpenMember(name.container, name.member) &&
                      node->OpenFileAndFolder(&file, &folder, node->GetMemberSize());
        node->Release();
        if (!opened)
            return false;
        wchar_t fileName[MAX_PATH];
        file->GetFileName(fileName, sizeof(fileName));
        const int number = name.GetSubSongNumber();
        ZrCueSheet sheet;
        ZrCueTrack* track = nullptr;
        if (ZrIsCueFile(ZrGetExt(fileName))) {
            IGixFile* target = nullptr;
            opened = sheet.Open(file) && (track = sheet.FindTrack(number)) != nullptr &&
                     folder->OpenFile(track->filePath, &target) && target;
            file->Release();
            file = target;
        }
        if (opened)
            opened = context->OpenFile(file, folder, nullptr, nullptr, nullptr) > 0;
        if (opened) {
            context->SetRange(track);
            opened = context->SelectSong(track || number == 0 ? 1 : number, nullptr) != 0;
        }
        if (file)
            file->Release();
        folder->Release();
        return opened;
    }

    std::unique_ptr<DecoderPlugins> decoderTree;
    ZrArcGixManager* archives = nullptr;
    ZrArcGixManager* savedArchives = nullptr;
};

TEST_F(ResolvedItemsTest, CueTracksAndArchiveMembersDecodeExactlyTheirPartOfTheLooseFile) {
    ZrDecodeContext loose;
    ASSERT_TRUE(OpenItem(Fixture(L"album\\song.mpc"), L"", &loose));
    const std::vector<double> whole = RenderRest(loose);
    ASSERT_EQ(whole.size(), 44177u * 2);

    struct Case {
        std::wstring container;
        const wchar_t* member;
        size_t first;  // frames of the loose file, at the INDEX times
        size_t end;
    };
    const Case cases[] = {
        {Fixture(L"album\\sheet.cue::0001"), L"", 0, 8820},
        {Fixture(L"album\\sheet.cue::0002"), L"", 8820, 23520},
        {Fixture(L"album\\sheet.cue::0003"), L"", 23520, 44177},
        {Fixture(L"album.tar"), L"album/sheet.cue::0002", 8820, 23520},
        {Fixture(L"album.tar"), L"album/sheet.cue::0003", 23520, 44177},
        {Fixture(L"album.tar"), L"album/song.mpc", 0, 44177},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::string(c.container.begin(), c.container.end()) << " " << c.first);
        ZrDecodeContext context;
        ASSERT_TRUE(OpenItem(c.container, c.member, &context));
        const std::vector<double> part = RenderRest(context);
        ASSERT_EQ(part.size(), (c.end - c.first) * 2);
        EXPECT_EQ(part.front(), whole[c.first * 2]);
        EXPECT_EQ(part.back(), whole[c.end * 2 - 1]);
        EXPECT_TRUE(part == std::vector<double>(whole.begin() + static_cast<long>(c.first * 2),
                                                whole.begin() + static_cast<long>(c.end * 2)));
    }
}

TEST_F(ResolvedItemsTest, SeeksInsideATrackOfAnArchivedSheetLandOnTheLooseFilesFrame) {
    ZrDecodeContext loose;
    ASSERT_TRUE(OpenItem(Fixture(L"album\\song.mpc"), L"", &loose));
    const std::vector<double> whole = RenderRest(loose);
    ZrDecodeContext context;
    ASSERT_TRUE(OpenItem(Fixture(L"album.tar"), L"album/sheet.cue::0002", &context));
    for (int64_t target : {int64_t(10000), int64_t(2000), int64_t(0), int64_t(14699)}) {
        SCOPED_TRACE(target);
        ASSERT_EQ(context.Seek(target, true), target);
        double frame[2];
        uint32_t silence = 0;
        ASSERT_EQ(context.Render(frame, 1, &silence), 1u);
        EXPECT_EQ(frame[0], whole[static_cast<size_t>(8820 + target) * 2]);
    }
}

TEST_F(ResolvedItemsTest, CdTracksAndSubSongsReachTheirDecoder) {
    struct Case {
        std::wstring container;
        uint32_t song;
        size_t frames;
    };
    const std::wstring folder = decoderTree->folders.root();
    WriteBytes(folder + L"multi.tdec", "x");
    const Case cases[] = {
        {L"E:\\::AudioCD::03", 1, 588},
        {folder + L"multi.tdec", 1, 700},
        {folder + L"multi.tdec::0002", 2, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container.begin(), c.container.end()));
        ZrDecodeContext context;
        ASSERT_TRUE(OpenItem(c.container, L"", &context));
        EXPECT_EQ(context.GetCurrentSong(), c.song);
        EXPECT_EQ(RenderRest(context).size(), c.frames * 2);
    }
    ZrDecodeContext refused;
    EXPECT_FALSE(OpenItem(Fixture(L"album\\sheet.cue::0004"), L"", &refused));
}

TEST_F(ResolvedItemsTest, AnOlderPluginsSongKeepsTheFilesItNamesOnDiskWhileItPlays) {
    struct Case {
        std::wstring container;
        const wchar_t* member;
        std::set<std::wstring> companions;
    };
    const std::set<std::wstring> named = {L"drums.pcm", L"piano.smp"};
    const Case cases[] = {
        {Fixture(L"kit\\song.thx"), L"", named},
        {Fixture(L"kit.tar"), L"song.thx", named},
        {Fixture(L"kit.tar"), L"song.mod", {}},          // a format that names no files
        {Fixture(L"album.tar"), L"album/song.mpc", {}},  // not an older plug-in
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.container.begin(), c.container.end()));
        std::vector<std::wstring> paths;
        {
            ZrDecodeContext context;
            ASSERT_TRUE(OpenItem(c.container, c.member, &context));
            std::set<std::wstring> names;
            for (int i = 0; i < context.GetCompanionCount(); ++i) {
                wchar_t name[MAX_PATH];
                const wchar_t* real = nullptr;
                ASSERT_TRUE(context.GetCompanion(i)->GetFileName(name, sizeof(name)));
                ASSERT_TRUE(context.GetCompanion(i)->GetRealFileW(&real));
                names.insert(name);
                paths.push_back(real);
                EXPECT_NE(GetFileAttributesW(real), INVALID_FILE_ATTRIBUTES);
            }
            EXPECT_EQ(names, c.companions);
        }
        // Extracted members go with the context; loose files stay.
        for (const std::wstring& path : paths) {
            const bool extracted = path.find(ZrGetTempFolder()) == 0;
            EXPECT_EQ(GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES, extracted);
        }
    }
}

}  // namespace
