/*
 * Turns a Sherry WRD script into what a display needs to play it: header, due times and open
 * picture files. ZrSwrdScript::Open loads the companion file, then runs the header parser, the
 * due-time pass and the picture pass over the same bytes, in that order, because the last two
 * start at the eventStart found by the first. Each pass walks the records with its own
 * ZrSwrdReader, whose offset may run past the end, where bytes read as 0. Close undoes whatever
 * Open has built up.
 */
#include "wrd/swrd_script.h"

#include <windows.h>

#include <cmath>
#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

#include "gix/abi/gix_file.h"
#include "gix/abi/gix_folder.h"
#include "base/files/zr_path.h"
#include "gix/files/safe_name.h"
#include "midi/tempo_map.h"

namespace {

constexpr uint8_t PictureCommand = 0x27;
constexpr uint32_t PictureMinOperands = 5;
constexpr uint32_t PictureMaxOperands = 523;

// Names compared with A to Z folded, nothing else.
bool SameName(const wchar_t* a, const wchar_t* b) {
    auto fold = [](wchar_t c) { return c >= L'a' && c <= L'z' ? wchar_t(c - 32) : c; };
    for (; *a && fold(*a) == fold(*b); ++a, ++b) {
    }
    return fold(*a) == fold(*b);
}

// A due time in ms from a double, truncated, at least minimum.
uint32_t DueFrom(double value, uint32_t minimum) {
    if (!(value >= double(minimum)))  // also NaN and negative time bases
        return minimum;
    if (value >= 4294967295.0)
        return 0xFFFFFFFFu;
    return uint32_t(value);
}

}  // namespace

bool ZrSwrdReader::ReadNumber(uint32_t* value) {
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i) {
        const uint8_t byte = Byte(offset++);
        // Seven bits per byte, high group first: 0x83 0x60 gives 3 * 128 + 96 = 480. Four bytes
        // hold 28 bits, so result cannot overflow.
        result = (result << 7) | (byte & 0x7F);
        if (!(byte & 0x80)) {
            *value = result;
            return true;
        }
    }
    return false;
}

// length must be at least 1: it counts the command byte, and length - 1 would wrap at 0. Callers
// skip empty records before coming here.
void ZrSwrdReader::ReadBody(uint32_t length, uint8_t* command, ZrSwrdOperands* operands) {
    *command = Byte(offset);
    const uint64_t start = offset + 1;
    // A body starting past the end gets a pointer to the end and 0 available bytes, so data -
    // script still gives an offset no larger than size.
    operands->data = start < size ? script + start : script + size;
    operands->available = start < size ? uint32_t(size - start) : 0;
    operands->length = length - 1;
    offset += length;
}

bool ZrSwrdReader::ReadEvent(ZrSwrdEvent* event) {
    *event = ZrSwrdEvent();
    if (!ReadNumber(&event->delta) || !ReadNumber(&event->length))
        return false;
    if (event->length) {
        ReadBody(event->length, &event->command, &event->operands);
        event->command &= 0x7F;
    }
    return true;
}

bool ZrSwrdReadHeader(const uint8_t* script, uint32_t size, ZrSwrdHeader* header) {
    static const char signature[12] = {'S', 'h', 'e', 'r', 'r', 'y', ' ', 'W', 'R', 'D', 0, 0};
    if (size < 16 || memcmp(script, signature, sizeof(signature)) != 0)
        return false;
    *header = ZrSwrdHeader();
    memcpy(&header->version, script + 12, 4);
    // Header records start at byte 16, after 12 signature bytes and the 4-byte version. They carry
    // a length but no delta, so ReadEvent cannot read them.
    ZrSwrdReader reader(script, size, 16);
    while (!reader.AtEnd()) {
        uint32_t length = 0;
        if (!reader.ReadNumber(&length))
            return false;
        if (length == 0)
            continue;
        uint8_t command = 0;
        ZrSwrdOperands operands;
        reader.ReadBody(length, &command, &operands);
        if (command == 0x21)
            header->timeBase = int16_t(operands.U16(0));
        else if (command == 0x22 && header->version >= 2)
            header->timeMode = operands.At(0);
        else if (command == 0) {
            if (reader.AtEnd())
                return false;
            header->eventStart = uint32_t(reader.Offset());
            // ZrSwrdDueTimes divides by the time base, so 0 is replaced. This waits for the end
            // record because the mode may be given after the base.
            if (header->timeBase == 0)
                header->timeBase = header->timeMode ? 1000 : 48;
            return true;
        }
    }
    return false;
}

std::vector<uint32_t> ZrSwrdDueTimes(const uint8_t* script, uint32_t size,
                                     const ZrSwrdHeader& header, ZrTempoMap* tempoMap) {
    std::vector<uint32_t> due;
    if (header.timeMode == 0 && !tempoMap)
        return due;
    ZrSwrdReader reader(script, size, header.eventStart);
    uint64_t sum = 0;
    bool counting = false;
    while (!reader.AtEnd()) {
        ZrSwrdEvent event;
        if (!reader.ReadEvent(&event))
            return {};
        // Deltas count only after the first command 0x01, whose own delta is left out as well. The
        // sum comes before the empty-record test so that the delta of a record without a body
        // still counts.
        if (counting)
            sum += event.delta;
        if (event.length == 0)
            continue;
        const uint8_t command = event.command;
        if (header.timeMode) {
            // With a time base of 48, a sum of 96 gives 96 * 1000 / 48 = 2000 ms.
            due.push_back(DueFrom(std::trunc(double(sum) * 1000.0 / header.timeBase), 1));
        } else {
            // Script ticks are rescaled to those of the song: with a map base of 480 and a script
            // base of 48, a sum of 96 becomes 960 ticks.
            const double ticks =
                std::trunc(double(tempoMap->timeBase) / header.timeBase * double(sum));
            due.push_back(DueFrom(tempoMap->TickToMs(DueFrom(ticks, 0)), 1));
        }
        if (command == 0x01)
            counting = true;
        if (command == 0)
            break;
    }
    return due;
}

void ZrSwrdPictureName(const ZrSwrdOperands& operands, wchar_t* name) {
    char bytes[PictureMaxOperands + 1] = {};
    uint32_t count = 0;
    for (uint32_t i = 4; i < operands.length && i < PictureMaxOperands; ++i) {
        const uint8_t byte = operands.At(i);
        if (!byte)
            break;
        bytes[count++] = char(byte);
    }
    wchar_t wide[PictureMaxOperands + 1] = {};
    // A failed conversion returns 0 and so gives an empty name. name must have room for 260
    // characters, 259 kept and the terminator.
    const int converted =
        count ? MultiByteToWideChar(CP_ACP, 0, bytes, int(count), wide, int(PictureMaxOperands))
              : 0;
    const int kept = converted < 259 ? converted : 259;
    wmemcpy(name, wide, size_t(kept));
    name[kept] = 0;
}

void ZrSwrdPictureList::Fill(const uint8_t* script, uint32_t size, uint32_t eventStart,
                             IGixFolder* folder) {
    if (!folder)
        return;
    // Names tried already, found or not, so each is looked for once.
    std::vector<std::wstring> tried;
    ZrSwrdReader reader(script, size, eventStart);
    while (!reader.AtEnd()) {
        ZrSwrdEvent event;
        if (!reader.ReadEvent(&event))
            return;
        if (event.length == 0)
            continue;
        if (event.command == 0)
            return;
        const ZrSwrdOperands& operands = event.operands;
        if (event.command != PictureCommand || operands.length < PictureMinOperands ||
            operands.length > PictureMaxOperands)
            continue;
        wchar_t name[260];
        ZrSwrdPictureName(operands, name);
        // Entries are listed under the file's own name, which may differ from the name asked for,
        // so the tried names are searched as well.
        if (Find(name))
            continue;
        bool seen = false;
        for (const std::wstring& earlier : tried)
            seen = seen || SameName(earlier.c_str(), name);
        if (seen)
            continue;
        if (tried.size() >= ZrSwrdMaxPictureNames)
            return;
        // Noted before the name check and the open, so refused and missing names count towards the
        // limit too.
        tried.push_back(name);
        // A name from the script must not leave the song's folder.
        if (!ZrIsSafeNamePart(name))
            continue;
        IGixFile* file = nullptr;
        if (!folder->OpenFile(name, &file) || !file)
            continue;
        Entry entry = {};
        // The entry is kept even when its name cannot be read, because it holds the reference that
        // Clear releases.
        if (!file->GetFileName(entry.name, sizeof(entry.name)))
            entry.name[0] = 0;
        entry.file = file;
        entries.push_back(entry);
    }
}

IGixFile* ZrSwrdPictureList::Find(const wchar_t* name) const {
    for (const Entry& entry : entries) {
        if (SameName(entry.name, name))
            return entry.file;
    }
    return nullptr;
}

void ZrSwrdPictureList::Clear() {
    for (Entry& entry : entries)
        entry.file->Release();
    entries.clear();
}

bool ZrSwrdScript::Read(IGixFile* file) {
    const int64_t fileSize = file->GetSize();
    if (fileSize < 0 || fileSize >= int64_t(ZrSwrdMaxScriptBytes))
        return false;
    bytes.assign(size_t(fileSize) + ZrSwrdScriptPadding, 0);
    uint32_t read = 0;
    while (read < uint32_t(fileSize)) {
        const uint32_t got = file->Read(bytes.data() + read, uint32_t(fileSize) - read);
        if (got == 0)
            break;
        read += got;
    }
    // Only the bytes read count; the rest reads as zero padding.
    size = read;
    return true;
}

bool ZrSwrdScript::Open(IGixFile* midi, IGixFolder* where, const ZrTempoMap* tempoMap) {
    Close();
    if (!midi || !where)
        return false;
    wchar_t name[260] = {};
    if (!midi->GetFileName(name, sizeof(name)) || !name[0])
        return false;
    wchar_t scriptName[260] = {};
    ZrChangeExt(scriptName, name, L".sry", sizeof(scriptName));
    IGixFile* file = nullptr;
    if (!where->OpenFile(scriptName, &file) || !file)
        return false;
    const bool read = Read(file);
    file->Release();
    if (read && ZrSwrdReadHeader(bytes.data(), size, &header)) {
        // Tick conversion moves the map's cursors: work on a copy of it.
        std::unique_ptr<ZrTempoMap> map(tempoMap ? tempoMap->Clone() : nullptr);
        dueTimes = ZrSwrdDueTimes(bytes.data(), size, header, map.get());
    }
    // Close at the top left dueTimes empty, so this one test covers a failed read, a bad header, a
    // missing tempo map and a script without records.
    if (dueTimes.empty()) {
        Close();
        return false;
    }
    folder = where;
    folder->AddRef();
    wcscpy(path, scriptName);
    pictures.Fill(bytes.data(), size, header.eventStart, folder);
    return true;
}

// Also works on a closed or half-opened script, as Open and the destructor need. Pointers taken
// from Bytes, DueTimes or Pictures are invalid afterwards.
void ZrSwrdScript::Close() {
    pictures.Clear();
    bytes.clear();
    bytes.shrink_to_fit();
    dueTimes.clear();
    size = 0;
    header = ZrSwrdHeader();
    path[0] = 0;
    if (folder)
        folder->Release();
    folder = nullptr;
}
