// One WAV file that receives the frames of one opened device, exactly as the
// host sent them. The file is made at the first frames (an Open that never
// writes, as a format probe, leaves no file) under the first free name
// "zrwavout-<n>.wav" of the folder, so nothing that exists is overwritten.
// Integer formats are PCM, floating-point ones IEEE float; depths above 16
// bits or more than two channels use the extensible header. The sizes in the
// header are written when the file is finished.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

class ZrWavFileWriter {
public:
    // format: the host's code (-64, -32, 32, 24, 16, 8).
    ZrWavFileWriter(const std::wstring& folder, int32_t format, uint32_t rate, uint32_t channels);
    ~ZrWavFileWriter();
    ZrWavFileWriter(const ZrWavFileWriter&) = delete;
    ZrWavFileWriter& operator=(const ZrWavFileWriter&) = delete;

    // False when the file could not be made or written, or would pass the
    // 4 GB that a WAV file can describe; nothing is written then.
    bool Append(const void* data, uint64_t bytes);
    // Writes the sizes and closes the file.
    void Finish();
    const std::wstring& Path() const { return path; }

private:
    bool Create();
    std::string Header(uint32_t dataBytes) const;

    std::wstring folder;
    std::wstring path;
    int32_t format;
    uint32_t rate;
    uint32_t channels;
    HANDLE file = INVALID_HANDLE_VALUE;
    uint64_t dataBytes = 0;
    bool failed = false;
};
