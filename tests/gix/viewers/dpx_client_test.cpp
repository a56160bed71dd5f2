// The WRD viewer client's channel against the x64 runner started as the
// viewer's host (the player's viewer is a 32-bit library in the x86 runner,
// which cannot run here) with our test viewer library, which writes every
// call it receives into the file that ORVAN_TEST_DPX_LOG names.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/files/folders.h"
#include "base/files/temp_folder.h"
#include "base/settings/app_init.h"
#include "gix/remote/dpx_runner_seam.h"
#include "gix/abi/gix_unknown.h"
#include "gix/files/memory_file.h"
#include "gix/remote/remote_channel.h"
#include "gix/remote/remote_dpx_client.h"
#include "gix/remote/remote_pool.h"
#include "base/text/zr_string.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/gix/runner/runner_test_support.h"

namespace {

std::wstring Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + strlen(value)) : std::wstring();
}

std::string Utf8(const std::wstring& text) {
    char buffer[2048];
    const int bytes =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, buffer, sizeof(buffer), nullptr, nullptr);
    return bytes > 0 ? std::string(buffer, bytes - 1) : std::string();
}

// An icon of size x size pixels at 32 bits with a 1-bit mask.
HICON MakeIcon(int size) {
    std::vector<uint32_t> pixels(size * size, 0xFF336699u);
    std::vector<uint8_t> mask(size * size / 8, 0);
    HBITMAP colour = CreateBitmap(size, size, 1, 32, pixels.data());
    HBITMAP maskBitmap = CreateBitmap(size, size, 1, 1, mask.data());
    ICONINFO info = {TRUE, 0, 0, maskBitmap, colour};
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(colour);
    DeleteObject(maskBitmap);
    return icon;
}

class DpxClient : public ::testing::Test {
protected:
    void SetUp() override {
        ZrAppInit();
        ZrRemoteInit();
        ZrInitTempFolder((L"OrvanDpx" + std::to_wstring(GetCurrentProcessId())).c_str(),
                         L"Orvane Player");
        root = std::wstring(ZrTempFolder) + L"songs\\";
        ZrCreateFolders(root.c_str(), true);
        log = root + L"viewer.log";
        library = Env("ORVAN_TEST_PLUGINS") + L"\\test_dpx_viewer.dpx";
        host = std::make_unique<TestDpxViewerHost>(log);
        memset(&settings, 0, sizeof(settings));
        wcscpy(settings.WindowsFont, L"MS Gothic");
    }
    void TearDown() override {
        host.reset();
        ZrDeleteTempFolder();
        ZrRemoteDone();
        ZrAppDone();
    }
    std::vector<std::string> Lines() const { return ReadLines(log); }
    void SetFont(int index, const std::wstring& path) {
        wchar_t* fonts[3] = {settings.FontX2Font01, settings.FontX2Font02, settings.FontX2Font03};
        wcscpy(fonts[index], path.c_str());
    }
    // The three font paths the viewer received at its last connect or apply.
    std::vector<std::string> ReceivedFonts() const {
        const std::vector<std::string> lines = Lines();
        for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
            if (line->rfind("connect ", 0) == 0 || line->rfind("apply ", 0) == 0) {
                std::vector<std::string> fonts;
                std::string rest = line->substr(line->find(' ') + 1);
                for (size_t at = 0;;) {
                    const size_t bar = rest.find('|', at);
                    fonts.push_back(rest.substr(at, bar - at));
                    if (bar == std::string::npos)
                        break;
                    at = bar + 1;
                }
                return fonts;
            }
        }
        return {};
    }

    std::wstring root;
    std::wstring log;
    std::wstring library;
    std::unique_ptr<TestDpxViewerHost> host;
    ZrWrdViewerSettings settings;
};

TEST_F(DpxClient, TheViewerGetsTheSongStatePositionPlacementAndIcon) {
    ZrRemoteDpxClient* client = ZrRemoteDpxClient::Create();
    ASSERT_EQ(client->Connect(library.c_str(), settings), 1u);
    wchar_t text1[MAX_PATH], text2[64], text3[128];
    client->GetInfoStrings(text1, sizeof(text1), text2, sizeof(text2), text3, sizeof(text3));
    EXPECT_EQ(ZrStrCmpI(text1, library.c_str()), 0);
    EXPECT_STREQ(text2, L"Test WRD viewer");
    EXPECT_STREQ(text3, L"for the channel tests");
    // Placement: the viewer's own until set, then what was set.
    int32_t x = 0, y = 0, width = 0;
    uint8_t flag1 = 9, flag2 = 9;
    client->GetPlacement(&x, &y, &width, &flag1, &flag2);
    EXPECT_EQ(std::vector<int>({x, y, width, flag1, flag2}),
              std::vector<int>({100, 200, 640, 1, 0}));
    client->SetPlacement(-5, 30, 800, 0, 1);
    client->GetPlacement(&x, &y, &width, &flag1, &flag2);
    EXPECT_EQ(std::vector<int>({x, y, width, flag1, flag2}), std::vector<int>({-5, 30, 800, 0, 1}));

    const std::string song = "WRD script bytes of the song";
    IGixFile* file = new ZrGixMemoryFile(song.data(), song.size(), L"song.wrd");
    TestFolder* folder = new TestFolder(L"album", {});
    ASSERT_TRUE(client->OpenSong(L"C:\\music\\song.mid", file, folder));
    file->Release();
    folder->Release();
    client->SetPosition(1234);
    EXPECT_TRUE(client->SendState(1));
    // The viewer leaves a request (3, its settings) for the player: taken once.
    EXPECT_EQ(client->TakeRequest(), 0u);
    client->SetPosition(2500);
    EXPECT_TRUE(client->SendState(0x32));
    EXPECT_EQ(client->TakeRequest(), 3u);
    EXPECT_EQ(client->TakeRequest(), 0u);
    HICON icon = MakeIcon(16);
    client->SetIcon(icon);
    DestroyIcon(icon);
    const DWORD runner = client->ServingProcessId();
    client->Release();  // the song closes and the client waits in the pool

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[0], "connect ||");
    EXPECT_EQ(lines[1], "placement -5 30 800 0 1");
    EXPECT_EQ(lines[2], "open C:\\music\\song.mid 28 WRD script b folder=album");
    EXPECT_EQ(lines[3], "state 1 position 1234");
    EXPECT_EQ(lines[4], "state 50 position 2500");
    EXPECT_EQ(lines[5].rfind("icon colour=", 0), 0u);
    EXPECT_EQ(lines[5].find("colour=0 "), std::string::npos);  // a 16 x 16 icon fits
    EXPECT_EQ(lines[5].find("mask=0"), std::string::npos);
    EXPECT_EQ(lines[6], "close");

    // Taken again while its runner lives: the same runner, connected anew.
    ZrRemoteDpxClient* again = ZrRemoteDpxClient::Create();
    EXPECT_EQ(again, client);
    EXPECT_EQ(again->Connect(library.c_str(), settings), 1u);
    EXPECT_EQ(again->ServingProcessId(), runner);
    again->Release();
}

TEST_F(DpxClient, ARefusedSongIsClosedAtOnceAndARunnerThatEndedLeavesTheCache) {
    ZrRemoteDpxClient* client = ZrRemoteDpxClient::Create();
    ASSERT_EQ(client->Connect(library.c_str(), settings), 1u);
    const std::string song = "REFUSE this";
    IGixFile* file = new ZrGixMemoryFile(song.data(), song.size(), L"bad.wrd");
    EXPECT_FALSE(client->OpenSong(L"C:\\music\\bad.mid", file, nullptr));
    file->Release();
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  "connect ||", "open C:\\music\\bad.mid 11 REFUSE this folder=", "close"}));
    client->SetPlacement(7, 8, 900, 1, 1);
    TerminateProcess(client->PeerProcess(), 9);
    WaitForSingleObject(client->PeerProcess(), 10000);
    int32_t x = 0, y = 0, width = 0;
    uint8_t flag1 = 0, flag2 = 0;
    client->GetPlacement(&x, &y, &width, &flag1, &flag2);
    EXPECT_EQ(std::vector<int>({x, y, width, flag1, flag2}), std::vector<int>({7, 8, 900, 1, 1}));
    client->Release();
    // A new connect starts a new runner.
    ZrRemoteDpxClient* next = ZrRemoteDpxClient::Create();
    EXPECT_EQ(next->Connect(library.c_str(), settings), 1u);
    next->Release();
}

TEST_F(DpxClient, SettingsFilesOutsideTheAnsiCodePageReachTheViewerAsAnsiSafeCopies) {
    const std::wstring unsafe =
        root + L"font\xD55C\xAE00.fnt";  // Hangul: in no ANSI code page the tests run with
    const std::wstring other = root + L"other\xD55C.fnt";
    const std::wstring plain = root + L"plain.fnt";
    WriteBytes(unsafe, "FONTX2-one");
    WriteBytes(other, "FONTX2-two");
    WriteBytes(plain, "FONTX2-plain");
    SetFont(0, unsafe);
    SetFont(1, plain);
    ZrRemoteDpxClient* client = ZrRemoteDpxClient::Create();
    ASSERT_EQ(client->Connect(library.c_str(), settings), 1u);
    std::vector<std::string> fonts = ReceivedFonts();
    ASSERT_EQ(fonts.size(), 3u);
    // The viewer opened each file by the ANSI path it received.
    EXPECT_NE(fonts[0], Utf8(unsafe) + "=FONTX2-one");
    EXPECT_NE(fonts[0].find("_u2a\\"), std::string::npos) << fonts[0];
    EXPECT_EQ(fonts[0].substr(fonts[0].size() - 11), "=FONTX2-one");
    EXPECT_EQ(fonts[1], Utf8(plain) + "=FONTX2-plain");
    EXPECT_EQ(fonts[2], "");
    const std::string firstCopy = fonts[0];

    // The same path in other case keeps the copy; another file makes a new one.
    SetFont(0, root + L"FONT\xD55C\xAE00.fnt");
    client->ApplySettings(library.c_str(), settings);
    fonts = ReceivedFonts();
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts[0], firstCopy);
    SetFont(0, other);
    client->ApplySettings(library.c_str(), settings);
    fonts = ReceivedFonts();
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_NE(fonts[0], firstCopy);
    EXPECT_EQ(fonts[0].substr(fonts[0].size() - 11), "=FONTX2-two");
    client->Release();
}

TEST_F(DpxClient, AnIconTooLargeForItsAreaGoesAsZerosWithItsMask) {
    ZrRemoteDpxClient* client = ZrRemoteDpxClient::Create();
    ASSERT_EQ(client->Connect(library.c_str(), settings), 1u);
    // 64 x 64 at 32 bits: a colour image of 16438 bytes; its 1-bit mask takes 574.
    HICON icon = MakeIcon(64);
    ASSERT_NE(icon, nullptr);
    client->SetIcon(icon);
    DestroyIcon(icon);
    client->Release();
    const std::vector<std::string> lines = Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "icon colour=0 mask=574");
}

}  // namespace
