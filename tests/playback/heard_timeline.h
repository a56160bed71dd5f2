// What a listener heard from zrwavout devices on their real clock, rebuilt
// from the library's call log: a device plays its frames at its sample rate
// from the moment they are written, one after the other, and a reset throws
// away what is still queued. Times are the log's microseconds (one clock for
// every device of the library).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct HeardTimeline {
    struct Write {
        uint32_t device;
        double beginUs;  // when its first frame is heard
        uint64_t frames;
        uint32_t rate;
    };
    std::vector<Write> writes;  // frames > 0 only, in log order
    uint64_t discarded = 0;     // frames queued at the resets, all devices
    int resets = 0;
    double longestSilenceUs = 0.0;  // between the first heard frame and the last
    double endUs = 0.0;             // when the last frame written was heard out

    // When frame `frame` of everything device `device` was sent is heard;
    // -1 when it never was written.
    double HeardAt(uint32_t device, uint64_t frame) const {
        for (const Write& w : writes) {
            if (w.device != device)
                continue;
            if (frame < w.frames)
                return w.beginUs + static_cast<double>(frame) * 1e6 / w.rate;
            frame -= w.frames;
        }
        return -1.0;
    }
};

// The value of "name=" in a log line's details, 0 when absent.
inline uint64_t LogNumber(const std::string& details, const char* name) {
    const std::string key = std::string(" ") + name + "=";
    const size_t at = (" " + details).find(key);
    return at == std::string::npos
               ? 0
               : std::strtoull(details.c_str() + at + key.size() - 1, nullptr, 10);
}

inline HeardTimeline ReadHeardTimeline(const std::string& log) {
    HeardTimeline timeline;
    std::map<uint32_t, uint32_t> rates;
    std::map<uint32_t, double> playEnd;  // per device: when its queue runs out
    bool started = false;
    std::istringstream lines(log);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        double us = 0.0;
        uint32_t device = 0;
        std::string call;
        if (!(fields >> us >> device >> call))
            continue;
        const std::string details =
            line.substr(std::min(line.size(), line.find(call) + call.size()));
        if (call == "Open") {
            rates[device] = static_cast<uint32_t>(LogNumber(details, "rate"));
        } else if (call == "Write" && details.find("-> 1") != std::string::npos) {
            const uint64_t frames = LogNumber(details, "frames");
            const uint32_t rate = rates[device];
            if (!frames || !rate)
                continue;
            if (started && us > timeline.endUs)
                timeline.longestSilenceUs =
                    std::max(timeline.longestSilenceUs, us - timeline.endUs);
            const double begin = std::max(playEnd[device], us);
            timeline.writes.push_back({device, begin, frames, rate});
            playEnd[device] = begin + static_cast<double>(frames) * 1e6 / rate;
            timeline.endUs = std::max(timeline.endUs, playEnd[device]);
            started = true;
        } else if (call == "Reset") {
            ++timeline.resets;
            timeline.discarded += LogNumber(details, "queued");
            playEnd[device] = us;
        }
    }
    return timeline;
}
