/*
 * Keeps one work folder below the system's temporary folder and hands out unused file names in it.
 * ZrInitTempFolder must come first: it fills the shared path texts, and an empty ZrTempFolder
 * makes the other functions do nothing or fail. ZrClaimTempFolder belongs before the first
 * ZrMakeTempName, since a successful claim empties the folder. ZrDeleteTempFolder removes the
 * folder and gives the claim back.
 */
#include "base/files/temp_folder.h"

#include <cstdint>

#include "base/files/folders.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "base/threads/zr_random.h"
#include "resources/string_ids.h"

wchar_t ZrTempFolder[MAX_PATH];
wchar_t ZrTempReadmePath[MAX_PATH];
wchar_t ZrTempProductName[128];

namespace {

// Length of ZrTempFolder in characters, its final '\' included; 0 while there is no folder.
int tempFolderLength;
// This process's mark that the folder is in use (ZrClaimTempFolder).
HANDLE claim = nullptr;
const int nameLetters = 8;
const int nameTries = 32;
const int readmeLongest = 8191;

void WriteReadme() {
    // CREATE_NEW fails when the file exists, so a readme already there is never overwritten.
    HANDLE file = CreateFileW(ZrTempReadmePath, GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const wchar_t* text = ZrLoadStr(IDS_TEMP_FOLDER_README);
    int length = ZrStrLen(text);
    if (length > readmeLongest)
        length = readmeLongest;
    DWORD written;
    // The byte order mark of little-endian UTF-16, which tells editors how to read the text after
    // it.
    const unsigned char mark[2] = {0xFF, 0xFE};
    WriteFile(file, mark, sizeof(mark), &written, nullptr);
    WriteFile(file, text, DWORD(length * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
}

// Absolute and canonical (".", ".." and '/' resolved); false when it fails.
bool FullPath(const wchar_t* path, wchar_t* buffer) {
    DWORD length = GetFullPathNameW(path, MAX_PATH, buffer, nullptr);
    // A result that does not fit returns the size needed, which is at least MAX_PATH, and counts
    // as a failure.
    return length > 0 && length < MAX_PATH;
}

}  // namespace

bool ZrInitTempFolder(const wchar_t* folderName, const wchar_t* productName) {
    ZrStrCpy(ZrTempProductName, productName ? productName : L"", sizeof(ZrTempProductName));
    ZrTempFolder[0] = 0;
    ZrTempReadmePath[0] = 0;
    tempFolderLength = 0;
    // Without the system's temporary folder, or with one that would have to be
    // cut, there is no folder: a relative one would be made, and its tree
    // deleted at shut-down, in whatever the current folder is.
    wchar_t temp[MAX_PATH];
    DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH)
        return false;
    // %TEMP%, '\' when missing, the name and '\'; the readme's path beside it.
    wchar_t folder[MAX_PATH + 2];
    ZrStrCpy(folder, temp, sizeof(folder));
    if (folder[length - 1] != L'\\')
        ZrStrCat(folder, L"\\", sizeof(folder));
    ZrStrCat(folder, folderName ? folderName : L"", sizeof(folder));
    ZrStrCat(folder, L"\\", sizeof(folder));
    wchar_t readme[MAX_PATH + 2];
    ZrStrCpy(readme, folder, sizeof(readme));
    ZrStrCat(readme, L"_readme.txt", sizeof(readme));
    if (ZrStrLen(readme) >= MAX_PATH)
        return false;  // a cut name would point somewhere else
    // The globals are set only once both paths are known to fit, so a failure leaves them empty.
    ZrStrCpy(ZrTempFolder, folder, sizeof(ZrTempFolder));
    ZrStrCpy(ZrTempReadmePath, readme, sizeof(ZrTempReadmePath));
    tempFolderLength = ZrStrLen(ZrTempFolder);
    return true;
}

const wchar_t* ZrGetTempFolder() {
    return ZrTempFolder;
}

wchar_t* ZrMakeTempName(wchar_t* buffer, const wchar_t* suffix, int bytes) {
    if (!buffer || bytes < 2)
        return buffer;
    buffer[0] = 0;
    if (!*ZrTempFolder)
        return buffer;  // no folder: never a name relative to the current folder
    if (!suffix)
        suffix = L"";
    // Checked before anything is created. With a folder of 20 characters and the suffix ".tmp"
    // this is (20 + 8 + 4 + 1) * 2 = 66 bytes.
    int needed = (tempFolderLength + nameLetters + ZrStrLen(suffix) + 1) * int(sizeof(wchar_t));
    if (needed > bytes)
        return buffer;
    DWORD attributes = GetFileAttributesW(ZrTempFolder);
    bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    if (!folder)
        folder = CreateDirectoryW(ZrTempFolder, nullptr) != FALSE;
    if (folder && GetFileAttributesW(ZrTempReadmePath) == INVALID_FILE_ATTRIBUTES)
        WriteReadme();
    for (int attempt = 0; attempt < nameTries; ++attempt) {
        ZrStrCpy(buffer, ZrTempFolder, bytes);
        wchar_t letters[nameLetters + 1];
        for (int i = 0; i < nameLetters; ++i)
            letters[i] = wchar_t(ZrRandomRange('A', 'Z'));
        letters[nameLetters] = 0;
        ZrStrCat(buffer, letters, bytes);
        ZrStrCat(buffer, suffix, bytes);
        // Nothing reserves the name; it stays free only until someone creates a file there, so the
        // caller should create it soon and be ready for that to fail.
        if (GetFileAttributesW(buffer) == INVALID_FILE_ATTRIBUTES)
            return buffer;
    }
    buffer[0] = 0;
    return buffer;
}

namespace {

void RemoveFolder() {
    DWORD attributes = GetFileAttributesW(ZrTempFolder);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return;
    DeleteFileW(ZrTempReadmePath);
    // RemoveDirectoryW succeeds only on an empty folder, so the tree walk runs just when files
    // were left behind.
    if (!RemoveDirectoryW(ZrTempFolder))
        ZrDeleteFolderTree(ZrTempFolder, true);
}

}  // namespace

bool ZrClaimTempFolder() {
    if (!*ZrTempFolder || claim)
        return false;
    // One name per folder and session: a hash of the path, case folded.
    uint64_t hash = 14695981039346656037ull;
    for (const wchar_t* c = ZrTempFolder; *c; ++c) {
        // Only a-z is folded: 'a' (97) becomes 65, so "C:\Temp\" and "c:\temp\" give the same
        // name.
        hash ^= uint64_t(*c >= L'a' && *c <= L'z' ? *c - 32 : *c);
        hash *= 1099511628211ull;
    }
    wchar_t name[64];
    ZrSPrintf(name, sizeof(name), L"OrvanWorkFolder_%08X%08X", unsigned(hash >> 32),
              unsigned(hash));
    // Cleared so that ERROR_ALREADY_EXISTS below can only come from this CreateMutexW.
    SetLastError(0);
    claim = CreateMutexW(nullptr, FALSE, name);
    // The mutex is never waited on; its existence is the mark. When another process made it first,
    // the handle is kept all the same, so the name lives on until both have closed it, and a
    // second call here returns false.
    if (!claim || GetLastError() == ERROR_ALREADY_EXISTS)
        return false;
    RemoveFolder();
    return true;
}

void ZrDeleteTempFolder() {
    if (!*ZrTempFolder)
        return;
    // The folder goes before the claim does: a process that starts during the removal still finds
    // the mutex and does not begin a removal of its own.
    RemoveFolder();
    if (claim)
        CloseHandle(claim);
    claim = nullptr;
}

bool ZrIsInsideTempFolder(const wchar_t* path) {
    if (!path || !*path || !*ZrTempFolder)
        return false;
    wchar_t folder[MAX_PATH], full[MAX_PATH];
    if (!FullPath(ZrTempFolder, folder) || !FullPath(path, full))
        return false;
    int length = ZrStrLen(folder);
    // The final '\' makes the prefix test stop at a folder boundary. With "C:\T\Abc\" the path
    // "C:\T\Abc2\x" does not match, and "C:\T\Abc\..\x" has already become "C:\T\x".
    if (length == 0 || folder[length - 1] != L'\\')
        return false;
    return ZrStrLen(full) > length && ZrStrNCmpI(full, folder, length) == 0;
}

bool ZrDeleteTempFile(const wchar_t* path) {
    if (!ZrIsInsideTempFolder(path))
        return false;
    wchar_t full[MAX_PATH];
    return FullPath(path, full) && DeleteFileW(full) != FALSE;
}
