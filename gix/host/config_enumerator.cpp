/*
 * Collects the sections and items that a plug-in reports about its settings, in growable arrays
 * that own copies of all the texts. An item is parsed once, on arrival, so that readers get ready
 * numbers and split lists. Two maps turn names into array positions rather than pointers, because
 * growing an array may move it. An item that names an unknown section creates that section first,
 * and a repeated name overwrites the earlier entry in its old position.
 */
#include "gix/host/config_enumerator.h"

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "base/text/zr_string.h"

namespace {

const wchar_t* OrEmpty(const wchar_t* text) {
    return text ? text : L"";
}

// Appends text and its terminator (and a second NUL when asked) at *at.
wchar_t* Put(wchar_t*& at, const wchar_t* text, bool secondNul) {
    wchar_t* start = at;
    const size_t length = wcslen(text);
    wmemcpy(at, text, length);
    at += length;
    *at++ = 0;
    if (secondNul)
        *at++ = 0;
    return start;
}

// Room, in wchar_t units, that Put takes for the same text and flag. The two must agree, since the
// blocks are sized with this: "abc" takes 4 units, or 5 with the second NUL.
size_t Units(const wchar_t* text, bool secondNul) {
    return wcslen(text) + (secondNul ? 2 : 1);
}

// Each TAB becomes NUL; the number of texts (0 for an empty text).
int SplitTabs(wchar_t* text) {
    if (!*text)
        return 0;
    // There is one more text than there are TABs: two words with a TAB between them give 2, and a
    // trailing TAB adds an empty last text.
    int count = 1;
    for (; *text; ++text) {
        if (*text == L'\t') {
            *text = 0;
            ++count;
        }
    }
    return count;
}

// The key is the first text in the item's block, so freeing it releases the other texts too;
// zeroing the struct then removes the pointers into that block.
void FreeItem(ZrGixConfigEntry& item) {
    free(item.key);
    item = ZrGixConfigEntry{};
}

void FreeSection(ZrGixConfigGroup& section) {
    for (int i = 0; i < section.itemCount; ++i)
        FreeItem(section.items[i]);
    free(section.items);
    free(section.name);
    section = ZrGixConfigGroup{};
}

// Doubles an array's room (zero-filled) when it is full.
template <class T>
bool Reserve(T*& array, int count, int& capacity) {
    if (count < capacity)
        return true;
    const int room = capacity < 4 ? 4 : capacity * 2;
    // On failure realloc leaves the old block alone, so array and capacity still match and the
    // caller can go on with them. Room runs 4, 8, 16 and so on; T must survive a bytewise move.
    T* grown = static_cast<T*>(realloc(array, room * sizeof(T)));
    if (!grown)
        return false;
    // AddSection frees the previous name even of a section just appended, and relies on finding
    // null there.
    memset(grown + capacity, 0, (room - capacity) * sizeof(T));
    array = grown;
    capacity = room;
    return true;
}

// The NUL cannot occur inside either part, so section "ab" with key "c" and section "a" with key
// "bc" get different names.
std::wstring ItemName(const wchar_t* section, const wchar_t* key) {
    std::wstring name(section);
    name.push_back(0);
    return name + key;
}

}  // namespace

ZrGixConfigEnumerator::~ZrGixConfigEnumerator() {
    Clear();
}

void ZrGixConfigEnumerator::Clear() {
    for (int i = 0; i < sectionCount; ++i)
        FreeSection(sections[i]);
    free(sections);
    sections = nullptr;
    sectionCount = 0;
    sectionCapacity = 0;
    itemTotal = 0;
    sectionAt.clear();
    itemAt.clear();
}

const ZrGixConfigGroup* ZrGixConfigEnumerator::GetSection(int index) const {
    return index >= 0 && index < sectionCount ? &sections[index] : nullptr;
}

ZrGixConfigGroup* ZrGixConfigEnumerator::FindSection(const wchar_t* name) {
    auto found = sectionAt.find(name);
    return found == sectionAt.end() ? nullptr : &sections[found->second];
}

ZrGixConfigGroup* ZrGixConfigEnumerator::AppendSection() {
    if (sectionCount >= MaxSections || !Reserve(sections, sectionCount, sectionCapacity))
        return nullptr;
    return &sections[sectionCount++];
}

uint32_t ZrGixConfigEnumerator::AddSection(const GixConfigSection* section) {
    if (!section || !section->name || !section->name[0])
        return 0;
    const wchar_t* label = OrEmpty(section->label);
    const wchar_t* description = OrEmpty(section->description);
    const size_t units =
        Units(section->name, false) + Units(label, false) + Units(description, false);
    wchar_t* block = static_cast<wchar_t*>(malloc(units * sizeof(wchar_t)));
    if (!block)
        return 0;
    ZrGixConfigGroup* target = FindSection(section->name);
    if (!target) {
        if (!(target = AppendSection())) {
            free(block);
            return 0;
        }
        sectionAt.emplace(section->name, static_cast<int>(target - sections));
    }
    wchar_t* at = block;
    wchar_t* name = Put(at, section->name, false);
    const wchar_t* labelCopy = Put(at, label, false);
    target->description = Put(at, description, false);
    // Freed only after the new texts are in place; the old label and description lay in this block
    // too. The section's items are not touched.
    free(target->name);
    target->name = name;
    target->label = labelCopy[0] ? labelCopy : name;
    return 1;
}

uint32_t ZrGixConfigEnumerator::AddItem(const GixConfigItem* item) {
    if (!item || !item->section || !item->section[0] || !item->key || !item->key[0])
        return 0;
    const wchar_t* texts[8] = {item->key,
                               OrEmpty(item->label),
                               OrEmpty(item->defaultValue),
                               OrEmpty(item->minimum),
                               OrEmpty(item->maximum),
                               OrEmpty(item->suggestions),
                               OrEmpty(item->suggestionLabels),
                               OrEmpty(item->description)};
    // Marks the texts that may be read as lists and so need a second NUL: the default (it stands
    // in for missing suggestions), the minimum (a file item's filter), the suggestions and their
    // labels.
    static const bool secondNul[8] = {false, false, true, true, false, true, true, false};
    size_t units = 0;
    for (int i = 0; i < 8; ++i)
        units += Units(texts[i], secondNul[i]);
    wchar_t* block = static_cast<wchar_t*>(malloc(units * sizeof(wchar_t)));
    if (!block)
        return 0;

    ZrGixConfigEntry entry{};
    entry.type = item->type;
    wchar_t* at = block;
    wchar_t* copies[8];
    for (int i = 0; i < 8; ++i)
        copies[i] = Put(at, texts[i], secondNul[i]);
    entry.key = copies[0];
    entry.label = copies[1][0] ? copies[1] : copies[0];
    entry.defaultText = copies[2];
    entry.minimumText = copies[3];
    entry.maximumText = copies[4];
    entry.description = copies[7];

    // A file item's minimum text is its filter, pairs of fields: an odd number of TABs.
    if (entry.type == GixConfigFile) {
        int tabs = 0;
        for (wchar_t* c = copies[3]; *c; ++c) {
            if (*c == L'\t') {
                *c = 0;
                ++tabs;
            }
        }
        // One pair has one TAB and two pairs have three. An even count means a field without its
        // partner, or an empty filter, and the item is refused.
        if (tabs % 2 == 0) {
            free(block);
            return 0;
        }
    }
    entry.valueCount = SplitTabs(copies[5]);
    entry.valueLabelCount = SplitTabs(copies[6]);
    entry.values = copies[5];
    entry.valueLabels = copies[6];
    // Without suggestions the default text becomes the only value, and without labels the values
    // label themselves, so both lists hold at least one text.
    if (entry.valueCount == 0) {
        entry.values = entry.defaultText;
        entry.valueCount = 1;
    }
    if (entry.valueLabelCount == 0) {
        entry.valueLabels = entry.values;
        entry.valueLabelCount = entry.valueCount;
    }

    switch (entry.type) {
    case GixConfigOnOff:
        entry.value.i = ZrStrToInt64(entry.defaultText, 0) != 0 ? 1 : 0;
        entry.minimum.i = 0;
        entry.maximum.i = 0;
        break;
    case GixConfigInteger:
        entry.value.i = ZrStrToInt64(entry.defaultText, 0);
        entry.minimum.i = ZrStrToInt64(entry.minimumText, LLONG_MIN);
        entry.maximum.i = ZrStrToInt64(entry.maximumText, LLONG_MAX);
        // A default under the minimum is raised to it: default 0 with minimum 5 starts at 5.
        if (entry.value.i < entry.minimum.i)
            entry.value.i = entry.minimum.i;
        break;
    case GixConfigFloat:
        entry.value.f = ZrStrToDouble(entry.defaultText, 0);
        entry.minimum.f = ZrStrToDouble(entry.minimumText, -DBL_MAX);
        entry.maximum.f = ZrStrToDouble(entry.maximumText, DBL_MAX);
        if (entry.value.f < entry.minimum.f)
            entry.value.f = entry.minimum.f;
        break;
    default:
        entry.value.i = 0;
        entry.minimum.i = 0;
        entry.maximum.i = ZrStrToInt64(entry.maximumText, 0);
        if (entry.maximum.i < 0)
            entry.maximum.i = 0;
        break;
    }

    std::wstring name = ItemName(item->section, entry.key);
    auto known = itemAt.find(name);
    // A new item beyond the limit is refused before it can add its section.
    if (known == itemAt.end() && itemTotal >= MaxItems) {
        free(block);
        return 0;
    }
    ZrGixConfigGroup* section = FindSection(item->section);
    if (!section) {
        GixConfigSection added = {item->section, nullptr, nullptr};
        if (!AddSection(&added) || !(section = FindSection(item->section))) {
            free(block);
            return 0;
        }
    }
    // A known item implies that its section exists, so its position is valid here. The old texts
    // are freed and the new entry takes the same slot, which leaves itemTotal and the order
    // unchanged.
    if (known != itemAt.end()) {
        FreeItem(section->items[known->second]);
        section->items[known->second] = entry;
        return 1;
    }
    if (!Reserve(section->items, section->itemCount, section->itemCapacity)) {
        free(block);
        return 0;
    }
    itemAt.emplace(std::move(name), section->itemCount);
    section->items[section->itemCount++] = entry;
    ++itemTotal;
    return 1;
}

// Compares by position, so the same keys in another order count as different. Section names,
// types, limits and the other texts are not looked at.
bool ZrGixConfigEnumerator::IsSameLayout(const ZrGixConfigEnumerator* other) const {
    if (!other || other->sectionCount != sectionCount)
        return false;
    for (int s = 0; s < sectionCount; ++s) {
        const ZrGixConfigGroup& a = sections[s];
        const ZrGixConfigGroup& b = other->sections[s];
        if (a.itemCount != b.itemCount)
            return false;
        for (int i = 0; i < a.itemCount; ++i) {
            if (ZrStrCmpI(a.items[i].key, b.items[i].key) != 0)
                return false;
        }
    }
    return true;
}
