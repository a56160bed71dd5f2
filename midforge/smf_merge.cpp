/*
 * Merges the MTrk chunks of a format-1 image into one chunk in time order. Arrays indexed by track
 * hold the read position, the time left until the next event and the last status, channel and
 * port; order lists the running tracks, the one due next in front. Each round copies the front
 * track's event, reads the delta behind it and files the track back into order. Status and port
 * are also followed for the output, where neighbouring events may come from different tracks.
 */
#include "midforge/smf_merge.h"

#include <stdlib.h>
#include <string.h>

#include "midforge/track_buffer.h"
#include "midforge/tracked_memory.h"

namespace {

struct MergeInput {
    const uint8_t* image;
    uint32_t size;
};

[[noreturn]] void dataError() {
    fatal(1, "SMF data error.");
}

uint8_t readByte(const MergeInput& in, uint32_t& pos, uint32_t end) {
    if (pos >= end || pos >= in.size)
        dataError();
    return in.image[pos++];
}

// Takes seven bits per byte, high group first, so 0x81 0x00 gives 128. Four bytes hold at most
// 0x0FFFFFFF, so the signed result is never negative; a fourth byte with bit 7 set ends in
// dataError.
int32_t readVarLen(const MergeInput& in, uint32_t& pos, uint32_t end) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        uint8_t b = readByte(in, pos, end);
        value = value << 7 | (b & 0x7F);
        if (!(b & 0x80))
            return static_cast<int32_t>(value);
    }
    dataError();
}

void putBytes(TrackBuffer& out, const uint8_t* bytes, uint32_t count) {
    out.reserve(count);
    memcpy(out.data + out.length, bytes, count);
    out.length += count;
}

}  // namespace

uint8_t* smf1to0(uint8_t* image, uint32_t& size) {
    MergeInput in{image, size};
    if (size < 14 || image[9] != 1)
        fatal(1, "this is not format1 file.");
    uint32_t trackCount = static_cast<uint32_t>(image[10] << 8 | image[11]);

    uint32_t* position =
        static_cast<uint32_t*>(mmCalloc(trackCount * sizeof(uint32_t) + 1, "Mpos"));
    uint32_t* chunkEnd =
        static_cast<uint32_t*>(mmCalloc(trackCount * sizeof(uint32_t) + 1, "Mend"));
    int32_t* delta = static_cast<int32_t*>(mmCalloc(trackCount * sizeof(int32_t) + 1, "delta"));
    // The last channel status of each track: the writer lets a channel
    // message after a meta event leave its status byte out, so running
    // status follows the last channel message, not the last event.
    uint8_t* status = static_cast<uint8_t*>(mmCalloc(trackCount + 1, "statusByte"));
    uint8_t* channel = static_cast<uint8_t*>(mmCalloc(trackCount + 1, "channel"));
    uint8_t* port = static_cast<uint8_t*>(mmCalloc(trackCount + 1, "port"));
    uint32_t* order = static_cast<uint32_t*>(mmCalloc(trackCount * sizeof(uint32_t) + 1, "trkno"));

    uint32_t pos = 14;
    for (uint32_t t = 0; t < trackCount; ++t) {
        // pos > size is tested first, so the unsigned size - pos cannot wrap.
        if (pos > size || size - pos < 8 || memcmp(image + pos, "MTrk", 4) != 0)
            dataError();
        uint32_t length = static_cast<uint32_t>(image[pos + 4]) << 24 |
                          static_cast<uint32_t>(image[pos + 5]) << 16 |
                          static_cast<uint32_t>(image[pos + 6]) << 8 | image[pos + 7];
        pos += 8;
        if (length > size - pos)
            dataError();
        chunkEnd[t] = pos + length;
        position[t] = pos;
        // Leaves position[t] on the event itself, behind its delta; the merge loop relies on this
        // for each running track.
        delta[t] = readVarLen(in, position[t], chunkEnd[t]);
        pos += length;
        order[t] = t;
    }
    for (uint32_t i = 0; i < trackCount; ++i)
        for (uint32_t j = i + 1; j < trackCount; ++j)
            if (delta[order[i]] > delta[order[j]]) {
                uint32_t swap = order[i];
                order[i] = order[j];
                order[j] = swap;
            }

    TrackBuffer out;
    out.allocate(1024, "outfile buffer");
    int outPort = -1;
    int outStatus = -1;
    uint32_t active = trackCount;
    while (active > 0) {
        uint32_t t = order[0];
        uint32_t eventStart = out.length;
        // d is the smallest time left, so taking it from all running tracks leaves none negative:
        // 10, 25 and 40 write a delta of 10 and become 0, 15 and 30.
        int32_t d = delta[t];
        out.putVarLen(d);
        for (uint32_t i = 0; i < active; ++i)
            delta[order[i]] -= d;

        uint32_t& p = position[t];
        uint32_t end = chunkEnd[t];
        if (p >= end)
            dataError();
        uint8_t st = status[t];
        if (image[p] >= 0x80) {
            st = image[p++];
            if (st < 0xF0)
                status[t] = st;
        }
        bool endOfTrack = false;
        if (st >= 0xF0) {
            // Only looks ahead, as the port meta itself is copied below; noting it in outPort
            // keeps a second one from being written for the same port.
            if (st == 0xFF && p + 2 < end && image[p] == 0x21 && image[p + 1] == 1) {
                port[t] = image[p + 2];
                outPort = image[p + 2];
            }
            // The channel prefix uses up the delta already written, and its last byte is the zero
            // delta of the event that follows. It names the channel this track last used, which
            // the merged track would no longer show; a time signature gets 0.
            uint8_t prefixChannel = (st == 0xFF && p < end && image[p] == 0x58) ? 0 : channel[t];
            const uint8_t prefix[5] = {0xFF, 0x20, 0x01, prefixChannel, 0x00};
            putBytes(out, prefix, 5);
            putBytes(out, &st, 1);
            if (st == 0xFF) {
                uint8_t type = readByte(in, p, end);
                if (type == 0x2F) {
                    endOfTrack = true;
                    if (t != 0) {
                        // With the zero length written below, this makes an empty cue point
                        // followed by a complete end of track: FF 07 00 00 FF 2F 00.
                        const uint8_t cue[5] = {0x07, 0x00, 0x00, 0xFF, 0x2F};
                        putBytes(out, cue, 5);
                    } else {
                        putBytes(out, &type, 1);
                    }
                } else {
                    putBytes(out, &type, 1);
                }
            }
            int32_t length = readVarLen(in, p, end);
            if (static_cast<uint32_t>(length) > end - p)
                dataError();
            out.putVarLen(length);
            putBytes(out, image + p, static_cast<uint32_t>(length));
            p += static_cast<uint32_t>(length);
            // Meta and exclusive events cancel running status, so the next channel message must
            // carry its status byte.
            outStatus = -1;
        } else {
            if (port[t] != outPort) {
                const uint8_t portMeta[5] = {0xFF, 0x21, 0x01, port[t], 0x00};
                putBytes(out, portMeta, 5);
                outPort = port[t];
                outStatus = -1;
            }
            if (st < 0x80)
                dataError();
            // Compares with the last status in the output, not in this track, as another track may
            // have written in between.
            if (st != outStatus)
                putBytes(out, &st, 1);
            outStatus = st;
            channel[t] = st & 0x0F;
            uint32_t dataBytes = ((st & 0xF0) == 0xC0 || (st & 0xF0) == 0xD0) ? 1 : 2;
            for (uint32_t i = 0; i < dataBytes; ++i) {
                uint8_t b = readByte(in, p, end);
                putBytes(out, &b, 1);
            }
        }

        if (!endOfTrack) {
            delta[t] = readVarLen(in, p, end);
            // The other tracks are already counted down to this moment, so the new delta compares
            // directly. The strict < puts this track before equals, which keeps its simultaneous
            // events together: a delta of 12 against 5 and 12 lands between them.
            uint32_t place = 1;
            while (place < active && delta[order[place]] < delta[t])
                ++place;
            for (uint32_t i = 0; i + 1 < place; ++i)
                order[i] = order[i + 1];
            order[place - 1] = t;
        } else {
            for (uint32_t i = 0; i + 1 < active; ++i)
                order[i] = order[i + 1];
            --active;
            // The last track to finish keeps its end of track, which closes the merged chunk.
            if (active == 0)
                break;
            if (t != 0)
                out.length -= 4;  // the cue point stays, its end of track goes
            else
                out.length = eventStart;
        }
    }

    uint32_t mergedLength = out.length;
    // 22 bytes are the 14 of the file header plus the chunk's name and length.
    uint8_t* result = static_cast<uint8_t*>(malloc(mergedLength + 22));
    if (!result)
        fatal(10, "smf1to0.c: malloc failed.");
    const uint8_t head[14] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, image[12], image[13]};
    memcpy(result, head, 14);
    memcpy(result + 14, "MTrk", 4);
    result[18] = static_cast<uint8_t>(mergedLength >> 24);
    result[19] = static_cast<uint8_t>(mergedLength >> 16);
    result[20] = static_cast<uint8_t>(mergedLength >> 8);
    result[21] = static_cast<uint8_t>(mergedLength);
    memcpy(result + 22, out.data, mergedLength);
    size = mergedLength + 22;

    mmFree(out.data, "outfile buffer");
    mmFree(order, "trkno");
    mmFree(port, "port");
    mmFree(channel, "channel");
    mmFree(status, "statusByte");
    mmFree(delta, "delta");
    mmFree(chunkEnd, "Mend");
    mmFree(position, "Mpos");
    free(image);
    return result;
}
