/*
 * Drives a play controller through a seeded random series of user and host actions, to bring out
 * crashes and hangs. AddPlugins goes before the rig's Start, which loads what it added, and the
 * constructor after it, since it takes the rig's device record and fills the play list. Run then
 * calls RunOne once per operation while a second thread watches the count of finished ones. Each
 * operation is noted in a ring of texts before it starts, and both the crash filter and the
 * watchdog print that ring with the seed.
 */
#include "tests/playback/controller_stress.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "playback/device_record.h"
#include "playback/midi_out_settings.h"
#include "tests/media/fetch_test_files.h"
#include "tests/playback/looping_midi_song.h"

namespace {

// Null gives an empty string, and each character outside ASCII becomes one '?', so the notes stay
// plain text for stderr.
std::string Narrow(const wchar_t* text) {
    std::string out;
    for (; text && *text; ++text)
        out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

// The last part of an entry's path, for the notes.
std::string ShortName(const ZrFileName& item) {
    const wchar_t* full = item.full ? item.full : L"";
    const wchar_t* slash = wcsrchr(full, L'\\');
    return Narrow(slash ? slash + 1 : full);
}

// The run under way, for the report of a crash.
ControllerStress* crashing = nullptr;
// The exception filter receives nothing but the exception, so Run passes the seed and itself
// through these globals, set before the filter is installed.
uint32_t crashingSeed = 0;

// A crash ends the process as before, after the seed and the last operations.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* pointers) {
    fprintf(
        stderr,
        "controller stress: exception %08lx at %p (seed %u; ORVAN_CONTROLLER_SEED replays it)\n",
        static_cast<unsigned long>(pointers->ExceptionRecord->ExceptionCode),
        pointers->ExceptionRecord->ExceptionAddress, crashingSeed);
    if (crashing)
        fprintf(stderr, "the last operations:\n%s", crashing->LastOperations().c_str());
    fflush(stderr);
    // Passes the exception on to the system's default handling, so the report does not turn a
    // crash into a normal exit.
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void ControllerStress::AddPlugins(ControllerRig& rig) {
    // At 8000 frames a second, 3000 frames last 375 ms and the 2000 of the next recipe 250 ms,
    // short enough for songs to run out by themselves during a run.
    rig.AddDecoder(L"cnt.gix", "exts=.cnt\nformat=-64\nrate=8000\nframes=3000");
    rig.AddDecoder(L"cnb.gix", "exts=.cnb\nformat=-64\nrate=8000\nframes=2000");
    rig.AddDecoder(L"multi.gix",
                   "exts=.msf\nmulti=.msf\nformat=-64\nrate=8000\nsongs=3\nframes=1600\n"
                   "frames2=800");
    // Takes .mid as well as its own extension, so that port A can name it for MIDI songs; see
    // UsePorts.
    rig.AddPlayer(L"tply.gix", "exts=.tply/.mid\nlength=400");
    rig.AddArchive(L"tar\\tar.gix", "exts=.tar");
    // Our time-stretch stand-in in the program folder, for speed changes at
    // quality 3.
    if (const char* scaler = std::getenv("ORVAN_PITCHSCALER"))
        CopyFileW(std::wstring(scaler, scaler + strlen(scaler)).c_str(),
                  (rig.tree.folders.program() + L"pitchscaler.dll").c_str(), FALSE);
}

ControllerStress::ControllerStress(ControllerRig& rig) : rig(rig), control(&controller, &host) {
    // control was built with the host's address; the way back can be set only now that both exist.
    host.control = &control;
    controller.SetDeviceRecord(rig.record);
    UsePorts(true);
    controller.SetLCD(&lcd);
    // The display's drawing thread runs, so that the controller's resets,
    // song starts and pauses meet it while it draws.
    lcd.Start();

    host.Add(rig.Song(L"a.cnt"));
    host.Add(rig.Song(L"b.cnb"));
    rig.Song(L"game.msf");
    // The entry names a sub-song by the suffix after "::", while the file on disk is plain
    // game.msf.
    host.Add(ZrFileName(rig.tree.Root(L"game.msf::2").c_str()));
    rig.Song(L"e.cnt");
    // The second track starts at 00:00:15, which is 15 of 75 CD frames in a second, or 200 ms into
    // the 375 ms of e.cnt. The entry added below is that track, so it starts inside the file.
    rig.Song(L"album.cue", "FILE \"e.cnt\" WAVE\r\n"
                           "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n"
                           "  TRACK 02 AUDIO\r\n    INDEX 01 00:00:15\r\n");
    host.Add(ZrFileName(rig.tree.Root(L"album.cue::0002").c_str()));
    // No file of this name is written: opening an entry that is missing belongs to the mix.
    host.Add(ZrFileName(rig.tree.Root(L"gone.cnt").c_str()));
    const ZrFileName tar = rig.Song(L"songs.tar", Ustar({{"disc/d.cnt", "song"}}));
    host.Add(ZrFileName(tar.full, L"disc/d.cnt"));
    host.Add(rig.Song(L"c.cnt"));
    host.Add(rig.Song(L"t.tply"));
    // Must stay the last entry, because WarmUp takes host.entries.back() as the MIDI song.
    host.Add(rig.Song(
        L"tune.mid", std::string(reinterpret_cast<const char*>(LoopingSong), sizeof(LoopingSong))));
}

// The controller is closed and let go of the display before the members are destroyed. The release
// setting is static and would outlast this object, so a true left by RunOne is taken back here.
ControllerStress::~ControllerStress() {
    controller.Close(true);
    controller.SetLCD(nullptr);
    ZrMediaPlayer::SetReleaseSequencer(false);
}

// Chooses the way MIDI songs are played: port A naming the test player plug-in, or ports A and B
// on the recorded devices for the internal sequencer. The settings start out fresh, so nothing of
// the earlier choice stays in them.
void ControllerStress::UsePorts(bool playerPlugin) {
    ZrMidiOutSettings ports;
    if (playerPlugin) {
        ports.SetPort(0, L"..\\x64\\Player\\tply.gix");
    } else {
        ports.SetPort(0, L"Dev0");
        ports.SetPort(1, L"Dev1");
    }
    controller.SetMidiSettings(nullptr, &ports);
}

// Opens and stops each entry once, so that first-time loading is done before a run. Returns how
// many entries opened, less one if the MIDI song fails on the sequencer: with 8 of 9 opened, that
// failure gives 7.
int ControllerStress::WarmUp() {
    int opened = 0;
    for (const ZrFileName& item : host.entries) {
        if (control.OpenEntry(item, false, true, false)) {
            ++opened;
            host.Turn();
            control.StopPlayback();
        }
    }
    // The MIDI song once more, on the sequencer.
    UsePorts(false);
    if (control.OpenEntry(host.entries.back(), false, true, false)) {
        host.Turn();
        control.StopPlayback();
    } else {
        --opened;
    }
    // Back to the choice the constructor made, so a run starts from the same ports with or without
    // a warm-up.
    UsePorts(true);
    Settle();
    return opened;
}

// The clearing follows Close, so that whatever closing sends or posts is dropped as well.
void ControllerStress::Settle() {
    controller.Close(false);
    midiPorts.Clear();
    host.posted.clear();
    host.period = 0;
    Sleep(200);
}

// The lock is needed because the watchdog thread reads the notes while the operations write them.
// noteCount keeps growing and its remainder picks the slot, so a new note replaces the oldest once
// the ring is full.
void ControllerStress::Note(std::string text) {
    std::lock_guard<std::mutex> hold(notesLock);
    notes[noteCount % Remembered] = std::move(text);
    ++noteCount;
}

std::string ControllerStress::LastOperations() const {
    std::lock_guard<std::mutex> hold(notesLock);
    std::string text;
    // With three notes more than the ring holds, slots 0 to 2 have been overwritten and the list
    // starts at note 3, the oldest left. The printed number is the running one, not the slot.
    const int first = noteCount > Remembered ? noteCount - Remembered : 0;
    for (int i = first; i < noteCount; ++i)
        text += "  " + std::to_string(i) + ": " + notes[i % Remembered] + "\n";
    return text;
}

// Does one operation, chosen and filled in by draws from random alone, so a seed gives the same
// choices again. Adding, removing or reordering a draw changes everything that follows for a known
// seed. Each branch makes exactly one note, before it calls the controller, so an operation that
// hangs or crashes is the last one listed; Run also relies on this to name the slowest.
void ControllerStress::RunOne(std::mt19937& random) {
    auto pick = [&random](uint32_t n) { return static_cast<int>(random() % n); };
    char text[120];
    // Of 17 equal draws, 0 to 2 open an entry and 15 and 16 reach the default, so songs change and
    // messages are handled more often than any other operation comes up.
    switch (pick(17)) {
    case 0:
    case 1:
    case 2: {
        const ZrFileName& item = host.entries[static_cast<size_t>(pick(host.entries.size()))];
        Note("open " + ShortName(item));
        control.OpenEntry(item, false, true, false);
        break;
    }
    case 3: {
        const int fade = pick(3) == 0 ? 40 : -1;
        snprintf(text, sizeof(text), "play fade-in %d", fade);
        Note(text);
        control.StartPlayback(fade, false);
        break;
    }
    case 4:
        Note("pause or resume");
        control.TogglePause();
        break;
    case 5: {
        // 0 to 399 ms, so a seek can land beyond the end of a 375 ms song as well as inside it.
        const int position = pick(400);
        const int fade = pick(2) ? 0 : 50;
        snprintf(text, sizeof(text), "seek %d ms fade-in %d", position, fade);
        Note(text);
        control.PlayFrom(position, fade);
        break;
    }
    case 6: {
        const int reason = pick(4);
        snprintf(text, sizeof(text), "advance %d", reason);
        Note(text);
        control.OnAdvance(reason);
        break;
    }
    case 7:
        Note("stop");
        control.StopPlayback();
        break;
    case 8:
        Note("fade to stop");
        control.FadeToStop(control.settings.fadeOut);
        break;
    case 9: {
        const int volume = pick(260);
        const int delay = pick(1200);
        const int feedback = pick(1200);
        snprintf(text, sizeof(text), "volume %d echo %d/%d", volume, delay, feedback);
        Note(text);
        controller.SetVolume(volume);
        controller.SetEcho(delay, feedback);
        break;
    }
    case 10: {
        const int speed = 50 + pick(150);
        const int mode = pick(4);
        // Quality 0: the device changes the speed; 3: the time-stretch keeps
        // the pitch.
        const int quality = pick(2) * 3;
        snprintf(text, sizeof(text), "speed %d quality %d ReplayGain %d", speed, quality, mode);
        Note(text);
        controller.SetSpeed(speed, quality);
        controller.SetReplayGainMode(mode);
        break;
    }
    case 11: {
        const bool loop = pick(4) == 0;
        control.settings.crossFade = pick(2) != 0;
        control.settings.crossFade2 = pick(3) == 0;
        control.settings.continuous = 50 + pick(200);
        controller.crossFadeIn = pick(300);
        controller.crossFadeOut = pick(300);
        // From -100 to 99, so both signs of the overlap occur.
        controller.crossFadeOverlap = pick(200) - 100;
        snprintf(text, sizeof(text), "loop %d cross-fade %d/%d in %d out %d overlap %d", loop,
                 control.settings.crossFade, control.settings.crossFade2, controller.crossFadeIn,
                 controller.crossFadeOut, controller.crossFadeOverlap);
        Note(text);
        controller.SetLoop(loop);
        break;
    }
    case 12: {
        // A copy, so the rig's own record keeps its buffer length; here it becomes 25 to 324 ms.
        ZrDeviceRecord record = rig.record;
        record.bufferMs = 25 + pick(300);
        snprintf(text, sizeof(text), "device buffer %d ms", record.bufferMs);
        Note(text);
        controller.SetDeviceRecord(record);
        break;
    }
    case 13: {
        const int priority = pick(8);
        const bool analyser = pick(2) != 0;
        // -1 to 2, so the negative value is tried as well.
        const int task = pick(4) - 1;
        snprintf(text, sizeof(text), "priority %d analyser %d MMCSS %d, MIDI settings", priority,
                 analyser, task);
        Note(text);
        controller.SetPlayerPriority(priority);
        controller.SetAnalyzerEnabled(analyser);
        controller.SetMmcss(task, pick(4));
        controller.SetMinimized(pick(2) != 0);
        ZrSeqSettings seq;
        seq.priority = pick(7);
        seq.mapMode = pick(3);
        controller.SetMidiSettings(&seq, nullptr);
        break;
    }
    case 14: {
        // MIDI songs go to port A's player plug-in or to the sequencer on
        // the recorded ports, which it may keep between songs or not.
        const bool plugin = pick(2) != 0;
        const bool release = pick(4) == 0;
        snprintf(text, sizeof(text), "port A %s, release the sequencer %d",
                 plugin ? "player plug-in" : "Dev0", release);
        Note(text);
        UsePorts(plugin);
        ZrMediaPlayer::SetReleaseSequencer(release);
        break;
    }
    default: {
        const int turns = 1 + pick(20);
        snprintf(text, sizeof(text), "%d turns of the message loop", turns);
        Note(text);
        for (int turn = 0; turn < turns; ++turn) {
            host.Turn();
            Sleep(1);
        }
        break;
    }
    }
    // One turn after every operation, so the host gets to handle its messages before the next one.
    host.Turn();
    // What the sequencer sent is not the controller's to keep.
    midiPorts.Clear();
}

// Runs count operations from seed and then closes the controller. If no operation finishes for
// about watchdogMs, the process is ended with exit code 3, so a hang shows up as a failed run.
void ControllerStress::Run(uint32_t seed, int count, DWORD watchdogMs) {
    crashing = this;
    crashingSeed = seed;
    const LPTOP_LEVEL_EXCEPTION_FILTER previous = SetUnhandledExceptionFilter(ReportCrash);
    std::atomic<int> done{0};
    std::atomic<bool> finished{false};
    std::thread watchdog([&] {
        int last = -1;
        DWORD quiet = 0;
        while (!finished) {
            Sleep(100);
            const int now = done.load();
            // The quiet time starts again whenever the count has moved. At a limit of 1000 ms, ten
            // polls in a row must find it unchanged. The count is also the number, from 0, of the
            // operation under way in this run.
            quiet = now == last ? quiet + 100 : 0;
            last = now;
            if (quiet >= watchdogMs) {
                fprintf(stderr,
                        "controller stress: operation %d has not come back after %lu ms (seed %u; "
                        "ORVAN_CONTROLLER_SEED replays it); the last operations:\n%s",
                        now, static_cast<unsigned long>(watchdogMs), seed,
                        LastOperations().c_str());
                fflush(stderr);
                // Locks that the stuck threads hold would hold up an orderly exit.
                TerminateProcess(GetCurrentProcess(), 3);
            }
        }
    });

    std::mt19937 random(seed);
    for (int op = 0; op < count; ++op) {
        const auto began = std::chrono::steady_clock::now();
        RunOne(random);
        const double took =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                .count();
        if (took > longestMs) {
            longestMs = took;
            std::lock_guard<std::mutex> hold(notesLock);
            // RunOne's single note is the newest one, so it describes the operation just timed.
            // The time includes the turns of the message loop and their sleeps.
            longestOperation = notes[(noteCount - 1) % Remembered];
        }
        done = op + 1;
    }
    Note("close");
    controller.Close(false);
    operationsDone = done.load();
    // Set only after Close, which keeps the watchdog on guard while the controller shuts down. The
    // join must follow it, or the thread's loop would not end.
    finished = true;
    watchdog.join();
    SetUnhandledExceptionFilter(previous);
    // Cleared once the filter is gone, so no pointer to this run stays behind after it.
    crashing = nullptr;
}
