// The converter kind over copies of the test converter: outputs made in the
// wrapper's own folder and decoded through the decoder kind, tags, the
// settings notice and the output folder's removal.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/files/zr_path.h"
#include "gix/host/converter_manager.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/tag_info_base.h"
#include "tests/gix/kinds/kind_test_support.h"
#include "tests/gixhost/gix_render.h"
#include "tests/gixhost/gix_test_files.h"

namespace {

// A tag store that keeps what it is given.
class RecordedTags : public ZrGixTagInfo {
public:
    int32_t GIX_CALL ReadStandardTag(IGixFile*, IGixFolder*, uint32_t, uint32_t) override {
        return -1;
    }
    uint32_t GIX_CALL GetValue(const wchar_t*, wchar_t* buffer, uint32_t bytes) override {
        // Two bytes are the room for one terminating null. With less, or with no buffer, nothing
        // is written and the answer is still 0, for no value.
        if (buffer && bytes >= 2)
            buffer[0] = 0;
        return 0;
    }
    uint32_t GIX_CALL SetOverwrite(uint32_t) override { return 0; }
    uint32_t GIX_CALL AddPicture(uint32_t, const wchar_t*, const wchar_t*, const wchar_t*, int32_t,
                                 int32_t, const void*, uint32_t) override {
        return 0;
    }
    // A later value for the same name replaces the earlier one. A null name or value is dropped,
    // but the caller still gets 1.
    uint32_t SetValue(const wchar_t* name, const wchar_t* value) override {
        if (name && value)
            values[name] = value;
        return 1;
    }

    // Tests read this map directly, so they must do it before they Release the store.
    std::map<std::wstring, std::wstring> values;
};

class ConverterKind : public ::testing::Test {
protected:
    void AddConverter(const std::wstring& relative, const std::string& recipe) {
        tree.Add(KindTree::TestPlugin(L"gix_test_converter.gix"), L"Converter\\" + relative,
                 recipe);
    }
    // Loads what has been added so far and returns the record for one extension, or null. Further
    // records come from manager->FindForFile, since a second call here would lose the first
    // manager.
    ZrCnvGix* LoadAndFind(const wchar_t* extension) {
        manager = new ZrCnvGixManager;
        manager->Load(nullptr, nullptr, nullptr);
        return manager->FindForFile(extension);
    }
    // Comes before the destruction of tree, so the manager goes ahead of the folder with its
    // converters.
    void TearDown() override { delete manager; }

    // A test-format file in the tree with the lines after its "TCNV".
    std::wstring Song(const wchar_t* name, const std::string& lines) {
        const std::wstring path = tree.Root(name);
        WriteBytes(path, "TCNV\n" + lines);
        return path;
    }
    // The folders and files left in the temporary work folder.
    static int LeftInWorkFolder() {
        int count = 0;
        WIN32_FIND_DATAW found;
        HANDLE search = FindFirstFileW((std::wstring(ZrTempFolder) + L"*").c_str(), &found);
        // A search that finds nothing to start with, as when the work folder does not exist,
        // counts as nothing left.
        if (search == INVALID_HANDLE_VALUE)
            return 0;
        do {
            const std::wstring name = found.cFileName;
            // The condition adds 1 or 0. The pattern also yields the entries "." and "..", which
            // are no leftovers, and _readme.txt is left out of the count as well.
            count += name != L"." && name != L".." && name != L"_readme.txt";
        } while (FindNextFileW(search, &found));
        FindClose(search);
        return count;
    }

    KindTree tree;
    ZrCnvGixManager* manager = nullptr;
};

// Takes a null record, so the result of a lookup can be passed in unchecked. After a failed Open
// the wrapper is released here; otherwise the caller owns it, and the output folder lives until
// the caller's Release.
IGixConverterWrapper* OpenConverter(ZrCnvGix* record, const std::wstring& path) {
    IGixConverterWrapper* wrapper = record ? record->CreateWrapper() : nullptr;
    if (!wrapper)
        return nullptr;
    ZrGixLocalFile* file = ZrOpenLocalFile(path);
    const uint32_t opened = file ? wrapper->Open(file, nullptr) : 0;
    if (file)
        file->Release();
    if (!opened) {
        wrapper->Release();
        return nullptr;
    }
    return wrapper;
}

std::string ReadAll(IGixFile* file) {
    std::string bytes;
    char buffer[4096];
    // Rewinds first, so the result is the whole file wherever the conversion left its position.
    file->Seek(0, GixSeekBegin);
    for (uint32_t got; (got = file->Read(buffer, sizeof(buffer))) > 0;)
        bytes.append(buffer, got);
    return bytes;
}

TEST_F(ConverterKind, ConvertsIntoItsOwnFolderAndReportsTagsByBothWrappers) {
    AddConverter(L"tcv\\tcv.gix", "");
    // Other tests find a converter with the same empty recipe under .tcv, so the upper case here
    // shows that the lookup ignores case.
    ZrCnvGix* record = LoadAndFind(L".TCV");
    ASSERT_NE(record, nullptr);
    struct Case {
        const char* lines;
        const wchar_t* outputName;
        std::string head;
    };
    const Case cases[] = {
        {"title=Counter\nartist=Orvan\noutput=wav\nframes=10\n", L"song.wav", "RIFF"},
        {"title=Chord\nartist=Orvan\noutput=mid\nnotes=60/64/67\n", L"song.mid", "MThd"},
    };
    for (const WrapperChoice& choice : BothWrappers) {
        SCOPED_TRACE(choice.name);
        ChooseWrapper(record, choice.viaRunner);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.lines);
            IGixConverterWrapper* wrapper = OpenConverter(record, Song(L"song.tcv", c.lines));
            ASSERT_NE(wrapper, nullptr);
            EXPECT_EQ(wrapper->IsViaRunner(), choice.viaRunner);
            // Copied into a string of its own because the path is needed once more after the
            // wrapper is gone.
            const std::wstring folder = wrapper->GetOutputFolder();
            EXPECT_TRUE(ZrIsInsideTempFolder(folder.c_str()));
            RecordedTags* tags = new RecordedTags;
            IGixFile* out = nullptr;
            ASSERT_EQ(wrapper->Convert(&out, tags, 0xFFFFFFFF), 1u);
            ASSERT_NE(out, nullptr);
            wchar_t name[64];
            out->GetFileName(name, sizeof(name));
            EXPECT_STREQ(name, c.outputName);
            EXPECT_TRUE(FileExists(folder + c.outputName));
            EXPECT_EQ(ReadAll(out).substr(0, 4), c.head);
            EXPECT_EQ(tags->values[L"Artist"], L"Orvan");
            tags->Release();
            out->Release();
            // The output file was released just before, so this ends the last reference the test
            // holds, and the folder with the output in it has to be gone when the call returns.
            wrapper->Release();
            EXPECT_FALSE(FileExists(folder));
        }
        // The MIDI file holds the three notes.
        IGixConverterWrapper* wrapper = OpenConverter(record, Song(L"song.tcv", cases[1].lines));
        IGixFile* out = nullptr;
        ASSERT_EQ(wrapper->Convert(&out, nullptr, 0), 1u);
        const std::string midi = ReadAll(out);
        out->Release();
        wrapper->Release();
        int noteOns = 0;
        // 0x90 is the MIDI status byte for a note-on in the first channel. Counting bytes works as
        // long as every note carries its own status byte and no length or delta time happens to be
        // 0x90; the pitches 60, 64 and 67 are not. ++at steps past the last hit so that it is not
        // found again.
        for (size_t at = 0; (at = midi.find("\x90", at)) != std::string::npos; ++at)
            ++noteOns;
        EXPECT_EQ(noteOns, 3);
        EXPECT_NE(midi.find("Chord"), std::string::npos);
    }
}

TEST_F(ConverterKind, TheConvertedWaveOfBothWrappersDecodesThroughTheDecoderKind) {
    AddConverter(L"tcv.gix", "");
    tree.Add(KindTree::TestPlugin(L"gix_test_decoder.gix"), L"Plugins\\wav.gix",
             "exts=.wav\nwav=1");
    ZrCnvGix* record = LoadAndFind(L".tcv");
    ASSERT_NE(record, nullptr);
    ZrDecGixManager decoders;
    decoders.Load(nullptr, nullptr, nullptr);

    for (const WrapperChoice& choice : BothWrappers) {
        SCOPED_TRACE(choice.name);
        ChooseWrapper(record, choice.viaRunner);
        // Has to match frames=3001 in the song below. Read in pieces of 500, it gives six full
        // ones and a last one of a single frame, so a short final Render is covered.
        const uint32_t frames = 3001;
        IGixConverterWrapper* converter = OpenConverter(
            record, Song(L"counter.tcv", "output=wav\nrate=8000\nchannels=2\nframes=3001\n"));
        ASSERT_NE(converter, nullptr);
        IGixFile* converted = nullptr;
        ASSERT_EQ(converter->Convert(&converted, nullptr, 0), 1u);
        wchar_t name[64];
        converted->GetFileName(name, sizeof(name));
        // The decoder is chosen by the name the converted file reports, so the converter has to
        // give its output the right extension.
        ZrDecGix* decoder = decoders.FindForFile(ZrGetExt(name));
        ASSERT_NE(decoder, nullptr);
        IGixDecoderWrapper* wrapper = decoder->CreateWrapper();
        ASSERT_NE(wrapper, nullptr);
        ASSERT_EQ(wrapper->Open(nullptr, converted, nullptr), 1u);
        converted->Release();
        const GixSoundInfo* info = nullptr;
        ASSERT_EQ(wrapper->GetDecoder()->Select(1, &info, nullptr, 0), 1u);
        EXPECT_EQ(info->sampleRate, 8000u);
        ASSERT_EQ(info->channels, 2u);
        // Has to hold before Render is called, because the buffer below is made of 32-bit floats
        // for two channels.
        ASSERT_EQ(info->sampleFormat, -32);
        std::vector<float> samples(2 * (frames + 100));
        uint32_t got = 0;
        // Render counts in frames of two floats each, hence the offset 2 * got. A return of 0
        // marks the end.
        for (uint32_t n; (n = wrapper->GetDecoder()->Render(&samples[2 * got], 500)) > 0;)
            got += n;
        EXPECT_EQ(got, frames);
        int wrong = 0;
        for (uint32_t f = 0; f < frames; ++f) {
            for (uint32_t c = 0; c < 2; ++c) {
                // The wave is a counter that can be worked out for any position: frame 2 of
                // channel 1 gives 74 + 1000 - 32768 = -31694, so the sample is about -0.967. A
                // 16-bit number divided by 32768 fits a float exactly, which is why the comparison
                // allows no tolerance.
                const int value = static_cast<int>((f * 37 + c * 1000) % 65536) - 32768;
                wrong += samples[2 * f + c] != static_cast<float>(value / 32768.0);
            }
        }
        EXPECT_EQ(wrong, 0);
        // The decoder goes first, because the wave it reads lies in the converter's folder, and
        // that folder is removed with the converter.
        wrapper->Release();
        converter->Release();
    }
}

TEST_F(ConverterKind, ReadTagsOfBothWrappersSucceedsOnlyWhenTheConverterReadThem) {
    const std::string log = tree.RootNarrow(L"calls.log");
    struct Case {
        const char* recipe;
        uint32_t result;
        const wchar_t* title;  // null: the store is left alone
        const char* calls;
    };
    const Case cases[] = {
        {"", 1, L"Tagged", "Convert tags\n"},
        {"convertfail=1", 0, nullptr, "Convert tags\n"},  // a failed conversion is no success
        {"openfail=1", 0, nullptr, ""},
        {"tags=0", 1, nullptr, ""},  // reads no tags: the caller reads them by other means
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recipe);
        const std::wstring ext = L".tc" + std::to_wstring(++serial);
        // Each case gets a converter with an extension of its own, .tc1 to .tc4 in the order of
        // the table. The loop further down starts serial at 0 again to find them by the same
        // numbers.
        AddConverter(L"c" + std::to_wstring(serial) + L".gix",
                     std::string(c.recipe) + "\ncalllog=" + log +
                         "\nexts=" + std::string(ext.begin(), ext.end()));
    }
    LoadAndFind(L".tc1");
    for (const WrapperChoice& choice : BothWrappers) {
        SCOPED_TRACE(choice.name);
        serial = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.recipe);
            // The converters share one log, so it is deleted before each case; otherwise the calls
            // of the case before would be compared as well.
            DeleteFileW(tree.Root(L"calls.log").c_str());
            const std::wstring ext = L".tc" + std::to_wstring(++serial);
            ZrCnvGix* record = manager->FindForFile(ext.c_str());
            ASSERT_NE(record, nullptr);
            ChooseWrapper(record, choice.viaRunner);
            ZrGixLocalFile* file = ZrOpenLocalFile(Song((L"song" + ext).c_str(), "title=Tagged\n"));
            RecordedTags* tags = new RecordedTags;
            // Called on the record, without a wrapper of the test's own. Whatever wrapper is used
            // inside has to be gone on return, which the count of the work folder checks.
            EXPECT_EQ(record->ReadTags(file, nullptr, tags, 0xFFFFFFFF), c.result);
            file->Release();
            if (c.title)
                EXPECT_EQ(tags->values[L"Title"], c.title);
            else
                EXPECT_TRUE(tags->values.empty());
            tags->Release();
            EXPECT_EQ(ReadBytes(tree.Root(L"calls.log")), c.calls);
            EXPECT_EQ(LeftInWorkFolder(), 0);  // the wrapper's folder went with it
        }
    }
}

TEST_F(ConverterKind, EachWrapperOwnsItsFolderToTheLastNestedFile) {
    AddConverter(L"tcv.gix", "nested=1");
    ZrCnvGix* record = LoadAndFind(L".tcv");
    const std::wstring song = Song(L"song.tcv", "frames=5\n");
    IGixConverterWrapper* first = OpenConverter(record, song);
    // Two wrappers of one record are open on the same song at once, so the output name song.wav is
    // the same for both and only separate folders keep the results apart.
    IGixConverterWrapper* second = OpenConverter(record, song);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    const std::wstring firstFolder = first->GetOutputFolder();
    const std::wstring secondFolder = second->GetOutputFolder();
    EXPECT_NE(firstFolder, secondFolder);
    for (IGixConverterWrapper* wrapper : {first, second}) {
        IGixFile* out = nullptr;
        ASSERT_EQ(wrapper->Convert(&out, nullptr, 0), 1u);
        out->Release();
    }
    // nested=1 makes the converter leave a file two folders down, so the removal has to empty
    // subfolders too. The output and this file stay after out is released, until the wrapper goes.
    EXPECT_TRUE(FileExists(firstFolder + L"scratch\\deeper\\work.bin"));
    first->Release();
    EXPECT_FALSE(FileExists(firstFolder));
    // Releasing the first wrapper must leave the second one's output untouched, though both came
    // from the same record.
    EXPECT_TRUE(FileExists(secondFolder + L"song.wav"));
    second->Release();
    EXPECT_FALSE(FileExists(secondFolder));
}

TEST_F(ConverterKind, ASettingsChangeReachesTheConverterOfEitherWrapperOnceBeforeItsNextConvert) {
    const std::string log = tree.RootNarrow(L"calls.log");
    AddConverter(L"tcv.gix", "calllog=" + log);
    ZrCnvGix* record = LoadAndFind(L".tcv");
    for (const WrapperChoice& choice : BothWrappers) {
        SCOPED_TRACE(choice.name);
        ChooseWrapper(record, choice.viaRunner);
        DeleteFileW(tree.Root(L"calls.log").c_str());
        IGixConverterWrapper* wrapper = OpenConverter(record, Song(L"song.tcv", "frames=5\n"));
        ASSERT_NE(wrapper, nullptr);
        // Two notices before any conversion have to merge into one UpdateConfig, so what is kept
        // is a mark and not a count.
        record->NotifyWrappers();
        record->NotifyWrappers();
        // Neither an output file nor a tag store is asked for, as only the order of calls in the
        // log matters. The second Convert shows that the mark was cleared by the first.
        wrapper->Convert(nullptr, nullptr, 0);
        wrapper->Convert(nullptr, nullptr, 0);
        EXPECT_EQ(ReadBytes(tree.Root(L"calls.log")), "UpdateConfig\nConvert tags\nConvert tags\n");
        wrapper->Release();
    }
}

TEST_F(ConverterKind, RefusedModulesAndInstanceLimits) {
    AddConverter(L"v1.gix", "exts=.tv1\ninterface=1");
    AddConverter(L"single.gix", "exts=.ts1\nlimit=-1");
    AddConverter(L"runner.gix", "exts=.tr1\nlimit=1");
    EXPECT_EQ(LoadAndFind(L".tv1"), nullptr);
    // The refused converter stays on record and can be found by its path, which is how its failed
    // load is told apart from a module that was not found.
    EXPECT_EQ(manager->FindByPath(L"..\\x64\\Converter\\v1.gix")->LoadSuccess, 0);
    ZrCnvGix* single = manager->FindForFile(L".ts1");
    ASSERT_NE(single, nullptr);
    IGixConverterWrapper* only = single->CreateWrapper();
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(single->CreateWrapper(), nullptr);
    // Gives the one allowed place back. The wrapper made from single at the end of this test
    // depends on it, as CreateWrapper would return null otherwise.
    only->Release();
    // Limit 1 always goes to the runner (connected at its first Open).
    IGixConverterWrapper* viaRunner = manager->FindForFile(L".tr1")->CreateWrapper();
    ASSERT_NE(viaRunner, nullptr);
    EXPECT_TRUE(viaRunner->IsViaRunner());
    viaRunner->Release();
    // A file that is not in the test format is not opened.
    IGixConverterWrapper* wrapper = single->CreateWrapper();
    // A file without the "TCNV" line at its start. The refusal has to leave the wrapper without a
    // converter but still releasable.
    ZrGixLocalFile* file = ZrOpenLocalFile(ArchiveFixture(L"not_a_tar.tar"));
    EXPECT_EQ(wrapper->Open(file, nullptr), 0u);
    EXPECT_EQ(wrapper->GetConverter(), nullptr);
    file->Release();
    wrapper->Release();
}

}  // namespace
