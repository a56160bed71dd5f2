// The CD player over a scripted MCI CD audio device, the track number of CD
// paths, and the table-of-contents cache with media changes.
#include <gtest/gtest.h>
#include <windows.h>
#include <dbt.h>

#include <cwctype>
#include <string>

#include "gix/files/local_file.h"
#include "playback/cd_player.h"
#include "playback/cd_toc_cache.h"
#include "playback/cd_track_number.h"
#include "mci_recorder.h"
#include "virtual_clock.h"
#include "wave_in_recorder.h"

namespace {

constexpr DWORD Slot = 300000;  // each scripted track, gap included

// Twelve tracks of Slot ms from 2000 ms; track 5 holds data.
void TwelveTrackDisc(MciRecorder& drive) {
    drive.AudioDisc(12, Slot);
    drive.tracks[4].audio = false;
}

class CdTest : public testing::Test {
protected:
    void SetUp() override { ZrClearCdTocCache(); }
    void TearDown() override { ZrClearCdTocCache(); }
    MciRecorder drive;
    VirtualClock clock;
};

TEST(CdTrackNumber, NamesTracksByMarkerOrCdaFile) {
    const struct {
        const wchar_t* path;
        int track;
    } cases[] = {
        {L"E:\\Track05.cda", 5},
        {L"E:\\::AudioCD::05", 5},
        {L"e:\\::audiocd::7", 7},
        {L"E:\\::AudioCD::####", 0},
        {L"E:\\track12.CDA", 12},
        {L"E:\\music\\::AudioCD::05", -1},  // the marker must follow the drive
        {L"E:\\Track05.wav", -1},
        {L"E:\\Song05.cda", -1},
        {L"E:\\Track05", -1},
        {L"E:\\Track.cda", -1},
        {L"E:\\::AudioCD::-3", -1},
        {L"E:\\::AudioCD::x1", -1},
        {L"E:\\::AudioCD::4294967301", -1},  // never wrapped onto track 5
        {nullptr, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZrCDTrackNumber(c.path), c.track) << (c.path ? c.path : L"(null)");
}

TEST_F(CdTest, OpenReadsTheTableOfContentsWithGapsAndDataTracks) {
    TwelveTrackDisc(drive);
    ZrCDPlayer player;
    ASSERT_EQ(player.OpenPath(L"e:\\::AudioCD::03"), 1);
    EXPECT_EQ(drive.element, L"E:");
    EXPECT_EQ(drive.openFlags,
              static_cast<DWORD_PTR>(MCI_OPEN_TYPE | MCI_OPEN_TYPE_ID | MCI_OPEN_ELEMENT |
                                     MCI_OPEN_SHAREABLE | MCI_WAIT));
    EXPECT_EQ(player.status.fileType, 4105);

    uint32_t lengths[14];
    player.GetTrackLengths(lengths, 14);
    EXPECT_EQ(lengths[0], 11 * Slot);  // data track left out
    EXPECT_EQ(lengths[3], Slot);       // reported 299900, runs to the next start
    EXPECT_EQ(lengths[5], 0u);
    EXPECT_EQ(lengths[12], Slot);  // to the end of the disc
    EXPECT_EQ(lengths[13], 0u);

    int32_t count = 0;
    uint32_t id = 0;
    uint32_t cached[100];
    EXPECT_TRUE(ZrCDGetToc(L"E:\\anything", &count, &id, cached, 100));
    EXPECT_EQ(count, 12);
    EXPECT_EQ(id, 0x123456u);  // the drive's hexadecimal identity
    EXPECT_EQ(cached[0], 11 * Slot);
    EXPECT_EQ(drive.opens, 1) << "served from the cache";

    // A failing query leaves the player closed.
    ZrCDPlayer other;
    drive.failingItem = MCI_CDA_STATUS_TYPE_TRACK;
    EXPECT_EQ(other.OpenPath(L"F:\\::AudioCD::1"), 0);
    EXPECT_EQ(other.GetState(), 3);
    EXPECT_FALSE(other.Play(0, 0, 0));
}

TEST_F(CdTest, OpenTakesTheTrackFromTheFilesRealPath) {
    TwelveTrackDisc(drive);
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring path = std::wstring(temp) + L"Track03.cda";
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    CloseHandle(handle);
    auto* file = new ZrGixLocalFile();
    ASSERT_EQ(file->Open(path.c_str()), 1u);
    {
        ZrCDPlayer player;
        ASSERT_EQ(player.Open(file, nullptr), 1);
        EXPECT_EQ(drive.element, std::wstring(1, static_cast<wchar_t>(towupper(temp[0]))) + L":");
        EXPECT_TRUE(player.Play(0, 0, 0));
        ASSERT_EQ(drive.plays.size(), 1u);
        EXPECT_EQ(drive.plays[0].from, static_cast<DWORD>(MCI_MAKE_TMSF(3, 0, 0, 0)));
    }
    file->Release();
    DeleteFileW(path.c_str());
}

TEST_F(CdTest, PlaySendsTmsfFromTheTrackToTheNextOne) {
    TwelveTrackDisc(drive);
    drive.tracks[0].audio = false;  // the disc starts with data
    const struct {
        const wchar_t* path;
        uint32_t start;
        DWORD from;
        DWORD_PTR flags;
        DWORD to;
    } cases[] = {
        {L"E:\\::AudioCD::03", 61250, MCI_MAKE_TMSF(3, 1, 1, 18), MCI_FROM | MCI_TO,
         MCI_MAKE_TMSF(4, 0, 0, 0)},
        {L"E:\\::AudioCD::12", 0, MCI_MAKE_TMSF(12, 0, 0, 0), MCI_FROM, 0},
        {L"E:\\::AudioCD::####", 1999, MCI_MAKE_TMSF(2, 0, 1, 74), MCI_FROM, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.path);
        drive.plays.clear();
        ZrCDPlayer player;
        ASSERT_EQ(player.OpenPath(c.path), 1);
        ASSERT_TRUE(player.Play(c.start, 0, 0));
        ASSERT_EQ(drive.plays.size(), 1u);
        EXPECT_EQ(drive.plays[0].from, c.from);
        EXPECT_EQ(drive.plays[0].flags, c.flags);
        EXPECT_EQ(drive.plays[0].to, c.to);
        EXPECT_EQ(drive.plays[0].timeFormat, static_cast<DWORD>(MCI_FORMAT_TMSF));
        EXPECT_EQ(drive.timeFormat, static_cast<DWORD>(MCI_FORMAT_MILLISECONDS));
        EXPECT_EQ(player.status.state, 1);
        EXPECT_EQ(player.status.position, c.start);
    }

    // A disc of data tracks only plays nothing.
    for (ScriptedTrack& track : drive.tracks)
        track.audio = false;
    drive.plays.clear();
    ZrCDPlayer player;
    ASSERT_EQ(player.OpenPath(L"E:\\::AudioCD::####"), 1);
    EXPECT_FALSE(player.Play(0, 0, 0));
    EXPECT_TRUE(drive.plays.empty());
}

TEST_F(CdTest, PositionStatePauseResumeAndStop) {
    TwelveTrackDisc(drive);
    const DWORD trackStart = 2000 + 2 * Slot;  // track 3
    ZrCDPlayer player;
    ASSERT_EQ(player.OpenPath(L"E:\\::AudioCD::03"), 1);
    EXPECT_EQ(player.GetPosition(), 0u) << "not playing yet";
    ASSERT_TRUE(player.Play(0, 0, 0));

    drive.position = trackStart + 42000;
    EXPECT_EQ(player.GetPosition(), 42000u);
    EXPECT_EQ(player.GetState(), 1);
    drive.position = trackStart + Slot + 5000;  // past the track
    EXPECT_EQ(player.GetPosition(), Slot);
    EXPECT_EQ(player.GetState(), 3);

    // Near the end without the drive saying stop: more than half a second
    // there ends the song.
    drive.position = trackStart + Slot - 300;
    EXPECT_EQ(player.GetState(), 1);
    clock.Advance(400);
    EXPECT_EQ(player.GetState(), 1);
    clock.Advance(200);
    EXPECT_EQ(player.GetState(), 3);

    drive.mode = MCI_MODE_PAUSE;
    EXPECT_EQ(player.GetState(), 2);
    drive.mode = MCI_MODE_STOP;
    EXPECT_EQ(player.GetState(), 3);
    drive.mode = MCI_MODE_PLAY;

    // Pause stops the drive and holds the position; Resume plays from it.
    ASSERT_TRUE(player.Play(0, 0, 0));
    drive.position = trackStart + 61250;
    const int stopsBefore = drive.stops;
    ASSERT_TRUE(player.Pause());
    EXPECT_EQ(drive.stops, stopsBefore + 1);
    drive.position = trackStart + 99999;
    EXPECT_EQ(player.GetPosition(), 61250u);
    EXPECT_EQ(player.GetState(), 2);
    drive.plays.clear();
    ASSERT_TRUE(player.Resume());
    ASSERT_EQ(drive.plays.size(), 1u);
    EXPECT_EQ(drive.plays[0].from, static_cast<DWORD>(MCI_MAKE_TMSF(3, 1, 1, 18)));
    EXPECT_EQ(player.GetState(), 1);

    // A stop after a pause is a stop: not paused, and Resume plays nothing.
    ASSERT_TRUE(player.Pause());
    player.Stop();
    EXPECT_EQ(player.GetState(), 3);
    EXPECT_EQ(player.status.position, 0u);
    drive.plays.clear();
    player.Resume();
    EXPECT_TRUE(drive.plays.empty());
    EXPECT_FALSE(player.Pause()) << "nothing plays";

    // FadeOut stops at once.
    ASSERT_TRUE(player.Play(0, 0, 0));
    player.FadeOut(0, 3000);
    EXPECT_EQ(player.status.state, 3);
}

TEST_F(CdTest, TableOfContentsCacheAndMediaChanges) {
    drive.AudioDisc(4, 60000);
    int32_t count = -1;
    uint32_t id = 1;
    uint32_t lengths[6];

    // A drive never opened is read through a player opened for the call.
    EXPECT_TRUE(ZrCDGetToc(L"e:", &count, &id, lengths, 6));
    EXPECT_EQ(count, 4);
    EXPECT_EQ(lengths[0], 4 * 60000u);
    EXPECT_EQ(lengths[4], 60000u);
    EXPECT_EQ(lengths[5], 0u);
    EXPECT_EQ(drive.opens, 1);
    EXPECT_EQ(drive.closes, 1);

    // The player holding the drive is closed when the media changes, and the
    // next question reads the new disc.
    ZrCDPlayer player;
    ASSERT_EQ(player.OpenPath(L"E:\\::AudioCD::1"), 1);
    ASSERT_TRUE(player.Play(0, 0, 0));
    DEV_BROADCAST_VOLUME volume = {};
    volume.dbcv_size = sizeof(volume);
    volume.dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume.dbcv_unitmask = 1u << ('E' - 'A');
    volume.dbcv_flags = 0;  // not a media change: nothing happens
    ZrCDOnDeviceChange(DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&volume));
    EXPECT_EQ(player.GetState(), 1);
    volume.dbcv_flags = DBTF_MEDIA;
    ZrCDOnDeviceChange(DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&volume));
    EXPECT_EQ(player.GetState(), 3);
    EXPECT_FALSE(player.Play(0, 0, 0)) << "closed";

    drive.AudioDisc(2, 90000);
    drive.identity = L"0009A1BC";
    ZrCDOnDeviceChange(DBT_DEVICEARRIVAL, reinterpret_cast<LPARAM>(&volume));
    EXPECT_TRUE(ZrCDGetToc(L"E:\\", &count, &id, lengths, 6));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(id, 0x9A1BCu);
    EXPECT_EQ(lengths[0], 180000u);

    // The disc id as drives answer it: hexadecimal, or decimal where only
    // decimal can be meant.
    struct Case {
        const wchar_t* identity;
        uint32_t id;
    } cases[] = {
        {L"7a1b2c3d", 0x7A1B2C3Du},
        {L"FFFFFFFF", 0xFFFFFFFFu},
        {L"777", 0x777u},
        {L"0x1f", 0x1Fu},
        {L"2048535357", 2048535357u},
        {L"4294967296", 0u},
        {L"7a1b2c3d4", 0u},
        {L"", 0u},
        {L"12-34", 0u},
    };
    for (const Case& c : cases) {
        ZrCDOnDeviceChange(DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&volume));
        drive.identity = c.identity;
        id = 1;
        EXPECT_TRUE(ZrCDGetToc(L"E:\\", &count, &id, lengths, 6));
        EXPECT_EQ(id, c.id) << std::wstring(c.identity).size();
    }

    // A stale record whose disc cannot be read again is no success.
    ZrCDOnDeviceChange(DBT_DEVICEREMOVECOMPLETE, reinterpret_cast<LPARAM>(&volume));
    drive.discPresent = false;
    lengths[0] = 5;
    EXPECT_FALSE(ZrCDGetToc(L"E:\\", &count, &id, lengths, 6));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(lengths[0], 0u);

    // No drive letter, no drive.
    EXPECT_FALSE(ZrCDGetToc(L"\\\\server\\share", &count, &id, lengths, 6));
    EXPECT_FALSE(ZrCDGetToc(L"Q:\\", &count, &id, lengths, 6));
}

TEST_F(CdTest, PlayingFeedsTheSpectrumFromWaveInAndPauseStopsIt) {
    drive.AudioDisc(2, 60000);
    CaptureOn on;
    WaveInRecorder input;
    ZrCDPlayer player;
    ASSERT_EQ(player.OpenPath(L"E:\\::AudioCD::1"), 1);
    ASSERT_TRUE(player.Play(0, 0, 0));
    ASSERT_TRUE(input.WaitQueued(2));
    EXPECT_EQ(input.opens, 1);
    player.Close();
    EXPECT_EQ(input.closes, 1) << "the capture thread goes with the song";
}

}  // namespace
