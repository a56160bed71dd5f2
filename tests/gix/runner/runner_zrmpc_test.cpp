// zrmpc through the runner: the same samples as in process, byte for byte,
// for the project's Musepack fixtures and the genuine files of the shared
// data (when present); one runner serves song after song and ends when idle.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/files/folders.h"
#include "gix/host/decoder_manager.h"
#include "gix/files/local_file.h"
#include "gix/remote/remote_decoder_client.h"
#include "gix/remote/remote_pool.h"
#include "tests/gix/runner/runner_test_support.h"

namespace {

// An unset variable gives an empty string, so the caller builds a path without its folder and the
// failure shows up later. Each char is widened by itself, which suits plain ASCII paths.
std::wstring EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + strlen(value)) : std::wstring();
}

// The three fixtures are listed without a check that they exist, so a missing one fails the test
// later, while the shared folder may be absent. The list is therefore never empty.
std::vector<std::wstring> MusepackFiles() {
    std::vector<std::wstring> files;
    const std::wstring fixtures = EnvironmentText("ORVAN_ZRMPC_FIXTURES") + L"\\";
    for (const wchar_t* name : {L"sine44_stereo.mpc", L"noise48_mono.mpc", L"short44_stereo.mpc"})
        files.push_back(fixtures + name);
    const std::wstring folder = EnvironmentText("ORVAN_SHARED_DATA") + L"\\musepack\\sv7\\";
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"*.mpc").c_str(), &found);
    // No match also comes back as this value, not as null, and leaves no search handle to close.
    if (search == INVALID_HANDLE_VALUE) {
        std::printf("no shared Musepack files in %ls: only the fixtures are compared\n",
                    folder.c_str());
        return files;
    }
    // FindFirstFileW has already filled found with the first match, so the body must run before
    // the next one is fetched.
    do {
        files.push_back(folder + found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return files;
}

// Song 1 of path: the first frames one at a time, the rest in 8192-frame
// chunks, then 8192 frames from the middle after a seek.
std::string Decode(IGixDecoderWrapper* wrapper, const std::wstring& path) {
    ZrGixLocalFile* file = new ZrGixLocalFile;
    if (!file->Open(path.c_str())) {
        file->Release();
        return "no file";
    }
    const uint32_t songs = wrapper->Open(nullptr, file, nullptr);
    file->Release();
    if (!songs)
        return "not opened";
    const GixSoundInfo* info = nullptr;
    IGixDecoder* decoder = wrapper->GetDecoder();
    if (decoder->Select(1, &info, nullptr, 0) != 1 || !info)
        return "no song";
    const uint32_t frameBytes = ZrDecoderFrameBytes(info->sampleFormat, info->channels);
    const uint64_t length = info->length;
    const uint32_t rate = info->sampleRate;
    std::string out;
    // Sized for the largest chunk, so the same buffer serves the single frames, the big chunks and
    // the read after the seek.
    std::vector<unsigned char> buffer(8192 * static_cast<size_t>(frameBytes));
    uint32_t chunk = 1;
    for (uint64_t done = 0;;) {
        if (done >= 2000)
            chunk = 8192;
        const uint32_t got = decoder->Render(buffer.data(), chunk);
        // Checked before the append, which would otherwise read past the end of the buffer.
        if (got > chunk)
            return "too many";
        out.append(reinterpret_cast<char*>(buffer.data()), got * frameBytes);
        done += got;
        // A short answer ends the song; while chunk is 1, only 0 frames counts as short.
        if (got < chunk)
            break;
    }
    // The length is taken in units of 100 ns: 10 s at 44100 Hz is 100000000 * 44100 / 10000000 =
    // 441000 frames, so the seek goes to frame 220500.
    const uint64_t middle = rate ? length * rate / 10000000ull / 2 : 0;
    // The answer of Seek becomes part of the text, so both decoders must also agree on where they
    // landed.
    out += "|seek " + std::to_string(decoder->Seek(middle, 0)) + "|";
    const uint32_t got = decoder->Render(buffer.data(), 8192);
    out.append(reinterpret_cast<char*>(buffer.data()), got * static_cast<size_t>(frameBytes));
    return out;
}

TEST(RunnerZrmpc, DecodesTheSameSamplesAsInProcess) {
    const std::vector<std::wstring> files = MusepackFiles();
    const std::wstring plugin = EnvironmentText("ORVAN_DIST_DIR") + L"\\Plugins\\zrmpc\\zrmpc.gix";
    ASSERT_NE(GetFileAttributesW(plugin.c_str()), INVALID_FILE_ATTRIBUTES) << "zrmpc not installed";
    HostFolders folders;
    ZrCreateFolders((folders.program() + L"Plugins").c_str(), true);
    ASSERT_TRUE(
        CopyFileW(plugin.c_str(), (folders.program() + L"Plugins\\zrmpc.gix").c_str(), FALSE));
    ZrShutdownRemotePool();
    ZrDecGixManager* manager = new ZrDecGixManager;
    manager->Load(nullptr, nullptr, nullptr);
    ZrDecGix* record = manager->FindForFile(L".mpc");
    ASSERT_NE(record, nullptr);
    DWORD runner = 0;
    for (const std::wstring& path : files) {
        SCOPED_TRACE(std::string(path.begin(), path.end()));
        // The flag is changed between the two CreateWrapper calls, and the checks below confirm
        // that each wrapper keeps the route it was created with.
        record->AlwaysViaExe = 0;
        IGixDecoderWrapper* local = record->CreateWrapper();
        record->AlwaysViaExe = 1;
        IGixDecoderWrapper* remote = record->CreateWrapper();
        ASSERT_TRUE(local && remote);
        ASSERT_FALSE(local->IsViaRunner());
        ASSERT_TRUE(remote->IsViaRunner());
        const std::string expected = Decode(local, path);
        // The error texts of Decode are far shorter than this, so two equal failures can't pass as
        // equal samples.
        ASSERT_GT(expected.size(), 1000u);
        // Compared as a bool, so a mismatch doesn't print the raw samples.
        EXPECT_TRUE(Decode(remote, path) == expected);
        // One runner serves song after song.
        const DWORD id =
            static_cast<ZrRemoteDecoderClient*>(remote->GetDecoder())->ServingProcessId();
        // The first file has no earlier process to compare with; 0 stands for that.
        if (runner) {
            EXPECT_EQ(id, runner);
        }
        runner = id;
        local->Release();
        remote->Release();
    }
    delete manager;
    // Pooled and idle: the runner ends by itself after the (shortened) idle time.
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, runner);
    // The handle has to be opened while the runner still lives; from then on the wait works even
    // if the process ends at once.
    ASSERT_NE(process, nullptr);
    // The pool is shut down only after this wait, so the exit seen here isn't caused by that call.
    EXPECT_EQ(WaitForSingleObject(process, 15000), WAIT_OBJECT_0);
    CloseHandle(process);
    ZrShutdownRemotePool();
}

}  // namespace
