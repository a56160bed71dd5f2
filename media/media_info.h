// A song's tags: 39 well-known names in fixed slots, other tags in arrival
// order and embedded pictures, all strings in one pool. It is the host's tag
// store handed to plug-ins, and it offers them the host's own tag readers.
// No lock: one thread fills and reads a record.
#pragma once

#include "base/containers/scratch_heap.h"
#include "gix/abi/gix_file.h"
#include "gix/host/tag_info_base.h"
#include "media/tag_flags.h"

// The record's private identifier: QueryInterface with it gives the record
// itself, so CopyTo recognises another record behind an IGixTagInfo.
inline constexpr GUID CLSID_ZrMediaInfo = {
    0xF57DADC4, 0x38AD, 0x40B0, {0x92, 0x38, 0xFE, 0x31, 0xCB, 0x0F, 0x3E, 0x60}};

constexpr int ZrKnownTagCount = 39;
// What one record keeps at most: other tags by distinct name and pictures.
// Values past these are dropped, so a file of tens of thousands of tag
// lines or pictures reads in bounded time and memory.
constexpr int ZrMaxOtherTags = 1024;
constexpr int ZrMaxPictures = 64;

class ZrMediaInfo : public ZrGixTagInfo {
public:
    // The pool starts in the caller's buffer (kept alive by the caller).
    ZrMediaInfo(void* poolBuffer, int poolSize);

    HRESULT GIX_CALL QueryInterface(const GUID* iid, void** out) override;
    // Turns the built-in reader off, then runs the reader of type on file from
    // its start and restores the file's position: 0 the tag was found, 1 the
    // file has none (type 0 too), -1 an unknown type.
    int32_t GIX_CALL ReadStandardTag(IGixFile* file, IGixFolder* folder, uint32_t type,
                                     uint32_t flags) override;
    // Bytes the whole value needs (2 x length + 2); copies what fits, terminated.
    uint32_t GIX_CALL GetValue(const wchar_t* name, wchar_t* buffer, uint32_t bytes) override;
    uint32_t GIX_CALL SetOverwrite(uint32_t on) override;
    uint32_t GIX_CALL AddPicture(uint32_t pictureType, const wchar_t* typeName,
                                 const wchar_t* mimeType, const wchar_t* description, int32_t width,
                                 int32_t height, const void* data, uint32_t bytes) override;

    uint32_t SetValue(const wchar_t* name, const wchar_t* value) override;
    virtual void Clear();

    // The stored value of name, or an empty text; never null.
    const wchar_t* Lookup(const wchar_t* name) const;
    // Copies every non-empty value, the other tags and (into another record)
    // the pictures into target through its UTF-16 setter.
    void CopyTo(IGixTagInfo* target);
    // Every set value of source replaces this record's (Title only with
    // withTitle); its other tags are stored with overwrite on.
    void Merge(const ZrMediaInfo& source, bool withTitle);
    // Trims blanks off every set value but Comment, and off other tags' values.
    void TrimValues();
    // Title = "[" + the file's name + "]", whatever is stored.
    void SetTitleFromFileName(const wchar_t* path);
    // Artist, else AlbumArtist, else Copyright.
    const wchar_t* GetDisplayArtist() const;
    // Artist, OriginalArtist and AlbumArtist, each once, joined with " / ".
    wchar_t* JoinArtists(wchar_t* buffer, int bytes) const;

    // The well-known name n in table order; empty outside 0..38.
    static const wchar_t* GetKnownName(int n);
    // The n-th other tag as name, NUL, value; empty outside.
    const wchar_t* GetOtherTag(int n) const;
    int GetOtherCount() const { return otherCount; }
    // The n-th picture with a reference for the caller; false (null) past the end.
    bool GetPicture(int n, IGixFile** out) const;
    int GetPictureCount() const { return pictureCount; }

    bool BuiltinReaderWanted() const { return builtinReaderWanted != 0; }
    bool Overwrite() const { return overwrite != 0; }

protected:
    ~ZrMediaInfo() override;

private:
    wchar_t* PoolCopy(const wchar_t* text);
    void StoreKnown(int slot, const wchar_t* value);
    void StoreOther(const wchar_t* name, const wchar_t* value);
    // The position of the other tag named name, or -1.
    int FindOther(const wchar_t* name) const;
    // Room for one more other tag and its name index; false at the cap.
    bool GrowOthers();
    bool HoldsPicture(IGixFile* picture) const;
    bool AppendPicture(IGixFile* picture);
    void ReleasePictures();

    ZrScratchHeap pool;
    unsigned char builtinReaderWanted = 1;
    unsigned char overwrite = 0;
    wchar_t** values = nullptr;  // by sorted position
    wchar_t** others = nullptr;  // blocks of name, NUL, value, NUL
    int otherCount = 0;
    int otherCapacity = 0;
    int* otherIndex = nullptr;      // open hash of position + 1 by folded name; 0 free
    int otherIndexSize = 0;         // a power of two above twice the capacity
    IGixFile** pictures = nullptr;  // null-terminated; one reference each
    int pictureCount = 0;
    int pictureCapacity = 0;
};

// The display label of a tag name: a fixed text, a string-table text, or the
// name itself.
const wchar_t* ZrGetTagLabel(const wchar_t* name);
// Builds the process-wide sorted copy of the tag table once.
void ZrSortTagTable();
