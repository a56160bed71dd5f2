// A plug-in's settings store, and the enumerator that collects a module's
// settings for the settings window.
#pragma once

#include "gix/abi/gix_ids.h"
#include "gix/abi/gix_unknown.h"

// Passed to IGixConfigEnumerator::AddSection. 24 bytes; 12 in a 32-bit build.
struct GixConfigSection {
    const wchar_t* name;
    const wchar_t* label;  // null shows the name
    const wchar_t* description;
};

static_assert(sizeof(GixConfigSection) == GixLayout(24, 12));
static_assert(offsetof(GixConfigSection, label) == GixLayout(8, 4));
static_assert(offsetof(GixConfigSection, description) == GixLayout(16, 8));

// Item types of GixConfigItem: what the value is and how the settings window
// edits it. Every value is stored as text; the window lists the suggested
// values (GixConfigItem::suggestions) for every type but binary.
enum GixConfigItemType : uint32_t {
    GixConfigOnOff = 0,    // on or off: "1" or "0"
    GixConfigInteger = 1,  // a whole number, kept within minimum..maximum
    GixConfigFloat = 2,    // a real number, kept within minimum..maximum
    GixConfigString = 3,   // a text of at most maximum - 1 characters
    // No value: an action. The user's click on its "..." button reaches the
    // plug-in as ApplyConfig with the item's key and an empty text.
    GixConfigBinary = 4,
    // A file's path; minimum is the file picker's filter (a name and a
    // pattern, TAB-separated, per file type).
    GixConfigFile = 5,
    GixConfigFolder = 6,      // a folder's path
    GixConfigExtensions = 7,  // extensions joined by '/' (".mp3/.ogg"), at most maximum long
};

#pragma pack(push, 4)
// Passed to IGixConfigEnumerator::AddItem; an array of items ends with one
// whose section is null. Packed: 76 bytes; 40 in a 32-bit build, its natural
// layout.
struct GixConfigItem {
    uint32_t type;  // GixConfigItemType
    const wchar_t* section;
    const wchar_t* key;
    const wchar_t* label;
    const wchar_t* defaultValue;
    const wchar_t* minimum;           // null: none; a file item: TAB-separated pairs
    const wchar_t* maximum;           // a text, file, folder or extension item: its maximum length
    const wchar_t* suggestions;       // TAB-separated values, or null
    const wchar_t* suggestionLabels;  // TAB-separated, one per value, or null
    const wchar_t* description;
};
#pragma pack(pop)

static_assert(sizeof(GixConfigItem) == GixLayout(76, 40));
static_assert(offsetof(GixConfigItem, section) == 4);
static_assert(offsetof(GixConfigItem, key) == GixLayout(12, 8));
static_assert(offsetof(GixConfigItem, label) == GixLayout(20, 12));
static_assert(offsetof(GixConfigItem, defaultValue) == GixLayout(28, 16));
static_assert(offsetof(GixConfigItem, minimum) == GixLayout(36, 20));
static_assert(offsetof(GixConfigItem, maximum) == GixLayout(44, 24));
static_assert(offsetof(GixConfigItem, suggestions) == GixLayout(52, 28));
static_assert(offsetof(GixConfigItem, suggestionLabels) == GixLayout(60, 32));
static_assert(offsetof(GixConfigItem, description) == GixLayout(68, 36));

// Every value is addressed by section and key (UTF-16). Setters' results are unused.
struct IGixConfig : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixConfig;
    virtual uint32_t GIX_CALL SetInt(const wchar_t* section, const wchar_t* key,
                                     int64_t value) = 0;  // 3
    virtual int64_t GIX_CALL GetInt(const wchar_t* section, const wchar_t* key,
                                    int64_t defaultValue) = 0;  // 4
    // 5: kept as text formatted "%.16g".
    virtual uint32_t GIX_CALL SetFloat(const wchar_t* section, const wchar_t* key,
                                       double value) = 0;
    virtual double GIX_CALL GetFloat(const wchar_t* section, const wchar_t* key,
                                     double defaultValue) = 0;  // 6
    virtual uint32_t GIX_CALL SetStr(const wchar_t* section, const wchar_t* key,
                                     const wchar_t* value) = 0;  // 7
    // 8: bytes of the value (or of the default) with its terminator; copies as much as fits.
    virtual uint32_t GIX_CALL GetStr(const wchar_t* section, const wchar_t* key, wchar_t* buffer,
                                     uint32_t bytes, const wchar_t* defaultValue) = 0;
    virtual uint32_t GIX_CALL SetBin(const wchar_t* section, const wchar_t* key, const void* data,
                                     uint32_t bytes) = 0;  // 9
    // 10: the stored size; copies and zero-fills the rest only when it fits,
    // otherwise zero-fills the whole buffer.
    virtual uint32_t GIX_CALL GetBin(const wchar_t* section, const wchar_t* key, void* buffer,
                                     uint32_t bytes) = 0;
};

struct IGixConfigEnumerator : IGixUnknown {
    static constexpr const GUID& kIid = IID_IGixConfigEnumerator;
    // 3: registers a section; one of the same name is replaced, an empty name ignored.
    virtual uint32_t GIX_CALL AddSection(const GixConfigSection* section) = 0;
    // 4: registers an item; every string is copied.
    virtual uint32_t GIX_CALL AddItem(const GixConfigItem* item) = 0;
};
