// All plug-in records of one kind: found in the kind's folders (five levels
// deep), remembered in a cache file so that libraries need not be loaded at
// every start, kept in plug-in order, indexed by extension, chosen for a
// file, and a few recently used ones kept loaded while the rest unload.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/settings/ini_file.h"

class ZrGix;
struct ZrBuiltinTagReader;

// The progress callback receives each plug-in examined (its relative path).
typedef void (*ZrGixProgress)(const wchar_t* relativePath, void* form);

struct ZrGixExtEntry {
    ZrGix* record = nullptr;        // null: the program handles the extension itself
    const void* builtin = nullptr;  // the built-in tag-reader row, null when none
    uint32_t multiSong = 0;         // the extension is in the record's second list
    // Upper-cased A-Z, shorter than 128 characters (as a looked-up extension
    // may be); a common extension is held in the entry itself, so an index of
    // thousands of entries stays small to build, sort and search.
    std::wstring extension;
};

// Owns the records of its kind; the records call back into it (extension
// index, sort, batch updates), so record and manager refer to each other by
// design.
class ZrGixManager {
public:
    static constexpr int MaxKeepLoaded = 5;
    // What one plug-in may put into the extension index; the rest of a longer
    // list is not indexed.
    static constexpr int MaxExtensionsPerPlugin = 32768;

    // baseFolder: the program's folder with its '\' (null: the program's own).
    // sharedLock: a lock that outlives the manager and becomes its lock (the
    // output-device kind's); null: the manager's own.
    explicit ZrGixManager(const wchar_t* baseFolder = nullptr,
                          CRITICAL_SECTION* sharedLock = nullptr);
    virtual ~ZrGixManager();
    ZrGixManager(const ZrGixManager&) = delete;
    ZrGixManager& operator=(const ZrGixManager&) = delete;

    // With a cache path, the file "<cache path without extension>.loading"
    // beside it names each library while it is being loaded for the first
    // time (or again after a change): one that ended the program there is
    // found at the next start and kept as failed, not loaded again.
    bool Load(const wchar_t* cachePath, ZrGixProgress progress, void* form);
    int Rescan(ZrGixProgress progress, void* form);
    // Writes only sections that the cache reader accepts. False when the file
    // could not be written.
    virtual bool SaveCache(const wchar_t* path);

    ZrGix* FindForFile(const wchar_t* extension);
    ZrGix* FindNextForFile(ZrGix* record, const wchar_t* extension);
    bool IsSupported(const wchar_t* extension);
    bool IsMultiSong(const wchar_t* extension);
    // Where the tags of a file of the extension come from: the built-in
    // reader's row linked to the extension (null when none), and in *out
    // (when given) the plug-in chosen for it when that plug-in loads and
    // reads tags, else null.
    const ZrBuiltinTagReader* FindTagSource(const wchar_t* extension, ZrGix** out);
    // Adds every indexed extension to the ';'-separated list *text (malloc),
    // without repeats, sorted (A-Z folded). An empty index leaves it alone.
    void GetSupportedExts(wchar_t** text);

    int GetCount() const { return static_cast<int>(records.size()); }
    ZrGix* GetAt(int index) const;
    int IndexOf(const ZrGix* record) const;
    int IndexOfPath(const wchar_t* relativePath) const;
    ZrGix* FindByPath(const wchar_t* relativePath) const;

    void Touch(ZrGix* record);
    void SetKeepLoaded(int count);
    void UnloadIdle(uint32_t ms);

    void AddExts(const wchar_t* extensions, const wchar_t* secondList, ZrGix* record);
    void RemoveExts(const wchar_t* extensions, ZrGix* record);
    void BeginUpdate();
    void EndUpdate();
    void RequestSort();
    // A change of the plug-in order that waits for the end of the batch the
    // caller holds around a record's load, or without one for the manager's
    // next Load (or any earlier sort).
    void DeferSort();
    void MarkShadowedTwins();
    void RemoveMissing();

    const wchar_t* GetBaseFolder() const { return baseFolder; }
    bool HidesTwins() const { return hideTwins != 0; }
    void SetHideTwins(bool on) { hideTwins = on ? 1 : 0; }
    CRITICAL_SECTION& GetLock() { return *lock; }
    int GetExtEntryCount() const { return static_cast<int>(index.size()); }
    const ZrGixExtEntry& GetExtEntry(int i) const { return index[i]; }

    // Kind operations.
    virtual int Compare(const ZrGix* a, const ZrGix* b) const;
    virtual void LinkBuiltin(ZrGix* record, ZrGixExtEntry* entry);
    // The kind's plug-in folder for a bitness; empty when there is none.
    virtual void GetFolder(wchar_t* buffer, int bytes, int bits) = 0;
    virtual ZrGix* CreateRecord(const wchar_t* relativePath, const wchar_t* base) = 0;
    virtual void SaveExtra(ZrIniFile& ini, ZrGix* record);
    virtual void LoadExtra(ZrIniFile& ini, ZrGix* record);
    virtual void GetCacheFileName(wchar_t* buffer, int bytes, int bits) = 0;
    virtual const wchar_t* KindName() const = 0;

protected:
    // False for a kind whose third module text is not an extension list
    // (output devices name themselves there): nothing enters the index.
    bool indexesExtensions = true;

    // An extension the program handles itself, without a plug-in.
    void AddBuiltinExt(const wchar_t* extension);
    void SortAll();
    // The base folder followed by "..\x64\" or "..\x86\" and the kind's folder.
    void BuildKindFolder(wchar_t* buffer, int bytes, int bits, const wchar_t* kindFolder);

private:
    typedef std::unordered_map<std::wstring, ZrGix*> PathMap;  // keys upper-cased A-Z

    void LoadCache(const wchar_t* path, PathMap& known);
    void ReadLoadingMarks(PathMap& known);
    void MarkLoading(ZrGix* record);
    void ClearLoadingMark(ZrGix* record);
    void WriteLoadingMarks();
    bool ScanFolder(const wchar_t* folder, int depth, ZrGixProgress progress, void* form,
                    PathMap& known);
    // The kind's two plug-in folders, each as the text after the base folder
    // and as a full path in canonical form.
    std::vector<std::pair<std::wstring, std::wstring>> KindFolders();
    // Whether a cache section names a plug-in of this kind: its canonical full
    // path is a regular ".gix" file inside one of the kind's folders, and the
    // name is that canonical form (A-Z folded).
    bool IsPluginName(const std::vector<std::pair<std::wstring, std::wstring>>& folders,
                      const wchar_t* name);
    PathMap RecordsByPath() const;
    void Unlink(ZrGix* record);
    int FindEntry(const wchar_t* upper) const;

    std::vector<ZrGix*> records;
    std::vector<ZrGixExtEntry> index;
    // Records that have had entries in the index; any other has none, so
    // adding its extensions need not look through the index first.
    std::unordered_set<const ZrGix*> indexedRecords;
    ZrGix* keepLoaded[MaxKeepLoaded] = {};
    int keepLoadedSize = 1;
    wchar_t baseFolder[MAX_PATH] = {};
    int batchDepth = 0;
    int pendingSorts = 0;
    uint8_t hideTwins = 1;
    uint8_t rescanned = 0;
    // A record's load outside the manager's own batches re-sorts the list
    // only at the manager's next Load, so that callers walking it by index
    // see it stay (1); inside a caller's batch, at that batch's end (2).
    uint8_t sortDeferred = 0;
    std::wstring cacheFile;
    std::wstring loadingFile;
    ZrIniFile loadingMarks;
    CRITICAL_SECTION ownLock;
    CRITICAL_SECTION* lock;
};
