/*
 * Turns the bytes of a Standard MIDI File into events timed in milliseconds. ReadSmf checks the
 * header, then hands each track chunk to ReadTrack through a Reader bounded to that chunk, and the
 * tracks fill one shared event list and one shared tempo map, both in ticks. Ticks become ms only
 * after the last track, because a tempo read from one track applies to the events of all. A failed
 * check returns early with valid false and no events or tempos.
 */
#include "tests/e2e/smf_events.h"

#include <algorithm>
#include <map>

namespace {

// A cursor over bytes from up to, but not including, to. It refers to the string without copying
// it, so the string must outlive it.
class Reader {
public:
    Reader(const std::string& data, size_t from, size_t to) : bytes(data), at(from), end(to) {}

    bool More() const { return at < end; }
    bool Byte(uint8_t* out) {
        if (at >= end)
            return false;
        *out = static_cast<uint8_t>(bytes[at++]);
        return true;
    }
    // Seven bits a byte, high bit set while more follow: 81 48 gives 1 << 7 | 0x48 = 200. A fourth
    // byte that still has the high bit fails.
    bool VarLen(uint32_t* out) {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b;
            if (!Byte(&b))
                return false;
            value = value << 7 | (b & 0x7F);
            if (!(b & 0x80)) {
                *out = value;
                return true;
            }
        }
        return false;
    }
    bool Take(uint32_t count, std::vector<uint8_t>* out) {
        // Compared with what is left, since at + count could wrap for a huge count.
        if (end - at < count)
            return false;
        out->insert(out->end(), bytes.begin() + static_cast<long>(at),
                    bytes.begin() + static_cast<long>(at + count));
        at += count;
        return true;
    }

private:
    const std::string& bytes;
    size_t at;
    size_t end;
};

// Big-endian number of up to 4 bytes; the caller checks the bounds first.
uint32_t Big(const std::string& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = 0; i < width; ++i)
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

struct TickEvent {
    uint64_t tick;
    int port;
    std::vector<uint8_t> bytes;
};

// Reads one track's events; tempo changes go to the map.
bool ReadTrack(Reader& track, std::vector<TickEvent>* events,
               std::multimap<uint64_t, uint32_t>* tempoMap) {
    uint64_t tick = 0;
    int port = 0;
    uint8_t running = 0;
    while (track.More()) {
        uint32_t delta;
        uint8_t status;
        if (!track.VarLen(&delta) || !track.Byte(&status))
            return false;
        tick += delta;
        std::vector<uint8_t> data;
        if (status == 0xFF) {
            uint8_t type;
            uint32_t length;
            if (!track.Byte(&type) || !track.VarLen(&length) || !track.Take(length, &data))
                return false;
            // The tempo bytes 07 A1 20 give 500000. A port holds for the track's later events
            // until the next one.
            if (type == 0x51 && length == 3)
                tempoMap->emplace(tick, uint32_t(data[0]) << 16 | data[1] << 8 | data[2]);
            else if (type == 0x21 && length == 1)
                port = data[0];
            else if (type == 0x2F)
                return true;
            continue;
        }
        if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            data.push_back(status);
            if (!track.VarLen(&length) || !track.Take(length, &data))
                return false;
            events->push_back({tick, port, data});
            continue;
        }
        // Running status: this byte is already the first data byte, so the last channel status is
        // put before it.
        if (status < 0x80) {
            if (!running)
                return false;
            data.push_back(running);
            data.push_back(status);
            status = running;
        } else {
            running = status;
            data.push_back(status);
        }
        // C0-DF carry one data byte. Under running status 90, data already holds two bytes and one
        // more is taken; under C0, none.
        const uint32_t size = (status & 0xE0) == 0xC0 ? 2 : 3;
        if (!track.Take(size - static_cast<uint32_t>(data.size()), &data))
            return false;
        events->push_back({tick, port, data});
    }
    return false;  // no end-of-track event
}

}  // namespace

SmfContents ReadSmf(const std::string& bytes) {
    SmfContents smf;
    if (bytes.size() < 14 || bytes.compare(0, 4, "MThd") != 0 || Big(bytes, 4, 4) != 6)
        return smf;
    smf.format = static_cast<int>(Big(bytes, 8, 2));
    smf.tracks = static_cast<int>(Big(bytes, 10, 2));
    smf.division = static_cast<int>(Big(bytes, 12, 2));
    if (smf.division <= 0 || smf.division >= 0x8000)
        return smf;  // SMPTE time is not used here
    std::vector<TickEvent> events;
    std::multimap<uint64_t, uint32_t> tempoMap;
    size_t at = 14;
    for (int t = 0; t < smf.tracks; ++t) {
        if (at + 8 > bytes.size() || bytes.compare(at, 4, "MTrk") != 0)
            return smf;
        const size_t length = Big(bytes, at + 4, 4);
        if (at + 8 + length > bytes.size())
            return smf;
        Reader track(bytes, at + 8, at + 8 + length);
        if (!ReadTrack(track, &events, &tempoMap))
            return smf;
        // Steps by the declared length, wherever the end-of-track event stood.
        at += 8 + length;
    }
    // Stable, so events at one tick stay in track order.
    std::stable_sort(events.begin(), events.end(),
                     [](const TickEvent& a, const TickEvent& b) { return a.tick < b.tick; });
    for (const auto& tempo : tempoMap)
        smf.tempos.push_back(tempo.second);
    for (const TickEvent& event : events) {
        // Sum the tempo map's stretches up to the event.
        double ms = 0.0;
        uint64_t from = 0;
        uint32_t tempo = 500000;
        // With division 480 and a change to 250000 at tick 480, an event at tick 960 gets 500 +
        // 250 = 750 ms.
        for (const auto& change : tempoMap) {
            if (change.first >= event.tick)
                break;
            ms += static_cast<double>(change.first - from) * tempo / 1000.0 / smf.division;
            from = change.first;
            tempo = change.second;
        }
        ms += static_cast<double>(event.tick - from) * tempo / 1000.0 / smf.division;
        smf.events.push_back({ms, event.port, event.bytes});
    }
    smf.valid = true;
    return smf;
}
