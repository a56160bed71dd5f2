/*
 * Collects a decoder's output in memory and writes such samples out as a WAVE file. Rendering
 * appends each call's frames to the caller's vector until a short call marks the end. Writing
 * builds the header in memory first, so its sizes are settled before the file is created.
 */
#include "tests/gixhost/gix_render.h"

#include <windows.h>

#include <cstring>

ZrRenderResult ZrRenderRest(IGixDecoder* decoder, uint32_t channels, uint32_t chunk,
                            std::vector<double>* out, uint64_t maxFrames) {
    ZrRenderResult result;
    if (chunk == 0 || channels == 0)
        return result;
    // One spare frame past the request shows a decoder that writes too much.
    std::vector<double> buffer((size_t{chunk} + 1) * channels);
    for (;;) {
        uint32_t got = decoder->Render(buffer.data(), chunk);
        // Tested before the copy, because a count beyond the buffer would make the insert read
        // past its end.
        if (got > chunk) {
            result.overrun = true;
            return result;
        }
        // Frames become samples here: 100 frames of 2 channels append 200 doubles.
        out->insert(out->end(), buffer.begin(), buffer.begin() + size_t{got} * channels);
        result.frames += got;
        if (got < chunk)
            return result;
        // Checked only after a full call has been added, so the result can pass the limit by up to
        // one chunk. With a limit of 1000 and chunks of 300 it stops at 1200.
        if (result.frames > maxFrames) {
            result.tooLong = true;
            return result;
        }
    }
}

namespace {

void Append(std::vector<unsigned char>* bytes, const void* data, size_t size) {
    const auto* from = static_cast<const unsigned char*>(data);
    bytes->insert(bytes->end(), from, from + size);
}

// Copies the value as it lies in memory, which gives the little-endian order WAVE needs because
// Windows runs little-endian.
void AppendU32(std::vector<unsigned char>* bytes, uint32_t value) {
    Append(bytes, &value, 4);
}
void AppendU16(std::vector<unsigned char>* bytes, uint16_t value) {
    Append(bytes, &value, 2);
}

}  // namespace

bool ZrWriteFloatWave(const std::wstring& path, uint32_t sampleRate, uint32_t channels,
                      const std::vector<double>& samples) {
    constexpr uint16_t kFormatIeeeFloat = 3;
    constexpr uint16_t kBits = 64;
    const uint64_t dataBytes = samples.size() * sizeof(double);
    // The RIFF size field has 32 bits and counts the data plus 36 bytes, the 44-byte header
    // without its first 8.
    if (dataBytes > 0xFFFFFFFFu - 36)
        return false;
    std::vector<unsigned char> head;
    Append(&head, "RIFF", 4);
    AppendU32(&head, static_cast<uint32_t>(36 + dataBytes));
    Append(&head, "WAVEfmt ", 8);
    AppendU32(&head, 16);
    AppendU16(&head, kFormatIeeeFloat);
    AppendU16(&head, static_cast<uint16_t>(channels));
    AppendU32(&head, sampleRate);
    // Bytes per second: 44100 Hz with 2 channels gives 44100 * 2 * 8 = 705600, and the frame size
    // below is then 16.
    AppendU32(&head, sampleRate * channels * (kBits / 8));
    AppendU16(&head, static_cast<uint16_t>(channels * (kBits / 8)));
    AppendU16(&head, kBits);
    Append(&head, "data", 4);
    AppendU32(&head, static_cast<uint32_t>(dataBytes));

    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, head.data(), static_cast<DWORD>(head.size()), &written, nullptr) &&
              written == head.size() &&
              WriteFile(file, samples.data(), static_cast<DWORD>(dataBytes), &written, nullptr) &&
              written == dataBytes;
    // CloseHandle stands first so that the file is closed even when a write failed.
    ok = CloseHandle(file) && ok;
    return ok;
}
