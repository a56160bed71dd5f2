// The play controller's surroundings for one test, as the main window has
// them after the plug-in system's start-up: copies of the test decoder with
// their recipes as the decoder plug-ins (and of the test player and archive
// plug-ins when a test adds them), zrwavout on its virtual clock as
// the output device (its WAV files are what was heard), song files on disk,
// and the engine's clock replaced by a virtual one.
#pragma once

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/folders.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/out_device_manager.h"
#include "gix/host/player_manager.h"
#include "gix/host/unarc_manager.h"
#include "playback/device_record.h"
#include "tests/gix/host/wav_file_reader.h"
#include "tests/gix/kinds/kind_test_support.h"
#include "tests/playback/engine_test_support.h"

class ControllerRig {
public:
    ControllerRig() { ZrGetCurrentDeviceRecord(&savedRecord); }
    ~ControllerRig() {
        ZrDecoderManager = savedDecoders;
        ZrDeviceManager = savedDevices;
        ZrPlayerManager = savedPlayers;
        ZrArchiveManager = savedArchives;
        delete archives;
        delete decoders;
        delete devices;
        delete players;
        savedRecord.MakeCurrent();
    }
    ControllerRig(const ControllerRig&) = delete;
    ControllerRig& operator=(const ControllerRig&) = delete;

    // A copy of the test decoder for the extensions of the recipe.
    void AddDecoder(const std::wstring& name, const std::string& recipe) {
        tree.Add(KindTree::TestPlugin(L"gix_test_decoder.gix"), L"Plugins\\" + name, recipe);
    }
    // A copy of the test player.
    void AddPlayer(const std::wstring& name, const std::string& recipe) {
        tree.Add(KindTree::TestPlugin(L"gix_test_player.gix"), L"Player\\" + name, recipe);
    }
    // A copy of the test ustar archive plug-in.
    void AddArchive(const std::wstring& name, const std::string& recipe) {
        tree.Add(KindTree::TestPlugin(L"gix_test_unarc.gix"), L"UnArc\\" + name, recipe);
    }
    // Loads the plug-ins, installs the managers and makes zrwavout (virtual
    // clock, every depth, WAV files in out\) the current device.
    void Start(const std::string& deviceRecipe = "") {
        const char* wavout = std::getenv("ORVAN_ZRWAVOUT");
        const std::wstring source(wavout, wavout + strlen(wavout));
        tree.Add(source, L"Device\\zrwavout\\zrwavout.gix",
                 "clock=virtual\ndepths=-64,-32,32,24,16,8\nfolder=" + tree.RootNarrow(L"out") +
                     "\n" + deviceRecipe);
        decoders = new ZrDecGixManager;
        decoders->Load(nullptr, nullptr, nullptr);
        devices = new ZrDevGixManager;
        devices->Load(nullptr, nullptr, nullptr);
        players = new ZrPlyGixManager;
        players->Load(nullptr, nullptr, nullptr);
        archives = new ZrArcGixManager;
        archives->Load(nullptr, nullptr, nullptr);
        savedArchives = ZrArchiveManager;
        ZrArchiveManager = archives;
        savedDecoders = ZrDecoderManager;
        savedDevices = ZrDeviceManager;
        savedPlayers = ZrPlayerManager;
        ZrDecoderManager = decoders;
        ZrDeviceManager = devices;
        ZrPlayerManager = players;
        record.Init(devices->GetAt(0)->GetRelativePath());
        record.bufferMs = 100;
        for (int i = 0; i < ZrDepthCount; ++i)
            record.allowed[i] = i == ZrDepthFloat64;
        record.MakeCurrent();
    }
    // A song file in the tree's root (the test decoder does not read it).
    ZrFileName Song(const std::wstring& name, const std::string& bytes = "song") {
        const std::wstring path = tree.Root(name.c_str());
        ZrCreateFolders(path.substr(0, path.rfind(L'\\')).c_str(), true);
        WriteBytes(path, bytes);
        return ZrFileName(path.c_str());
    }
    // The n-th WAV file zrwavout wrote (from 1).
    WavContents Wav(int n) {
        return ParseWav(ReadBytes(tree.Root(L"out\\zrwavout-") + std::to_wstring(n) + L".wav"));
    }
    // The left samples of the 64-bit float frames as counter frame numbers.
    static std::vector<uint64_t> Frames(const WavContents& wav) {
        std::vector<uint64_t> frames(wav.data.size() / 16);
        for (size_t f = 0; f < frames.size(); ++f) {
            double left;
            memcpy(&left, wav.data.data() + f * 16, sizeof(left));
            frames[f] = static_cast<uint64_t>(left * 1048576.0 + 0.5);
        }
        return frames;
    }
    // Frames as runs of counting numbers, "0-1599 0-799 0-799": what a
    // listener heard, short enough for a failure message.
    static std::string Runs(const std::vector<uint64_t>& frames) {
        std::string text;
        for (size_t f = 0; f < frames.size();) {
            size_t end = f + 1;
            while (end < frames.size() && frames[end] == frames[end - 1] + 1)
                ++end;
            text += (text.empty() ? "" : " ") + std::to_string(frames[f]);
            if (end - f > 1)
                text += "-" + std::to_string(frames[end - 1]);
            f = end;
        }
        return text;
    }

    KindTree tree;
    ZrDeviceRecord record;

private:
    ZrDecGixManager* decoders = nullptr;
    ZrDevGixManager* devices = nullptr;
    ZrPlyGixManager* players = nullptr;
    ZrArcGixManager* archives = nullptr;
    ZrDecGixManager* savedDecoders = nullptr;
    ZrDevGixManager* savedDevices = nullptr;
    ZrPlyGixManager* savedPlayers = nullptr;
    ZrArcGixManager* savedArchives = nullptr;
    ZrDeviceRecord savedRecord;
};
