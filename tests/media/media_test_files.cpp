/*
 * Gives tests real files to read: a scratch folder to be filled with exact bytes or encoded text,
 * and helpers that load a file into memory or present a folder as an IGixFolder. The text writers
 * build a byte string and end in the vector form of Write, which creates the folders and the file.
 * DiskFolder leaves loading to OpenTestFile, so both ways of opening give the same kind of object.
 * Names are appended to folder paths directly, so a folder path must end in a backslash.
 */
#include "media_test_files.h"

#include "gix/abi/gix_folder.h"
#include "gix/files/memory_file.h"
#include "gix/abi/gix_unknown_impl.h"

namespace {

// Empties subfolders first, because RemoveDirectoryW removes empty folders only. For a folder that
// does not exist, the calls fail without effect.
void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::wstring name = data.cFileName;
            // The search also lists the folder itself and its parent. Following them would recurse
            // without end or delete files outside the folder.
            if (name == L"." || name == L"..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(folder + name + L"\\");
            } else {
                DeleteFileW((folder + name).c_str());
            }
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

std::string ToUtf8(const std::wstring& text) {
    // The first call measures and the second fills. The length is passed in, so the result has no
    // terminating zero of its own and zeros inside the text are kept.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr,
                                    nullptr);
    std::string out(bytes, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), bytes, nullptr,
                        nullptr);
    return out;
}

TestFolder::TestFolder() {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    static LONG serial = 0;
    wchar_t name[64];
    // The process id keeps apart test programs running at once, and the serial keeps apart folders
    // within one process.
    wsprintfW(name, L"orvan_media_%lu_%ld\\", GetCurrentProcessId(), InterlockedIncrement(&serial));
    path = std::wstring(temp) + name;
    // Process ids are used again, so an earlier run that was cut short may have left a folder of
    // this name.
    RemoveTree(path);
    CreateDirectoryW(path.c_str(), nullptr);
}

TestFolder::~TestFolder() {
    RemoveTree(path);
}

std::wstring TestFolder::Write(const std::wstring& name, const std::string& bytes) const {
    return Write(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

std::wstring TestFolder::Write(const std::wstring& name,
                               const std::vector<unsigned char>& bytes) const {
    std::wstring full = path + name;
    // The search starts behind the scratch folder, so for a\b\c.txt it creates a and then a\b. A
    // folder that already exists makes the call fail, which does no harm.
    for (size_t slash = full.find(L'\\', path.size()); slash != std::wstring::npos;
         slash = full.find(L'\\', slash + 1)) {
        CreateDirectoryW(full.substr(0, slash).c_str(), nullptr);
    }
    HANDLE file = CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    if (file != INVALID_HANDLE_VALUE) {
        if (!bytes.empty())
            WriteFile(file, bytes.data(), DWORD(bytes.size()), &done, nullptr);
        CloseHandle(file);
    }
    return full;
}

std::wstring TestFolder::WriteUtf16(const std::wstring& name, const std::wstring& text) const {
    // The mark for little-endian text. The units can follow as they lie in memory, since wchar_t
    // is two bytes on Windows, low byte first.
    std::string bytes = "\xFF\xFE";
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return Write(name, bytes);
}

std::wstring TestFolder::WriteUtf8(const std::wstring& name, const std::wstring& text,
                                   bool bom) const {
    return Write(name, (bom ? std::string("\xEF\xBB\xBF") : std::string()) + ToUtf8(text));
}

void TestFolder::Remove(const std::wstring& name) const {
    DeleteFileW((path + name).c_str());
}

namespace {

class DiskFolder : public ZrGixUnknownImpl<IGixFolder> {
public:
    explicit DiskFolder(const std::wstring& path) : path(path) {}

    uint32_t GIX_CALL GetName(wchar_t* buffer, uint32_t bytes) override {
        // The size in bytes with the terminating zero, returned even when the buffer is null or
        // too small, so a caller can ask first and then allocate.
        uint32_t needed = uint32_t(path.size() + 1) * 2;
        if (buffer && bytes >= needed)
            lstrcpyW(buffer, path.c_str());
        else if (buffer && bytes >= 2)
            buffer[0] = 0;
        return needed;
    }
    uint32_t GIX_CALL EnumEntries(uint32_t, wchar_t* buffer, uint32_t bytes, uint32_t) override {
        if (buffer && bytes >= 2)
            buffer[0] = 0;
        return 0;
    }
    uint32_t GIX_CALL OpenFile(const wchar_t* name, IGixFile** out) override {
        *out = OpenTestFile(path + name);
        return *out ? 1 : 0;
    }
    uint32_t GIX_CALL OpenFolder(const wchar_t*, IGixFolder** out) override {
        *out = nullptr;
        return 0;
    }

private:
    std::wstring path;
};

}  // namespace

IGixFile* OpenTestFile(const std::wstring& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD size = GetFileSize(file, nullptr);
    void* buffer = nullptr;
    // The constructor gets the address of buffer and sets it to its own storage, which is filled
    // below. That is why nothing is freed here.
    auto* memory = new ZrGixMemoryFile(&buffer, size, path.c_str());
    DWORD done = 0;
    if (size && buffer)
        ReadFile(file, buffer, size, &done, nullptr);
    CloseHandle(file);
    return memory;
}

IGixFolder* OpenTestFolder(const std::wstring& folder) {
    return new DiskFolder(folder);
}
