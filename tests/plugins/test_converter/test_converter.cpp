// A converter for the host tests. It reads a test format, a text file that
// begins with the line "TCNV" followed by "key=value" lines (title, artist;
// output: "wav" or "mid"; for a WAV rate, channels and frames; for a MIDI
// file notes, a '/'-separated list of key numbers, and cues, a '|'-separated
// list of wave-cue names sent before the notes), and writes into the
// host's output folder either a 16-bit PCM WAV file whose sample of frame f
// and channel c is ((f * 37 + c * 1000) mod 65536) - 32768, or a Standard
// MIDI File (format 0, 96 ticks a quarter, the title as the track name, each
// note a quarter long). It reports Title and Artist as tags.
// Its recipe is the text file "<library name>.recipe" beside the library,
// one "key=value" a line:
//   interface, version, limit, tags, config, guid (numbers, as the test
//   decoder's); exts, second (extension lists); openfail, convertfail (1:
//   every Open / Convert fails); nested (1: Convert also leaves folders in
//   the output folder); calllog (a file that gets a line for each Convert
//   and UpdateConfig); loadlog (a file that gets a line each time the
//   library is loaded).
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "gix/abi/gix_library_unload.h"
#include "gix/abi/gix_config.h"
#include "gix/abi/gix_converter.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_tag_info.h"
#include "gix/abi/gix_unk_provider.h"
#include "gix/abi/gix_unknown_impl.h"
#include "tests/plugins/test_recipe.h"

namespace {

// The settings one copy of the library runs with: the base holds the keys shared through Take,
// this adds the converter's own. The initial values stay in force for a key that ReadRecipe never
// sets, so without a recipe nothing fails on purpose and nothing is logged.
struct Recipe : TestModuleRecipe {
    Recipe() : TestModuleRecipe(GixConverterInterfaceVersion, GixConverterReadsTags, 1, L".tcv") {}

    wchar_t second[256] = L"";
    uint32_t openFail = 0;
    uint32_t convertFail = 0;
    uint32_t nested = 0;
    wchar_t callLog[MAX_PATH] = L"";
    wchar_t loadLog[MAX_PATH] = L"";
};

// All three are filled in DllMain on process attach, before any object exists, and are only read
// afterwards. moduleInfo keeps pointers into recipe's character arrays, so recipe must keep its
// place for as long as a host may read the record.
Recipe recipe;
GixConverterModuleInfo moduleInfo;
HMODULE self = nullptr;

// Offers each line to the base and to every key here in turn. It needs self to be set, since the
// recipe is looked up through the library's handle.
void ReadRecipe() {
    ReadTestRecipe(self, [](const TestRecipeLine& line) {
        recipe.Take(line);
        line.Text(L"second", recipe.second);
        line.Number(L"openfail", &recipe.openFail);
        line.Number(L"convertfail", &recipe.convertFail);
        line.Number(L"nested", &recipe.nested);
        line.Text(L"calllog", recipe.callLog);
        line.Text(L"loadlog", recipe.loadLog);
    });
}

// What a test-format file says.
struct Song {
    std::string title;
    std::string artist;
    std::string output = "wav";
    uint32_t rate = 8000;
    uint32_t channels = 1;
    uint32_t frames = 100;
    std::vector<int> notes;
    std::vector<std::string> cues;
};

// At most this much of a test-format file is read.
constexpr uint32_t MaxInput = 65536;

// Fills song from the text and returns whether it can be converted. Missing keys keep Song's
// defaults, and a repeated "notes" or "cues" line adds to the list. On false the song may be half
// filled and must not be used.
bool ParseSong(IGixFile* file, Song* song) {
    std::string text;
    char buffer[4096];
    // The caller may have read from the file already, so parsing must not depend on where it left
    // the position.
    file->Seek(0, GixSeekBegin);
    // The size is tested before each read, so with full 4096-byte reads the loop stops after 16 of
    // them, at 65536 bytes.
    for (uint32_t got; text.size() < MaxInput && (got = file->Read(buffer, sizeof(buffer))) > 0;)
        text.append(buffer, got);
    if (text.compare(0, 4, "TCNV") != 0)
        return false;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        // The last line may lack a newline; at then moves past the end and the loop finishes.
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        // Files with CRLF line ends work too: a "\r" left on the value would make "output=wav"
        // fail the check at the end.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t equal = line.find('=');
        // This also skips the opening "TCNV" line, which has no equals sign.
        if (equal == std::string::npos)
            continue;
        const std::string key = line.substr(0, equal);
        const std::string value = line.substr(equal + 1);
        // Text that is no number gives 0, so "channels=x" is refused by the range check below,
        // while "frames=x" gives an empty WAV.
        const unsigned long number = strtoul(value.c_str(), nullptr, 10);
        if (key == "title")
            song->title = value;
        else if (key == "artist")
            song->artist = value;
        else if (key == "output")
            song->output = value;
        else if (key == "rate")
            song->rate = static_cast<uint32_t>(number);
        else if (key == "channels")
            song->channels = static_cast<uint32_t>(number);
        else if (key == "frames")
            song->frames = static_cast<uint32_t>(number);
        else if (key == "cues") {
            // With <= an empty piece still counts: "a|" gives the cues "a" and "", and an empty
            // value gives one empty cue. Names are cut to 127 bytes because MakeMidi writes their
            // length as a single byte.
            for (size_t from = 0; from <= value.size();) {
                const size_t bar = std::min(value.find('|', from), value.size());
                song->cues.push_back(value.substr(from, std::min<size_t>(bar - from, 0x7F)));
                from = bar + 1;
            }
        } else if (key == "notes") {
            // With < an empty value or a trailing slash adds no note: "60/64/" gives 60 and 64.
            // atoi stops at the slash by itself, and the mask keeps a key within a MIDI data byte,
            // so 200 becomes 72.
            for (size_t from = 0; from < value.size();) {
                song->notes.push_back(atoi(value.c_str() + from) & 0x7F);
                const size_t slash = value.find('/', from);
                if (slash == std::string::npos)
                    break;
                from = slash + 1;
            }
        }
    }
    // Small outputs only: a test file cannot ask for a huge one.
    return song->channels >= 1 && song->channels <= 8 && song->rate >= 1000 &&
           song->rate <= 192000 && song->frames <= 10000000 && song->notes.size() <= 1000 &&
           song->cues.size() <= 100 && (song->output == "wav" || song->output == "mid");
}

// Low byte first, as RIFF wants; bits above the lowest 16 are dropped.
void Put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}
// High byte first, the order of the lengths in a MIDI file.
void Put32Big(std::string& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

std::string MakeWave(const Song& song) {
    // Cannot overflow within ParseSong's limits: 10000000 frames of 8 channels make 160000000
    // bytes.
    const uint32_t dataBytes = song.frames * song.channels * 2;
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36. The default song has 200 data bytes, so 236 is written
    // and the file is 244 bytes long.
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, song.channels);
    Put32(out, song.rate);
    Put32(out, song.rate * song.channels * 2);
    Put16(out, song.channels * 2);
    Put16(out, 16);
    out += "data";
    Put32(out, dataBytes);
    for (uint32_t f = 0; f < song.frames; ++f) {
        // Adding 32768 modulo 65536 gives the two's complement bits of the signed sample. Frame 1
        // of channel 1 is 1037, stored as 33805, which reads back as -31731.
        for (uint32_t c = 0; c < song.channels; ++c)
            Put16(out, ((f * 37 + c * 1000) % 65536 + 32768) % 65536);
    }
    return out;
}

// Builds the track first, because its length has to be written in front of it.
std::string MakeMidi(const Song& song) {
    std::string track;
    track += '\0';
    track += "\xFF\x03";
    track += static_cast<char>(song.title.size() & 0x7F);
    track += song.title.substr(0, 0x7F);
    // The length is given explicitly here and below because the literals contain zero bytes;
    // appended as a plain C string, this one would add nothing.
    track += std::string("\x00\xFF\x51\x03\x07\xA1\x20", 7);
    for (const std::string& cue : song.cues) {
        track += std::string("\x00\xFF\x07", 3);
        // One byte is enough for the length, since ParseSong cuts cue names to 127 bytes.
        track += static_cast<char>(cue.size());
        track += cue;
    }
    for (int note : song.notes) {
        track += std::string("\x00\x90", 2);
        track += static_cast<char>(note);
        track += '\x64';
        // 0x60 is 96 ticks, the same division as the file header declares; change one and the
        // other must follow.
        track += std::string("\x60\x80", 2);  // a quarter later
        track += static_cast<char>(note);
        track += '\0';
    }
    track += std::string("\x00\xFF\x2F\x00", 4);
    std::string out = "MThd";
    Put32Big(out, 6);
    out += std::string("\x00\x00\x00\x01\x00\x60", 6);
    out += "MTrk";
    Put32Big(out, static_cast<uint32_t>(track.size()));
    return out + track;
}

// Replaces an existing file. A short write counts as failure too, and the handle is closed before
// returning, so the host can open the file straight afterwards.
bool WriteWhole(const std::wstring& path, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size();
    CloseHandle(file);
    return ok;
}

std::wstring WideOf(const std::string& text) {
    // The first call only measures. The explicit length keeps a terminator out of the count, and
    // empty text gives 0, which skips the second call.
    const int count =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(count > 0 ? count : 0), L'\0');
    if (count > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                            count);
    return wide;
}

// Converts one song. It owns copies of the parsed song and the paths, so it does not need the
// input file after Open; the provider is a plain pointer without a reference taken here and has to
// outlive it.
class TestConverter : public ZrGixUnknownImpl<IGixConverter> {
public:
    TestConverter(IGixUnkProvider* provider, const Song& parsed, const std::wstring& folder,
                  const std::wstring& base)
        : host(provider), song(parsed), outputFolder(folder), baseName(base) {}

    uint32_t GIX_CALL Convert(IGixFile** out, IGixTagInfo* tags, uint32_t) override {
        // Logged before any failure is answered, so refused calls show up in the log as well.
        AppendTestLog(recipe.callLog, "%s", out ? "Convert file" : "Convert tags");
        if (out)
            *out = nullptr;
        if (recipe.convertFail)
            return 0;
        if (tags) {
            tags->SetValueWW(L"Title", -1, WideOf(song.title).c_str(), -1);
            tags->SetValueWW(L"Artist", -1, WideOf(song.artist).c_str(), -1);
        }
        // Without out only the tags were asked for: success, and nothing is written to the folder.
        if (!out)
            return 1;
        if (recipe.nested) {
            // The name is joined on directly, here and for the output file, so the host's folder
            // must end with a separator.
            const std::wstring deep = outputFolder + L"scratch";
            CreateDirectoryW(deep.c_str(), nullptr);
            // CreateDirectoryW makes one level at a time, so the outer folder has to come first.
            CreateDirectoryW((deep + L"\\deeper").c_str(), nullptr);
            WriteWhole(deep + L"\\deeper\\work.bin", "work");
        }
        const bool wave = song.output == "wav";
        const std::wstring path = outputFolder + baseName + (wave ? L".wav" : L".mid");
        // The limit leaves room for the terminator: 259 characters is the longest path taken.
        if (path.size() >= MAX_PATH || !WriteWhole(path, wave ? MakeWave(song) : MakeMidi(song)))
            return 0;
        // The host opens the file on disk for whoever plays it.
        void* file = nullptr;
        // If the host opens nothing the call fails, but the written file stays in the output
        // folder.
        if (!host ||
            !host->CreateInstance(&IID_IGixFile, const_cast<GUID*>(&CLSID_GixLocalFile),
                                  const_cast<wchar_t*>(path.c_str()), nullptr, nullptr, &file) ||
            !file)
            return 0;
        *out = static_cast<IGixFile*>(file);
        return 1;
    }

    uint64_t GIX_CALL UpdateConfig(void*) override {
        AppendTestLog(recipe.callLog, "UpdateConfig");
        return 0;
    }

private:
    IGixUnkProvider* host;
    Song song;
    std::wstring outputFolder;
    std::wstring baseName;
};

class TestModule : public ZrGixUnknownImpl<IGixConverterModule> {
public:
    explicit TestModule(IGixUnkProvider* provider) : host(provider) {}

    // Hands out the library's own record, not a copy; the caller must not free it, and it lasts
    // only while the library is loaded.
    uint32_t GIX_CALL GetModuleInfo(const GixConverterModuleInfo** out) override {
        if (!out)
            return 0;
        *out = &moduleInfo;
        return 1;
    }

    // Reads and checks the whole input here, so a file that is not in the test format is refused
    // before any converter exists.
    uint32_t GIX_CALL Open(IGixFile* file, IGixFolder*, const wchar_t* outputFolder,
                           IGixConverter** out) override {
        if (!out)
            return 0;
        *out = nullptr;
        Song song;
        if (!file || !outputFolder || recipe.openFail || !ParseSong(file, &song))
            return 0;
        wchar_t name[MAX_PATH];
        // The size is passed in bytes, not characters. A result larger than the buffer, or an
        // empty name, falls back to a fixed one.
        if (file->GetFileName(name, sizeof(name)) > sizeof(name) || !name[0])
            wcscpy(name, L"converted");
        // Cuts only the last extension: "a.b.tcv" becomes "a.b" and the output "a.b.wav".
        if (wchar_t* dot = wcsrchr(name, L'.'))
            *dot = 0;
        *out = new TestConverter(host, song, outputFolder, name);
        return 1;
    }

    uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) override {
        GixConfigSection section = {L"Test", L"Test converter", L"One item"};
        enumerator->AddSection(&section);
        GixConfigItem item{};
        item.type = 0;
        item.section = L"Test";
        item.key = L"OnOff";
        item.defaultValue = L"0";
        enumerator->AddItem(&item);
        return 1;
    }

    // Accepts every setting and stores none of them.
    int32_t GIX_CALL ApplyConfig(const wchar_t*, const wchar_t*, int64_t, double,
                                 const wchar_t*) override {
        return 1;
    }

private:
    IGixUnkProvider* host;
};

void FillModuleInfo() {
    moduleInfo.size = sizeof(moduleInfo);
    moduleInfo.interfaceVersion = recipe.interfaceVersion;
    moduleInfo.pluginVersion = recipe.version;
    moduleInfo.instanceLimit = recipe.limit;
    // The number goes into the first field, so copies of the library with different recipes get
    // different ids: 2 gives 0x7E5C0002. With 0 the id stays all zero.
    if (recipe.guid)
        moduleInfo.pluginId = {0x7E5C0000u + recipe.guid, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    moduleInfo.description = L"Test converter";
    moduleInfo.credits = L"Orvanplay tests";
    moduleInfo.extensions = recipe.exts;
    moduleInfo.secondExtensions = recipe.second;
    moduleInfo.tagFlags = recipe.tags;
    moduleInfo.hasConfig = recipe.hasConfig;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        // The order matters: ReadRecipe needs self, FillModuleInfo needs the recipe, and the log's
        // path comes from the recipe too.
        self = instance;
        ReadRecipe();
        FillModuleInfo();
        AppendTestLog(recipe.loadLog, "load");
    }
    if (reason == DLL_PROCESS_DETACH)
        ZrReleaseRuntimeOnUnload(reserved);
    return TRUE;
}

// Clears out before checking the interface, so a refused request leaves null there. The host
// passed in goes on to the module and from there to each converter it opens.
extern "C" HRESULT GIX_CALL gix_CreateInstance(const GUID* iid, void** out, IGixUnkProvider* host) {
    if (!out)
        return GixInvalidArg;
    *out = nullptr;
    if (!iid || !GixIsEqualId(*iid, IID_IGixConverterModule))
        return GixNoInterface;
    *out = static_cast<IGixConverterModule*>(new TestModule(host));
    return GixOk;
}
