// Builds small Standard MIDI Files byte by byte for the reader's tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

// One track's events: delta times and raw event bytes.
class TrackBuilder {
public:
    // Only the delta is encoded; the bytes go in unchecked and exactly as given. Leaving out the
    // status byte therefore makes a running status event, and a malformed event stays malformed.
    TrackBuilder& Event(uint32_t delta, std::initializer_list<uint8_t> bytes) {
        VarLen(delta);
        data.insert(data.end(), bytes);
        return *this;
    }
    // The length written is the byte count of the text, so a multi-byte UTF-8 character counts
    // once per byte.
    TrackBuilder& Meta(uint32_t delta, uint8_t type, const std::string& text) {
        VarLen(delta);
        data.push_back(0xFF);
        data.push_back(type);
        VarLen(uint32_t(text.size()));
        data.insert(data.end(), text.begin(), text.end());
        return *this;
    }
    // The tempo is microseconds per quarter note in three big-endian bytes: 250000 is 0x03D090 and
    // goes out as 03 D0 90. Bits above the 24th are dropped.
    TrackBuilder& Tempo(uint32_t delta, uint32_t tempo) {
        return Event(delta,
                     {0xFF, 0x51, 0x03, uint8_t(tempo >> 16), uint8_t(tempo >> 8), uint8_t(tempo)});
    }
    // The length covers what follows F0, including a closing F7 if the caller passes one; none is
    // added.
    TrackBuilder& SysEx(uint32_t delta, std::initializer_list<uint8_t> bytesAfterF0) {
        VarLen(delta);
        data.push_back(0xF0);
        VarLen(uint32_t(bytesAfterF0.size()));
        data.insert(data.end(), bytesAfterF0);
        return *this;
    }
    TrackBuilder& End(uint32_t delta = 0) { return Event(delta, {0xFF, 0x2F, 0x00}); }
    // Writes no delta, so the caller supplies it, or leaves it out to place stray bytes in the
    // track.
    TrackBuilder& Raw(std::initializer_list<uint8_t> bytes) {
        data.insert(data.end(), bytes);
        return *this;
    }
    // Seven-bit groups are collected lowest first and then written in reverse. The value 200 is
    // stored as 48, 81 and goes out as 81 48. Five bytes are enough for 32 bits.
    void VarLen(uint32_t value) {
        uint8_t buffer[5];
        int n = 0;
        buffer[n++] = value & 0x7F;
        // The lowest group, stored before this loop, is written last, so it alone lacks the
        // continuation bit 0x80.
        while (value >>= 7)
            buffer[n++] = uint8_t(0x80 | (value & 0x7F));
        while (n > 0)
            data.push_back(buffer[--n]);
    }
    Bytes data;
};

inline void PutBe32(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// The track count comes from the vector, whatever the format says. No end of track is added, so
// each track must bring its own if it is to have one.
inline Bytes Smf(uint16_t format, uint16_t division, const std::vector<TrackBuilder>& tracks) {
    Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    out.push_back(uint8_t(format >> 8));
    out.push_back(uint8_t(format));
    out.push_back(uint8_t(tracks.size() >> 8));
    out.push_back(uint8_t(tracks.size()));
    out.push_back(uint8_t(division >> 8));
    out.push_back(uint8_t(division));
    for (const auto& t : tracks) {
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        PutBe32(out, uint32_t(t.data.size()));
        out.insert(out.end(), t.data.begin(), t.data.end());
    }
    return out;
}

inline void PutLe32(Bytes& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 24));
}

// The SMF inside a RIFF RMID form.
inline Bytes Rmid(const Bytes& smf) {
    Bytes out = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header: 12 is "RMID", "data" and the data length, 4
    // bytes each.
    PutLe32(out, uint32_t(smf.size() + 12));
    out.insert(out.end(), {'R', 'M', 'I', 'D', 'd', 'a', 't', 'a'});
    PutLe32(out, uint32_t(smf.size()));
    out.insert(out.end(), smf.begin(), smf.end());
    return out;
}

// The SMF inside a RIFF RMID form whose LIST INFO chunk (a name) comes
// before the data chunk.
inline Bytes RmidListFirst(const Bytes& smf) {
    // The LIST size 0x0E is 14: "INFO", "INAM" and the INAM size at 4 bytes each, then the 2 bytes
    // of the name.
    static const char head[] = "RIFF\0\0\0\0RMID"
                               "LIST\x0E\0\0\0INFO"
                               "INAM\x02\0\0\0x\0"
                               "data";
    // The array holds zeros inside, so its length comes from sizeof, less the terminator the
    // literal adds.
    Bytes out(head, head + sizeof(head) - 1);
    PutLe32(out, uint32_t(smf.size()));
    out.insert(out.end(), smf.begin(), smf.end());
    // The size is known only now, so it replaces the four zeros at offset 4, low byte first.
    uint32_t riff = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + i] = uint8_t(riff >> (8 * i));
    return out;
}

// A chunk of any kind: its id, big-endian length and body.
inline Bytes Chunk(const char* id, const Bytes& body) {
    // Reads exactly four characters, so the id must not be shorter.
    Bytes out(id, id + 4);
    PutBe32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// The SMF behind a 128-byte MacBinary header.
inline Bytes MacBinary(const Bytes& smf) {
    Bytes out(128, 0);
    out[1] = 4;
    out.insert(out.end(), {'t', 'e', 's', 't'});
    out.resize(128);
    out.insert(out.end(), smf.begin(), smf.end());
    return out;
}
