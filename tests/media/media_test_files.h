// A scratch folder for tests that read files from disk: created empty under
// the temporary folder, deleted with its contents at the end.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;

    // The folder with its final '\'.
    const std::wstring& Path() const { return path; }
    // Writes bytes to name (folders in name are created); returns the full path.
    std::wstring Write(const std::wstring& name, const std::string& bytes) const;
    std::wstring Write(const std::wstring& name, const std::vector<unsigned char>& bytes) const;
    // UTF-16LE with a byte-order mark.
    std::wstring WriteUtf16(const std::wstring& name, const std::wstring& text) const;
    // UTF-8, with a byte-order mark when bom is set.
    std::wstring WriteUtf8(const std::wstring& name, const std::wstring& text, bool bom) const;
    void Remove(const std::wstring& name) const;

private:
    std::wstring path;
};

std::string ToUtf8(const std::wstring& text);

struct IGixFile;
struct IGixFolder;

// The whole file at path as a memory file named by its file name (one
// reference for the caller); null when it cannot be read.
IGixFile* OpenTestFile(const std::wstring& path);
// A folder on disk whose OpenFile reads files as OpenTestFile does (one
// reference for the caller).
IGixFolder* OpenTestFolder(const std::wstring& folder);
