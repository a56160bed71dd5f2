// Every sample the plug-in renders, whatever the size of the Render calls and
// after seeks forward and back, is libmpcdec's float widened to a double.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>

#include "tests/gixhost/gix_test_files.h"
#include "tests/gixhost/gix_render.h"
#include "tests/zrmpc/zrmpc_test_support.h"

namespace {

// The fixtures that decode, made by tests/fixtures (stream version 8).
std::vector<std::wstring> Sv8Inputs() {
    // These names are the positive cases for both sample comparisons. truncated.mpc belongs here
    // because the reference is whatever the library itself gets out of the same bytes, so the
    // plug-in has to stop where the library stops.
    std::vector<std::wstring> paths;
    for (const wchar_t* name :
         {L"sine44_stereo.mpc", L"noise48_mono.mpc", L"silence32_stereo.mpc", L"short44_stereo.mpc",
          L"replaygain.mpc", L"id3v2_front.mpc", L"truncated.mpc"}) {
        paths.push_back(FixturePath(name));
    }
    return paths;
}

// Ties a file to the library's decoding of the very same bytes, so both sides of a comparison
// start from one input.
struct Input {
    std::wstring path;
    std::vector<unsigned char> bytes;
    ReferenceDecoding reference;
};

Input Load(const std::wstring& path) {
    Input input{path, ZrReadWholeFile(path), {}};
    // Filled in after the aggregate is built, because the decoding reads the bytes already stored
    // in it.
    input.reference = DecodeWithLibrary(input.bytes);
    return input;
}

// Cuts each wide character to one char, which is right for ASCII names only; here it only feeds
// failure messages and traces.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

class ZrmpcDecoding : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests may use
    // ZrmpcModule() without checking it again.
    void SetUp() override { ASSERT_NE(ZrmpcModule(), nullptr) << Narrow(PluginPath()); }
};

// Opens a new decoder for each call size, so no position or leftover samples carry over from one
// size to the next. The ASSERT macros return from this helper only; the caller's loop goes on to
// the next check.
void ExpectTheLibrarysSamplesInCallsOfAnySize(const std::wstring& path) {
    SCOPED_TRACE(Narrow(FileNameOf(path)));
    Input input = Load(path);
    ASSERT_TRUE(input.reference.opened);
    ASSERT_GT(input.reference.frames, 0u);
    // Musepack frames hold 1152 samples per channel. Calls of 1151 and 1153 move the cut by one
    // sample each time, 1 is the smallest useful call, and 8192 spans several frames with a rest:
    // 7 * 1152 + 128.
    for (uint32_t chunk : {1u, 1151u, 1152u, 1153u, 8192u}) {
        SCOPED_TRACE(chunk);
        const GixSoundInfo* info = nullptr;
        GixRef<IGixDecoder> decoder(OpenAndSelect(path, &info));
        ASSERT_TRUE(decoder);
        std::vector<double> rendered;
        // The limit lies one frame above the expected count, so a decoder that plays too long
        // cannot be cut to the right length and pass.
        ZrRenderResult result = ZrRenderRest(decoder.get(), info->channels, chunk, &rendered,
                                             input.reference.frames + 1);
        EXPECT_FALSE(result.overrun);
        EXPECT_EQ(result.frames, input.reference.frames);
        EXPECT_EQ(FirstDifference(rendered, input.reference.samples), -1);
        // The end stays the end.
        double sample[2];
        EXPECT_EQ(decoder->Render(sample, 1), 0u);
    }
}

// Moves the plug-in and a second library decoder to the same position again and again without
// reopening either, so state left over from an earlier seek would show up as wrong samples.
void ExpectTheLibrarysSamplesAfterSeeksForwardAndBack(const std::wstring& path) {
    SCOPED_TRACE(Narrow(FileNameOf(path)));
    Input input = Load(path);
    ASSERT_TRUE(input.reference.opened);
    // The playable length as the header states it, not the number of frames decoded. For a
    // truncated stream it is larger than what can be rendered, so some targets lie where no data
    // is left.
    const uint64_t length = input.reference.info.samples - input.reference.info.beg_silence;
    MpcReferenceDecoder library;
    ASSERT_TRUE(library.Open(input.bytes.data(), input.bytes.size()));
    const GixSoundInfo* info = nullptr;
    GixRef<IGixDecoder> decoder(OpenAndSelect(path, &info));
    ASSERT_TRUE(decoder);
    const uint32_t channels = info->channels;

    // Forward into the middle, back near the start, to frame boundaries and
    // just off them, to the very end and past it, and back to the start.
    const uint64_t nearEnd = length > 1300 ? length - 1300 : length / 3;
    // For 44177 frames these begin 22088, 700, 3456, 3457, 42877. The 1300 frames left after
    // nearEnd are fewer than the 3000 asked for below, so rendering runs into the end. For a
    // stream of 1001 frames, 3456 and 1153 already lie past the end.
    const uint64_t targets[] = {length / 2, 700,    1152 * 3,      1152 * 3 + 1, nearEnd,
                                0,          length, length + 5000, 1153};
    for (uint64_t target : targets) {
        SCOPED_TRACE(target);
        // A target past the end is reported as the length. The library gets the clamped value, so
        // it is never asked to seek outside the stream.
        const uint64_t reached = std::min(target, length);
        ASSERT_EQ(decoder->Seek(target, 1), reached);
        ASSERT_TRUE(library.SeekSample(reached));
        // The library from the same position, frame by frame.
        std::vector<float> expected;
        std::vector<float> frame;
        // DecodeFrame appends whole decoded frames, so the loop may pass 3000 frames and the
        // excess is cut below. It also stops when the library has no more to give, which leaves a
        // shorter expectation near the end.
        while (expected.size() < size_t{3000} * channels && library.DecodeFrame(&frame)) {
            expected.insert(expected.end(), frame.begin(), frame.end());
        }
        if (expected.size() > size_t{3000} * channels)
            expected.resize(size_t{3000} * channels);
        std::vector<double> rendered(size_t{3000} * channels);
        uint32_t got = 0;
        // The three calls add up to 1153 + 1 + 1846 = 3000 frames. The write position follows the
        // frames really delivered, so a short call near the end leaves no gap, and the total stays
        // inside the buffer.
        for (uint32_t chunk : {1153u, 1u, 1846u}) {
            got += decoder->Render(rendered.data() + size_t{got} * channels, chunk);
        }
        // Drops the part of the buffer that was not rendered, so its initial zeros are not
        // compared as samples.
        rendered.resize(size_t{got} * channels);
        EXPECT_EQ(FirstDifference(rendered, expected), -1);
    }
}

TEST_F(ZrmpcDecoding, RendersTheLibrarysSamplesOfVersion8Streams) {
    for (const std::wstring& path : Sv8Inputs()) {
        ExpectTheLibrarysSamplesInCallsOfAnySize(path);
        ExpectTheLibrarysSamplesAfterSeeksForwardAndBack(path);
    }
}

TEST_F(ZrmpcDecoding, RendersTheLibrarysSamplesOfGenuineVersion7Streams) {
    const std::vector<std::wstring> paths = SharedSv7Paths();
    // The genuine files are optional, so their absence skips the test instead of letting an empty
    // loop pass.
    if (paths.empty())
        GTEST_SKIP() << "no shared data at " << Narrow(EnvironmentPath("ORVAN_SHARED_DATA"));
    for (const std::wstring& path : paths) {
        ExpectTheLibrarysSamplesInCallsOfAnySize(path);
        ExpectTheLibrarysSamplesAfterSeeksForwardAndBack(path);
    }
}

TEST_F(ZrmpcDecoding, DescribesEachStreamInItsSoundInformation) {
    struct Case {
        const wchar_t* name;
        uint32_t sampleRate;
        uint32_t channels;
        uint64_t frames;  // as sox made them: every frame is played, no more
    };
    const Case cases[] = {
        {L"sine44_stereo.mpc", 44100, 2, 44177},    {L"noise48_mono.mpc", 48000, 1, 30011},
        {L"silence32_stereo.mpc", 32000, 2, 20001}, {L"short44_stereo.mpc", 44100, 2, 1001},
        {L"id3v2_front.mpc", 44100, 2, 44177},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.name));
        Input input = Load(FixturePath(c.name));
        const GixSoundInfo* info = nullptr;
        GixRef<IGixDecoder> decoder(OpenAndSelect(input.path, &info));
        ASSERT_TRUE(decoder);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->size, 100u);
        EXPECT_EQ(info->song, 1u);
        EXPECT_EQ(info->songCount, 1u);
        EXPECT_EQ(info->sampleRate, c.sampleRate);
        EXPECT_EQ(info->channels, c.channels);
        EXPECT_EQ(info->sampleFormat, -64);
        EXPECT_EQ(info->maxRenderFrames, 0u);
        EXPECT_EQ(info->capabilities, 1u);
        // The length counts units of 100 ns, cut to a whole number: 44177 / 44100 * 10000000 =
        // 10017460.3 gives 10017460. The division comes first here; another order of
        // floating-point steps could round to a different last unit.
        EXPECT_EQ(info->length,
                  static_cast<uint64_t>(static_cast<double>(c.frames) / c.sampleRate * 10000000.0));
        // Checks the reference against the known count as well, so plug-in and library cannot pass
        // by agreeing on the same wrong length.
        EXPECT_EQ(input.reference.frames, c.frames);
    }
    // The genuine files: what the library reads from their headers.
    for (const std::wstring& path : SharedSv7Paths()) {
        SCOPED_TRACE(Narrow(FileNameOf(path)));
        Input input = Load(path);
        const GixSoundInfo* info = nullptr;
        GixRef<IGixDecoder> decoder(OpenAndSelect(path, &info));
        ASSERT_TRUE(decoder);
        const mpc_streaminfo& stream = input.reference.info;
        // Makes sure the shared files really exercise the version-7 path.
        EXPECT_EQ(stream.stream_version, 7u);
        EXPECT_EQ(info->sampleRate, stream.sample_freq);
        EXPECT_EQ(info->channels, stream.channels);
        EXPECT_EQ(info->length,
                  static_cast<uint64_t>(static_cast<double>(stream.samples - stream.beg_silence) /
                                        stream.sample_freq * 10000000.0));
        EXPECT_EQ(input.reference.frames, stream.samples - stream.beg_silence);
    }
}

TEST_F(ZrmpcDecoding, SeekPastTheEndReportsTheEnd) {
    Input input = Load(FixturePath(L"noise48_mono.mpc"));
    const GixSoundInfo* info = nullptr;
    GixRef<IGixDecoder> decoder(OpenAndSelect(input.path, &info));
    ASSERT_TRUE(decoder);
    // The stream is mono, so eight doubles hold the eight frames asked for.
    double samples[8];
    // The exact end, one frame beyond it, and two values that need 64 bits. 1 << 40 has 32 zero
    // low bits, so cutting it to 32 bits would seek to the start; the largest value would wrap if
    // anything were added to it.
    for (uint64_t target : {uint64_t{30011}, uint64_t{30012}, uint64_t{1} << 40, ~uint64_t{0}}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(decoder->Seek(target, 0), 30011u);
        EXPECT_EQ(decoder->Render(samples, 8), 0u);
    }
    // And the song is still playable from a position inside it.
    EXPECT_EQ(decoder->Seek(30000, 0), 30000u);
    // 30000 + 8 is still below 30011, so the call must be filled completely.
    EXPECT_EQ(decoder->Render(samples, 8), 8u);
}

TEST_F(ZrmpcDecoding, RenderKeepsTheRestOfADecodedFrameForTheNextCall) {
    Input input = Load(FixturePath(L"sine44_stereo.mpc"));
    const GixSoundInfo* info = nullptr;
    GixRef<IGixDecoder> decoder(OpenAndSelect(input.path, &info));
    ASSERT_TRUE(decoder);
    // 0 frames first, then pieces that cut decoded frames in odd places.
    std::vector<double> rendered(size_t{4000} * 2);
    EXPECT_EQ(decoder->Render(rendered.data(), 0), 0u);
    uint32_t got = 0;
    // 5 + 1000 + 147 make 1152, one more makes 1153, and 1152 and 1695 bring the total to 4000,
    // which fills the buffer exactly.
    for (uint32_t piece : {5u, 1000u, 147u, 1u, 1152u, 1695u}) {
        // Each piece must come back in full even where it spans several decoded frames; a short
        // count is allowed only at the end of the song.
        ASSERT_EQ(decoder->Render(rendered.data() + size_t{got} * 2, piece), piece);
        got += piece;
    }
    std::vector<float> expected(input.reference.samples.begin(),
                                input.reference.samples.begin() + size_t{got} * 2);
    EXPECT_EQ(FirstDifference(rendered, expected), -1);
}

// Reads bytes in place and reports a size of its own, to show the decoder a
// file larger than any test would write.
class SizedMemoryFile : public ZrGixMemoryFile {
public:
    // The bytes have to outlive this object. In the test below they belong to input, which is
    // declared before the loop and so outlasts each file.
    SizedMemoryFile(const std::vector<unsigned char>& bytes, int64_t size)
        : ZrGixMemoryFile(bytes.data(), bytes.size(), L"sine44_stereo.mpc"), size_(size) {}
    // Only the reported size is changed; reading stays with the base class and the real bytes.
    int64_t GIX_CALL GetSize() override { return size_; }

private:
    int64_t size_;
};

TEST_F(ZrmpcDecoding, ReadsAFileOfTwoGigabytesOrMoreAsOfUnknownSize) {
    // libmpcdec keeps sizes in 32 signed bits; such sizes reach it as 0 and
    // the stream still plays.
    const std::wstring path = FixturePath(L"sine44_stereo.mpc");
    Input input = Load(path);
    // The largest signed 32-bit value, the first one that no longer fits, and 5 GiB. Cut to 32
    // bits, the last would become 0x40000000, a believable 1 GiB, so a plain cast would go
    // unnoticed without this case.
    for (int64_t size : {int64_t{0x7FFFFFFF}, int64_t{0x80000000}, int64_t{5} << 30}) {
        SCOPED_TRACE(size);
        GixRef<SizedMemoryFile> file(new SizedMemoryFile(input.bytes, size));
        GixOpenRequest request{};
        request.size = sizeof(request);
        GixRef<IGixDecoder> decoder;
        ASSERT_EQ(ZrmpcModule()->Open(&request, file.get(), nullptr, decoder.out()), 1u);
        const GixSoundInfo* info = nullptr;
        ASSERT_EQ(decoder->Select(1, &info, nullptr, 0), 1u);
        std::vector<double> rendered;
        ZrRenderRest(decoder.get(), info->channels, 8192, &rendered, input.reference.frames + 1);
        EXPECT_EQ(FirstDifference(rendered, input.reference.samples), -1);
    }
}

TEST_F(ZrmpcDecoding, GixrenderWritesWhatThePlugInRenders) {
    const std::wstring program = EnvironmentPath("ORVAN_GIXRENDER");
    const std::wstring input = FixturePath(L"noise48_mono.mpc");
    wchar_t folder[MAX_PATH];
    ASSERT_NE(GetTempPathW(MAX_PATH, folder), 0u);
    const std::wstring output = std::wstring(folder) + L"zrmpc_gixrender_test.wav";
    // Removes the output of an earlier run, so a stale file cannot pass for the result of this
    // one.
    DeleteFileW(output.c_str());
    // The paths are quoted because they may contain spaces.
    std::wstring command = L"\"" + program + L"\" \"" + PluginPath() + L"\" \"" + input + L"\" \"" +
                           output + L"\" 1000";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // With no application name, Windows takes the program from the first quoted part of the
    // command line. CreateProcessW may write into that buffer, so it gets the string's own
    // modifiable storage.
    ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                               nullptr, &startup, &process))
        << Narrow(command);
    ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
    // Starts as a failure, so an unsuccessful query does not look like exit code 0.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    ASSERT_EQ(exitCode, 0u);

    std::vector<unsigned char> wave = ZrReadWholeFile(output);
    DeleteFileW(output.c_str());
    // A plain WAV header takes 44 bytes: 12 for RIFF, 24 for the format chunk and 8 for the data
    // chunk's header. The fixed offsets below rely on that layout.
    ASSERT_GT(wave.size(), 44u);
    uint16_t format, channels, bits;
    uint32_t rate;
    std::memcpy(&format, &wave[20], 2);
    std::memcpy(&channels, &wave[22], 2);
    std::memcpy(&rate, &wave[24], 4);
    std::memcpy(&bits, &wave[34], 2);
    // Format 3 is IEEE floating point, so with 64 bits the data can be compared as doubles without
    // conversion.
    EXPECT_EQ(format, 3);
    EXPECT_EQ(channels, 1);
    EXPECT_EQ(rate, 48000u);
    EXPECT_EQ(bits, 64);
    // For 30011 mono frames the data is 30011 * 8 = 240088 bytes after the header.
    std::vector<double> rendered((wave.size() - 44) / sizeof(double));
    std::memcpy(rendered.data(), &wave[44], rendered.size() * sizeof(double));
    EXPECT_EQ(FirstDifference(rendered, Load(input).reference.samples), -1);
}

}  // namespace
