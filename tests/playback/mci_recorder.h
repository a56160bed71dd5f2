// Stands in for the MCI CD audio device: plays a scripted disc with its table
// of contents, a mode and a position that the test sets, and records the
// commands it was sent.
#pragma once
#include <windows.h>
#include <mmsystem.h>

#include <string>
#include <vector>

#include "playback/mci_api.h"

struct ScriptedTrack {
    DWORD start;   // ms on the disc
    DWORD length;  // what the drive reports for the track
    bool audio;
};

struct MciPlayCommand {
    DWORD_PTR flags;
    DWORD from;
    DWORD to;
    DWORD timeFormat;  // in force when the command came
};

class MciRecorder {
public:
    MciRecorder() : saved(ZrMciCalls) {
        current = this;
        ZrMciCalls.sendCommand = Send;
    }
    ~MciRecorder() {
        ZrMciCalls = saved;
        current = nullptr;
    }
    MciRecorder(const MciRecorder&) = delete;
    MciRecorder& operator=(const MciRecorder&) = delete;

    // The disc in the drive; none: the device does not open.
    bool discPresent = true;
    std::vector<ScriptedTrack> tracks;
    DWORD discLength = 0;
    std::wstring identity = L"123456";
    // The drive's answers while playing.
    DWORD mode = MCI_MODE_PLAY;
    DWORD position = 0;  // ms on the disc
    // A status item whose query fails (0: none).
    DWORD failingItem = 0;

    int opens = 0, closes = 0, stops = 0;
    std::wstring element;
    DWORD_PTR openFlags = 0;
    std::vector<MciPlayCommand> plays;
    DWORD timeFormat = MCI_FORMAT_MILLISECONDS;

    // A disc of count audio tracks of lengthMs each, back to back from 2000 ms.
    void AudioDisc(int count, DWORD lengthMs) {
        tracks.clear();
        for (int i = 0; i < count; ++i)
            tracks.push_back({2000 + static_cast<DWORD>(i) * lengthMs, lengthMs - 100, true});
        discLength = 2000 + static_cast<DWORD>(count) * lengthMs;
    }

private:
    static constexpr MCIDEVICEID Device = 7;

    static MCIERROR WINAPI Send(MCIDEVICEID device, UINT message, DWORD_PTR flags,
                                DWORD_PTR params) {
        MciRecorder& self = *current;
        if (message == MCI_OPEN) {
            auto* open = reinterpret_cast<MCI_OPEN_PARMSW*>(params);
            ++self.opens;
            self.openFlags = flags;
            self.element = open->lpstrElementName ? open->lpstrElementName : L"";
            if (!self.discPresent ||
                reinterpret_cast<DWORD_PTR>(open->lpstrDeviceType) != MCI_DEVTYPE_CD_AUDIO)
                return MCIERR_DEVICE_NOT_READY;
            open->wDeviceID = Device;
            return 0;
        }
        if (device != Device)
            return MCIERR_INVALID_DEVICE_ID;
        switch (message) {
        case MCI_CLOSE: ++self.closes; return 0;
        case MCI_SET:
            if (flags & MCI_SET_TIME_FORMAT)
                self.timeFormat = reinterpret_cast<MCI_SET_PARMS*>(params)->dwTimeFormat;
            return 0;
        case MCI_STOP:
            ++self.stops;
            self.mode = MCI_MODE_STOP;
            return 0;
        case MCI_PLAY: {
            auto* play = reinterpret_cast<MCI_PLAY_PARMS*>(params);
            self.plays.push_back({flags, play->dwFrom, play->dwTo, self.timeFormat});
            self.mode = MCI_MODE_PLAY;
            return 0;
        }
        case MCI_INFO: {
            auto* info = reinterpret_cast<MCI_INFO_PARMSW*>(params);
            lstrcpynW(info->lpstrReturn, self.identity.c_str(), static_cast<int>(info->dwRetSize));
            return 0;
        }
        case MCI_STATUS: return self.Status(flags, *reinterpret_cast<MCI_STATUS_PARMS*>(params));
        default: return MCIERR_UNRECOGNIZED_COMMAND;
        }
    }

    MCIERROR Status(DWORD_PTR flags, MCI_STATUS_PARMS& status) {
        if (status.dwItem == failingItem)
            return MCIERR_HARDWARE;
        const bool byTrack = (flags & MCI_TRACK) != 0;
        if (byTrack && (status.dwTrack < 1 || status.dwTrack > tracks.size()))
            return MCIERR_OUTOFRANGE;
        const ScriptedTrack* track = byTrack ? &tracks[status.dwTrack - 1] : nullptr;
        switch (status.dwItem) {
        case MCI_STATUS_NUMBER_OF_TRACKS: status.dwReturn = tracks.size(); return 0;
        case MCI_STATUS_LENGTH: status.dwReturn = track ? track->length : discLength; return 0;
        case MCI_STATUS_POSITION: status.dwReturn = track ? track->start : position; return 0;
        case MCI_CDA_STATUS_TYPE_TRACK:
            status.dwReturn = track && track->audio ? MCI_CDA_TRACK_AUDIO : MCI_CDA_TRACK_OTHER;
            return 0;
        case MCI_STATUS_MODE: status.dwReturn = mode; return 0;
        default: return MCIERR_UNSUPPORTED_FUNCTION;
        }
    }

    static inline MciRecorder* current = nullptr;
    ZrMciApi saved;
};
