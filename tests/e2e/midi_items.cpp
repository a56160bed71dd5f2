#include "tests/e2e/midi_items.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/files/zr_file_name.h"
#include "playback/device_record.h"
#include "playback/media_player.h"
#include "playback/midi_out_settings.h"
#include "tests/e2e/item_support.h"
#include "tests/midi/midi_out_recorder.h"

namespace {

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

bool PlaysToTheEnd(ZrMediaPlayer* controller) {
    return WaitFor([&] { return controller->GetState() == 3; }, 30000);
}

// The sequencer onto two recorded devices: every event of the song on its
// port's device, in order; from the first note on, each exactly at its song
// time after the first note (the cells before the first note go out one a
// ms, in order, as the sequencer leads in).
bool SequencerItem(ZrMediaPlayer* controller, const ZrFileName& song) {
    MidiOutRecorder recorder({L"Dev0", L"Dev1"});
    ZrSeqSettings seq;
    ZrMidiOutSettings ports;
    ports.SetPort(0, L"Dev0");
    ports.SetPort(1, L"Dev1");
    ports.Reset = 0;
    ports.midiOutReset = 0;
    controller->SetMidiSettings(&seq, &ports);

    std::string note;
    bool played = controller->Open(song, nullptr, false, nullptr) &&
                  controller->IsSequencerPlaying() && controller->Play(0, false, -1) &&
                  PlaysToTheEnd(controller);
    const uint32_t length = controller->GetLength();
    // The sequencer is kept for the next MIDI song; it lets go of the
    // recorded devices only when the controller unloads.
    controller->Close(true);
    if (!played)
        note = "did not play on the sequencer to its end";

    const std::vector<SongEvent>& expected = SongEvents();
    // The sequencer's own messages may lead in or close the song, never
    // fall between its events.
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
    if (note.empty() && ownInside)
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
    const size_t firstNote = 2;  // the first note on of the song
    long worst = 0;
    if (matched > firstNote) {
        const uint32_t start = sent[firstNote].time;
        for (size_t i = 0; i < matched; ++i) {
            if (i < firstNote) {
                if (sent[i].time > start)
                    worst = std::max(worst, static_cast<long>(sent[i].time - start));
                continue;
            }
            worst = std::max(worst, std::labs(static_cast<long>(sent[i].time - start) -
                                              static_cast<long>(expected[i].ms)));
        }
    }
    if (note.empty() && length != expected.back().ms)
        note = "play length " + std::to_string(length) + " ms, expected " +
               std::to_string(expected.back().ms);
    const bool right = note.empty() && worst == 0;
    return ReportItem("two-ports.mid, sequencer", "events", expected.size(), sent.size(), worst,
                      "ms", right, note);
}

}  // namespace

bool RunMidiItems(const std::wstring& fixtures) {
    ZrFileName song;
    song.FromFullName((fixtures + L"two-ports.mid").c_str());
    ZrMediaPlayer controller;
    ZrDeviceRecord device;
    MixingDevice(&device);
    controller.SetDeviceRecord(device);
    return SequencerItem(&controller, song);
}
