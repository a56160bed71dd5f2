// zrmpc as the player meets it: found by the decoder manager in the installed
// tree, opened through a decoder wrapper, and rendering libmpcdec's samples.
#include <gtest/gtest.h>

#include <windows.h>

#include "gix/host/decoder_manager.h"
#include "tests/gix/host/host_test_support.h"
#include "tests/gixhost/gix_render.h"
#include "tests/gixhost/gix_test_files.h"
#include "tests/zrmpc/zrmpc_test_support.h"

namespace {

// Follows the host's route from file extension to record, wrapper and decoder, and compares the
// result with a separate library decoding of the same file.
TEST(ZrmpcThroughTheHost, TheDecoderManagerFindsItAndItsWrapperDecodesAsLibmpcdec) {
    HostFolders folders;  // settings stores stay in a scratch folder
    const std::wstring program = EnvironmentPath("ORVAN_DIST_DIR") + L"\\";
    ZrDecGixManager manager(program.c_str());
    manager.Load(nullptr, nullptr, nullptr);
    // The lookup uses the extension alone; no file has been opened yet.
    ZrDecGix* record = manager.FindForFile(L".mpc");
    ASSERT_NE(record, nullptr);
    EXPECT_STREQ(record->GetRelativePath(), L"..\\x64\\Plugins\\zrmpc\\zrmpc.gix");
    EXPECT_EQ(record->GetModuleInfo().Bits(), 64u);

    for (const wchar_t* name : {L"sine44_stereo.mpc", L"noise48_mono.mpc"}) {
        SCOPED_TRACE(std::string(name, name + wcslen(name)));
        const std::wstring path = FixturePath(name);
        const std::vector<unsigned char> bytes = ZrReadWholeFile(path);
        const ReferenceDecoding reference = DecodeWithLibrary(bytes);
        ASSERT_TRUE(reference.opened);

        // Held as a plain pointer and released by hand, because the live count is checked just
        // before and just after the release.
        IGixDecoderWrapper* wrapper = record->CreateWrapper();
        ASSERT_NE(wrapper, nullptr);
        GixRef<ZrGixLocalFile> file(ZrOpenLocalFile(path));
        GixOpenRequest request{};
        request.size = sizeof(request);
        // Asks for 64-bit floats, so the samples can be compared exactly.
        request.sampleFormat = GixSampleFloat64;
        ASSERT_EQ(wrapper->Open(&request, file.get(), nullptr), 1u);
        const GixSoundInfo* info = nullptr;
        ASSERT_EQ(wrapper->GetDecoder()->Select(1, &info, nullptr, 0), 1u);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->channels, reference.info.channels);
        std::vector<double> rendered;
        // The decoder is borrowed from the wrapper and not released here.
        const ZrRenderResult result = ZrRenderRest(wrapper->GetDecoder(), info->channels, 4096,
                                                   &rendered, reference.frames + 1);
        EXPECT_FALSE(result.overrun);
        EXPECT_EQ(result.frames, reference.frames);
        EXPECT_EQ(FirstDifference(rendered, reference.samples), -1);
        // The record counts its living wrappers. The count must be back at 0 before the next file,
        // or that pass would find 2 here instead of 1.
        EXPECT_EQ(record->GetLiveCount(), 1);
        wrapper->Release();
        EXPECT_EQ(record->GetLiveCount(), 0);
    }
}

}  // namespace
