// The library as the host finds it: one export, no run-time DLL, the module
// record, and what Select reports and writes into the tag store.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "gix/abi/gix_tag_info.h"
#include "gix/abi/gix_unk_provider.h"
#include "plugins/zrmpc/mpc_tag_text.h"
#include "tests/gixhost/gix_test_files.h"
#include "tests/zrmpc/zrmpc_test_support.h"

namespace {

// A null pointer becomes an empty string, so a check that must tell the two apart has to test the
// pointer itself.
std::string Narrow(const wchar_t* text) {
    std::wstring wide(text ? text : L"");
    return std::string(wide.begin(), wide.end());
}

// The names that the loaded image exports, and the DLLs it imports from.
struct ImageTables {
    std::vector<std::string> exports;
    std::vector<std::string> imports;
};

// Walks the PE headers of a module already loaded into memory. There the relative addresses in the
// tables can simply be added to the base; in a file read from disk they would first have to be
// mapped through the section table. The header type is the 64-bit one, so the module must be
// 64-bit too.
ImageTables ReadImageTables(HMODULE module) {
    ImageTables tables;
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& exportDir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    // A size of 0 means there is no such table; its address must not be followed then.
    if (exportDir.Size != 0) {
        const auto* dir =
            reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + exportDir.VirtualAddress);
        const auto* names = reinterpret_cast<const DWORD*>(base + dir->AddressOfNames);
        // The name table holds relative addresses, not strings, so each entry needs the base added
        // once more.
        for (DWORD i = 0; i < dir->NumberOfNames; ++i) {
            tables.exports.emplace_back(reinterpret_cast<const char*>(base + names[i]));
        }
        // Exports by number only would not show as names.
        EXPECT_EQ(dir->NumberOfFunctions, dir->NumberOfNames);
    }
    const IMAGE_DATA_DIRECTORY& importDir =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (importDir.Size != 0) {
        // The import table carries no count that is used here; a descriptor whose Name is 0 ends
        // it.
        for (const auto* entry =
                 reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + importDir.VirtualAddress);
             entry->Name != 0; ++entry) {
            std::string name(reinterpret_cast<const char*>(base + entry->Name));
            // Windows ignores case in DLL names, so they are lowered before the search for runtime
            // names.
            for (char& c : name)
                c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
            tables.imports.push_back(name);
        }
    }
    return tables;
}

class Zrmpc : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(ZrmpcModule(), nullptr) << Narrow(PluginPath().c_str()); }
};

TEST_F(Zrmpc, ExportsOnlyItsEntryPointAndNeedsNoRunTimeDll) {
    ImageTables tables = ReadImageTables(ZrmpcLibrary());
    // Comparing the whole list catches an additional export as well as a missing or decorated
    // name.
    EXPECT_EQ(tables.exports, std::vector<std::string>{"gix_CreateInstance"});
    // Without this an empty list would skip the loop and the test would pass with nothing checked.
    ASSERT_FALSE(tables.imports.empty());
    for (const std::string& name : tables.imports) {
        SCOPED_TRACE(name);
        for (const char* runtime : {"libgcc", "libstdc++", "libwinpthread", "mingw"}) {
            // Searches anywhere in the name, so a name with a suffix, such as libgcc_s_seh-1.dll,
            // is caught by libgcc.
            EXPECT_EQ(name.find(runtime), std::string::npos);
        }
    }
}

TEST_F(Zrmpc, CreatesADecoderModuleAndNothingElse) {
    // Going through void* avoids the warning that compilers give for a direct cast between
    // unrelated function pointer types.
    auto create = reinterpret_cast<GixCreateInstanceProc>(
        reinterpret_cast<void*>(GetProcAddress(ZrmpcLibrary(), GIX_CREATE_INSTANCE_NAME)));
    ASSERT_NE(create, nullptr);

    void* out = reinterpret_cast<void*>(1);
    ASSERT_EQ(create(&IID_IGixDecoderModule, &out, nullptr), GixOk);
    ASSERT_NE(out, nullptr);
    auto* module = static_cast<IGixDecoderModule*>(out);
    // The creator hands over one reference, so the counts run 2, 1, 0. After the last Release the
    // pointer must not be used again.
    EXPECT_EQ(module->AddRef(), 2u);
    EXPECT_EQ(module->Release(), 1u);
    EXPECT_EQ(module->Release(), 0u);

    for (const GUID* other :
         {&IID_IGixDecoder, &IID_IGixFile, &IID_IGixPlayerModule, &IID_IGixConverterModule,
          &IID_IGixOutDeviceModule, &IID_IGixUnArcModule}) {
        // Starts as a non-null value, so the check below proves that a refusal writes null and
        // does not just leave the variable alone.
        out = reinterpret_cast<void*>(1);
        EXPECT_EQ(create(other, &out, nullptr), GixNoInterface);
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(Zrmpc, DescribesItselfInItsModuleRecord) {
    const GixDecoderModuleInfo* info = nullptr;
    ZrmpcModule()->GetModuleInfo(&info);
    ASSERT_NE(info, nullptr);
    // Read field by field from the offsets that every host relies on.
    const auto* bytes = reinterpret_cast<const unsigned char*>(info);
    // Copies raw bytes instead of naming members, so the test pins the binary layout and fails
    // when a field moves, even if the structure's declaration changes along with it.
    auto u32 = [&](size_t offset) {
        uint32_t value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    };
    auto text = [&](size_t offset) {
        const wchar_t* value;
        std::memcpy(&value, bytes + offset, sizeof(value));
        return value;
    };
    // The checks cover the 104 bytes without a gap: four numbers up to 16, the GUID up to 32, six
    // pointers up to 80, two numbers up to 88, and zeros to the end.
    EXPECT_EQ(u32(0), 104u);
    EXPECT_EQ(u32(4), 200u);
    EXPECT_EQ(u32(8), 12u);
    EXPECT_EQ(u32(12), 0u);
    // Spelled out here instead of taken from the plug-in, so a changed identity fails the test.
    const GUID expectedGuid = {
        0x70471345, 0xDDE6, 0x432B, {0xB3, 0x40, 0x37, 0xE7, 0xFC, 0xCC, 0x41, 0x66}};
    EXPECT_EQ(std::memcmp(bytes + 16, &expectedGuid, 16), 0);
    EXPECT_EQ(Narrow(text(32)), "Musepack Decoder v0.12 based on libmpcdec r475");
    const std::string credits = Narrow(text(40));
    EXPECT_NE(credits.find("zrmpc"), std::string::npos);
    EXPECT_NE(credits.find("libmpcdec"), std::string::npos);
    EXPECT_EQ(Narrow(text(48)), ".mp+/.mpc");
    // This text must be present but empty, unlike the two null pointers after it. Narrow turns
    // null into an empty string, so the pointer is tested first.
    ASSERT_NE(text(56), nullptr);
    EXPECT_EQ(Narrow(text(56)), "");
    EXPECT_EQ(text(64), nullptr);
    EXPECT_EQ(text(72), nullptr);
    EXPECT_EQ(u32(80), 2u);
    EXPECT_EQ(u32(84), 0u);
    for (size_t offset = 88; offset < 104; ++offset)
        EXPECT_EQ(bytes[offset], 0) << offset;

    // The same record every time; the module has no settings.
    const GixDecoderModuleInfo* again = nullptr;
    ZrmpcModule()->GetModuleInfo(&again);
    // Compares addresses, not contents: a host gets the same record on a second request.
    EXPECT_EQ(again, info);
    EXPECT_EQ(ZrmpcModule()->EnumConfig(nullptr), 0u);
    EXPECT_EQ(ZrmpcModule()->ApplyConfig(L"", L"", 0, 0.0, L""), 0);
}

TEST_F(Zrmpc, OpenRefusesWhatIsNotMusepackAndKeepsTheFileWhileTheDecoderLives) {
    GixRef<IGixDecoder> decoder(OpenOnDisk(FixturePath(L"not_musepack.mpc")));
    EXPECT_FALSE(decoder);

    // This reference is the first of those counted below.
    GixRef<ZrGixMemoryFile> file(
        ZrMemoryFileOf(ZrReadWholeFile(FixturePath(L"short44_stereo.mpc")), L"short.mpc"));
    GixOpenRequest request{};
    request.size = sizeof(request);
    IGixDecoder* opened = reinterpret_cast<IGixDecoder*>(1);
    ASSERT_EQ(ZrmpcModule()->Open(&request, file.get(), nullptr, &opened), 1u);
    // One reference is the decoder's own.
    EXPECT_EQ(file->AddRef(), 3u);
    // AddRef and Release serve as a probe: the pair leaves the count as it was and shows it in the
    // results. Here 3 is the test's reference, the decoder's and the probe's.
    EXPECT_EQ(file->Release(), 2u);
    EXPECT_EQ(opened->Release(), 0u);
    // With the decoder gone only the test's reference and the probe remain; 3 here would mean that
    // the file had leaked.
    EXPECT_EQ(file->AddRef(), 2u);
    EXPECT_EQ(file->Release(), 1u);

    GixRef<ZrGixMemoryFile> empty(ZrMemoryFileOf({}, L"empty.mpc"));
    // Set to non-null again, so the null expected after the refusal must have been written by
    // Open.
    opened = reinterpret_cast<IGixDecoder*>(1);
    EXPECT_EQ(ZrmpcModule()->Open(&request, empty.get(), nullptr, &opened), 0u);
    EXPECT_EQ(opened, nullptr);
    EXPECT_EQ(empty->AddRef(), 2u);  // a refused file is not kept
    EXPECT_EQ(empty->Release(), 1u);
}

TEST_F(Zrmpc, SelectKnowsOneSong) {
    GixRef<IGixDecoder> decoder(OpenOnDisk(FixturePath(L"sine44_stereo.mpc")));
    ASSERT_TRUE(decoder);
    // Preset to non-null to show that a refused song number also clears the information pointer.
    const GixSoundInfo* info = reinterpret_cast<const GixSoundInfo*>(1);
    EXPECT_EQ(decoder->Select(2, &info, nullptr, 0), 0u);
    EXPECT_EQ(info, nullptr);
    // Both 0 and 1 choose the single song, and the information names it as song 1 either way.
    for (uint32_t song : {0u, 1u}) {
        info = nullptr;
        EXPECT_EQ(decoder->Select(song, &info, nullptr, 0), 1u);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->song, 1u);
    }
    // A caller that wants no information may pass null for it.
    EXPECT_EQ(decoder->Select(1, nullptr, nullptr, 0), 1u);
    EXPECT_EQ(decoder->UpdateConfig(nullptr), 0u);
}

// A tag store that keeps what is written through it, in order.
class RecordingTags : public ZrGixUnknownImpl<IGixTagInfo> {
public:
    // A list and not a map, so the order of the tags and any repeated name count in the
    // comparison.
    std::vector<std::pair<std::string, std::string>> values;
    int otherCalls = 0;

    // Keeps Narrow copies, since the caller may reuse its buffers after the call. The texts are
    // read up to their terminators, which fits only lengths given as -1, hence the two checks.
    uint32_t GIX_CALL SetValueWW(const wchar_t* name, int32_t nameBytes, const wchar_t* value,
                                 int32_t valueBytes) override {
        EXPECT_EQ(nameBytes, -1);
        EXPECT_EQ(valueBytes, -1);
        values.emplace_back(Narrow(name), Narrow(value));
        return 1;
    }

    // The remaining methods of the interface store nothing: they go through Other, so a tag
    // written by a different route shows up in otherCalls.
    int32_t GIX_CALL ReadStandardTag(IGixFile*, IGixFolder*, uint32_t, uint32_t) override {
        return Other();
    }
    uint32_t GIX_CALL GetValue(const wchar_t*, wchar_t*, uint32_t) override { return Other(); }
    uint32_t GIX_CALL SetOverwrite(uint32_t) override { return Other(); }
    uint32_t GIX_CALL AddPicture(uint32_t, const wchar_t*, const wchar_t*, const wchar_t*, int32_t,
                                 int32_t, const void*, uint32_t) override {
        return Other();
    }
    uint32_t GIX_CALL SetValueAA(const char*, int32_t, const char*, int32_t) override {
        return Other();
    }
    uint32_t GIX_CALL SetValueAW(const char*, int32_t, const wchar_t*, int32_t) override {
        return Other();
    }
    uint32_t GIX_CALL SetValueAU8(const char*, int32_t, const char*, int32_t) override {
        return Other();
    }
    uint32_t GIX_CALL SetValueWA(const wchar_t*, int32_t, const char*, int32_t) override {
        return Other();
    }
    uint32_t GIX_CALL SetValueWU8(const wchar_t*, int32_t, const char*, int32_t) override {
        return Other();
    }
    uint32_t GIX_CALL SetValueU8A(const char*, int32_t, const char*, int32_t) override {
        return Other();
    }
    uint32_t GIX_CALL SetValueU8W(const char*, int32_t, const wchar_t*, int32_t) override {
        return Other();
    }
    uint32_t GIX_CALL SetValueU8U8(const char*, int32_t, const char*, int32_t) override {
        return Other();
    }

private:
    uint32_t Other() {
        ++otherCalls;
        return 0;
    }
};

TEST_F(Zrmpc, SelectWritesTheBitRateAndTheReplayGainWhenAsked) {
    struct Case {
        const wchar_t* name;
        bool hasGain;
    };
    for (const Case& c : {Case{L"sine44_stereo.mpc", false}, Case{L"replaygain.mpc", true}}) {
        SCOPED_TRACE(Narrow(c.name));
        const std::wstring path = FixturePath(c.name);
        ReferenceDecoding reference = DecodeWithLibrary(ZrReadWholeFile(path));
        const mpc_streaminfo& stream = reference.info;
        // Checks the fixture itself: a title gain of 0 in the header stands for no ReplayGain, and
        // each file must be of the kind its case claims.
        ASSERT_EQ(stream.gain_title != 0, c.hasGain);
        GixRef<IGixDecoder> decoder(OpenOnDisk(path));
        ASSERT_TRUE(decoder);

        GixRef<RecordingTags> tags(new RecordingTags());
        // Sets every flag except GixTagOthers, so the empty list shows that no other flag causes
        // these tags to be written.
        EXPECT_EQ(decoder->Select(1, nullptr, tags.get(), ~GixTagOthers), 1u);
        EXPECT_TRUE(tags->values.empty()) << "tags written without bit 31";

        wchar_t text[kMpcTagTextChars];
        std::vector<std::pair<std::string, std::string>> expected;
        // The expected texts come from the plug-in's own formatting functions, fed with the
        // library's header values. This part therefore checks which values are written, under
        // which names and in what order; the formatting is checked with fixed numbers elsewhere.
        MpcBitrateText(stream.average_bitrate, text);
        expected.emplace_back("Bitrate", Narrow(text));
        // Without stored gain the expectation holds the bit rate alone, so gain tags with empty or
        // zero values would fail the comparison.
        if (c.hasGain) {
            // The one buffer can be reused because Narrow copies the text before the next call
            // overwrites it.
            MpcGainText(stream.gain_title, text);
            expected.emplace_back("Replaygain_Track_Gain", Narrow(text));
            MpcGainText(stream.gain_album, text);
            expected.emplace_back("Replaygain_Album_Gain", Narrow(text));
            MpcPeakText(stream.peak_title, text);
            expected.emplace_back("Replaygain_Track_Peak", Narrow(text));
            MpcPeakText(stream.peak_album, text);
            expected.emplace_back("Replaygain_Album_Peak", Narrow(text));
        }
        const GixSoundInfo* info = nullptr;
        EXPECT_EQ(decoder->Select(1, &info, tags.get(), GixTagOthers), 1u);
        EXPECT_NE(info, nullptr);
        // The same store took part in the first Select, so equality also means that this second
        // call wrote each tag just once.
        EXPECT_EQ(tags->values, expected);
        EXPECT_EQ(tags->otherCalls, 0);
    }
    // mpcgain measured this sine at about -11.6 dB and a peak of 0.7.
    GixRef<IGixDecoder> decoder(OpenOnDisk(FixturePath(L"replaygain.mpc")));
    GixRef<RecordingTags> tags(new RecordingTags());
    decoder->Select(1, nullptr, tags.get(), GixTagOthers);
    // Must be fatal, since the lines below index the list. The order is bit rate, track gain,
    // album gain, track peak, album peak, so 1 and 3 are the track values.
    ASSERT_EQ(tags->values.size(), 5u);
    EXPECT_EQ(tags->values[0].second, "97kbps(VBR)");
    EXPECT_EQ(tags->values[1].second, "-11.62 dB");
    EXPECT_EQ(tags->values[3].second, "0.700313");
}

}  // namespace
