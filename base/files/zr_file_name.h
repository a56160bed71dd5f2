// A play item's path: a file, or a member inside an archive (which may lie
// inside another archive). Three views of one heap block: the container path,
// the member path inside it (folders separated by '/'), and the combined text
// "container>member" (the container alone without a member) that play lists,
// the command line and DDE carry.
#pragma once

#include "base/containers/zr_array.h"

class ZrFileName {
public:
    ZrFileName();
    ZrFileName(const ZrFileName& other);
    explicit ZrFileName(const wchar_t* path);
    // A null part counts as empty.
    ZrFileName(const wchar_t* container, const wchar_t* member);
    ~ZrFileName();

    ZrFileName& operator=(const ZrFileName& other);
    ZrFileName& operator=(const wchar_t* path);

    // Replaces the name by a combined text (at most 519 characters are kept),
    // split at its first '>': members of nested archives keep their further '>'.
    // These three return false, leaving the empty name, when the memory for
    // the new name cannot be had (so do the constructors, without a result).
    bool FromFullName(const wchar_t* text);
    bool SetPath(const wchar_t* path);
    bool Set(const wchar_t* container, const wchar_t* member);

    // Both parts equal with A-Z folded.
    bool IsEqual(const ZrFileName& other) const;
    // Extension with its dot of the container, or of the member; or empty.
    const wchar_t* GetExt() const;
    const wchar_t* GetMemberExt() const;
    // The song number after "::" in the member path, or in the container path
    // when there is no member; 0 when there is none.
    int GetSubSongNumber() const;

    const wchar_t* container;
    const wchar_t* member;
    const wchar_t* full;

private:
    bool Build(const wchar_t* containerPath, const wchar_t* memberPath);
    void Free();
};

// An owning list of names.
class ZrFileNameList {
public:
    ZrFileNameList() = default;
    ~ZrFileNameList();
    ZrFileNameList(const ZrFileNameList&) = delete;
    ZrFileNameList& operator=(const ZrFileNameList&) = delete;

    void Add(const ZrFileName& name);
    void AddPath(const wchar_t* path);
    // Appends copies of every entry of other, reserving room first; null does nothing.
    void AddList(const ZrFileNameList* other);
    // The result of a multiple-selection open dialog: the folder, NUL, each
    // chosen name followed by NUL, and a final NUL; each name is added as a path
    // in that folder (at most 259 characters). A single text (one file chosen) is
    // added as it is.
    void AddMultiSelect(const wchar_t* result);
    // The entry, or outside 0..count-1 one empty spare entry; never null.
    ZrFileName* Get(int index);
    void Clear();

    ZrArray items;  // of ZrFileName*, owned
    ZrFileName* spare = nullptr;
};
