// A configurable decoder for the host tests. Its recipe is the text file
// "<library name>.recipe" beside the library, one "key=value" a line:
//   interface, version, limit, tags, config (numbers); guid (1: a fixed
//   GUID made from the version); exts, multi (extension lists); rate,
//   channels, format, frames, songs, seek (output); openfail, renderfail
//   (fail Open / fail Render after that many frames); selectfail (Select
//   answers 0 for every song); delegate (an
//   extension opened again through the host's decoder service; with
//   delegatefile=1 the file so opened holds the song file's bytes); loadlog (a
//   file that gets one line each time the library is loaded); copyto (a
//   file that each Open fills with the first MB of the file it opens);
//   closelog (a file that gets a line as each opened song goes, before the
//   wait of closems);
//   modulelog (a
//   file that gets a line each time a decoder module goes); wav (1: the
//   file is a 16-bit PCM WAV file, rendered as 32-bit floats of sample /
//   32768 at its own rate and channel count); looplen (the song loops by
//   itself: after its last frame it goes on at frames - looplen, without end), loopcount, fade (ms, reported);
//   quietat (from that frame of the song on it is quiet: every sample 0, or
//   with hiss=1 a left sample that alternates between 0 and 2^-20, so that
//   no two frames in a row are equal); block (frames per Render
//   call at most); kind (1: DSD); unknown (1: the length is reported as -1);
//   stallat, stallms (Render sleeps stallms once when it reaches that frame);
//   frames2, channels2, format2, block2 (songs 2 and up; default the
//   song 1 keys); ownreader (1:
//   Select tells the tag store that the host's own tag reader is not needed);
//   skip (Select answers 0 for that song); applyms (ApplyConfig takes that
//   many ms, as a settings window would; with applywindow=1 it shows a
//   window of its own meanwhile and answers its messages); device (1: the library also
//   makes an output-device module with no devices, of the device interface
//   or of the recipe's interface when it sets one other than 200);
//   misbehave (1: gix_CreateInstance
//   writes through null, 2: it throws a C++ exception, 3: GetModuleInfo
//   throws, 4: the description has no terminator before unreadable memory,
//   5: GetModuleInfo changes the interface version after the first answer,
//   6: gix_CreateInstance never returns); createms (gix_CreateInstance takes
//   that many ms, as a plug-in slow to load does);
//   extcount (the extension list is ".x0/.x1/..." of that many, for lists
//   longer than a recipe line); settings (1: two more settings sections,
//   "Playback" with one item of every item type and "Engine" whose changes
//   ask for a reopen, with a second item "Detail" while its "Quality" is
//   3; ApplyConfig keeps their values in the host's store);
//   blank (1: the description and the credits are empty; with an empty
//   "exts=" every text of the module information is empty);
//   configlog (a file that gets one line for each ApplyConfig: "apply",
//   section, key, the integer, the float "%.16g" and the text, TAB-separated,
//   UTF-8);
//   earlystore (1: the module, as it is made, counts itself in its own
//   store: "Early" "Modules" one more); namedstore (n: each Open counts
//   itself in the store named by the GUID made from n: "Named" "Opens" one
//   more, and lets the store go at once); updatemark (1: once UpdateConfig
//   was called, the channels after the first hold 0.25 instead of 0.5);
//   calllog (a file that gets a line for each Render, "render <first frame>
//   <frames asked>", and each Seek, "seek <frame>"); selectkeeps (1: Select
//   leaves the song where it was, at its end after it was played); keepstore
//   (1: Select keeps the tag store it is given, as some plug-ins do, until the
//   next Select, which writes "Later" into it before letting it go, or until
//   the song goes).
// Rendered frames count: the left sample is the frame index divided by 2^20
// (a 32-bit float exactly), the others hold 0.5.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <stdexcept>
#include <string>
#include <vector>

#include "gix/abi/gix_library_unload.h"
#include "gix/abi/gix_config.h"
#include "gix/abi/gix_decoder.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_host_services.h"
#include "gix/abi/gix_out_device.h"
#include "gix/abi/gix_unk_provider.h"
#include "gix/abi/gix_unknown_impl.h"
#include "tests/plugins/test_recipe.h"

namespace {

struct Recipe : TestModuleRecipe {
    Recipe() : TestModuleRecipe(200, 1, 1, L".tdec") {}

    wchar_t multi[256] = L"";
    uint32_t rate = 44100;
    uint32_t channels = 2;
    int32_t format = -32;
    uint64_t frames = 1000;
    uint32_t songs = 1;
    uint32_t seek = 1;
    uint32_t openFail = 0;
    uint32_t selectFail = 0;
    int64_t renderFail = -1;
    wchar_t delegate[32] = L"";
    wchar_t loadLog[MAX_PATH] = L"";
    wchar_t copyTo[MAX_PATH] = L"";
    wchar_t closeLog[MAX_PATH] = L"";
    wchar_t moduleLog[MAX_PATH] = L"";
    uint32_t wav = 0;
    uint64_t loopLength = 0;
    uint32_t loopCount = 0;
    int64_t quietAt = -1;
    uint32_t hiss = 0;
    int64_t fadeMs = -1;
    uint32_t block = 0;
    uint32_t updateMark = 0;
    uint32_t kind = 0;
    uint32_t unknown = 0;
    int64_t stallAt = -1;
    uint32_t stallMs = 0;
    int64_t frames2 = -1;
    int64_t channels2 = -1;
    int64_t format2 = 0;
    int64_t block2 = -1;
    uint32_t ownReader = 0;
    uint32_t skip = 0;
    uint32_t applyMs = 0;
    uint32_t applyWindow = 0;
    uint32_t device = 0;
    uint32_t delegateFile = 0;
    uint32_t misbehave = 0;
    uint32_t createMs = 0;
    uint32_t extCount = 0;
    uint32_t settings = 0;
    uint32_t blank = 0;
    wchar_t configLog[MAX_PATH] = L"";
    wchar_t callLog[MAX_PATH] = L"";
    uint32_t selectKeeps = 0;
    uint32_t keepStore = 0;
    // How long a song takes to go when the host releases it (a player that
    // closes slowly).
    uint32_t closeMs = 0;
    uint32_t earlyStore = 0;
    uint32_t namedStore = 0;
};

Recipe recipe;
GixDecoderModuleInfo moduleInfo;
HMODULE self = nullptr;

void ReadRecipe() {
    ReadTestRecipe(self, [](const TestRecipeLine& line) {
        recipe.Take(line);
        line.Text(L"multi", recipe.multi);
        line.Number(L"blank", &recipe.blank);
        line.Number(L"rate", &recipe.rate);
        line.Number(L"channels", &recipe.channels);
        line.Number(L"format", &recipe.format);
        line.Number(L"frames", &recipe.frames);
        line.Number(L"songs", &recipe.songs);
        line.Number(L"seek", &recipe.seek);
        line.Number(L"openfail", &recipe.openFail);
        line.Number(L"selectfail", &recipe.selectFail);
        line.Number(L"renderfail", &recipe.renderFail);
        line.Text(L"delegate", recipe.delegate);
        line.Number(L"looplen", &recipe.loopLength);
        line.Number(L"loopcount", &recipe.loopCount);
        line.Number(L"quietat", &recipe.quietAt);
        line.Number(L"hiss", &recipe.hiss);
        line.Number(L"fade", &recipe.fadeMs);
        line.Number(L"block", &recipe.block);
        line.Number(L"updatemark", &recipe.updateMark);
        line.Number(L"kind", &recipe.kind);
        line.Number(L"unknown", &recipe.unknown);
        line.Number(L"stallat", &recipe.stallAt);
        line.Number(L"stallms", &recipe.stallMs);
        line.Number(L"frames2", &recipe.frames2);
        line.Number(L"channels2", &recipe.channels2);
        line.Number(L"format2", &recipe.format2);
        line.Number(L"block2", &recipe.block2);
        line.Number(L"ownreader", &recipe.ownReader);
        line.Number(L"skip", &recipe.skip);
        line.Number(L"applyms", &recipe.applyMs);
        line.Number(L"applywindow", &recipe.applyWindow);
        line.Number(L"device", &recipe.device);
        line.Number(L"delegatefile", &recipe.delegateFile);
        line.Number(L"misbehave", &recipe.misbehave);
        line.Number(L"createms", &recipe.createMs);
        line.Number(L"extcount", &recipe.extCount);
        line.Number(L"settings", &recipe.settings);
        line.Text(L"configlog", recipe.configLog);
        line.Text(L"calllog", recipe.callLog);
        line.Number(L"selectkeeps", &recipe.selectKeeps);
        line.Number(L"keepstore", &recipe.keepStore);
        line.Number(L"closems", &recipe.closeMs);
        line.Text(L"loadlog", recipe.loadLog);
        line.Text(L"copyto", recipe.copyTo);
        line.Text(L"closelog", recipe.closeLog);
        line.Text(L"modulelog", recipe.moduleLog);
        line.Number(L"wav", &recipe.wav);
        line.Number(L"earlystore", &recipe.earlyStore);
        line.Number(L"namedstore", &recipe.namedStore);
    });
}

void WriteSample(unsigned char* at, int32_t format, double value) {
    switch (format) {
    case -64: memcpy(at, &value, 8); break;
    case -32: {
        const float f = static_cast<float>(value);
        memcpy(at, &f, 4);
        break;
    }
    case 16: {
        const int16_t s = static_cast<int16_t>(value * 32767.0);
        memcpy(at, &s, 2);
        break;
    }
    case 24: {
        const int32_t s = static_cast<int32_t>(value * 8388607.0);
        at[0] = static_cast<unsigned char>(s);
        at[1] = static_cast<unsigned char>(s >> 8);
        at[2] = static_cast<unsigned char>(s >> 16);
        break;
    }
    case 32: {
        const int32_t s = static_cast<int32_t>(value * 2147483647.0);
        memcpy(at, &s, 4);
        break;
    }
    default: at[0] = static_cast<unsigned char>(128 + value * 127.0);
    }
}

// Channel c of song frame f: the counter, or the quiet of the recipe.
double SampleAt(uint64_t frame, uint32_t channel) {
    if (recipe.quietAt >= 0 && frame >= static_cast<uint64_t>(recipe.quietAt))
        return channel == 0 && recipe.hiss && (frame & 1) ? 1.0 / 1048576.0 : 0.0;
    return channel == 0 ? static_cast<double>(frame) / 1048576.0 : 0.5;
}

// The samples of a 16-bit PCM WAV file (at most 16 MB of them).
struct Wave {
    uint32_t rate = 0;
    uint32_t channels = 0;
    std::vector<int16_t> samples;
};

uint32_t Little32(const unsigned char* at) {
    return at[0] | (at[1] << 8) | (at[2] << 16) | (static_cast<uint32_t>(at[3]) << 24);
}

bool ReadWave(IGixFile* file, Wave* wave) {
    std::vector<unsigned char> bytes;
    unsigned char buffer[65536];
    file->Seek(0, GixSeekBegin);
    for (uint32_t got; bytes.size() < (16u << 20) && (got = file->Read(buffer, sizeof(buffer)));)
        bytes.insert(bytes.end(), buffer, buffer + got);
    if (bytes.size() < 12 || memcmp(bytes.data(), "RIFF", 4) || memcmp(&bytes[8], "WAVE", 4))
        return false;
    bool format = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = Little32(&bytes[at + 4]);
        const size_t body = at + 8;
        if (size > bytes.size() - body)
            return false;
        if (!memcmp(&bytes[at], "fmt ", 4) && size >= 16) {
            const unsigned tag = bytes[body] | (bytes[body + 1] << 8);
            wave->channels = bytes[body + 2] | (bytes[body + 3] << 8);
            wave->rate = Little32(&bytes[body + 4]);
            const unsigned bits = bytes[body + 14] | (bytes[body + 15] << 8);
            format = tag == 1 && bits == 16 && wave->channels > 0 && wave->rate > 0;
        } else if (!memcmp(&bytes[at], "data", 4) && format) {
            wave->samples.resize(size / 2);
            memcpy(wave->samples.data(), &bytes[body], wave->samples.size() * 2);
            return true;
        }
        at = body + size + (size & 1);
    }
    return false;
}

class TestDecoder : public ZrGixUnknownImpl<IGixDecoder> {
public:
    TestDecoder(IGixFile* source, IGixDecoder* inner, Wave* read = nullptr)
        : file(source), delegated(inner) {
        file->AddRef();
        info.size = sizeof(info);
        info.channels = recipe.channels;
        info.sampleRate = recipe.rate;
        info.sampleFormat = recipe.format;
        info.songCount = recipe.songs;
        info.capabilities = recipe.seek ? static_cast<uint32_t>(GixCanSeek) : 0u;
        info.sampleKind = recipe.kind;
        info.maxRenderFrames = recipe.block;
        info.loopCount = recipe.loopCount;
        info.fadeOutLength = recipe.fadeMs < 0 ? -1 : recipe.fadeMs * 10000;
        info.loopLength =
            recipe.rate ? static_cast<int64_t>(recipe.loopLength * 10000000ull / recipe.rate) : 0;
        SetFrames(recipe.frames);
        if (read) {
            wave.samples.swap(read->samples);
            wave.channels = read->channels;
            wave.rate = read->rate;
            info.channels = wave.channels;
            info.sampleRate = wave.rate;
            info.sampleFormat = -32;
            info.length = recipe.unknown
                              ? UINT64_MAX
                              : wave.samples.size() / wave.channels * 10000000ull / wave.rate;
        }
    }

    void SetFrames(uint64_t count) {
        songFrames = count;
        info.length =
            recipe.unknown || !recipe.rate ? UINT64_MAX : count * 10000000ull / recipe.rate;
    }

    uint32_t GIX_CALL Select(uint32_t song, const GixSoundInfo** out, IGixTagInfo* tags,
                             uint32_t flags) override {
        if (out)
            *out = nullptr;
        if (delegated)
            return delegated->Select(song, out, tags, flags);
        if (song > recipe.songs || recipe.selectFail || (recipe.skip && song == recipe.skip))
            return 0;
        info.song = song;
        if (!recipe.selectKeeps)
            position = 0;
        if (!wave.channels) {
            const bool later = song > 1;
            SetFrames(later && recipe.frames2 >= 0 ? static_cast<uint64_t>(recipe.frames2)
                                                   : recipe.frames);
            info.channels = later && recipe.channels2 >= 0 ? static_cast<uint32_t>(recipe.channels2)
                                                           : recipe.channels;
            info.sampleFormat =
                later && recipe.format2 ? static_cast<int32_t>(recipe.format2) : recipe.format;
            info.maxRenderFrames =
                later && recipe.block2 >= 0 ? static_cast<uint32_t>(recipe.block2) : recipe.block;
        }
        if (tags && (flags & GixTagOthers)) {
            wchar_t title[64];
            swprintf(title, 64, L"Song %u", song);
            tags->SetValueWW(L"Title", -1, title, -1);
        }
        if (tags && recipe.ownReader)
            tags->SetValueWW(nullptr, 0, nullptr, 0);
        if (recipe.keepStore) {
            if (tags)
                tags->AddRef();
            if (keptTags) {
                keptTags->SetValueWW(L"Later", -1, L"1", -1);
                keptTags->Release();
            }
            keptTags = tags;
        }
        if (out)
            *out = &info;
        return song;
    }

    uint32_t GIX_CALL Render(void* buffer, uint32_t frames) override {
        if (delegated)
            return delegated->Render(buffer, frames);
        if (wave.channels)
            return RenderWave(static_cast<float*>(buffer), frames);
        AppendTestLog(recipe.callLog, "render %llu %u", static_cast<unsigned long long>(position),
                      frames);
        if (recipe.renderFail >= 0 && position >= static_cast<uint64_t>(recipe.renderFail))
            return 0;
        if (info.maxRenderFrames && frames > info.maxRenderFrames)
            frames = info.maxRenderFrames;
        const int32_t format = info.sampleFormat;
        if (recipe.stallAt >= 0 && !stalled && position + frames > uint64_t(recipe.stallAt)) {
            stalled = true;
            Sleep(recipe.stallMs);
        }
        if (recipe.loopLength && recipe.loopLength <= songFrames) {
            // Loops by itself: the counter goes on from the loop start.
            unsigned char* at = static_cast<unsigned char*>(buffer);
            const int bytes = (format < 0 ? -format : format) / 8;
            for (uint32_t f = 0; f < frames; ++f) {
                if (position >= songFrames)
                    position = songFrames - recipe.loopLength;
                for (uint32_t c = 0; c < info.channels; ++c, at += bytes)
                    WriteSample(at, format, Sample(position, c));
                ++position;
            }
            return frames;
        }
        uint64_t left = songFrames - position;
        if (recipe.renderFail >= 0 && static_cast<uint64_t>(recipe.renderFail) - position < left)
            left = static_cast<uint64_t>(recipe.renderFail) - position;
        const uint32_t count = left < frames ? static_cast<uint32_t>(left) : frames;
        const int bytes = (format < 0 ? -format : format) / 8;
        unsigned char* at = static_cast<unsigned char*>(buffer);
        for (uint32_t f = 0; f < count; ++f) {
            for (uint32_t c = 0; c < info.channels; ++c, at += bytes)
                WriteSample(at, format, Sample(position + f, c));
        }
        position += count;
        return count;
    }

    uint64_t GIX_CALL Seek(uint64_t frame, uint32_t flags) override {
        if (delegated)
            return delegated->Seek(frame, flags);
        if (wave.channels) {
            position = frame <= wave.samples.size() / wave.channels ? frame : 0;
            return position;
        }
        AppendTestLog(recipe.callLog, "seek %llu", static_cast<unsigned long long>(frame));
        position = recipe.seek && frame <= songFrames ? frame : 0;
        return position;
    }

    // The sample of channel c at frame, as the settings last updated make it.
    double Sample(uint64_t frame, uint32_t c) const {
        return c > 0 && recipe.updateMark && updates ? 0.25 : SampleAt(frame, c);
    }

    uint64_t GIX_CALL UpdateConfig(void*) override {
        ++updates;
        return 0;
    }

protected:
    ~TestDecoder() override {
        if (recipe.closeLog[0]) {
            HANDLE log =
                CreateFileW(recipe.closeLog, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
            if (log != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                WriteFile(log, "close\n", 6, &written, nullptr);
                CloseHandle(log);
            }
        }
        if (recipe.closeMs)
            Sleep(recipe.closeMs);
        if (delegated)
            delegated->Release();
        if (keptTags)
            keptTags->Release();
        file->Release();
    }

private:
    uint32_t RenderWave(float* out, uint32_t frames) {
        const uint64_t total = wave.samples.size() / wave.channels;
        const uint64_t left = position < total ? total - position : 0;
        const uint32_t count = left < frames ? static_cast<uint32_t>(left) : frames;
        const int16_t* from = wave.samples.data() + position * wave.channels;
        for (uint64_t i = 0; i < static_cast<uint64_t>(count) * wave.channels; ++i)
            out[i] = static_cast<float>(from[i] / 32768.0);
        position += count;
        return count;
    }

    IGixFile* file;
    IGixDecoder* delegated;
    IGixTagInfo* keptTags = nullptr;
    Wave wave;
    GixSoundInfo info = {};
    uint64_t position = 0;
    uint64_t songFrames = 0;
    bool stalled = false;
    uint32_t updates = 0;
};

class TestModule : public ZrGixUnknownImpl<IGixDecoderModule> {
public:
    explicit TestModule(IGixUnkProvider* provider) : host(provider) {
        if (recipe.earlyStore && host)
            Count(nullptr, L"Early", L"Modules");
    }
    ~TestModule() override { AppendTestLog(recipe.moduleLog, "module gone"); }

    uint32_t GIX_CALL GetModuleInfo(const GixDecoderModuleInfo** out) override {
        if (!out)
            return 0;
        if (recipe.misbehave == 3)
            throw std::runtime_error("test decoder: no module information");
        static int answers = 0;
        if (recipe.misbehave == 5 && ++answers == 2)
            moduleInfo.interfaceVersion = 150;  // changed after the load's check
        *out = &moduleInfo;
        return 1;
    }

    uint32_t GIX_CALL Open(const GixOpenRequest* request, IGixFile* file, IGixFolder* folder,
                           IGixDecoder** out) override {
        if (!out)
            return 0;
        *out = nullptr;
        if (!file || recipe.openFail)
            return 0;
        if (recipe.copyTo[0]) {
            std::vector<char> bytes(1 << 20);
            bytes.resize(file->Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
            file->Seek(0, GixSeekBegin);
            HANDLE copy = CreateFileW(recipe.copyTo, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (copy != INVALID_HANDLE_VALUE) {
                DWORD written = 0;
                WriteFile(copy, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
                CloseHandle(copy);
            }
        }
        if (recipe.namedStore && host) {
            const GUID named = {
                0x5E000000u + recipe.namedStore, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
            Count(&named, L"Named", L"Opens");
        }
        IGixDecoder* inner = nullptr;
        if (recipe.delegate[0]) {
            // Opens a file of the delegate extension through the host.
            if (!host)
                return 0;
            std::wstring name = std::wstring(L"inner") + recipe.delegate;
            // The memory file refers to the bytes: they live as long as the library.
            static std::vector<char> bytes(16);
            if (recipe.delegateFile) {
                bytes.assign(65536, 0);
                bytes.resize(file->Read(bytes.data(), 65536));
            }
            IGixFile* memory = nullptr;
            if (!host->CreateInstance(&IID_IGixFile, const_cast<GUID*>(&CLSID_GixMemoryFile),
                                      bytes.data(), reinterpret_cast<void*>(bytes.size()),
                                      const_cast<wchar_t*>(name.c_str()),
                                      reinterpret_cast<void**>(&memory)))
                return 0;
            const uint32_t songs =
                host->CreateInstance(&IID_IGixDecoder, const_cast<GixOpenRequest*>(request), memory,
                                     folder, nullptr, reinterpret_cast<void**>(&inner));
            memory->Release();
            if (!songs || !inner)
                return 0;
        }
        if (recipe.wav) {
            Wave read;
            if (!ReadWave(file, &read))
                return 0;
            *out = new TestDecoder(file, nullptr, &read);
            return 1;
        }
        *out = new TestDecoder(file, inner);
        return recipe.songs;
    }

    uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) override {
        static const wchar_t* const keys[] = {L"OnOff",  L"Integer", L"Float",   L"Button",
                                              L"Choice", L"Text",    L"Hidden3", L"Hidden6"};
        static const uint32_t types[] = {0, 1, 2, 4, 5, 7, 3, 6};
        GixConfigSection section = {L"Test", L"Test decoder", L"Every item type"};
        enumerator->AddSection(&section);
        for (int i = 0; i < 8; ++i) {
            GixConfigItem item{};
            item.type = types[i];
            item.section = L"Test";
            item.key = keys[i];
            item.defaultValue = L"1";
            item.minimum = types[i] == 5 ? L"1\tone" : L"0";
            item.maximum = L"10";
            enumerator->AddItem(&item);
        }
        if (recipe.settings)
            EnumSettings(enumerator);
        return 1;
    }

    int32_t GIX_CALL ApplyConfig(const wchar_t* section, const wchar_t* key, int64_t number,
                                 double real, const wchar_t* text) override {
        if (recipe.applyMs && recipe.applyWindow)
            ShowSettingsWindow(recipe.applyMs);
        else if (recipe.applyMs)
            Sleep(recipe.applyMs);
        if (recipe.configLog[0]) {
            std::wstring line = std::wstring(L"apply\t") + (section ? section : L"") + L"\t" +
                                (key ? key : L"") + L"\t" + std::to_wstring(number) + L"\t";
            wchar_t realText[32];
            swprintf(realText, 32, L"%.16g", real);
            line += realText + std::wstring(L"\t") + (text ? text : L"");
            AppendTestLog(recipe.configLog, "%s", Utf8(line).c_str());
        }
        if (recipe.settings && section && key && key[0])
            Keep(section, key, number, real, text);
        if (key && !wcscmp(key, L"Reload"))
            return 3;
        return section && !wcscmp(section, L"Engine") ? 3 : 1;
    }

private:
    // A settings window the user keeps open for ms: shown, its messages
    // answered, then closed.
    static void ShowSettingsWindow(DWORD ms) {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = self;
        windowClass.lpszClassName = L"TestDecoderSettings";
        RegisterClassW(&windowClass);
        HWND window = CreateWindowW(windowClass.lpszClassName, L"Test decoder settings",
                                    WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                    nullptr, self, nullptr);
        const DWORD start = GetTickCount();
        for (DWORD spent; (spent = GetTickCount() - start) < ms;) {
            MsgWaitForMultipleObjects(0, nullptr, FALSE, ms - spent, QS_ALLINPUT);
            MSG message;
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&message);
        }
        if (window)
            DestroyWindow(window);
    }

    static std::string Utf8(const std::wstring& text) {
        std::string bytes(text.size() * 3 + 1, '\0');
        bytes.resize(
            size_t(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), bytes.data(),
                                       int(bytes.size()), nullptr, nullptr)));
        return bytes;
    }

    // One item of every type a settings window edits, and a section whose
    // changes need the song opened again.
    void EnumSettings(IGixConfigEnumerator* enumerator) {
        GixConfigSection playback = {L"Playback", L"再生", L"How the test decoder plays"};
        enumerator->AddSection(&playback);
        GixConfigSection engine = {L"Engine", nullptr, L"Changes open the song again"};
        enumerator->AddSection(&engine);
        struct Item {
            const wchar_t* section;
            uint32_t type;
            const wchar_t* key = nullptr;
            const wchar_t* label = nullptr;
            const wchar_t* defaultValue = nullptr;
            const wchar_t* minimum = nullptr;
            const wchar_t* maximum = nullptr;
            const wchar_t* values = nullptr;
            const wchar_t* labels = nullptr;
        };
        static const Item items[] = {
            {L"Playback", 0, L"Loop", L"ループ", L"0"},
            {L"Playback", 1, L"Gain", L"音量", L"100", L"0", L"200", L"50\t100\t150",
             L"小\t中\t大"},
            {L"Playback", 2, L"Mix", L"Mix", L"0.5", L"0", L"1"},
            {L"Playback", 3, L"Title", L"Title", L"abc", nullptr, L"10"},
            {L"Playback", 3, L"Mode", L"Mode", L"fast", nullptr, nullptr, L"fast\tslow"},
            {L"Playback", 4, L"Clear", L"Clear the cache"},
            {L"Playback", 5, L"Bank", L"Sound bank", L"", L"Sound banks\t*.sf2\tAll files\t*.*"},
            // A filter of one pair, empty: no file type named.
            {L"Playback", 5, L"Patch", L"Patch file", L"", L"\t"},
            {L"Playback", 6, L"Cache", L"Cache folder", L""},
            {L"Playback", 7, L"Exts", L"Extensions", L"", nullptr, L"4096"},
            {L"Playback", 9, L"Odd", L"Odd", L"x"},
            {L"Engine", 1, L"Quality", L"Quality", L"1", L"0", L"3"},
        };
        // The highest quality has a setting of its own.
        const Item detail = {L"Engine", 1, L"Detail", L"Detail", L"0", L"0", L"9"};
        std::vector<Item> listed(std::begin(items), std::end(items));
        IGixConfig* store = nullptr;
        if (host && ZrGetGixConfig(host, nullptr, nullptr, &store) && store) {
            if (store->GetInt(L"Engine", L"Quality", 1) == 3)
                listed.push_back(detail);
            store->Release();
        }
        for (const Item& i : listed) {
            GixConfigItem item{};
            item.type = i.type;
            item.section = i.section;
            item.key = i.key;
            item.label = i.label;
            item.defaultValue = i.defaultValue;
            item.minimum = i.minimum;
            item.maximum = i.maximum;
            item.suggestions = i.values;
            item.suggestionLabels = i.labels;
            item.description = L"A test item";
            enumerator->AddItem(&item);
        }
    }

    // Adds one to a count in the store guid names (null: the plug-in's own).
    void Count(const GUID* guid, const wchar_t* section, const wchar_t* key) {
        IGixConfig* store = nullptr;
        ZrGetGixConfig(host, guid, nullptr, &store);
        store->SetInt(section, key, store->GetInt(section, key, 0) + 1);
        store->Release();
    }

    // Keeps an applied value in the plug-in's store, as its own type.
    void Keep(const wchar_t* section, const wchar_t* key, int64_t number, double real,
              const wchar_t* text) {
        if (!host)
            return;
        IGixConfig* store = nullptr;
        ZrGetGixConfig(host, nullptr, nullptr, &store);
        if (!wcscmp(key, L"Loop") || !wcscmp(key, L"Gain") || !wcscmp(key, L"Quality"))
            store->SetInt(section, key, number);
        else if (!wcscmp(key, L"Mix"))
            store->SetFloat(section, key, real);
        else if (wcscmp(key, L"Clear"))
            store->SetStr(section, key, text ? text : L"");
        store->Release();
    }

    IGixUnkProvider* host;
};

// The output-device module of a library whose recipe asks for one.
class TestDeviceModule : public ZrGixUnknownImpl<IGixOutDeviceModule> {
public:
    TestDeviceModule() {
        info.size = sizeof(info);
        info.interfaceVersion =
            recipe.interfaceVersion == 200 ? GixOutDeviceInterfaceVersion : recipe.interfaceVersion;
        info.pluginVersion = recipe.version;
        info.description = L"Test device";
        info.credits = L"Orvanplay tests";
        info.deviceName = L"Test";
    }
    uint32_t GIX_CALL GetModuleInfo(const GixOutDeviceModuleInfo** out) override {
        *out = &info;
        return 1;
    }
    uint32_t GIX_CALL Open(const wchar_t*, const wchar_t*, const GixOutDeviceFormat*, uint32_t,
                           IGixOutDevice** out) override {
        *out = nullptr;
        return 0;
    }
    uint32_t GIX_CALL EnumDevices(IGixDeviceEnumerator*) override { return 0; }
    uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator*) override { return 0; }
    int32_t GIX_CALL ApplyConfig(const wchar_t*, const wchar_t*, int64_t, double,
                                 const wchar_t*) override {
        return 0;
    }

private:
    GixOutDeviceModuleInfo info = {};
};

void FillModuleInfo() {
    moduleInfo.size = sizeof(moduleInfo);
    moduleInfo.interfaceVersion = recipe.interfaceVersion;
    moduleInfo.pluginVersion = recipe.version;
    moduleInfo.instanceLimit = recipe.limit;
    if (recipe.guid)
        moduleInfo.pluginId = {0x7E570000u + recipe.guid, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    moduleInfo.description = recipe.blank ? L"" : L"Test decoder";
    moduleInfo.credits = recipe.blank ? L"" : L"Orvanplay tests";
    moduleInfo.extensions = recipe.exts;
    moduleInfo.multiSongExtensions = recipe.multi;
    moduleInfo.tagFlags = recipe.tags;
    moduleInfo.hasConfig = recipe.hasConfig;
    if (recipe.extCount) {
        static std::wstring generated;
        for (uint32_t i = 0; i < recipe.extCount; ++i)
            generated += (i ? L"/.x" : L".x") + std::to_wstring(i);
        moduleInfo.extensions = generated.c_str();
    }
    if (recipe.misbehave == 4) {
        // A page of text that runs into memory no one may read.
        SYSTEM_INFO system;
        GetSystemInfo(&system);
        char* pages = static_cast<char*>(
            VirtualAlloc(nullptr, 2 * system.dwPageSize, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old = 0;
        if (pages &&
            VirtualProtect(pages + system.dwPageSize, system.dwPageSize, PAGE_NOACCESS, &old)) {
            wchar_t* text = reinterpret_cast<wchar_t*>(pages);
            for (size_t i = 0; i < system.dwPageSize / sizeof(wchar_t); ++i)
                text[i] = L'x';
            moduleInfo.description = text;
        }
    }
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        ReadRecipe();
        FillModuleInfo();
        AppendTestLog(recipe.loadLog, "load");
    }
    if (reason == DLL_PROCESS_DETACH)
        ZrReleaseRuntimeOnUnload(reserved);
    return TRUE;
}

extern "C" HRESULT GIX_CALL gix_CreateInstance(const GUID* iid, void** out, IGixUnkProvider* host) {
    if (!out)
        return GixInvalidArg;
    *out = nullptr;
    if (recipe.createMs)
        Sleep(recipe.createMs);
    if (iid && recipe.device && GixIsEqualId(*iid, IID_IGixOutDeviceModule)) {
        *out = static_cast<IGixOutDeviceModule*>(new TestDeviceModule);
        return GixOk;
    }
    if (!iid || !GixIsEqualId(*iid, IID_IGixDecoderModule))
        return GixNoInterface;
    if (recipe.misbehave == 1) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    if (recipe.misbehave == 2)
        throw std::runtime_error("test decoder: no module");
    while (recipe.misbehave == 6)
        Sleep(1000);
    *out = static_cast<IGixDecoderModule*>(new TestModule(host));
    return GixOk;
}
