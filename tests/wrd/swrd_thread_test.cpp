// The worker thread following a play position: the fixture script that uses
// every command checked on the emulated screen at given times, rewinds and
// loops, and the script following a MIDI song on the sequencer.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>

#include "gix/files/folder.h"
#include "midi/midi_memory_file.h"
#include "midi/midi_sequencer.h"
#include "midi_out_recorder.h"
#include "playback/play_status.h"
#include "swrd_test_support.h"

namespace {

// The fixture folder as a folder object.
IGixFolder* OpenFixtureFolder() {
    std::wstring path = FixtureFolder();
    for (wchar_t& c : path)
        if (c == L'\\')
            c = L'/';
    path += L'/';
    auto* folder = new ZrGixFolder;
    folder->Init(nullptr, path.c_str());
    return folder;
}

// A script's thread on a status block that the test moves.
class ScriptRun {
public:
    explicit ScriptRun(ZrSwrdScript& script, RECT client = {0, 0, 640, 480})
        : script(script), target(&status.position) {
        screen.Size(ZrSwrdScreenWidth, ZrSwrdScreenHeight);
        screen.Clear();
        status.state = 1;
        status.position = 0;
        thread = std::make_unique<ZrSwrdThread>(&screen, &script.Pictures(), &target);
        thread->Pause();
        thread->Begin(&status, script.DueTimes().data(), int32_t(script.DueTimes().size()),
                      script.Bytes(), script.Size(), script.Header().eventStart, client);
        thread->Resume();
    }
    ~ScriptRun() { thread.reset(); }

    // Moves the song to ms and waits until the thread waits for a later
    // record (or has finished the script); the thread is then paused so the
    // screen holds still, until Release.
    bool Settle(uint32_t ms) {
        status.position = ms;
        const int64_t index = BlockingRecord(ms);
        const bool reached = WaitUntil([&] {
            return index < 0 ? thread->IsFinished()
                             : ZrSwrdThreadAccess::RecordIndex(*thread) == index;
        });
        thread->Pause();
        return reached;
    }
    void Release() { thread->Resume(); }

    // The record the thread waits at for ms: the first one with a delta (or
    // the end record) whose predecessor is due after ms; -1 when none.
    int64_t BlockingRecord(uint32_t ms) const {
        ZrSwrdReader reader(script.Bytes(), script.Size(), script.Header().eventStart);
        const auto& due = script.DueTimes();
        int64_t index = 0;
        while (!reader.AtEnd() && index < int64_t(due.size())) {
            ZrSwrdEvent event;
            reader.ReadEvent(&event);
            if (!event.length)
                continue;
            const uint32_t delta = event.delta;
            const uint8_t command = event.command;
            if (index >= 1 && (delta != 0 || command == 0) && due[size_t(index - 1)] > ms)
                return index;
            ++index;
        }
        return -1;
    }

    ZrSwrdScript& script;
    ZrPlayStatus status;
    ZrSwrdSurface screen{true};
    RecordingTarget target;
    std::unique_ptr<ZrSwrdThread> thread;
};

// One line of commands.txt checked on the screen; empty when it holds.
std::string CheckScreen(const ZrSwrdSurface& screen, const std::string& line) {
    std::istringstream in(line);
    uint32_t ms;
    std::string kind;
    in >> ms >> kind;
    if (kind == "colour") {
        int index, red, green, blue;
        in >> index >> red >> green >> blue;
        const RGBQUAD c = screen.Colors()[index];
        if (c.rgbRed == red && c.rgbGreen == green && c.rgbBlue == blue)
            return "";
        std::ostringstream out;
        out << "colour " << int(c.rgbRed) << " " << int(c.rgbGreen) << " " << int(c.rgbBlue);
        return out.str();
    }
    int x1, y1, x2, y2, a, b = -1;
    in >> x1 >> y1 >> x2 >> y2 >> a;
    if (kind == "two")
        in >> b;
    std::map<int, int> seen;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x)
            ++seen[screen.Pixel(x, y)];
    const bool holds = kind == "all" ? seen.size() == 1 && seen.count(a)
                                     : seen.size() == 2 && seen.count(a) && seen.count(b);
    if (holds)
        return "";
    std::ostringstream out;
    out << "found";
    for (const auto& [index, count] : seen)
        out << " " << index << "x" << count;
    return out.str();
}

TEST(SwrdThread, FixtureScriptDrawsEveryCommandOnTheScreen) {
    std::ifstream checks(std::filesystem::path(FixtureFolder() + L"\\commands.txt"));
    ASSERT_TRUE(checks.good());
    std::map<uint32_t, std::vector<std::string>> byTime;
    for (std::string line; std::getline(checks, line);)
        if (!line.empty())
            byTime[uint32_t(std::stoul(line))].push_back(line);

    IGixFolder* folder = OpenFixtureFolder();
    IGixFile* midi = NamedFile(L"commands.mid");
    ZrSwrdScript script;
    ASSERT_TRUE(script.Open(midi, folder, nullptr));
    // The pictures found, and the name that climbs out of the folder not among them.
    std::vector<std::wstring> names;
    for (const auto& entry : script.Pictures().Entries())
        names.push_back(entry.name);
    EXPECT_EQ(names.size(), 4u);
    {
        ScriptRun run(script);
        for (const auto& [ms, lines] : byTime) {
            ASSERT_TRUE(run.Settle(ms)) << ms;
            for (const std::string& line : lines)
                EXPECT_EQ(CheckScreen(run.screen, line), "") << line;
            run.Release();
        }
        ASSERT_TRUE(run.Settle(10000));
        EXPECT_TRUE(run.thread->IsFinished());
        run.Release();
    }
    script.Close();
    midi->Release();
    folder->Release();
}

// Palette 1 shows index 1 red; planes 1 (colour 1) and 2 (colour 2) are
// shown at 100 and 4000.
Bytes TwoScenes() {
    SwrdBuilder script;
    script.Record(0, Cat({{0x21}, U16({1})}));
    script.Record(0, Cat({{0x41}, U16({1}), {1, 255, 0, 0}}));
    script.Record(0, Cat({{0x25}, U16({1, 640, 480}), {1}, U16({2, 640, 480}), {2}}));
    script.Record(0, Cat({{0x31}, U16({1})}));
    script.Record(100, Cat({{0x35}, U16({1, 0, 0})}));
    script.Record(3900, Cat({{0x35}, U16({2, 0, 0})}));
    script.Record(5000, {0x20});
    script.Record(0, {0x00});
    return script.data;
}

struct MemoryScript {
    explicit MemoryScript(const Bytes& data) {
        folder->Add(L"song.sry", data);
        EXPECT_TRUE(script.Open(midi, folder, nullptr));
    }
    ~MemoryScript() {
        script.Close();
        midi->Release();
        folder->Release();
    }
    MemoryFolder* folder = new MemoryFolder;
    IGixFile* midi = NamedFile(L"song.mid");
    ZrSwrdScript script;
};

// A seek back by more than 2.5 s plays the script again from its start; a
// shorter one keeps the screen.
TEST(SwrdThread, RewindsOfMoreThanTwoAndAHalfSecondsRestart) {
    struct Case {
        uint32_t back;
        uint8_t want;
    } cases[] = {{3000, 1}, {2000, 2}};
    for (const Case& c : cases) {
        MemoryScript memory(TwoScenes());
        ScriptRun run(memory.script);
        ASSERT_TRUE(run.Settle(4500));
        EXPECT_EQ(run.screen.Pixel(5, 5), 2);
        run.Release();
        const uint32_t back = 4500 - c.back;
        run.status.position = back;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (c.want == 1) {
            // Played again from the start: waiting for the record of 4000.
            ASSERT_TRUE(run.Settle(back));
        } else {
            // Still waiting for the end record.
            run.thread->Pause();
            EXPECT_EQ(ZrSwrdThreadAccess::RecordIndex(*run.thread), 8);
        }
        EXPECT_EQ(run.screen.Pixel(5, 5), c.want) << c.back;
        run.Release();
    }
}

// After its last record the script stays; when the song plays from before
// that record again, the script starts over.
TEST(SwrdThread, LoopAfterTheEndStartsTheScriptAgain) {
    MemoryScript memory(TwoScenes());
    ScriptRun run(memory.script);
    ASSERT_TRUE(run.Settle(20000));
    EXPECT_TRUE(run.thread->IsFinished());
    EXPECT_EQ(run.screen.Pixel(5, 5), 2);
    run.Release();
    run.status.position = 50;
    ASSERT_TRUE(WaitUntil([&] { return !run.thread->IsFinished(); }));
    ASSERT_TRUE(run.Settle(50));
    EXPECT_EQ(run.screen.Pixel(5, 5), 0);
    run.Release();
    ASSERT_TRUE(run.Settle(200));
    EXPECT_EQ(run.screen.Pixel(5, 5), 1);
    EXPECT_EQ(run.screen.Colors()[1].rgbRed, 255);
    run.Release();
}

// Records with a delta run once the previous record is due; deferred
// screen records wait for their own time.
TEST(SwrdThread, RecordsRunAtThePreviousDueTimeAndScreenRecordsAtTheirOwn) {
    SwrdBuilder script;
    script.Record(0, Cat({{0x21}, U16({1, 2})}));
    script.Record(0, Cat({{0x41}, U16({2}), {1, 0, 0, 255}}));
    script.Record(0, Cat({{0x25}, U16({1, 640, 480}), {1}}));
    script.Record(100, {0x20});
    script.Record(0, Cat({{0x35}, U16({1, 0, 0})}));
    script.Record(0, Cat({{0x31}, U16({2})}));
    script.Record(1000, Cat({{0x21}, U16({3})}));
    script.Record(1000, {0x20});
    MemoryScript memory(script.data);
    ScriptRun run(memory.script);
    ASSERT_TRUE(run.Settle(50));
    EXPECT_EQ(run.screen.Pixel(5, 5), 0);
    EXPECT_EQ(ZrSwrdThreadAccess::Commands(*run.thread).FindPalette(3), nullptr);
    run.Release();
    ASSERT_TRUE(run.Settle(150));
    EXPECT_EQ(run.screen.Pixel(5, 5), 1);
    EXPECT_EQ(run.screen.Colors()[1].rgbBlue, 255);
    // Palette 3 is due at 1100 but made right after 100.
    EXPECT_NE(ZrSwrdThreadAccess::Commands(*run.thread).FindPalette(3), nullptr);
    run.Release();
}

// Behind time the thread stops showing each step (at 250 ms in a scaled
// window, 2.5 s at the native size) and shows the whole screen once it is
// through.
TEST(SwrdThread, LateModeSkipsTheSteps) {
    SwrdBuilder script;
    script.Record(0, Cat({{0x25}, U16({1, 640, 480}), {1}}));
    for (int i = 0; i < 10; ++i)
        script.Record(100, Cat({{0x36}, U16({1, 0, 0, i * 20, 0, 10, 10})}));
    script.Record(100, {0x20});
    script.Record(0, {0x00});
    struct Case {
        RECT client;
        uint32_t position;
        size_t wantSteps;
    } cases[] = {
        {{0, 0, 640, 480}, 5000, 0},
        {{0, 0, 640, 480}, 2000, 10},
        {{0, 0, 320, 240}, 2000, 0},
        {{0, 0, 320, 240}, 0, 10},
    };
    for (const Case& c : cases) {
        MemoryScript memory(script.data);
        ScriptRun run(memory.script, c.client);
        run.status.position = c.position;
        if (c.position == 0) {
            // On time: the song comes to each record's time once the thread
            // waits for it (a clock moved by a loop's turns ran slow on a
            // loaded machine and outlasted the wait), then past the end.
            for (const uint32_t due : memory.script.DueTimes()) {
                ASSERT_TRUE(run.Settle(due)) << due;
                run.Release();
            }
            ASSERT_TRUE(run.Settle(memory.script.DueTimes().back() + 1));
            ASSERT_TRUE(run.thread->IsFinished());
            run.Release();
        } else {
            ASSERT_TRUE(WaitUntil([&] { return run.thread->IsFinished(); }));
        }
        auto shown = run.target.Take();
        size_t steps = 0;
        for (const auto& s : shown)
            steps += !EqualRect(&s.rect, &c.client);
        EXPECT_EQ(steps, c.wantSteps) << c.client.right << " at " << c.position;
        // Having caught up, the whole screen is shown once more.
        ASSERT_FALSE(shown.empty());
        if (c.wantSteps == 0) {
            EXPECT_TRUE(EqualRect(&shown.back().rect, &c.client)) << c.position;
        }
    }
}

// While the song seeks, the thread waits in late mode and refreshes the
// window at most once a second; once the song plays at the record's time
// the screen is shown again.
TEST(SwrdThread, SeekingRefreshesOnceASecond) {
    MemoryScript memory(TwoScenes());
    ScriptRun run(memory.script);
    ASSERT_TRUE(run.Settle(50));
    run.target.Take();
    run.status.state = 4;
    run.Release();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const size_t refreshes = run.target.Take().size();
    EXPECT_GE(refreshes, 1u);
    EXPECT_LE(refreshes, 2u);
    run.status.state = 1;
    ASSERT_TRUE(run.Settle(150));
    EXPECT_EQ(run.screen.Pixel(5, 5), 1);
    EXPECT_FALSE(run.target.Take().empty());
    run.Release();
}

// The song's play position from the sequencer: each put record reaches the
// window at its due time and not before, and a seek back replays the script
// from its start. The song's clock moves only when the test moves it, and
// only once the thread has shown what fell due: a thread woken late on a
// loaded machine cannot make a put look late, and a put shown early is seen.
TEST(SwrdThread, FollowsASongOnTheSequencer) {
    MidiOutRecorder recorder({L"Dev0"});
    recorder.manualClock = true;
    ZrMidiOutSettings out;
    out.SetPort(0, L"Dev0");
    out.Reset = 0;
    out.midiOutReset = 0;
    ZrSeqSettings seq;
    ZrMidiSequencer sequencer;
    sequencer.ApplySettings(&seq, &out);
    const Bytes song = ReadFileBytes(FixtureFolder() + L"\\tempo.mid");
    ASSERT_FALSE(song.empty());
    IGixFile* midi = ZrMidiMemoryFile::Create(song, L"tempo.mid");
    ASSERT_EQ(sequencer.Open(midi, nullptr), 1);

    IGixFolder* folder = OpenFixtureFolder();
    ZrSwrdScript script;
    ASSERT_TRUE(script.Open(midi, folder, &sequencer.Data()->Parser()));
    std::vector<uint32_t> want;
    std::ifstream dues(std::filesystem::path(FixtureFolder() + L"\\tempo.txt"));
    for (uint32_t ms; dues >> ms;)
        want.push_back(ms);
    ASSERT_EQ(want.size(), 10u);

    ZrSwrdSurface screen(true);
    screen.Size(640, 480);
    ZrPlayStatus* status = &sequencer.status;
    RecordingTarget target(&status->position);
    {
        ZrSwrdThread thread(&screen, &script.Pictures(), &target);
        thread.Pause();
        thread.Begin(status, script.DueTimes().data(), int32_t(script.DueTimes().size()),
                     script.Bytes(), script.Size(), script.Header().eventStart,
                     RECT{0, 0, 640, 480});
        thread.Resume();
        // Puts are the 10 x 10 presentations; square i lies at x = 20 i.
        std::vector<std::pair<int, uint32_t>> found;
        auto collectPuts = [&] {
            for (const auto& s : target.Take())
                if (s.rect.right - s.rect.left == 10 && s.rect.bottom - s.rect.top == 10)
                    found.push_back({s.rect.left / 20, s.position});
        };
        // The song's time is the clock less the base the thread sets when it
        // starts or seeks: the clock is placed (never back) until the
        // position shows the song got there.
        auto moveSongTo = [&](uint32_t ms) {
            return WaitUntil([&] {
                const uint32_t wanted = status->clockBase + ms;
                if (int32_t(wanted - recorder.clock.load()) > 0)
                    recorder.clock = wanted;
                return status->state == 1 && status->position >= ms;
            });
        };
        // Plays the puts first..count-1: just before each one's time nothing
        // new is shown, at its time that put is.
        auto playPuts = [&](size_t count) {
            found.clear();
            for (size_t i = 0; i < count; ++i) {
                ASSERT_TRUE(moveSongTo(want[i] - 2)) << i;
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                collectPuts();
                ASSERT_EQ(found.size(), i) << "put " << i << " shown before its time";
                ASSERT_TRUE(moveSongTo(want[i])) << i;
                ASSERT_TRUE(WaitUntil([&] {
                    collectPuts();
                    return found.size() > i;
                })) << i;
                EXPECT_EQ(found[i].first, int(i));
                EXPECT_EQ(found[i].second, want[i]) << i;
            }
        };
        ASSERT_TRUE(sequencer.Play(0, 0, 0));
        playPuts(9);
        // Back from 4 s to 0.5 s: the screen is cleared and the script plays
        // again from its start, each put at its time.
        sequencer.Stop();
        ASSERT_TRUE(sequencer.Play(500, 0, 0));
        target.Take();
        playPuts(10);
        ASSERT_TRUE(WaitUntil([&] {
            if (!thread.IsFinished())
                moveSongTo(status->position + 100);
            return thread.IsFinished();
        }));
        sequencer.Stop();
    }
    EXPECT_EQ(screen.Pixel(5, 5), 1);
    script.Close();
    folder->Release();
    midi->Release();
}

}  // namespace
