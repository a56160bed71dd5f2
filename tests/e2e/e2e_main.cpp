// The end-to-end test: the installed program's plug-ins, started as the main
// form starts them, play a play list through the play controller driven as
// the main window drives it, into zrwavout's WAV files. Then every entry is
// checked: its song start in order with its tags and length, and what was
// heard against what the entry must sound like. Prints one line per entry
// and ends with 0 when every entry is right, 1 otherwise.
//
// To add an entry: a row in PlayList, and when its sound is known in a new
// way, a kind of Heard with its case in Expected (sound in the WAV files) or
// CheckElsewhere (sound made outside them).
#include <windows.h>

#include <mmsystem.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/zr_file_name.h"
#include "gix/host/config_store.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/plugin_record.h"
#include "tests/e2e/cross_fade_item.h"
#include "tests/e2e/installed_tree.h"
#include "tests/e2e/play_list_window.h"
#include "tests/e2e/item_support.h"
#include "tests/e2e/midi_items.h"
#include "tests/e2e/pause_seek_item.h"
#include "tests/gix/host/wav_file_reader.h"
#include "tests/playback/mci_recorder.h"

namespace {

constexpr uint32_t Rate = 44100;
// How the player plays a song that loops and gives no count or fade of its
// own: twice through the loop, then a linear fade-out of 5 s.
constexpr uint32_t DefaultLoopCount = 2;
constexpr uint32_t DefaultFadeOutMs = 5000;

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

using Frames = StereoFrames;

// How an entry's sound is known.
enum class Heard {
    Reference,     // frames [from, to) of a reference decoding (to -1: its end)
    Converted,     // the to frames the test converter writes
    LoopAndFade,   // the test decoder's counting song of from frames whose last
                   // to frames loop, played with the default count and fade
    PlayerPlugin,  // rendered by the test player plug-in itself
    CdDrive,       // played by the (scripted) CD drive itself
    MidiPorts,     // played by the internal sequencer on the (recorded) MIDI ports
    MidiPortA,     // played by the player plug-in that port A names
};

// One entry of the play list and what playing it must give.
struct Item {
    // In the fixture folder ('>' names archive members, "::" sub-songs and
    // CUE tracks), or a CD track.
    const wchar_t* path;
    // Follows the previous entry in the same output file without a gap
    // (false: the entry starts the next output file).
    bool joins;
    // What the controller tells at the song start.
    const wchar_t* title;
    const wchar_t* artist;
    Heard heard;
    const wchar_t* reference;
    size_t from;
    long long to;
    int tolerance;  // LSB
    // The controller's play length; -1: the length of the expected frames.
    int lengthMs = -1;
    // zrmpc is set to run in the runner when this entry is chosen (the
    // user's setting "AlwaysViaExe"), and back in process for the others.
    bool viaRunner = false;
};

const wchar_t CdTrack[] = L"E:\\::AudioCD::02";

// Rows: path, joins, title, artist, heard, reference, from, to, tolerance,
// lengthMs, viaRunner.
const Item PlayList[] = {
    // Songs that sound outside the output files.
    {L"show.tply", false, L"Song 1", L"", Heard::PlayerPlugin, nullptr, 0, 0, 0, 300},
    // A song without a title of its own is named by its file in brackets.
    {CdTrack, false, L"[Track02.cda]", L"", Heard::CdDrive, nullptr, 0, 0, 0, 600},
    // One MIDI song on the sequencer, then, port A set to a player plug-in,
    // through that plug-in.
    {L"two-ports.mid", false, L"Two Ports", L"", Heard::MidiPorts, nullptr, 0, 0, 0, 1250},
    {L"two-ports.mid", false, L"Two Ports", L"", Heard::MidiPortA, nullptr, 0, 0, 0, 1250},
    // Two songs of one format: gapless, within 1 LSB of mpcdec.
    {L"a.mpc", false, L"Song a", L"Orvan Test", Heard::Reference, L"a.ref.wav", 0, -1, 1},
    {L"b.mpc", true, L"Song b", L"Orvan Test", Heard::Reference, L"b.ref.wav", 0, -1, 1},
    // The second track of a CUE sheet: one second of c.mpc.
    {L"album.cue::2", true, L"Two", L"Orvan Test", Heard::Reference, L"c.ref.wav", 44100, 88200, 1},
    // A member of a tar, and a member of a tar inside a tar.
    {L"songs.tar>d.mpc", true, L"Song d", L"Orvan Test", Heard::Reference, L"d.ref.wav", 0, -1, 1},
    {L"outer.tar>inner.tar>e.mpc", true, L"Song e", L"Orvan Test", Heard::Reference, L"e.ref.wav",
     0, -1, 1},
    // A song a converter plug-in turns into a WAV file: exactly its samples.
    {L"made.tcv", true, L"Made", L"", Heard::Converted, nullptr, 0, 20011, 0},
    // zrmpc in the runner, handed over like any decoder.
    {L"f.mpc", true, L"Song f", L"Orvan Test", Heard::Reference, L"f.ref.wav", 0, -1, 1, -1, true},
    // Song 2 of a multi-song file, titled and timed by its tag file: 0.5 s
    // whose last 0.25 s loop by themselves.
    {L"game.tmul::2", true, L"Stage Two", L"", Heard::LoopAndFade, nullptr, 22050, 11025, 1},
};
constexpr size_t ItemCount = sizeof(PlayList) / sizeof(PlayList[0]);

// The test converter's WAV song of frames frames.
Frames ConverterPattern(size_t frames) {
    Frames pattern;
    pattern.samples.resize(frames * 2);
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < 2; ++c)
            pattern.samples[2 * f + static_cast<size_t>(c)] = ConverterSample(f, c);
    return pattern;
}

// The test decoder's song of length frames (left: the frame counter / 2^20,
// right: 0.5) that loops its last loop frames by itself: played through its
// first pass, the loop once more for each further count, then faded out
// while it goes on looping. The fade is linear: frame j of a fade of L
// frames is scaled by (L - j) / L, and the song ends with the fade.
Frames LoopAndFade(size_t length, size_t loop) {
    const size_t fadeStart = length + (DefaultLoopCount - 1) * loop;
    const size_t fade = static_cast<size_t>(DefaultFadeOutMs) * Rate / 1000;
    Frames song;
    song.samples.resize((fadeStart + fade) * 2);
    const double step = 1.0 / static_cast<double>(fade);
    for (size_t f = 0; f < fadeStart + fade; ++f) {
        const size_t counter = f < length ? f : length - loop + (f - length) % loop;
        const double scale =
            f < fadeStart ? 1.0 : step * static_cast<double>(fade - (f - fadeStart));
        song.samples[2 * f] = To16(static_cast<double>(counter) / 1048576.0 * scale);
        song.samples[2 * f + 1] = To16(0.5 * scale);
    }
    return song;
}

// The frames an entry must give in the output files; false when it gives
// none there (or its reference cannot be read: then *missing is set).
bool Expected(const Item& item, const std::wstring& fixtures, Frames* out, bool* missing) {
    *missing = false;
    switch (item.heard) {
    case Heard::Converted: *out = ConverterPattern(static_cast<size_t>(item.to)); return true;
    case Heard::LoopAndFade:
        *out = LoopAndFade(item.from, static_cast<size_t>(item.to));
        return true;
    case Heard::Reference: {
        Frames reference;
        const size_t to = item.to < 0 ? 0 : static_cast<size_t>(item.to);
        if (!ReadStereoFrames(fixtures + item.reference, &reference) || to > reference.Count() ||
            item.from > (item.to < 0 ? reference.Count() : to)) {
            *missing = true;
            return false;
        }
        out->samples.assign(reference.samples.begin() + static_cast<long>(item.from * 2),
                            item.to < 0 ? reference.samples.end()
                                        : reference.samples.begin() + static_cast<long>(to * 2));
        return true;
    }
    case Heard::PlayerPlugin:
    case Heard::CdDrive:
    case Heard::MidiPorts:
    case Heard::MidiPortA: return false;
    }
    return false;
}

// The scripted CD drive: after a play command its position runs on in real
// time from where the command started it.
class DriveClock {
public:
    explicit DriveClock(MciRecorder& scripted) : drive(scripted) {}
    void Turn() {
        if (drive.plays.size() != seen) {
            seen = drive.plays.size();
            const DWORD from = drive.plays.back().from;
            const size_t track = MCI_TMSF_TRACK(from);
            startMs =
                (track >= 1 && track <= drive.tracks.size() ? drive.tracks[track - 1].start : 0) +
                MCI_TMSF_MINUTE(from) * 60000u + MCI_TMSF_SECOND(from) * 1000u +
                MCI_TMSF_FRAME(from) * 1000u / 75u;
            startedAt = GetTickCount();
        }
        if (seen && drive.mode == MCI_MODE_PLAY)
            drive.position = startMs + (GetTickCount() - startedAt);
    }

private:
    MciRecorder& drive;
    size_t seen = 0;
    DWORD startMs = 0;
    DWORD startedAt = 0;
};

// Runner processes this process started.
int RunnerProcesses() {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ParentProcessID == GetCurrentProcessId() &&
            _wcsicmp(entry.szExeFile, L"zrrungix.exe") == 0)
            ++count;
    }
    CloseHandle(snapshot);
    return count;
}

std::string ReadText(const std::wstring& path) {
    return ReadBytes(path);
}

// Sound made outside the output files: what the player plug-in, the drive
// or the MIDI ports were told. Returns the text of the summary line, *right
// whether it is.
std::string CheckElsewhere(const Item& item, const InstalledTree& tree, const MciRecorder& drive,
                           MidiEntries& midi, bool* right) {
    if (item.heard == Heard::MidiPorts)
        return midi.CheckSequencer(right);
    if (item.heard == Heard::MidiPortA)
        return midi.CheckPortAPlugin(right);
    if (item.heard == Heard::PlayerPlugin) {
        const std::string log = ReadText(tree.PlayerLog());
        const size_t open = log.find("Open show.tply");
        const size_t select = log.find("Select 1 -> 1", open == std::string::npos ? 0 : open);
        const size_t play = log.find("Play 0 ", select == std::string::npos ? 0 : select);
        *right =
            open != std::string::npos && select != std::string::npos && play != std::string::npos;
        return "played by the test player plug-in (Open, Select 1, Play 0)";
    }
    const DWORD from = MCI_MAKE_TMSF(2, 0, 0, 0);
    const DWORD to = MCI_MAKE_TMSF(3, 0, 0, 0);
    *right = drive.plays.size() == 1 && drive.plays[0].from == from && drive.plays[0].to == to &&
             (drive.plays[0].flags & (MCI_FROM | MCI_TO)) == (MCI_FROM | MCI_TO) &&
             drive.plays[0].timeFormat == MCI_FORMAT_TMSF;
    return "played by the CD drive from track 2 to track 3 (" + std::to_string(drive.plays.size()) +
           " play command(s))";
}

struct Outcome {
    std::string sound;  // the sound part of the summary line
    bool right = false;
};

// Walks the output files: each entry's frames where the previous entry's
// ended, or at the start of the next file. One outcome per entry.
bool CheckSound(const InstalledTree& tree, const MciRecorder& drive, MidiEntries& midi,
                const std::wstring& fixtures, std::vector<Outcome>* outcomes) {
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
        Outcome outcome;
        Frames expected;
        bool missing = false;
        if (!Expected(item, fixtures, &expected, &missing)) {
            if (missing)
                outcome.sound = "reference " + Narrow(item.reference) + " missing";
            else
                outcome.sound = CheckElsewhere(item, tree, drive, midi, &outcome.right);
            outcomes->push_back(outcome);
            continue;
        }
        if (!item.joins || !file) {
            finishFile();
            ++file;
            at = 0;
            if (!ReadStereoFrames(tree.WavFile(file), &heard)) {
                printf("output file %d missing or not 16-bit stereo\n", file);
                heard.samples.clear();
            }
        }
        const size_t got = heard.Count() >= at ? std::min(expected.Count(), heard.Count() - at) : 0;
        int worst = 0;
        for (size_t s = 0; s < got * 2; ++s)
            worst = std::max(worst, std::abs(heard.samples[at * 2 + s] - expected.samples[s]));
        outcome.right = got == expected.Count() && worst <= item.tolerance;
        outcome.sound = "frames expected " + std::to_string(expected.Count()) + ", got " +
                        std::to_string(got) + ", largest difference " + std::to_string(worst) +
                        " LSB";
        outcomes->push_back(outcome);
        at += expected.Count();
    }
    finishFile();
    if (GetFileAttributesW(tree.WavFile(file + 1).c_str()) != INVALID_FILE_ATTRIBUTES) {
        printf("output file %d made, none expected\n", file + 1);
        ok = false;
    }
    return ok;
}

// The play length an entry must have: its own, or that of its frames.
int ExpectedLengthMs(const Item& item, const std::wstring& fixtures) {
    if (item.lengthMs >= 0)
        return item.lengthMs;
    Frames frames;
    bool missing = false;
    if (!Expected(item, fixtures, &frames, &missing))
        return -1;
    return static_cast<int>((frames.Count() * 1000 + Rate / 2) / Rate);
}

// The song start of entry i: in its place, with the entry's tags and length;
// zrmpc's runner running from the first entry set to use it on, none before.
bool CheckStart(size_t i, const std::vector<SongStart>& starts, const std::wstring& path,
                const std::wstring& fixtures, bool runnerExpected, std::string* text) {
    if (i >= starts.size()) {
        *text = "no song start";
        return false;
    }
    const Item& item = PlayList[i];
    const SongStart& start = starts[i];
    const int length = ExpectedLengthMs(item, fixtures);
    *text = "start " + std::to_string(start.entry) + ", \"" + Narrow(start.title) + "\" by \"" +
            Narrow(start.artist) + "\", " + std::to_string(start.lengthMs) + " ms";
    if (runnerExpected)
        *text += ", " + std::to_string(start.runners) + " runner(s)";
    const bool runnerRight = runnerExpected ? start.runners > 0 : start.runners == 0;
    return static_cast<size_t>(start.entry) == i && start.title == item.title &&
           start.artist == item.artist && start.filePath == path &&
           std::abs(static_cast<int>(start.lengthMs) - length) <= 1 && runnerRight;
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
    MciRecorder drive;
    drive.AudioDisc(3, 600);
    DriveClock driveClock(drive);
    // The MIDI ports are recorded while the list plays (the kept sequencer
    // holds them until the window's controller unloads).
    MidiEntries midi(tree);
    ZrGix* zrmpc = ZrDecoderManager->FindByPath(L"..\\x64\\Plugins\\zrmpc\\zrmpc.gix");

    std::vector<std::wstring> paths;
    std::vector<SongStart> starts;
    std::vector<int> opened;
    bool ok = true;
    {
        PlayListWindow window(tree.Device());
        for (const Item& item : PlayList) {
            paths.push_back(item.path[1] == L':' ? item.path : fixtures + item.path);
            ZrFileName entry;
            entry.FromFullName(paths.back().c_str());
            window.Add(entry);
        }
        window.onTurn = [&] { driveClock.Turn(); };
        window.onChosen = [&](int entry) {
            zrmpc->ApplyConfig(ZrGixHostSection, L"AlwaysViaExe", PlayList[entry].viaRunner ? 1 : 0,
                               0.0, nullptr);
            if (PlayList[entry].heard == Heard::MidiPorts)
                MidiEntries::ChooseSequencer(&window.controller);
            else if (PlayList[entry].heard == Heard::MidiPortA)
                MidiEntries::ChoosePortAPlugin(&window.controller);
        };
        window.onStarted = [](SongStart* start) { start->runners = RunnerProcesses(); };
        ok = window.PlayAll(120000);
        starts = window.starts;
        opened = window.opened;
    }
    std::vector<Outcome> outcomes;
    ok = CheckSound(tree, drive, midi, fixtures, &outcomes) && ok;

    bool runnerExpected = false;
    for (size_t i = 0; i < ItemCount; ++i) {
        runnerExpected = runnerExpected || PlayList[i].viaRunner;
        std::string start;
        const bool startRight = CheckStart(i, starts, paths[i], fixtures, runnerExpected, &start);
        const bool openedRight = i < opened.size() && opened[i] == static_cast<int>(i);
        const bool right = startRight && openedRight && outcomes[i].right;
        printf("%-28s %s; %s: %s\n", Narrow(PlayList[i].path).c_str(), start.c_str(),
               outcomes[i].sound.c_str(), right ? "ok" : "WRONG");
        ok = ok && right;
    }
    if (starts.size() > ItemCount || opened.size() > ItemCount) {
        printf("%zu song starts and %zu opened entries for %zu entries\n", starts.size(),
               opened.size(), ItemCount);
        ok = false;
    }
    // The items that steer playback rather than play a list, after the
    // list's output files have been checked.
    ok = RunCrossFadeItem(tree, fixtures) && ok;
    ok = RunPauseSeekItem(tree, fixtures) && ok;
    printf("%s\n", ok ? "end-to-end: all entries right" : "end-to-end: FAILED");
    return ok ? 0 : 1;
}
