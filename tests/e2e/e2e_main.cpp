// The end-to-end test: the installed program's plug-ins, started as the main
// form starts them, play a play list into zrwavout's WAV file, which is then
// checked entry by entry against what each entry must sound like. Prints one
// line per entry (frames expected and got, the largest difference) and ends
// with 0 when every entry is right, 1 otherwise.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/zr_file_name.h"
#include "tests/e2e/installed_tree.h"
#include "tests/e2e/loader_play_list.h"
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

// One entry of the play list and what it must sound like: frames
// [from, to) of a reference decoding (to -1: its end), within tolerance LSB.
// Without a reference: the to frames the test converter writes.
struct Entry {
    const wchar_t* path;  // in the fixture folder; '>' names archive members
    const wchar_t* reference;
    size_t from;
    long long to;
    int tolerance;
};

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

const Entry PlayList[] = {
    // Two songs of one format: gapless, within 1 LSB of mpcdec.
    {L"a.mpc", L"a.ref.wav", 0, -1, 1},
    {L"b.mpc", L"b.ref.wav", 0, -1, 1},
    // The second track of a CUE sheet: one second of c.mpc.
    {L"album.cue::2", L"c.ref.wav", 44100, 88200, 1},
    // A member of a tar, and a member of a tar inside a tar.
    {L"songs.tar>d.mpc", L"d.ref.wav", 0, -1, 1},
    {L"outer.tar>inner.tar>e.mpc", L"e.ref.wav", 0, -1, 1},
    // A song a converter plug-in turns into a WAV file: exactly its samples.
    {L"made.tcv", nullptr, 0, 20011, 0},
};

}  // namespace

int main() {
    const std::wstring fixtures = FromEnv("ORVAN_BINARY_DIR") + L"\\fixtures\\";
    InstalledTree tree;
    if (!tree.Start())
        return 1;

    std::vector<ZrFileName> entries;
    for (const Entry& entry : PlayList) {
        entries.emplace_back();
        entries.back().FromFullName((fixtures + entry.path).c_str());
    }
    std::vector<PlayListEntryResult> results;
    LoaderPlayList driver;
    bool ok = driver.Play(entries, &results);

    // Each output file holds its entries one after the other.
    int file = 0;
    Frames heard;
    size_t at = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        const Entry& entry = PlayList[i];
        const PlayListEntryResult& result = results[i];
        Frames reference;
        if (!entry.reference) {
            reference = ConverterPattern(static_cast<size_t>(entry.to));
        } else if (!ReadFrames(fixtures + entry.reference, &reference)) {
            printf("%-28s reference %s missing\n", Narrow(entry.path).c_str(),
                   Narrow(entry.reference).c_str());
            ok = false;
            continue;
        }
        const size_t to = entry.to < 0 ? reference.Count() : static_cast<size_t>(entry.to);
        const size_t expected = to - entry.from;
        if (!result.opened) {
            printf("%-28s frames expected %zu, got 0: not played\n", Narrow(entry.path).c_str(),
                   expected);
            ok = false;
            continue;
        }
        if (result.outputFile != file) {
            if (file && at != heard.Count()) {
                printf("output file %d: %zu frames beyond its entries\n", file, heard.Count() - at);
                ok = false;
            }
            file = result.outputFile;
            at = 0;
            if (!ReadFrames(tree.WavFile(file), &heard)) {
                printf("output file %d missing or not 16-bit stereo\n", file);
                return 1;
            }
        }
        const size_t got = heard.Count() >= at ? std::min(expected, heard.Count() - at) : 0;
        int worst = 0;
        for (size_t f = 0; f < got * 2; ++f) {
            const int difference =
                std::abs(heard.samples[at * 2 + f] - reference.samples[entry.from * 2 + f]);
            worst = std::max(worst, difference);
        }
        const bool right = got == expected && worst <= entry.tolerance;
        printf("%-28s frames expected %zu, got %zu, largest difference %d LSB: %s\n",
               Narrow(entry.path).c_str(), expected, got, worst, right ? "ok" : "WRONG");
        ok = ok && right;
        at += expected;
    }
    if (file && at != heard.Count()) {
        printf("output file %d: %lld frames more than its entries\n", file,
               static_cast<long long>(heard.Count()) - static_cast<long long>(at));
        ok = false;
    }
    printf("%s\n", ok ? "end-to-end: all entries right" : "end-to-end: FAILED");
    return ok ? 0 : 1;
}
