// The names of the files of one folder on disk as one listing of it found
// them. A folder of many thousand files is slow to ask for a name it does
// not hold (the system searches it whole, on some file systems for every
// question), so the rows of a listing ask the listing instead of the disk
// whether a file beside them exists. Names match without regard to case, as
// Windows matches file names.
#pragma once

#include <string>
#include <unordered_set>

class ZrFolderNames {
public:
    // folder: the folder's path, with or without a final '\'.
    explicit ZrFolderNames(const wchar_t* folder);

    // A file's name (no folder part) the listing found.
    void Add(const wchar_t* name);
    // The listing ran to its end: only now does a missing name mean no file.
    void SetComplete() { complete = true; }
    bool IsComplete() const { return complete; }

    // Whether path ('\' or '/' between its parts) names a file directly in
    // this folder.
    bool Holds(const wchar_t* path) const;
    // Whether the listing found the file path names (which Holds). A name
    // asked while the listing runs and not found yet is remembered.
    bool Has(const wchar_t* path) const;
    // Whether a name asked while the listing ran, and not found then, was
    // found after: what was read with the listing as it was may be wrong.
    bool FoundAfterAsked() const { return foundAfterAsked; }
    // The folder part of a path (up to its last '\' or '/', without it),
    // folded as the names are: the key under which a listing's names are kept.
    static std::wstring FolderKey(const wchar_t* path);

private:
    static std::wstring Folded(const wchar_t* text, size_t length);

    std::wstring folder;  // folded, no final '\'
    std::unordered_set<std::wstring> names;
    // Names asked and not found while the listing ran (folded).
    mutable std::unordered_set<std::wstring> missedEarly;
    bool complete = false;
    bool foundAfterAsked = false;
};
