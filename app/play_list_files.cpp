// The play list's files: ZRM (ANSI) and ZRMU (UTF-16) lists, M3U (ANSI) and
// M3U8 (UTF-8) lists, and the working list with its state file. Every file
// is written through the host's write-file object under a temporary name in
// the target's folder, which then replaces the target.
#include "app/play_list_files.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/about_box.h"
#include "app/play_list.h"
#include "base/files/file_queries.h"
#include "base/files/folders.h"
#include "base/files/zr_path.h"
#include "base/settings/app_init.h"
#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "gix/files/archive_paths.h"
#include "gix/files/write_file.h"
#include "media/file_types.h"
#include "media/play_list_reader.h"
#include "resources/string_ids.h"
#include "base/text/string_table.h"

namespace {

const wchar_t ZrmHeader[] = L"ZrMIDI Player Play List";
const wchar_t StateFileName[] = L"cache\\playdone_{D2767777-CBEA-4F0F-B5AE-545CDF483881}.bin";
const wchar_t WorkingListName[] = L"cache\\default.zrmu";
// The longest list-file name the state keeps, in bytes (519 characters).
constexpr uint32_t MaxStateNameBytes = 1038;

void AppendCodePage(std::string& out, UINT codePage, const wchar_t* text, int length) {
    if (length <= 0)
        return;
    const int bytes = WideCharToMultiByte(codePage, 0, text, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return;
    const size_t at = out.size();
    out.resize(at + size_t(bytes));
    WideCharToMultiByte(codePage, 0, text, length, &out[at], bytes, nullptr, nullptr);
}

void AppendText(std::string& out, const wchar_t* text, ZrListEncoding encoding) {
    if (!text)
        return;
    const int length = ZrStrLen(text);
    if (encoding == ZrListUtf16)
        out.append(reinterpret_cast<const char*>(text), size_t(length) * sizeof(wchar_t));
    else
        AppendCodePage(out, encoding == ZrListAnsi ? CP_ACP : CP_UTF8, text, length);
}

// A file's bytes on their way to a temporary file beside the target: they
// are gathered in a block and written a block at a time, so that a big list
// is neither held whole in memory nor written in small pieces. Commit puts
// the file in the target's place; an output that fails or is never
// committed leaves the old file as it was and no temporary file behind.
class FileOutput {
public:
    explicit FileOutput(const wchar_t* path) : target(path), block(BlockBytes) {
        wchar_t folder[MAX_PATH];
        ZrGetFolder(folder, path, sizeof(folder));
        if (!*folder)
            ZrStrCpy(folder, L".", sizeof(folder));
        if (!GetTempFileNameW(folder, L"zrl", 0, temporary))
            return;
        file = new ZrGixWriteFile;
        good = file->Open(temporary, GENERIC_WRITE) == 1;
    }
    ~FileOutput() {
        if (file) {
            file->Close();
            file->Release();
            DeleteFileW(temporary);
        }
    }
    FileOutput(const FileOutput&) = delete;
    FileOutput& operator=(const FileOutput&) = delete;

    void Put(const void* data, size_t bytes) {
        if (bytes <= block.size() - used) {
            std::memcpy(block.data() + used, data, bytes);
            used += bytes;
            return;
        }
        Flush();
        if (bytes < block.size()) {
            std::memcpy(block.data(), data, bytes);
            used = bytes;
        } else {
            Write(data, bytes);
        }
    }
    void Put(const std::string& bytes) { Put(bytes.data(), bytes.size()); }

    bool Commit() {
        Flush();
        if (!file)
            return false;
        file->Close();
        file->Release();
        file = nullptr;
        if (good && MoveFileExW(temporary, target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        DeleteFileW(temporary);
        return false;
    }

private:
    static constexpr size_t BlockBytes = 1 << 20;

    void Flush() {
        Write(block.data(), used);
        used = 0;
    }
    void Write(const void* data, size_t bytes) {
        const char* at = static_cast<const char*>(data);
        while (good && bytes > 0) {
            const uint32_t size = uint32_t(std::min(bytes, BlockBytes));
            good = file->Write(at, size) == size;
            at += size;
            bytes -= size;
        }
    }

    std::wstring target;
    wchar_t temporary[MAX_PATH] = {};
    ZrGixWriteFile* file = nullptr;
    bool good = false;
    std::vector<char> block;
    size_t used = 0;
};

// Writes bytes to path through a temporary file beside it; false, with the
// old file untouched, when any step fails.
bool ReplaceFile(const wchar_t* path, const std::string& bytes) {
    FileOutput out(path);
    out.Put(bytes);
    return out.Commit();
}

// One line of a ZRM record: prefix, text, CR LF.
void AppendRecordLine(std::wstring& record, const wchar_t* prefix, const wchar_t* text) {
    record.append(prefix, 2);
    if (text)
        record.append(text);
    record.append(L"\r\n", 2);
}

// A length in decimal ("-1" when unknown), as "%d" writes it.
void AppendLength(std::wstring& record, int32_t length) {
    if (length < 0) {
        record.append(L"-1", 2);
        return;
    }
    wchar_t digits[12];
    wchar_t* at = digits + 12;
    do {
        *--at = wchar_t(L'0' + length % 10);
        length /= 10;
    } while (length > 0);
    record.append(at, size_t(digits + 12 - at));
}

// The twelve lines of an entry's record, "0:" to "@".
void MakeRecord(std::wstring& record, const ZrPlayListItem* entry) {
    record.clear();
    AppendRecordLine(record, L"0:", entry->path.container);
    AppendRecordLine(record, L"1:", entry->path.member);
    AppendRecordLine(record, L"2:", entry->title);
    AppendRecordLine(record, L"3:", entry->artist);
    record.append(L"4:", 2);
    AppendLength(record, entry->length);
    record.append(L"\r\n", 2);
    wchar_t kind[64];
    AppendRecordLine(record, L"5:", ZrGetKindText(kind, sizeof(kind), entry));
    const uint32_t flags = entry->companions;
    record.append(flags & ZrCompanionMimpiWrd ? L"6:1\r\n" : L"6:0\r\n", 5);
    record.append(flags & ZrCompanionSherryWrd ? L"7:1\r\n" : L"7:0\r\n", 5);
    record.append(flags & ZrCompanionKra   ? L"8:3\r\n"
                  : flags & ZrCompanionLrc ? L"8:2\r\n"
                  : flags & ZrCompanionTxt ? L"8:1\r\n"
                                           : L"8:0\r\n",
                  5);
    record.append(flags & ZrCompanionNeoWrd ? L"9:1\r\n" : L"9:0\r\n", 5);
    record.append(entry->played ? L"A:1\r\n" : L"A:0\r\n", 5);
    record.append(L"@\r\n", 3);
}

// Writes the entries of list as a ZRM list in the encoding (ANSI or UTF-16),
// in the order of rows given, or in the displayed order without one.
bool WriteZrmList(const ZrPlayList& list, const wchar_t* path, ZrListEncoding encoding,
                  const std::vector<int>* rows) {
    std::string head;
    if (encoding == ZrListUtf16)
        head.append("\xFF\xFE", 2);
    ZrWriteListLine(head, L"", ZrmHeader, encoding);
    // The header names the program that wrote the list by the version its
    // version resource carries.
    const wchar_t* text = ZrLoadStr(IDS_PLAYLIST_FILE_HEADER);
    std::wstring header = text ? text : L"";
    const size_t version = header.find(L"%s");
    if (version != std::wstring::npos)
        header.replace(version, 2, ZrProgramVersionText());
    ZrWriteListLine(head, L"", header.c_str(), encoding);
    FileOutput out(path);
    out.Put(head);
    // Each record is made in one reused buffer and handed on whole (a list
    // may hold a million entries: no call per line, no allocation per entry).
    std::wstring record;
    std::string converted;
    const int count = rows ? int(rows->size()) : list.Count();
    for (int at = 0; at < count; ++at) {
        const ZrPlayListItem* entry = list.Get(rows ? (*rows)[size_t(at)] : at);
        if (encoding == ZrListAnsi && entry->path.full && ZrIsNotAnsiSafe(entry->path.full))
            continue;
        MakeRecord(record, entry);
        if (encoding == ZrListUtf16) {
            out.Put(record.data(), record.size() * sizeof(wchar_t));
        } else {
            converted.clear();
            AppendText(converted, record.c_str(), encoding);
            out.Put(converted);
        }
    }
    return out.Commit();
}

// The list's own order, found without moving its rows: the displayed rows
// by insertion number, rows of one number in their displayed order (as a
// stable sort by number leaves them).
std::vector<int> OwnOrder(const ZrPlayList& list) {
    const int count = list.Count();
    std::vector<int> rows(size_t(count), 0);
    bool inOrder = true;
    for (int index = 1; index < count && inOrder; ++index)
        inOrder = list.Get(index - 1)->number <= list.Get(index)->number;
    if (inOrder) {
        for (int index = 0; index < count; ++index)
            rows[size_t(index)] = index;
        return rows;
    }
    // Number, then row, in one key (the number's sign bit turned so that
    // negative numbers come first).
    std::vector<uint64_t> keys(size_t(count), 0);
    for (int index = 0; index < count; ++index) {
        const uint32_t number = uint32_t(list.Get(index)->number) ^ 0x80000000u;
        keys[size_t(index)] = (uint64_t(number) << 32) | uint32_t(index);
    }
    std::sort(keys.begin(), keys.end());
    for (int index = 0; index < count; ++index)
        rows[size_t(index)] = int(uint32_t(keys[size_t(index)]));
    return rows;
}

uint64_t LastWriteTime(const wchar_t* path) {
    FILETIME time = {};
    if (!path || !*path || !ZrGetFileTime(path, &time))
        return 0;
    return (uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

template <typename T>
void AppendValue(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof(value));
}

// Reads values from the bytes of a state file; every read past the end fails.
class StateReader {
public:
    explicit StateReader(const std::vector<char>& data) : data(data) {}
    template <typename T>
    bool Read(T* value) {
        if (data.size() - at < sizeof(T))
            return false;
        std::memcpy(value, data.data() + at, sizeof(T));
        at += sizeof(T);
        return true;
    }
    bool Read(void* buffer, size_t bytes) {
        if (data.size() - at < bytes)
            return false;
        std::memcpy(buffer, data.data() + at, bytes);
        at += bytes;
        return true;
    }

private:
    const std::vector<char>& data;
    size_t at = 0;
};

bool ReadWholeFile(const wchar_t* path, std::vector<char>* data) {
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    LARGE_INTEGER size = {};
    bool read = GetFileSizeEx(file, &size) && size.QuadPart < 0x10000000;
    if (read) {
        data->resize(size_t(size.QuadPart));
        DWORD done = 0;
        read =
            data->empty() || (ReadFile(file, data->data(), DWORD(data->size()), &done, nullptr) &&
                              done == data->size());
    }
    CloseHandle(file);
    return read;
}

}  // namespace

void ZrWriteListLine(std::string& out, const wchar_t* prefix, const wchar_t* text,
                     ZrListEncoding encoding) {
    AppendText(out, prefix, encoding);
    AppendText(out, text, encoding);
    AppendText(out, L"\r\n", encoding);
}

std::wstring ZrWorkingListPath() {
    return std::wstring(ZrSettingsFolder) + WorkingListName;
}

std::wstring ZrListStatePath() {
    return std::wstring(ZrSettingsFolder) + StateFileName;
}

bool ZrPlayList::SaveList(const wchar_t* path, int options) {
    // Half an addition, not yet merged, is no list to keep.
    if (adding)
        return false;
    m3uOptions = options;
    if (ZrIsM3uExt(ZrGetExt(path)))
        return SaveM3U(path, options);
    const ZrListEncoding encoding =
        ZrStrCmpI(ZrGetExt(path), L".zrm") == 0 ? ZrListAnsi : ZrListUtf16;
    if (!WriteZrmList(*this, path, encoding, nullptr))
        return false;
    listFileName = path;
    modified = false;
    return true;
}

bool ZrPlayList::SaveM3U(const wchar_t* path, int options) {
    const bool utf8 = ZrStrCmpI(ZrGetExt(path), L".m3u8") == 0;
    const ZrListEncoding encoding = utf8 ? ZrListUtf8 : ZrListAnsi;
    wchar_t folder[MAX_PATH];
    wchar_t root[MAX_PATH];
    ZrGetFolder(folder, path, sizeof(folder));
    ZrGetPathRoot(root, folder, sizeof(root));
    CharLowerW(root);
    const int folderLength = ZrStrLen(folder);
    const int rootLength = ZrStrLen(root);
    std::string out;
    out.reserve(size_t(Count()) * 120 + 64);
    if (utf8)
        out.append("\xEF\xBB\xBF", 3);
    if (options & 1)
        ZrWriteListLine(out, L"", L"#EXTM3U", encoding);
    bool leftOut = false;
    for (int index = 0; index < Count(); ++index) {
        const ZrPlayListItem* entry = Get(index);
        const wchar_t* container = entry->path.container ? entry->path.container : L"";
        if (ZrIsArchivePath(ZrGetExt(container)) || (entry->path.member && *entry->path.member)) {
            leftOut = true;
            continue;
        }
        const wchar_t* written = container;
        if ((options & 2) && folderLength && ZrStrNCmpI(container, folder, folderLength) == 0)
            written = container + folderLength;
        else if ((options & 4) && rootLength && ZrStrNCmpI(container, root, rootLength) == 0)
            written = container + rootLength;
        if (!utf8 && ZrIsNotAnsiSafe(written)) {
            leftOut = true;
            continue;
        }
        if (options & 1) {
            wchar_t title[512];
            wchar_t artist[512];
            ZrStrCpy(title, entry->title, sizeof(title));
            ZrStrCpy(artist, entry->artist, sizeof(artist));
            if (!*title) {
                ZrStrCpy(title, ZrGetFileName(container), sizeof(title));
                if (wchar_t* dot = const_cast<wchar_t*>(ZrGetExt(title)); dot && *dot)
                    *dot = 0;
            }
            wchar_t info[1100];
            ZrSPrintf(info, sizeof(info), L"%d,%s%s%s",
                      entry->length < 0 ? -1 : entry->length / 1000, artist, *artist ? L" - " : L"",
                      title);
            ZrWriteListLine(out, L"#EXTINF:", info, encoding);
        }
        ZrWriteListLine(out, L"", written, encoding);
    }
    if (!ReplaceFile(path, out))
        return false;
    listFileName = path;
    modified = leftOut;
    return true;
}

bool ZrPlayList::SaveListState(const wchar_t* statePath, const wchar_t* workingListPath) {
    if (!statePath || !*statePath || !workingListPath || !*workingListPath)
        return false;
    // Half an addition, not yet merged, is no list to keep.
    if (adding && !endedAndMerged)
        return false;
    wchar_t folder[MAX_PATH];
    ZrGetFolder(folder, statePath, sizeof(folder));
    ZrCreateFolders(folder, true);
    ZrGetFolder(folder, workingListPath, sizeof(folder));
    ZrCreateFolders(folder, true);

    std::string state;
    ZrFileName name;
    name.FromFullName(listFileName.c_str());
    const wchar_t* nameText = name.full ? name.full : L"";
    const uint32_t nameBytes = uint32_t(ZrStrLen(nameText)) * sizeof(wchar_t);
    AppendValue(state, nameBytes);
    state.append(reinterpret_cast<const char*>(nameText), nameBytes);
    // The list file's own time: the text before the first '>' (the archive
    // of a list inside one), as the name is split everywhere else.
    AppendValue(state, LastWriteTime(name.container));
    const uint8_t wasModified = modified ? 1 : 0;
    AppendValue(state, wasModified);

    // The working list and the marks come from the same entries in the
    // list's own order; the rows stay where they are shown.
    const std::vector<int> own = OwnOrder(*this);
    const int count = Count();
    const uint32_t words = uint32_t(count) / 32 + 1;
    AppendValue(state, words);
    std::vector<uint32_t> bits(words, 0);
    for (int index = 0; index < count; ++index) {
        if (Get(own[size_t(index)])->played)
            bits[size_t(index) / 32] |= 1u << (index % 32);
    }
    state.append(reinterpret_cast<const char*>(bits.data()), bits.size() * sizeof(uint32_t));
    if (arranged) {
        const int32_t column = SortColumn();
        const uint8_t sort = column >= 0 ? sortStates[column] : 0;
        AppendValue(state, column);
        AppendValue(state, int32_t(sort == 1 ? 1 : sort == 255 ? -1 : 0));
        AppendValue(state, uint32_t(count));
        // Each entry's displayed row, in the list's own order.
        state.append(reinterpret_cast<const char*>(own.data()), own.size() * sizeof(int32_t));
    }
    // Without its list the new state would describe another list: the old
    // state stays with the old working list.
    return WriteZrmList(*this, workingListPath, ZrListUtf16, &own) && ReplaceFile(statePath, state);
}

bool ZrPlayList::LoadListState(const wchar_t* statePath, const wchar_t* workingListPath,
                               const wchar_t* expectedName, bool* unreadable) {
    bool ignored = false;
    bool& damaged = unreadable ? *unreadable : ignored;
    damaged = true;
    std::vector<char> data;
    if (!statePath || !*statePath || !ReadWholeFile(statePath, &data))
        return false;
    StateReader reader(data);
    uint32_t nameBytes = 0;
    if (!reader.Read(&nameBytes) || nameBytes > MaxStateNameBytes)
        return false;
    std::vector<char> nameData(nameBytes + sizeof(wchar_t), 0);
    if (!reader.Read(nameData.data(), nameBytes))
        return false;
    uint64_t time = 0;
    uint8_t savedModified = 0;
    uint32_t words = 0;
    {
        StateReader rest = reader;
        if (!rest.Read(&time) || !rest.Read(&savedModified) || !rest.Read(&words))
            return false;
    }
    damaged = false;
    const wchar_t* nameText = reinterpret_cast<const wchar_t*>(nameData.data());
    // Split as everywhere else: the container ends at the first '>'.
    ZrFileName name;
    name.FromFullName(nameText);
    if (ZrStrCmpI(name.full ? name.full : L"", expectedName ? expectedName : L"") != 0)
        return false;
    if (!reader.Read(&time) || time != LastWriteTime(name.container))
        return false;
    if (!reader.Read(&savedModified) || !reader.Read(&words))
        return false;
    if (!LoadList(ZrFileName(workingListPath), false))
        return false;
    listFileName = name.full ? name.full : L"";
    const int count = Count();
    if (words != uint32_t(count) / 32 + 1) {
        damaged = true;
        return false;
    }
    // The working list carries each entry's played mark beside its path:
    // those are the marks. The words say the same in the order the list was
    // written, and fit the entries read only while none was passed over (a
    // malformed entry, left out by the reader, would move every later mark
    // onto the entry after its own): they are passed over.
    for (uint32_t word = 0, skipped = 0; skipped < words && reader.Read(&word); ++skipped) {
    }
    int32_t column = 0;
    int32_t sort = 0;
    uint32_t positions = 0;
    if (reader.Read(&column) && reader.Read(&sort) && reader.Read(&positions) &&
        positions == uint32_t(count)) {
        if (column < 0 || column >= ColumnCount) {
            column = 0;
            sort = 0;
        }
        if (sort < -1 || sort > 1)
            sort = 0;
        std::vector<int32_t> order(size_t(count), 0);
        bool complete = true;
        for (int index = 0; index < count && complete; ++index)
            complete = reader.Read(&order[size_t(index)]);
        if (complete) {
            for (int index = 0; index < count; ++index)
                Get(index)->temporary = order[size_t(index)];
            Rearrange(nullptr, [this]() { items.TemporarySort(); });
            for (uint8_t& each : sortStates)
                each = 0;
            sortStates[column] = sort == 1 ? 1 : sort == -1 ? 255 : 0;
            arranged = true;
        }
    }
    modified = savedModified != 0;
    if (OnArranged)
        OnArranged();
    return true;
}

bool ZrPlayList::LoadWorkingList(const wchar_t* workingListPath, const wchar_t* name) {
    if (!workingListPath || !*workingListPath || !LoadList(ZrFileName(workingListPath), false))
        return false;
    listFileName = name ? name : L"";
    modified = !listFileName.empty() && !HoldsWhatItsFileHolds();
    return true;
}

bool ZrPlayList::HoldsWhatItsFileHolds() {
    ZrFileName name;
    name.FromFullName(listFileName.c_str());
    ZrPlayList file;
    if (!file.LoadList(name, false) || file.Count() != Count())
        return false;
    // Lists of the player's own kind keep the played marks too.
    const bool m3u = ZrIsM3uExt(ZrGetExt(name.container)) || ZrIsM3uExt(name.GetMemberExt());
    for (int index = 0; index < Count(); ++index) {
        const ZrPlayListItem* kept = Get(index);
        const ZrPlayListItem* read = file.Get(index);
        if (ZrStrCmp(kept->path.full ? kept->path.full : L"",
                     read->path.full ? read->path.full : L"") != 0 ||
            (!m3u && kept->played != read->played))
            return false;
    }
    return true;
}
