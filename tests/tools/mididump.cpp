// mididump FILE: loads a MIDI song as the sequencer does and prints, in
// UTF-8, its header facts and one line per event of the event list:
//   <time ms> <port> <kind> <bytes in hex>
// Exit 0, or 2 with a message when the song cannot be read. Tests parse this
// output: keep the format stable.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/text/text_encoding.h"
#include "midi/midi_data.h"
#include "midi/midi_memory_file.h"
#include "midi/midi_module.h"

namespace {

// A null pointer counts as an empty text. The converted buffer is copied by the byte count
// returned, then released with free on success and failure alike.
std::string Utf8(const wchar_t* text) {
    char* out = nullptr;
    int n = ZrWideToUtf8Alloc(text ? text : L"", &out, -1);
    std::string result = n > 0 ? std::string(out, size_t(n)) : std::string();
    std::free(out);
    return result;
}

// High half of the byte first, two capital digits per byte without separators: 0x3C gives "3C".
void Hex(std::string& line, const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < count; ++i) {
        line += digits[bytes[i] >> 4];
        line += digits[bytes[i] & 15];
    }
}

int Fail(const std::wstring& message) {
    std::string text = "mididump: " + Utf8(message.c_str()) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    return 2;
}

bool ReadWhole(const wchar_t* path, std::vector<uint8_t>& bytes) {
    HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size;
    // The size limit keeps the later casts to DWORD lossless, so one ReadFile call can take the
    // whole file.
    bool ok = GetFileSizeEx(h, &size) && size.QuadPart < 0x7FFFFFFF;
    if (ok) {
        bytes.resize(size_t(size.QuadPart));
        DWORD read = 0;
        // An empty file succeeds without a read, and a read that comes back short counts as a
        // failure.
        ok = bytes.empty() || (ReadFile(h, bytes.data(), DWORD(bytes.size()), &read, nullptr) &&
                               read == bytes.size());
    }
    CloseHandle(h);
    return ok;
}

}  // namespace

int main() {
    int argc = 0;
    // The arguments are taken from the wide command line, because main's own would be in the ANSI
    // code page and could lose characters of a path.
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc != 2)
        return Fail(L"usage: mididump FILE");
    std::vector<uint8_t> bytes;
    if (!ReadWhole(argv[1], bytes))
        return Fail(std::wstring(L"cannot read ") + argv[1]);
    const wchar_t* slash = wcsrchr(argv[1], L'\\');
    const wchar_t* slash2 = wcsrchr(argv[1], L'/');
    // The name begins after the last slash of either kind: "C:\songs/a.mid" gives "a.mid", and a
    // path without slashes is used whole.
    const wchar_t* name = slash2 > slash ? slash2 + 1 : slash ? slash + 1 : argv[1];
    IGixFile* file = ZrMidiMemoryFile::Create(std::move(bytes), name);
    ZrMidiData data;
    ZrMidiInfo info;
    bool loaded = data.Load(file, nullptr, &info, 0, 0, 1);
    // Released before the result is looked at, so the failure path below needs no release of its
    // own.
    file->Release();
    if (!loaded)
        return Fail(std::wstring(L"not a MIDI song: ") + argv[1]);
    const ZrMidiParser& parser = data.Parser();
    std::string out;
    out += "Format=" + std::to_string(info.format) + "\n";
    out += "Tracks=" + std::to_string(info.trackCount) + "\n";
    out += "Timebase=" + std::to_string(info.timeBase) + "\n";
    out += "Module=" + std::to_string(parser.Module()) + " " +
           Utf8(ZrMidiModuleText(parser.Module())) + "\n";
    out += "Length=" + std::to_string(parser.Length()) + "\n";
    out += "Loop=" + std::to_string(parser.LoopTime()) + "\n";
    const ZrMidiEvent* events = data.Events();
    for (uint32_t i = 0; i < data.EventCount(); ++i) {
        const ZrMidiEvent& e = events[i];
        std::string line = std::to_string(e.time) + " " + std::to_string(e.port) + " " +
                           std::to_string(e.kind) + " ";
        // A short message holds its bytes lowest first: 0x007F3C90 is printed as "903C7F".
        if (ZrMidiIsChannelKind(e.kind) || (e.kind == ZrMidiKindNone && e.payload.shortMsg)) {
            uint8_t b[3] = {uint8_t(e.payload.shortMsg), uint8_t(e.payload.shortMsg >> 8),
                            uint8_t(e.payload.shortMsg >> 16)};
            // Status bytes 0xC0 to 0xDF (program change and channel pressure) have one data byte,
            // the other channel messages two. 0xC5 & 0xE0 is 0xC0, so two bytes are printed; 0x90
            // & 0xE0 is 0x80, so three.
            Hex(line, b, (b[0] & 0xE0) == 0xC0 ? 2 : 3);
        } else if (ZrMidiIsSysExKind(e.kind)) {
            Hex(line, e.SysExBytes(), e.SysExLength());
        } else if (e.kind == ZrMidiKindText || e.kind == ZrMidiKindWaveCue) {
            // Texts are printed as the hex of their UTF-8 bytes, so a line break or space inside
            // one cannot split the output line.
            std::string text = Utf8(e.payload.text);
            Hex(line, reinterpret_cast<const uint8_t*>(text.data()), text.size());
        }
        out += line + "\n";
        // Flushed in pieces of a little over 64 KB, so that a long song does not pile up in
        // memory.
        if (out.size() > 1 << 16) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    LocalFree(argv);
    return 0;
}
