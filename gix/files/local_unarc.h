// A folder on disk listed like an archive (optionally with its subfolders),
// so that a file on disk and its neighbours go through the same entry index
// as the members of an archive. Names use '/' and a folder ends with '/';
// names that begin with '.' are left out. Called only through an entry index,
// which locks around it.
#pragma once

#include <windows.h>

#include "gix/abi/gix_unarc.h"
#include "gix/abi/gix_unknown_impl.h"

class ZrGixLocalUnArc : public ZrGixUnknownImpl<IGixUnArc> {
public:
    ZrGixLocalUnArc();

    // Lists the folder of path (the text up to its last '\' or '/'). With a
    // file part the result is whether that file exists, and that file is the
    // first entry: the folder is read only when a later entry is asked for.
    // A folder that cannot be listed, or a path longer than 259 characters,
    // fails.
    uint32_t Open(const wchar_t* path, bool recursive);

    uint32_t GIX_CALL GetInfo(const GixArchiveInfo** info) override;
    // Lists further as needed; 0 past the end.
    uint32_t GIX_CALL GetEntry(uint32_t index, const GixArchiveEntry** entry) override;
    // A ZrGixLocalFile on the entry; 0 for a folder. bytesWanted is ignored.
    uint32_t GIX_CALL OpenEntry(uint32_t index, IGixFile** out, uint64_t bytesWanted) override;
    uint64_t GIX_CALL UpdateConfig(void*) override { return 0; }

protected:
    ~ZrGixLocalUnArc() override;

private:
    struct Entry;

    void Add(const WIN32_FIND_DATAW& found);
    // Starts the search of a folder (ending in '/'); its first item in found.
    bool FindInFolder(const wchar_t* folder, WIN32_FIND_DATAW& found);
    // Finds the next item (of the next folder when one ends); false at the end.
    bool ListNext();
    template <class T>
    bool Grow(T**& table, uint32_t count, uint32_t& capacity);

    GixArchiveInfo info = {};
    wchar_t base[MAX_PATH] = {};
    HANDLE find = INVALID_HANDLE_VALUE;
    HANDLE heap = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    Entry** entries = nullptr;
    int32_t recursive = 0;
    int32_t currentFolder = -1;
    uint32_t folderCount = 0;
    uint32_t folderCapacity = 0;
    Entry** folders = nullptr;
    bool ended = false;
    // The file the listing was opened on, listed first (empty for a folder),
    // and whether its folder is still to be searched.
    wchar_t first[MAX_PATH] = {};
    bool folderPending = false;
};
