// An archive plug-in for the host tests: it reads ustar ".tar" files (the
// POSIX layout; other entries than files and folders are skipped) and hands
// out their members as files, which may be archives again. Its recipe is the
// text file "<library name>.recipe" beside the library, one "key=value" a
// line:
//   interface, version, limit, config, guid (numbers, as the test decoder's);
//   exts, second (extension lists); forward (1: member files read forward
//   only: no Seek back, no Clone, no buffer, no path on disk); openfail (1:
//   every Open fails); calllog (a file that gets a line for each UpdateConfig
//   and OpenEntry); loadlog (a file that gets a line each time the library
//   is loaded); marks (1: the entry fields the host does not read carry
//   patterns that tell the entries apart, to show they travel unchanged);
//   claim (the entry count the archive claims, in place of the true one);
//   text (the second text of every entry, as a plug-in names how a member is
//   packed; none by default).
// A member's GetRealFileW extracts it into the archive's temporary folder,
// under its path inside the archive, in chunks, into a file it creates new;
// a path with a part that is no plain name (the host's rule: no "..", drive,
// device name ...) is never extracted.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <set>
#include <string>
#include <vector>

#include "gix/abi/gix_library_unload.h"
#include "gix/abi/gix_config.h"
#include "gix/abi/gix_file.h"
#include "gix/abi/gix_unarc.h"
#include "gix/abi/gix_unk_provider.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/files/safe_name.h"
#include "tests/plugins/test_recipe.h"

namespace {

struct Recipe : TestModuleRecipe {
    Recipe() : TestModuleRecipe(GixUnArcInterfaceVersion, 0, 1, L".tar") {}

    wchar_t second[256] = L"";
    uint32_t forward = 0;
    uint32_t openFail = 0;
    uint32_t marks = 0;
    uint32_t claim = 0;
    wchar_t text[64] = L"";
    wchar_t callLog[MAX_PATH] = L"";
    wchar_t loadLog[MAX_PATH] = L"";
};

Recipe recipe;
GixUnArcModuleInfo moduleInfo;
HMODULE self = nullptr;

void ReadRecipe() {
    ReadTestRecipe(self, [](const TestRecipeLine& line) {
        recipe.Take(line);
        line.Text(L"second", recipe.second);
        line.Number(L"forward", &recipe.forward);
        line.Number(L"openfail", &recipe.openFail);
        line.Number(L"marks", &recipe.marks);
        line.Number(L"claim", &recipe.claim);
        line.Text(L"text", recipe.text);
        line.Text(L"calllog", recipe.callLog);
        line.Text(L"loadlog", recipe.loadLog);
    });
}

// A field of octal digits (leading spaces, ended by a space or NUL); false
// for anything else, so a damaged header stops the listing.
bool ParseOctal(const unsigned char* field, int width, uint64_t* value) {
    uint64_t result = 0;
    int i = 0;
    while (i < width && field[i] == ' ')
        ++i;
    int digits = 0;
    for (; i < width && field[i] >= '0' && field[i] <= '7'; ++i, ++digits) {
        if (result >> 60)
            return false;
        result = result * 8 + (field[i] - '0');
    }
    if (i < width && field[i] != ' ' && field[i] != 0)
        return false;
    *value = result;
    return digits > 0;
}

bool ChecksumMatches(const unsigned char* header) {
    uint64_t stored;
    if (!ParseOctal(header + 148, 8, &stored))
        return false;
    uint64_t sum = 0;
    for (int i = 0; i < 512; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : header[i];
    return sum == stored;
}

std::wstring Widen(const char* text, size_t length) {
    if (length == 0)
        return std::wstring();
    UINT codePage = CP_UTF8;
    int count = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text, static_cast<int>(length),
                                    nullptr, 0);
    if (count <= 0) {
        codePage = CP_ACP;
        count = MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), nullptr, 0);
    }
    std::wstring wide(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(codePage, 0, text, static_cast<int>(length), wide.data(), count);
    return wide;
}

std::string FieldText(const unsigned char* field, int width) {
    int length = 0;
    while (length < width && field[length])
        ++length;
    return std::string(reinterpret_cast<const char*>(field), static_cast<size_t>(length));
}

struct TarEntry {
    std::wstring path;
    uint64_t dataOffset = 0;
    bool folder = false;
    GixArchiveEntry record = {};
};

class TarArchive;

// One member: a window onto the archive's source file.
class TarMember : public ZrGixUnknownImpl<IGixFile> {
public:
    TarMember(TarArchive* archive, const TarEntry& entry);

    uint32_t GIX_CALL Read(void* buffer, uint32_t bytes) override;
    int64_t GIX_CALL Seek(int64_t offset, uint32_t origin) override;
    int64_t GIX_CALL GetSize() override { return static_cast<int64_t>(size); }
    uint32_t GIX_CALL Clone(IGixFile** out) override;
    uint32_t GIX_CALL GetFileName(wchar_t* buffer, uint32_t bytes) override;
    uint32_t GIX_CALL GetRealFileW(const wchar_t** path) override;
    uint32_t GIX_CALL GetRealFileA(const char** path) override {
        if (path)
            *path = nullptr;
        return 0;
    }
    uint32_t GIX_CALL GetBuffer(const void** data, uint64_t* bytes) override;
    uint32_t GIX_CALL Abort() override { return 0; }

protected:
    ~TarMember() override;

private:
    TarArchive* archive;
    const TarEntry& entry;
    uint64_t offset;
    uint64_t size;
    uint64_t position = 0;
    std::string buffer;
    std::wstring realPath;
};

class TarArchive : public ZrGixUnknownImpl<IGixUnArc> {
public:
    TarArchive(IGixFile* source, const wchar_t* tempFolder) : file(source), folder(tempFolder) {
        file->AddRef();
        InitializeCriticalSection(&lock);
        info.size = sizeof(info);
    }

    // Lists the archive; false when it is not a tar file at all.
    bool Scan() {
        const int64_t total = file->GetSize();
        uint64_t at = 0;
        for (;;) {
            unsigned char header[512];
            if (!ReadAt(at, header, sizeof(header)))
                break;  // ends without its closing blocks
            bool empty = true;
            for (unsigned char byte : header)
                empty = empty && byte == 0;
            if (empty)
                break;
            uint64_t size;
            if (!ChecksumMatches(header) || !ParseOctal(header + 124, 12, &size)) {
                if (entries.empty())
                    return false;  // not a tar file at all
                break;             // damaged further on: what came before stays
            }
            const uint64_t data = at + 512;
            const uint64_t padded = (size + 511) / 512 * 512;
            if (total >= 0 &&
                (size > static_cast<uint64_t>(total) || data + size > static_cast<uint64_t>(total)))
                break;  // a member cut short is not listed
            const unsigned char type = header[156];
            if (type == '0' || type == 0 || type == '7' || type == '5')
                Add(header, data, size, type == '5');
            at = data + padded;
        }
        for (TarEntry& entry : entries) {
            entry.record.path = entry.path.c_str();
            entry.record.text = recipe.text;
        }
        info.entryCount = static_cast<int32_t>(recipe.claim ? recipe.claim : entries.size());
        return true;
    }

    uint32_t GIX_CALL GetInfo(const GixArchiveInfo** out) override {
        if (!out)
            return 0;
        *out = &info;
        return 1;
    }

    uint32_t GIX_CALL GetEntry(uint32_t index, const GixArchiveEntry** out) override {
        if (!out)
            return 0;
        *out = nullptr;
        if (index >= entries.size())
            return 0;
        *out = &entries[index].record;
        return 1;
    }

    uint32_t GIX_CALL OpenEntry(uint32_t index, IGixFile** out, uint64_t) override {
        char line[64];
        snprintf(line, sizeof(line), "OpenEntry %u", index);
        AppendTestLog(recipe.callLog, "%s", line);
        if (!out)
            return 0;
        *out = nullptr;
        if (index >= entries.size() || entries[index].folder)
            return 0;
        *out = new TarMember(this, entries[index]);
        return 1;
    }

    uint64_t GIX_CALL UpdateConfig(void*) override {
        AppendTestLog(recipe.callLog, "UpdateConfig");
        return 0;
    }

    // Reads exactly count bytes at offset of the source.
    bool ReadAt(uint64_t offset, void* buffer, uint32_t count) {
        EnterCriticalSection(&lock);
        bool ok =
            file->Seek(static_cast<int64_t>(offset), GixSeekBegin) == static_cast<int64_t>(offset);
        uint32_t done = 0;
        while (ok && done < count) {
            const uint32_t got = file->Read(static_cast<char*>(buffer) + done, count - done);
            if (got == 0)
                break;
            done += got;
        }
        LeaveCriticalSection(&lock);
        return ok && done == count;
    }

    const std::wstring& Folder() const { return folder; }

    // Extracts count bytes at offset to target, a file made new, in chunks;
    // a target this archive extracted before is taken as it is.
    bool Extract(const std::wstring& target, uint64_t offset, uint64_t count) {
        EnterCriticalSection(&lock);
        const bool known = extracted.count(target) != 0;
        LeaveCriticalSection(&lock);
        if (known)
            return true;
        HANDLE handle =
            CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        if (handle == INVALID_HANDLE_VALUE)
            return false;
        std::vector<char> chunk(65536);
        uint64_t done = 0;
        while (done < count) {
            const uint32_t want =
                static_cast<uint32_t>(count - done < chunk.size() ? count - done : chunk.size());
            DWORD written = 0;
            if (!ReadAt(offset + done, chunk.data(), want) ||
                !WriteFile(handle, chunk.data(), want, &written, nullptr) || written != want)
                break;
            done += want;
        }
        CloseHandle(handle);
        if (done != count) {
            DeleteFileW(target.c_str());
            return false;
        }
        EnterCriticalSection(&lock);
        extracted.insert(target);
        LeaveCriticalSection(&lock);
        return true;
    }

protected:
    ~TarArchive() override {
        DeleteCriticalSection(&lock);
        file->Release();
    }

private:
    void Add(const unsigned char* header, uint64_t data, uint64_t size, bool isFolder) {
        std::string name = FieldText(header, 100);
        if (memcmp(header + 257, "ustar", 5) == 0) {
            const std::string prefix = FieldText(header + 345, 155);
            if (!prefix.empty())
                name = prefix + "/" + name;
        }
        TarEntry entry;
        entry.path = Widen(name.data(), name.size());
        if (isFolder && (entry.path.empty() || entry.path.back() != L'/'))
            entry.path += L'/';
        entry.dataOffset = data;
        entry.folder = isFolder;
        entry.record.size = sizeof(GixArchiveEntry);
        entry.record.fileSize = isFolder ? 0 : size;
        uint64_t seconds = 0;
        ParseOctal(header + 136, 12, &seconds);
        const uint64_t ticks = (seconds + 11644473600ull) * 10000000ull;
        entry.record.lastWriteTime.dwLowDateTime = static_cast<DWORD>(ticks);
        entry.record.lastWriteTime.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
        if (recipe.marks) {
            const uint32_t index = static_cast<uint32_t>(entries.size());
            entry.record.unused1 = 0x10000000u + index;
            entry.record.unused2 = 0x2000000000000000ull + index;
            for (int i = 0; i < 8; ++i)
                entry.record.reserved1[i] = static_cast<uint8_t>(0x30 + i + index);
            for (int i = 0; i < 16; ++i)
                entry.record.reserved2[i] = static_cast<uint8_t>(0x40 + i + index);
        }
        entries.push_back(entry);
    }

    IGixFile* file;
    std::wstring folder;
    CRITICAL_SECTION lock;
    GixArchiveInfo info = {};
    std::vector<TarEntry> entries;
    std::set<std::wstring> extracted;
};

TarMember::TarMember(TarArchive* owner, const TarEntry& source)
    : archive(owner), entry(source), offset(source.dataOffset), size(source.record.fileSize) {
    archive->AddRef();
}

TarMember::~TarMember() {
    archive->Release();
}

uint32_t TarMember::Read(void* out, uint32_t bytes) {
    if (!out || position >= size)
        return 0;
    const uint64_t left = size - position;
    const uint32_t count = left < bytes ? static_cast<uint32_t>(left) : bytes;
    if (!archive->ReadAt(offset + position, out, count))
        return 0;
    position += count;
    return count;
}

int64_t TarMember::Seek(int64_t distance, uint32_t origin) {
    int64_t base;
    switch (origin) {
    case GixSeekBegin: base = 0; break;
    case GixSeekCurrent: base = static_cast<int64_t>(position); break;
    case GixSeekEnd:
        if (recipe.forward)
            return -1;  // a stream does not know where its end lies
        base = static_cast<int64_t>(size);
        break;
    default: return -1;
    }
    if ((distance > 0 && base > INT64_MAX - distance))
        return -1;
    const int64_t target = base + distance;
    if (target < 0 || static_cast<uint64_t>(target) > size)
        return -1;
    if (recipe.forward && static_cast<uint64_t>(target) < position)
        return -1;
    position = static_cast<uint64_t>(target);
    return target;
}

uint32_t TarMember::Clone(IGixFile** out) {
    if (!out)
        return 0;
    *out = nullptr;
    if (recipe.forward)
        return 0;
    *out = new TarMember(archive, entry);
    return 1;
}

uint32_t TarMember::GetFileName(wchar_t* out, uint32_t bytes) {
    const std::wstring& path = entry.path;
    const size_t slash = path.rfind(L'/');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const uint32_t needed = static_cast<uint32_t>((name.size() + 1) * sizeof(wchar_t));
    if (out && bytes >= sizeof(wchar_t)) {
        if (needed <= bytes)
            memcpy(out, name.c_str(), needed);
        else
            out[0] = 0;
    }
    return needed;
}

uint32_t TarMember::GetBuffer(const void** data, uint64_t* bytes) {
    if (!data || !bytes)
        return 0;
    *data = nullptr;
    *bytes = 0;
    if (recipe.forward || size > 0x7FFFFFFE)
        return 0;
    if (buffer.size() != size) {
        buffer.assign(static_cast<size_t>(size), '\0');
        if (size && !archive->ReadAt(offset, buffer.data(), static_cast<uint32_t>(size))) {
            buffer.clear();
            return 0;
        }
    }
    *data = buffer.data();
    *bytes = size;
    return 1;
}

uint32_t TarMember::GetRealFileW(const wchar_t** out) {
    if (!out)
        return 0;
    *out = nullptr;
    if (recipe.forward || archive->Folder().empty() || size > 0x7FFFFFFE)
        return 0;
    if (!realPath.empty()) {
        *out = realPath.c_str();
        return 1;
    }
    // Every part a plain name by the host's rule: no "..", drive, device ...
    std::wstring relative;
    size_t start = 0;
    const std::wstring& path = entry.path;
    while (start <= path.size()) {
        const size_t end = path.find(L'/', start);
        const std::wstring part =
            path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!ZrIsSafeNamePart(part.c_str()))
            return 0;
        relative += relative.empty() ? part : L"\\" + part;
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    std::wstring target = archive->Folder() + relative;
    if (target.size() >= MAX_PATH)
        return 0;
    for (size_t at = archive->Folder().size() - 1; at != std::wstring::npos;
         at = target.find(L'\\', at + 1))
        CreateDirectoryW(target.substr(0, at).c_str(), nullptr);
    if (!archive->Extract(target, offset, size))
        return 0;
    realPath = target;
    *out = realPath.c_str();
    return 1;
}

class TarModule : public ZrGixUnknownImpl<IGixUnArcModule> {
public:
    uint32_t GIX_CALL GetModuleInfo(const GixUnArcModuleInfo** out) override {
        if (!out)
            return 0;
        *out = &moduleInfo;
        return 1;
    }

    uint32_t GIX_CALL Open(IGixFile* file, IGixFolder*, const wchar_t* tempFolder,
                           IGixUnArc** out) override {
        if (!out)
            return 0;
        *out = nullptr;
        if (!file || recipe.openFail)
            return 0;
        TarArchive* archive = new TarArchive(file, tempFolder ? tempFolder : L"");
        if (!archive->Scan()) {
            archive->Release();
            return 0;
        }
        *out = archive;
        return 1;
    }

    uint32_t GIX_CALL EnumConfig(IGixConfigEnumerator* enumerator) override {
        GixConfigSection section = {L"Test", L"Test archive", L"One item"};
        enumerator->AddSection(&section);
        GixConfigItem item{};
        item.type = 0;
        item.section = L"Test";
        item.key = L"OnOff";
        item.defaultValue = L"0";
        enumerator->AddItem(&item);
        return 1;
    }

    int32_t GIX_CALL ApplyConfig(const wchar_t*, const wchar_t*, int64_t, double,
                                 const wchar_t*) override {
        return 1;
    }
};

void FillModuleInfo() {
    moduleInfo.size = sizeof(moduleInfo);
    moduleInfo.interfaceVersion = recipe.interfaceVersion;
    moduleInfo.pluginVersion = recipe.version;
    moduleInfo.instanceLimit = recipe.limit;
    if (recipe.guid)
        moduleInfo.pluginId = {0x7E5A0000u + recipe.guid, 0x1234, 0x5678, {1, 2, 3, 4, 5, 6, 7, 8}};
    moduleInfo.description = L"Test archive";
    moduleInfo.credits = L"Orvanplay tests";
    moduleInfo.extensions = recipe.exts;
    moduleInfo.secondExtensions = recipe.second;
    moduleInfo.hasConfig = recipe.hasConfig;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) {
        self = instance;
        ReadRecipe();
        FillModuleInfo();
        AppendTestLog(recipe.loadLog, "load");
    }
    if (reason == DLL_PROCESS_DETACH)
        ZrReleaseRuntimeOnUnload(reserved);
    return TRUE;
}

extern "C" HRESULT GIX_CALL gix_CreateInstance(const GUID* iid, void** out, IGixUnkProvider*) {
    if (!out)
        return GixInvalidArg;
    *out = nullptr;
    if (!iid || !GixIsEqualId(*iid, IID_IGixUnArcModule))
        return GixNoInterface;
    *out = static_cast<IGixUnArcModule*>(new TarModule);
    return GixOk;
}
