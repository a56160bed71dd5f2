// The end-to-end test: the installed program's plug-ins, started as the main
// form starts them, play a play list through the play controller driven as
// the main window drives it, into zrwavout's WAV files. Then every entry is
// checked: its song start in order with its tags, and what was heard
// against what the entry must sound like. Prints one line per entry (frames
// expected and got, the largest difference) and ends with 0 when every entry
// is right, 1 otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/zr_file_name.h"
#include "tests/e2e/cross_fade_item.h"
#include "tests/e2e/installed_tree.h"
#include "tests/e2e/play_list_window.h"
#include "tests/e2e/item_support.h"
#include "tests/e2e/midi_items.h"
#include "tests/e2e/pause_seek_item.h"
#include "tests/gix/host/wav_file_reader.h"

namespace {

std::wstring FromEnv(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::wstring(value, value + strlen(value)) : std::wstring();
}

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text)
        narrow += c < 128 ? static_cast<char>(c) : '?';
    return narrow;
}

// 16-bit stereo frames.
struct Frames {
    std::vector<int16_t> samples;
    size_t Count() const { return samples.size() / 2; }
};

bool ReadFrames(const std::wstring& path, Frames* out) {
    const WavContents wav = ParseWav(ReadBytes(path));
    if (!wav.valid || wav.bits != 16 || wav.channels != 2)
        return false;
    out->samples.resize(wav.data.size() / 2);
    memcpy(out->samples.data(), wav.data.data(), out->samples.size() * 2);
    return true;
}

// How an entry's sound is known.
enum class Heard {
    Reference,  // frames [from, to) of a reference decoding (to -1: its end)
    Converted,  // the to frames the test converter writes
};

// One entry of the play list and what playing it must give.
struct Item {
    const wchar_t* path;  // in the fixture folder; '>' names archive members
    // Follows the previous entry in the same output file without a gap
    // (false: the entry starts the next output file).
    bool joins;
    // The controller's title at the song start: an untitled file is named
    // by its file name in brackets.
    const wchar_t* title;
    Heard heard;
    const wchar_t* reference;
    size_t from;
    long long to;
    int tolerance;  // LSB
};

const Item PlayList[] = {
    // Two songs of one format: gapless, within 1 LSB of mpcdec.
    {.path = L"a.mpc",
     .joins = false,
     .title = L"[a.mpc]",
     .heard = Heard::Reference,
     .reference = L"a.ref.wav",
     .from = 0,
     .to = -1,
     .tolerance = 1},
    {.path = L"b.mpc",
     .joins = true,
     .title = L"[b.mpc]",
     .heard = Heard::Reference,
     .reference = L"b.ref.wav",
     .from = 0,
     .to = -1,
     .tolerance = 1},
    // The second track of a CUE sheet: one second of c.mpc.
    {.path = L"album.cue::2",
     .joins = true,
     .title = L"Two",
     .heard = Heard::Reference,
     .reference = L"c.ref.wav",
     .from = 44100,
     .to = 88200,
     .tolerance = 1},
    // A member of a tar, and a member of a tar inside a tar.
    {.path = L"songs.tar>d.mpc",
     .joins = true,
     .title = L"[d.mpc]",
     .heard = Heard::Reference,
     .reference = L"d.ref.wav",
     .from = 0,
     .to = -1,
     .tolerance = 1},
    {.path = L"outer.tar>inner.tar>e.mpc",
     .joins = true,
     .title = L"[e.mpc]",
     .heard = Heard::Reference,
     .reference = L"e.ref.wav",
     .from = 0,
     .to = -1,
     .tolerance = 1},
    // A song a converter plug-in turns into a WAV file: exactly its samples.
    {.path = L"made.tcv",
     .joins = true,
     .title = L"Made",
     .heard = Heard::Converted,
     .reference = nullptr,
     .from = 0,
     .to = 20011,
     .tolerance = 0},
};
constexpr int ItemCount = static_cast<int>(sizeof(PlayList) / sizeof(PlayList[0]));

// What the test converter writes: sample c of frame f is
// ((f * 37 + c * 1000) mod 65536) - 32768.
Frames ConverterPattern(size_t frames) {
    Frames pattern;
    pattern.samples.resize(frames * 2);
    for (size_t f = 0; f < frames; ++f)
        for (size_t c = 0; c < 2; ++c)
            pattern.samples[2 * f + c] =
                static_cast<int16_t>(static_cast<long>((f * 37 + c * 1000) % 65536) - 32768);
    return pattern;
}

// The frames an entry must give; false when its reference cannot be read.
bool Expected(const Item& item, const std::wstring& fixtures, Frames* out) {
    switch (item.heard) {
    case Heard::Converted: *out = ConverterPattern(static_cast<size_t>(item.to)); return true;
    case Heard::Reference: {
        Frames reference;
        if (!ReadFrames(fixtures + item.reference, &reference))
            return false;
        const size_t to = item.to < 0 ? reference.Count() : static_cast<size_t>(item.to);
        if (to > reference.Count() || item.from > to)
            return false;
        out->samples.assign(reference.samples.begin() + static_cast<long>(item.from * 2),
                            reference.samples.begin() + static_cast<long>(to * 2));
        return true;
    }
    }
    return false;
}

// The song starts: one per entry, in the play list's order, each with the
// entry's title and path.
bool CheckStarts(const PlayListWindow& window, const std::vector<std::wstring>& paths) {
    bool ok = true;
    for (size_t i = 0; i < window.starts.size() || i < paths.size(); ++i) {
        const std::string name = i < paths.size() ? Narrow(PlayList[i].path) : "(none)";
        if (i >= window.starts.size()) {
            printf("%-28s song start missing\n", name.c_str());
            ok = false;
            continue;
        }
        const SongStart& start = window.starts[i];
        const bool right = static_cast<size_t>(start.entry) == i && i < paths.size() &&
                           start.title == PlayList[i].title && start.filePath == paths[i];
        if (!right) {
            printf("%-28s song start %zu: entry %d, title \"%s\", Filepath \"%s\": WRONG\n",
                   name.c_str(), i, start.entry, Narrow(start.title).c_str(),
                   Narrow(start.filePath).c_str());
            ok = false;
        }
    }
    return ok;
}

// Walks the output files: each entry's frames where the previous entry's
// ended, or at the start of the next file.
bool CheckSound(const InstalledTree& tree, const std::wstring& fixtures) {
    bool ok = true;
    int file = 0;
    Frames heard;
    size_t at = 0;
    auto finishFile = [&]() {
        if (file && at != heard.Count()) {
            printf("output file %d: %lld frames more than its entries\n", file,
                   static_cast<long long>(heard.Count()) - static_cast<long long>(at));
            ok = false;
        }
    };
    for (const Item& item : PlayList) {
        Frames expected;
        if (!Expected(item, fixtures, &expected)) {
            printf("%-28s reference %s missing\n", Narrow(item.path).c_str(),
                   Narrow(item.reference ? item.reference : L"").c_str());
            ok = false;
            continue;
        }
        if (!item.joins || !file) {
            finishFile();
            ++file;
            at = 0;
            if (!ReadFrames(tree.WavFile(file), &heard)) {
                printf("output file %d missing or not 16-bit stereo\n", file);
                return false;
            }
        }
        const size_t got = heard.Count() >= at ? std::min(expected.Count(), heard.Count() - at) : 0;
        int worst = 0;
        for (size_t s = 0; s < got * 2; ++s)
            worst = std::max(worst, std::abs(heard.samples[at * 2 + s] - expected.samples[s]));
        const bool right = got == expected.Count() && worst <= item.tolerance;
        printf("%-28s frames expected %zu, got %zu, largest difference %d LSB: %s\n",
               Narrow(item.path).c_str(), expected.Count(), got, worst, right ? "ok" : "WRONG");
        ok = ok && right;
        at += expected.Count();
    }
    finishFile();
    if (GetFileAttributesW(tree.WavFile(file + 1).c_str()) != INVALID_FILE_ATTRIBUTES) {
        printf("output file %d made, none expected\n", file + 1);
        ok = false;
    }
    return ok;
}

}  // namespace

int main() {
    const std::wstring fixtures = FromEnv("ORVAN_BINARY_DIR") + L"\\fixtures\\";
    InstalledTree tree;
    AddMidiItemPlugins(&tree);
    AddLongSongDecoder(&tree);
    AddMixingDevice(&tree);
    if (!tree.Start())
        return 1;

    std::vector<std::wstring> paths;
    bool ok = true;
    {
        PlayListWindow window(tree.Device());
        for (const Item& item : PlayList) {
            paths.push_back(fixtures + item.path);
            ZrFileName entry;
            entry.FromFullName(paths.back().c_str());
            window.Add(entry);
        }
        if (!window.PlayAll(120000))
            ok = false;
        std::vector<int> inOrder;
        for (int i = 0; i < ItemCount; ++i)
            inOrder.push_back(i);
        if (window.opened != inOrder) {
            printf("entries opened out of order or not at all (%zu of %d)\n", window.opened.size(),
                   ItemCount);
            ok = false;
        }
        ok = CheckStarts(window, paths) && ok;
    }
    ok = CheckSound(tree, fixtures) && ok;
    // The items that steer playback rather than play a list, after the
    // list's output files have been checked.
    ok = RunMidiItems(tree, fixtures) && ok;
    ok = RunCrossFadeItem(tree, fixtures) && ok;
    ok = RunPauseSeekItem(tree, fixtures) && ok;
    printf("%s\n", ok ? "end-to-end: all entries right" : "end-to-end: FAILED");
    return ok ? 0 : 1;
}
