// The host's collector of a plug-in's settings items: EnumConfig calls it
// back with sections and items; everything is copied (the plug-in's texts
// need not outlive the call) and the numbers are parsed once, for the
// settings window to build its rows from.
#pragma once

#include <string>
#include <unordered_map>

#include "gix/abi/gix_config.h"
#include "gix/abi/gix_unknown_impl.h"

struct ZrGixConfigEntry {
    uint32_t type;  // GixConfigItemType
    // One owned block holds every text of the item; the pointers lead into it.
    wchar_t* key;
    const wchar_t* label;  // the key when no label was given
    const wchar_t* defaultText;
    const wchar_t* minimumText;  // a choice: NUL-separated pairs
    const wchar_t* maximumText;
    const wchar_t* values;       // NUL-separated, ended by a second NUL
    const wchar_t* valueLabels;  // the same form
    const wchar_t* description;
    int valueCount;
    int valueLabelCount;
    // Integers for on/off, integer and the other types; doubles for floats.
    union {
        int64_t i;
        double f;
    } value, minimum, maximum;
};

struct ZrGixConfigGroup {
    // One owned block holds name, label and description.
    wchar_t* name;
    const wchar_t* label;  // the name when empty
    const wchar_t* description;
    ZrGixConfigEntry* items;
    int itemCount;
    int itemCapacity;
};

class ZrGixConfigEnumerator : public ZrGixUnknownImpl<IGixConfigEnumerator> {
public:
    // What one plug-in may list; AddSection and AddItem refuse (0) what goes
    // beyond. A repeated item or section replaces the earlier one and counts once.
    static constexpr int MaxSections = 1024;
    static constexpr int MaxItems = 16384;

    ZrGixConfigEnumerator() = default;

    uint32_t GIX_CALL AddSection(const GixConfigSection* section) override;
    uint32_t GIX_CALL AddItem(const GixConfigItem* item) override;

    // Null outside 0 .. count - 1.
    const ZrGixConfigGroup* GetSection(int index) const;
    int GetSectionCount() const { return sectionCount; }
    // Same sections' item counts and keys (A-Z folded) in the same order.
    bool IsSameLayout(const ZrGixConfigEnumerator* other) const;
    void Clear();

protected:
    ~ZrGixConfigEnumerator() override;

private:
    ZrGixConfigGroup* FindSection(const wchar_t* name);
    ZrGixConfigGroup* AppendSection();

    ZrGixConfigGroup* sections = nullptr;
    int sectionCount = 0;
    int sectionCapacity = 0;
    int itemTotal = 0;
    // Positions by exact name: a section's in the list; an item's in its
    // section, by the section name, a NUL and the key.
    std::unordered_map<std::wstring, int> sectionAt;
    std::unordered_map<std::wstring, int> itemAt;
};
