/*
 * Holds one output device's settings, converts them to and from the comma-separated option text,
 * and publishes one record to the whole process. Init sets defaults from the plug-in path,
 * ParseOptions replaces them with the numbers of a stored text, and FormatOptions writes the same
 * ten fields back. MakeCurrent copies a record into a static slot together with a clamped rate and
 * buffer length, and the three free functions at the end read that slot. The slot is used under
 * the output-device lock; the records themselves have no lock.
 */
#include "playback/device_record.h"

#include <cstdint>
#include <cstring>

#include "base/text/zr_string.h"
#include "gix/host/output_device_lock.h"

namespace {

// The record is kept as it was given, while the two numbers beside it are the clamped values.
// Before the first MakeCurrent a reader gets the record of an empty path, rate 0 and 1000 ms.
struct CurrentDevice {
    ZrDeviceRecord record;
    int32_t sampleRate = 0;
    int32_t bufferMs = 1000;
};

// Written and read under the output-device lock only.
CurrentDevice& Current() {
    static CurrentDevice current;
    return current;
}

// A whole field as a decimal number (a sign, digits, blanks around them);
// false for anything else, so that the field keeps its default.
bool ParseNumber(const wchar_t* field, int32_t* out) {
    while (*field == L' ')
        ++field;
    const bool negative = *field == L'-';
    if (*field == L'-' || *field == L'+')
        ++field;
    int64_t value = 0;
    int digits = 0;
    for (; *field >= L'0' && *field <= L'9'; ++field, ++digits) {
        value = value * 10 + (*field - L'0');
        // Checked at each digit, so the 64-bit sum cannot overflow however long the field is.
        // 2147483648 passes here because it is valid after a minus sign; without one, the test
        // after the sign is applied rejects it.
        if (value > INT32_MAX + int64_t(1))
            return false;
    }
    while (*field == L' ')
        ++field;
    if (digits == 0 || *field != 0)
        return false;
    value = negative ? -value : value;
    if (value > INT32_MAX)
        return false;
    *out = int32_t(value);
    return true;
}

}  // namespace

ZrDeviceRecord::ZrDeviceRecord() {
    Init(L"");
}

void ZrDeviceRecord::Init(const wchar_t* path) {
    ZrStrCpy(pluginPath, path ? path : L"", sizeof(pluginPath));
    deviceName[0] = 0;
    deviceId[0] = 0;
    deviceNumber = 0;
    duplicate = 0;
    sampleRate = 0;
    bits = 0;
    bufferMs = 1000;
    std::memset(allowed, 0, sizeof(allowed));
    if (ZrStrStrI(pluginPath, L"asio")) {
        allowed[ZrDepthFloat64] = 1;
    } else if (ZrStrStrI(pluginPath, L"dsound") || ZrStrStrI(pluginPath, L"waveout")) {
        for (int depth = ZrDepthFloat32; depth < ZrDepthCount; ++depth)
            allowed[depth] = 1;
    } else {
        allowed[ZrDepthInt16] = 1;
    }
}

void ZrDeviceRecord::CopySettings(const ZrDeviceRecord& other) {
    sampleRate = other.sampleRate;
    bits = other.bits;
    bufferMs = other.bufferMs;
    std::memcpy(allowed, other.allowed, sizeof(allowed));
}

wchar_t* ZrDeviceRecord::GetDisplayName(wchar_t* buffer, int bytes) const {
    if (duplicate == 0) {
        ZrStrCpy(buffer, deviceName, bytes);
    } else {
        // Sixteen characters hold the longest case, "(4294967295)" with its terminator.
        wchar_t number[16];
        ZrSPrintf(number, sizeof(number), L"(%u)", static_cast<unsigned>(duplicate));
        ZrStrCpy(buffer, deviceName, bytes);
        ZrStrCat(buffer, number, bytes);
    }
    return buffer;
}

int ZrDeviceRecord::Compare(const ZrDeviceRecord& other) const {
    if (ZrStrCmpI(pluginPath, other.pluginPath) != 0 ||
        ZrStrCmp(deviceName, other.deviceName) != 0 || ZrStrCmp(deviceId, other.deviceId) != 0)
        return 1;
    if (sampleRate != other.sampleRate || bits != other.bits || bufferMs != other.bufferMs)
        return 1;
    // The flags are compared as raw bytes, so two different nonzero values count as unequal
    // although FormatOptions writes both as 1. Init and ParseOptions store only 0 and 1.
    return std::memcmp(allowed, other.allowed, sizeof(allowed)) != 0 ? 1 : 0;
}

void ZrDeviceRecord::ParseOptions(const wchar_t* text) {
    ZrDeviceRecord defaults;
    deviceNumber = defaults.deviceNumber;
    duplicate = defaults.duplicate;
    CopySettings(defaults);
    if (!text)
        return;

    // The fields in order: version, rate, bits, buffer, the six flags. Each
    // that is no number keeps its default; a field left out too.
    int32_t numbers[4 + ZrDepthCount];
    // An entry of numbers is set only where its valid flag is true, so the flag must be tested
    // before the number is read.
    bool valid[4 + ZrDepthCount] = {};
    int count = 0;
    wchar_t copy[512];
    ZrStrCpy(copy, text, sizeof(copy));
    wchar_t* rest = copy;
    while (rest && count < 4 + ZrDepthCount) {
        wchar_t* field = ZrStrTok(rest, L",", &rest);
        if (!field)
            break;
        valid[count] = ParseNumber(field, &numbers[count]);
        ++count;
    }
    if (count == 0 || !valid[0] || numbers[0] != ZrDeviceOptionsVersion)
        return;
    if (count > 1 && valid[1])
        sampleRate = numbers[1];
    if (count > 2 && valid[2])
        bits = numbers[2];
    if (count > 3 && valid[3])
        bufferMs = numbers[3];
    bool anyDepth = false;
    // The text "3,48000,16,100,0,1" has six fields, so depths 0 and 1 become 0 and 1 and the other
    // four keep their defaults. As 16-bit integer is on by default, 32-bit float and 16-bit
    // integer end up allowed.
    for (int depth = 0; depth < ZrDepthCount; ++depth) {
        if (4 + depth < count && valid[4 + depth])
            allowed[depth] = numbers[4 + depth] != 0 ? 1 : 0;
        anyDepth = anyDepth || allowed[depth];
    }
    // The output chain needs at least one format.
    if (!anyDepth)
        std::memcpy(allowed, defaults.allowed, sizeof(allowed));

    // The unsigned comparison turns a negative rate into a huge one, so -1 becomes 192000 while 0
    // passes unchanged.
    if (static_cast<uint32_t>(sampleRate) > ZrDeviceMaxSampleRate)
        sampleRate = ZrDeviceMaxSampleRate;
    if (static_cast<uint32_t>(bufferMs) < ZrDeviceMinBufferMs)
        bufferMs = ZrDeviceMinBufferMs;
    else if (static_cast<uint32_t>(bufferMs) > ZrDeviceMaxBufferMs)
        bufferMs = ZrDeviceMaxBufferMs;
    bits = -64;
}

wchar_t* ZrDeviceRecord::FormatOptions(wchar_t* buffer, int bytes) const {
    ZrSPrintf(buffer, bytes, L"%d,%d,%d,%d,%d,%d,%d,%d,%d,%d", ZrDeviceOptionsVersion, sampleRate,
              bits, bufferMs, allowed[0] ? 1 : 0, allowed[1] ? 1 : 0, allowed[2] ? 1 : 0,
              allowed[3] ? 1 : 0, allowed[4] ? 1 : 0, allowed[5] ? 1 : 0);
    return buffer;
}

void ZrDeviceRecord::MakeCurrent() const {
    ZrOutputDeviceGuard lock;
    CurrentDevice& current = Current();
    current.record = *this;
    current.sampleRate = static_cast<uint32_t>(sampleRate) > ZrDeviceMaxSampleRate
                             ? ZrDeviceMaxSampleRate
                             : sampleRate;
    // Clamped as the option text is: a short buffer must not become the
    // longest one (20 ms would otherwise wait 5000 ms a block).
    if (static_cast<uint32_t>(bufferMs) < ZrDeviceMinBufferMs)
        current.bufferMs = ZrDeviceMinBufferMs;
    else if (static_cast<uint32_t>(bufferMs) > ZrDeviceMaxBufferMs)
        current.bufferMs = ZrDeviceMaxBufferMs;
    else
        current.bufferMs = bufferMs;
}

// Each getter locks on its own, so a MakeCurrent between two calls can make their results belong
// to different records.
void ZrGetCurrentDeviceRecord(ZrDeviceRecord* out) {
    ZrOutputDeviceGuard lock;
    *out = Current().record;
}

int32_t ZrGetDeviceSampleRate() {
    ZrOutputDeviceGuard lock;
    return Current().sampleRate;
}

int32_t ZrGetDeviceBufferMs() {
    ZrOutputDeviceGuard lock;
    return Current().bufferMs;
}
