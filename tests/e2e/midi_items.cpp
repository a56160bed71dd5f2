#include "tests/e2e/midi_items.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "playback/media_player.h"
#include "playback/midi_out_settings.h"
#include "tests/e2e/installed_tree.h"
#include "tests/e2e/smf_events.h"
#include "tests/gix/host/host_test_support.h"

namespace {

const wchar_t PortAPlayer[] = L"..\\x64\\Player\\midi\\midiplayer.gix";

struct SongEvent {
    uint32_t ms;
    int port;  // 0 port A, 1 port B
    std::vector<uint8_t> bytes;
};

// two-ports.mid as the fixture script writes it, in ms (500 ticks a quarter:
// one tick a ms up to tick 1000, half a ms after it). Events of one time
// keep the order of their tracks.
const std::vector<SongEvent>& SongEvents() {
    static const std::vector<SongEvent> events = {
        {0, 0, {0xC0, 19}},         {0, 0, {0xB0, 7, 100}},    {0, 0, {0x90, 60, 100}},
        {0, 1, {0xC9, 0}},          {100, 1, {0x99, 36, 110}}, {250, 0, {0x80, 60, 0}},
        {250, 0, {0x90, 64, 90}},   {300, 1, {0x89, 36, 0}},   {750, 0, {0xE0, 0x28, 0x46}},
        {1000, 0, {0x80, 64, 0}},   {1000, 0, {0x90, 67, 80}}, {1100, 1, {0xB9, 10, 30}},
        {1105, 1, {0x99, 38, 100}}, {1200, 0, {0x80, 67, 0}},  {1250, 1, {0x89, 38, 0}},
    };
    return events;
}
// The first note on of the song: the cells before it lead in.
constexpr size_t FirstNote = 2;

std::string Hex(const std::vector<uint8_t>& bytes) {
    std::string text;
    char part[4];
    for (uint8_t b : bytes) {
        snprintf(part, sizeof(part), "%02X ", b);
        text += part;
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

// The sequencer's own messages, which are not the song's: a device reset,
// and all sound off, reset all controllers and all notes off (controllers
// 120, 121, 123) when it silences the ports.
bool SequencerOwn(const MidiOutRecorder::Sent& sent) {
    if (sent.reset || sent.bytes.empty())
        return true;
    return sent.bytes.size() == 3 && (sent.bytes[0] & 0xF0) == 0xB0 &&
           (sent.bytes[1] == 120 || sent.bytes[1] == 121 || sent.bytes[1] == 123);
}

std::string Narrow(const std::wstring& text) {
    std::string narrow;
    for (wchar_t c : text)
        narrow += static_cast<char>(c);
    return narrow;
}

std::string Summary(size_t expected, size_t got, long worstMs, const std::string& note) {
    return "events expected " + std::to_string(expected) + ", got " + std::to_string(got) +
           ", largest difference " + std::to_string(worstMs) + " ms" +
           (note.empty() ? "" : " (" + note + ")");
}

}  // namespace

void AddMidiItemPlugins(InstalledTree* tree) {
    const std::string output = Narrow(tree->Output());
    tree->AddPlugin(
        InstalledTree::TestPlugins() + L"gix_test_player.gix", L"Player\\midi\\midiplayer.gix",
        "exts=.mid\nlength=1250\nkeep=" + output + "port-a.mid\nlog=" + output + "port-a.log");
}

MidiEntries::MidiEntries(const InstalledTree& tree)
    : recorder({L"Dev0", L"Dev1"}), kept(tree.Output() + L"port-a.mid"),
      log(tree.Output() + L"port-a.log") {}

void MidiEntries::ChooseSequencer(ZrMediaPlayer* controller) {
    ZrSeqSettings seq;
    ZrMidiOutSettings ports;
    ports.SetPort(0, L"Dev0");
    ports.SetPort(1, L"Dev1");
    ports.Reset = 0;
    ports.midiOutReset = 0;
    controller->SetMidiSettings(&seq, &ports);
}

void MidiEntries::ChoosePortAPlugin(ZrMediaPlayer* controller) {
    ZrSeqSettings seq;
    ZrMidiOutSettings ports;
    ports.SetPort(0, PortAPlayer);
    controller->SetMidiSettings(&seq, &ports);
}

// Every event of the song on its port's device, in order, and nothing of
// the sequencer's own between them; from the first note on, each exactly at
// its song time after the first note (the cells before it go out one a ms,
// in order, as the sequencer leads in).
std::string MidiEntries::CheckSequencer(bool* right) {
    const std::vector<SongEvent>& expected = SongEvents();
    std::vector<MidiOutRecorder::Sent> sent;
    size_t ownInside = 0;
    size_t ownSinceSong = 0;
    for (const MidiOutRecorder::Sent& message : recorder.Messages()) {
        if (SequencerOwn(message)) {
            ownSinceSong += sent.empty() ? 0 : 1;
            continue;
        }
        ownInside += ownSinceSong;
        ownSinceSong = 0;
        sent.push_back(message);
    }
    std::string note;
    if (ownInside)
        note = std::to_string(ownInside) + " silencing messages between the song's events";
    size_t matched = 0;
    while (matched < sent.size() && matched < expected.size() &&
           sent[matched].device == expected[matched].port &&
           sent[matched].bytes == expected[matched].bytes)
        ++matched;
    if (note.empty() && (matched < expected.size() || sent.size() != expected.size())) {
        note = "event " + std::to_string(matched + 1);
        note += matched < sent.size() ? " sent " + Hex(sent[matched].bytes) + " on device " +
                                            std::to_string(sent[matched].device)
                                      : " not sent";
        if (matched < expected.size())
            note += ", expected " + Hex(expected[matched].bytes) + " on port " +
                    std::to_string(expected[matched].port);
    }
    long worst = 0;
    if (matched > FirstNote) {
        const uint32_t start = sent[FirstNote].time;
        for (size_t i = 0; i < matched; ++i) {
            if (i < FirstNote) {
                if (sent[i].time > start)
                    worst = std::max(worst, static_cast<long>(sent[i].time - start));
                continue;
            }
            worst = std::max(worst, std::labs(static_cast<long>(sent[i].time - start) -
                                              static_cast<long>(expected[i].ms)));
        }
    }
    *right = note.empty() && worst == 0;
    return Summary(expected.size(), sent.size(), worst, note);
}

// The plug-in was told to play and was handed the song as one flat Standard
// MIDI File (format 0, one track, 500000 us a quarter, the division the
// smallest multiple of the song's 500 ticks that is at least 9600), holding
// every event at its time, port changes where the port changes, and all
// sound off for every channel that sounded at the end.
std::string MidiEntries::CheckPortAPlugin(bool* right) {
    std::vector<SongEvent> expected = SongEvents();
    const uint32_t end = expected.back().ms;
    expected.push_back({end, 0, {0xB0, 120, 0}});
    expected.push_back({end, 1, {0xB9, 120, 0}});
    const SmfContents handed = ReadSmf(ReadBytes(kept));
    std::string note;
    if (ReadBytes(log).find("\nPlay 0 ") == std::string::npos)
        note = "the plug-in was not told to play";
    else if (!handed.valid)
        note = "the plug-in was handed no readable Standard MIDI File";
    else if (handed.format != 0 || handed.tracks != 1 || handed.division != 10000 ||
             handed.tempos != std::vector<uint32_t>{500000})
        note = "handed format " + std::to_string(handed.format) + ", " +
               std::to_string(handed.tracks) + " tracks, division " +
               std::to_string(handed.division) + ", " + std::to_string(handed.tempos.size()) +
               " tempos: not one flat file";
    size_t matched = 0;
    double worst = 0.0;
    while (matched < handed.events.size() && matched < expected.size() &&
           handed.events[matched].port == expected[matched].port &&
           handed.events[matched].bytes == expected[matched].bytes) {
        worst = std::max(worst, std::fabs(handed.events[matched].ms - expected[matched].ms));
        ++matched;
    }
    if (note.empty() && (matched < expected.size() || handed.events.size() != expected.size())) {
        note = "event " + std::to_string(matched + 1);
        note += matched < handed.events.size() ? " is " + Hex(handed.events[matched].bytes)
                                               : " missing";
        if (matched < expected.size())
            note += ", expected " + Hex(expected[matched].bytes);
    }
    *right = note.empty() && worst == 0.0;
    return Summary(expected.size(), handed.events.size(), static_cast<long>(std::ceil(worst)),
                   note);
}
