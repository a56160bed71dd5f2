// A Sherry WRD script (".sry") in memory: its header, the due time of every
// event record, and the picture files it names. Numbers are little-endian;
// lengths and deltas are variable-length numbers as in Standard MIDI Files.
#pragma once

#include <cstdint>
#include <vector>

struct IGixFile;
struct IGixFolder;
class ZrTempoMap;

enum : uint32_t {
    // Scripts of this size or larger are refused.
    ZrSwrdMaxScriptBytes = 33554433,
    // Zero bytes kept after a script's bytes.
    ZrSwrdScriptPadding = 128,
    // Most distinct picture names one script may have opened (each holds a file
    // open while the script is); later names stay without a picture.
    ZrSwrdMaxPictureNames = 4096,
};

// The operand bytes of one record. Bytes past the record's length, or past
// the end of the script, read as 0.
struct ZrSwrdOperands {
    const uint8_t* data = nullptr;
    uint32_t available = 0;  // bytes of data inside the script
    uint32_t length = 0;     // the record's operand length

    uint8_t At(uint32_t index) const {
        return index < available && index < length ? data[index] : 0;
    }
    uint16_t U16(uint32_t index) const { return uint16_t(At(index) | (At(index + 1) << 8)); }
};

// One event record: its delta and length and, when the length is not 0, its
// command (bit 7 cleared) and operands.
struct ZrSwrdEvent {
    uint32_t delta = 0;
    uint32_t length = 0;
    uint8_t command = 0;
    ZrSwrdOperands operands;
};

// Reads records over a script of size bytes.
class ZrSwrdReader {
public:
    ZrSwrdReader(const uint8_t* script, uint32_t size, uint32_t offset)
        : script(script), size(size), offset(offset) {}

    // A variable-length number at the offset (at most 4 bytes); false when its
    // fourth byte has bit 7 set. Bytes past the end read as 0.
    bool ReadNumber(uint32_t* value);
    // The body after a length: its first byte as it stands and the operands; the
    // offset moves past the body, possibly beyond the end.
    void ReadBody(uint32_t length, uint8_t* command, ZrSwrdOperands* operands);
    // The event record at the offset; false when a number of it is invalid.
    bool ReadEvent(ZrSwrdEvent* event);
    uint64_t Offset() const { return offset; }
    bool AtEnd() const { return offset >= size; }

private:
    uint8_t Byte(uint64_t at) const { return at < size ? script[at] : 0; }

    const uint8_t* script;
    uint32_t size;
    uint64_t offset;
};

// What Open learns from a script.
struct ZrSwrdHeader {
    uint32_t version = 0;
    int32_t timeBase = 0;
    uint32_t timeMode = 0;    // 0: ticks of the MIDI song; other: the script's own clock
    uint32_t eventStart = 0;  // first byte after the header section
};

// Checks the signature and reads the header section; false when the script
// is not one or its header is damaged (invalid number, no end before the end
// of the file).
bool ZrSwrdReadHeader(const uint8_t* script, uint32_t size, ZrSwrdHeader* header);

// The due time in ms of every event record with a body, in file order; empty
// when an event number is invalid, no record has a body, or the time mode
// needs a tempo map and none is given.
std::vector<uint32_t> ZrSwrdDueTimes(const uint8_t* script, uint32_t size,
                                     const ZrSwrdHeader& header, ZrTempoMap* tempoMap);

// The picture files of a script: each opened once, by a name the script
// gives, in the script's folder.
class ZrSwrdPictureList {
public:
    struct Entry {
        wchar_t name[260];  // the file's own name (IGixFile GetFileName)
        IGixFile* file;     // one reference
    };

    ZrSwrdPictureList() = default;
    ~ZrSwrdPictureList() { Clear(); }
    ZrSwrdPictureList(const ZrSwrdPictureList&) = delete;
    ZrSwrdPictureList& operator=(const ZrSwrdPictureList&) = delete;

    // Opens the file of every picture record (command 0x27) in the folder.
    // Only plain names of files in the folder itself are opened: names with a
    // folder part, a drive, "..", a server or a device are skipped, as are
    // files that do not open.
    void Fill(const uint8_t* script, uint32_t size, uint32_t eventStart, IGixFolder* folder);
    // The file whose listed name matches name (A-Z folded), or null.
    IGixFile* Find(const wchar_t* name) const;
    void Clear();
    const std::vector<Entry>& Entries() const { return entries; }

private:
    std::vector<Entry> entries;
};

// The name operand of a picture record (operand bytes 4 on, ANSI) as UTF-16,
// at most 259 characters, ending at the first zero byte.
void ZrSwrdPictureName(const ZrSwrdOperands& operands, wchar_t* name);

// A script as a display holds it between Open and Close.
class ZrSwrdScript {
public:
    ZrSwrdScript() = default;
    ~ZrSwrdScript() { Close(); }
    ZrSwrdScript(const ZrSwrdScript&) = delete;
    ZrSwrdScript& operator=(const ZrSwrdScript&) = delete;

    // Closes, then reads the companion of midi (its name with ".sry") from
    // folder: the whole file below ZrSwrdMaxScriptBytes, its header, the due
    // times and the picture files. False (and closed) when the file is
    // missing, too large or damaged, has no record, or needs the song's tempo
    // map and tempoMap is null. Holds one reference on folder while open.
    bool Open(IGixFile* midi, IGixFolder* folder, const ZrTempoMap* tempoMap);
    // Forgets the script and releases its files and the folder.
    void Close();

    bool IsOpen() const { return !bytes.empty(); }
    // The script's file name; empty while closed.
    const wchar_t* Path() const { return path; }
    const ZrSwrdHeader& Header() const { return header; }
    const std::vector<uint32_t>& DueTimes() const { return dueTimes; }
    // The bytes read, followed by ZrSwrdScriptPadding zero bytes.
    const uint8_t* Bytes() const { return bytes.data(); }
    uint32_t Size() const { return size; }
    const ZrSwrdPictureList& Pictures() const { return pictures; }

private:
    bool Read(IGixFile* file);

    ZrSwrdHeader header;
    std::vector<uint32_t> dueTimes;
    std::vector<uint8_t> bytes;
    uint32_t size = 0;
    ZrSwrdPictureList pictures;
    IGixFolder* folder = nullptr;
    wchar_t path[260] = {};
};
