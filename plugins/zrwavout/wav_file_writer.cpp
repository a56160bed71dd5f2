/*
 * Writes one device's sample data to a new WAV file. The first Append creates the file with a
 * header whose sizes are still zero, later ones add data and count it, and Finish goes back to
 * overwrite the header with the real sizes. Header has the same length whatever size it is given,
 * which is what makes overwriting it in place possible.
 */
#include "plugins/zrwavout/wav_file_writer.h"

#include <cstring>

namespace {

// The largest number the RIFF size field can hold.
constexpr uint64_t RiffLimit = 0xFFFFFFFFull;
constexpr int MaxFileNumber = 100000;

void Put16(std::string& out, uint32_t value) {
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

bool WriteAll(HANDLE file, const void* data, uint64_t bytes) {
    const char* at = static_cast<const char*>(data);
    while (bytes) {
        // WriteFile takes a 32-bit count, so large blocks go out in parts of at most 1 GiB.
        const DWORD part = bytes > 0x40000000u ? 0x40000000u : static_cast<DWORD>(bytes);
        DWORD written = 0;
        if (!WriteFile(file, at, part, &written, nullptr) || written != part)
            return false;
        at += part;
        bytes -= part;
    }
    return true;
}

}  // namespace

ZrWavFileWriter::ZrWavFileWriter(const std::wstring& target, int32_t code, uint32_t sampleRate,
                                 uint32_t channelCount)
    : folder(target), format(code), rate(sampleRate), channels(channelCount) {}

ZrWavFileWriter::~ZrWavFileWriter() {
    Finish();
}

std::string ZrWavFileWriter::Header(uint32_t bytes) const {
    // A negative code means floating point and its magnitude is the depth: -32 is 32-bit float.
    // Float depths exceed 16 bits, so they get the extensible header.
    const uint32_t bits = static_cast<uint32_t>(format < 0 ? -format : format);
    const uint32_t blockAlign = bits / 8 * channels;
    const bool extensible = bits > 16 || channels > 2;
    const uint32_t fmtBytes = extensible ? 40 : 16;
    std::string out;
    out += "RIFF";
    const uint32_t padded = bytes + (bytes & 1);
    // Counts everything after the first 8 bytes, pad byte included: 1000 bytes of 16-bit stereo
    // give 4 + 8 + 16 + 8 + 1000 = 1036.
    Put32(out, 4 + 8 + fmtBytes + 8 + padded);
    out += "WAVEfmt ";
    Put32(out, fmtBytes);
    Put16(out, extensible ? 0xFFFE : 1);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * blockAlign);
    Put16(out, blockAlign);
    Put16(out, bits);
    if (extensible) {
        Put16(out, 22);
        Put16(out, bits);
        // Speaker mask: front centre for mono, front left and right for stereo, and no assignment
        // for more channels.
        Put32(out, channels == 1 ? 0x4 : channels == 2 ? 0x3 : 0);
        // The PCM or IEEE-float sub-format GUID {0000000x-0000-0010-8000-00AA00389B71}.
        Put32(out, format < 0 ? 3 : 1);
        static const unsigned char tail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                               0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
        out.append(reinterpret_cast<const char*>(tail), sizeof(tail));
    }
    out += "data";
    Put32(out, bytes);
    return out;
}

bool ZrWavFileWriter::Create() {
    // The result is ignored, since an existing folder also counts as failure; a folder that is
    // really unusable shows when the file is created.
    CreateDirectoryW(folder.c_str(), nullptr);
    std::wstring base = folder;
    if (!base.empty() && base.back() != L'\\' && base.back() != L'/')
        base += L'\\';
    for (int n = 1; n <= MaxFileNumber; ++n) {
        const std::wstring candidate = base + L"zrwavout-" + std::to_wstring(n) + L".wav";
        // CREATE_NEW tests and creates in one step, so two writers cannot get the same name.
        // Others may read the file while it grows.
        HANDLE made = CreateFileW(candidate.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (made != INVALID_HANDLE_VALUE) {
            const std::string header = Header(0);
            if (!WriteAll(made, header.data(), header.size())) {
                CloseHandle(made);
                DeleteFileW(candidate.c_str());
                return false;
            }
            file = made;
            path = candidate;
            return true;
        }
        const DWORD error = GetLastError();
        // Only a taken name leads to the next number; another error would most likely repeat for
        // each of them.
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

bool ZrWavFileWriter::Append(const void* data, uint64_t bytes) {
    if (failed || !data)
        return false;
    if (file == INVALID_HANDLE_VALUE && !Create()) {
        failed = true;
        return false;
    }
    const uint64_t headerBytes = Header(0).size();
    // Keeps the final RIFF size within 32 bits, with one byte reserved for padding. The refusal
    // does not set failed, so a smaller block that still fits is accepted later.
    if (dataBytes + bytes + 1 + headerBytes - 8 > RiffLimit)
        return false;
    if (!WriteAll(file, data, bytes)) {
        failed = true;
        return false;
    }
    dataBytes += bytes;
    return true;
}

void ZrWavFileWriter::Finish() {
    // Also makes a second call harmless, as when the destructor follows an explicit Finish.
    if (file == INVALID_HANDLE_VALUE)
        return;
    // A data chunk of odd length is followed by one pad byte.
    if (dataBytes & 1) {
        const char pad = 0;
        WriteAll(file, &pad, 1);
    }
    const std::string header = Header(static_cast<uint32_t>(dataBytes));
    // The new position is returned, so 0 means the pointer is at the start; otherwise the header
    // would land after the data.
    if (SetFilePointer(file, 0, nullptr, FILE_BEGIN) == 0)
        WriteAll(file, header.data(), header.size());
    CloseHandle(file);
    file = INVALID_HANDLE_VALUE;
    failed = true;  // a finished file takes nothing more
}
