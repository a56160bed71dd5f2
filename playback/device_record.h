// One sound device of one output-device plug-in with the output settings the
// user chose for it, and the process-wide current device record that the
// output chain opens.
#pragma once

#include <cstdint>

// The six output depths in the order of the allowed-depth flags.
enum ZrDeviceDepth : int {
    ZrDepthFloat64 = 0,
    ZrDepthFloat32 = 1,
    ZrDepthInt32 = 2,
    ZrDepthInt24 = 3,
    ZrDepthInt16 = 4,
    ZrDepthUInt8 = 5,
    ZrDepthCount = 6,
};

constexpr int32_t ZrDeviceMaxSampleRate = 192000;
constexpr int32_t ZrDeviceMinBufferMs = 25;
constexpr int32_t ZrDeviceMaxBufferMs = 5000;
constexpr int32_t ZrDeviceOptionsVersion = 3;

class ZrDeviceRecord {
public:
    // The record of an empty plug-in path (see Init).
    ZrDeviceRecord();

    // Path stored; name and id empty; numbers, rate and bits 0; buffer 1000 ms;
    // the allowed depths by the path (A-Z case ignored): "asio" 64-bit float
    // only, "dsound" or "waveout" every depth but 64-bit float, else 16-bit
    // integer only.
    void Init(const wchar_t* pluginPath);
    // Rate, bits, buffer and the six flags from other.
    void CopySettings(const ZrDeviceRecord& other);
    // The device name, with "(n)" for a duplicate number n other than 0.
    // bytes is the buffer's size in bytes. Returns buffer.
    wchar_t* GetDisplayName(wchar_t* buffer, int bytes) const;
    // 0 when equal, 1 otherwise: paths ignoring A-Z case, names and ids
    // exactly, then rate, bits, buffer and flags (not the numbers).
    int Compare(const ZrDeviceRecord& other) const;
    // Keeps path, name and id; everything else gets the defaults of an empty
    // path and then the numbers of the option text (version 3 only).
    void ParseOptions(const wchar_t* text);
    // The option text: "3,rate,bits,buffer" and the six flags as 0 or 1.
    wchar_t* FormatOptions(wchar_t* buffer, int bytes) const;
    // Copies the record into the current device record, under the
    // output-device lock.
    void MakeCurrent() const;

    wchar_t pluginPath[260];
    wchar_t deviceName[256];  // empty = the plug-in's default device
    wchar_t deviceId[128];
    int32_t deviceNumber;  // as the device list numbered it; -1 while refreshing or absent
    int32_t duplicate;     // 0 unique, else 1, 2, ... among devices of one name
    int32_t sampleRate;    // 0 = the song's own rate
    int32_t bits;          // kept in the option text; does not choose the format
    int32_t bufferMs;
    uint8_t allowed[ZrDepthCount];
};

// Copies of the current device record and the values derived from it, each
// read under the output-device lock: the rate at most 192000, the buffer
// clamped to 25..5000 ms (compared unsigned, so a negative one is 5000).
void ZrGetCurrentDeviceRecord(ZrDeviceRecord* out);
int32_t ZrGetDeviceSampleRate();
int32_t ZrGetDeviceBufferMs();
