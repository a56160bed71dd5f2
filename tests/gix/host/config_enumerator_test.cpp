// The collector of a plug-in's settings items.
#include "gix/host/config_enumerator.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <string>
#include <vector>

#include "tests/gix/host/host_test_support.h"

namespace {

// Feeds settings items and sections to the collector as a plug-in would, some through its
// interface slots, and reads the stored groups back. Items are filed under their section's name,
// which creates the section if needed, and their number texts are parsed when they are added. A
// repeated key or section name replaces the earlier entry in its place, so indexes stay stable.
// The limits on items and sections stop new entries but not such replacements.
GixConfigItem Item(uint32_t type, const wchar_t* key, const wchar_t* defaultValue = nullptr,
                   const wchar_t* minimum = nullptr, const wchar_t* maximum = nullptr) {
    GixConfigItem item{};
    item.type = type;
    item.section = L"Main";
    item.key = key;
    item.defaultValue = defaultValue;
    item.minimum = minimum;
    item.maximum = maximum;
    return item;
}

// The texts lie one after another, each with its own final null, so adding the length and 1
// reaches the next. Nothing marks the end of the list: count must not exceed the number of texts
// stored.
std::vector<std::wstring> List(const wchar_t* texts, int count) {
    std::vector<std::wstring> list;
    for (int i = 0; i < count; ++i, texts += wcslen(texts) + 1)
        list.push_back(texts);
    return list;
}

TEST(ZrGixConfigEnumerator, ItemsOfEveryTypeParseTheirNumbersOnce) {
    struct Case {
        GixConfigItem item;
        uint32_t accepted;
        int64_t value, minimum, maximum;  // integers
    };
    // On/off turns any number but 0 into 1, and a text without a number into 0. The minimum wins
    // over a smaller maximum: 5 with bounds 10 and 3 becomes 10. Missing integer bounds become the
    // widest possible, and a negative maximum for extensions becomes 0. For a file item the
    // minimum text is a list of pairs split by tabs, so "1\tone" passes while three pieces or none
    // are refused. An empty or null key is refused too.
    const Case cases[] = {
        {Item(GixConfigOnOff, L"On", L"2"), 1, 1, 0, 0},
        {Item(GixConfigOnOff, L"Off", L"x"), 1, 0, 0, 0},
        {Item(GixConfigInteger, L"Raised", L"5", L"10", L"3"), 1, 10, 10, 3},
        {Item(GixConfigInteger, L"Open", L"-4"), 1, -4, LLONG_MIN, LLONG_MAX},
        {Item(GixConfigExtensions, L"Exts", L"abc", nullptr, L"4096"), 1, 0, 0, 4096},
        {Item(GixConfigExtensions, L"Negative", nullptr, nullptr, L"-3"), 1, 0, 0, 0},
        {Item(GixConfigBinary, L"Action"), 1, 0, 0, 0},
        {Item(GixConfigFile, L"File", L"1", L"1\tone"), 1, 0, 0, 0},
        {Item(GixConfigFile, L"Uneven", L"1", L"1\tone\t2"), 0, 0, 0, 0},
        {Item(GixConfigFile, L"NoPairs", L"1", L""), 0, 0, 0, 0},
        {Item(GixConfigInteger, L""), 0, 0, 0, 0},
        {Item(GixConfigInteger, nullptr), 0, 0, 0, 0},
    };
    ZrGixConfigEnumerator* enumerator = new ZrGixConfigEnumerator;
    for (const Case& c : cases) {
        // AddItem is slot 4.
        EXPECT_EQ((CallSlot<uint32_t, const GixConfigItem*>(enumerator, 4, &c.item)), c.accepted)
            << (c.item.key ? c.item.key : L"(null)");
    }
    // Every item names the section "Main", so there is just one group; an index outside the range
    // gives null.
    const ZrGixConfigGroup* section = enumerator->GetSection(0);
    ASSERT_NE(section, nullptr);
    EXPECT_EQ(enumerator->GetSection(1), nullptr);
    EXPECT_EQ(enumerator->GetSection(-1), nullptr);
    EXPECT_STREQ(section->label, L"Main");  // made by an item: its name is its label
    // Counts accepted items only, as refused ones leave no gap in the group.
    int index = 0;
    for (const Case& c : cases) {
        if (!c.accepted)
            continue;
        // Stops before reading past the stored items if one is missing.
        ASSERT_LT(index, section->itemCount);
        const ZrGixConfigEntry& entry = section->items[index++];
        EXPECT_STREQ(entry.key, c.item.key);
        EXPECT_STREQ(entry.label, c.item.key);
        EXPECT_EQ(entry.value.i, c.value) << c.item.key;
        EXPECT_EQ(entry.minimum.i, c.minimum) << c.item.key;
        EXPECT_EQ(entry.maximum.i, c.maximum) << c.item.key;
        // No suggested values: the default is the one value and its own label.
        EXPECT_EQ(entry.valueCount, 1);
        EXPECT_STREQ(entry.values, c.item.defaultValue ? c.item.defaultValue : L"");
        // Compares addresses, not texts: the labels are the very same list as the values.
        EXPECT_EQ(entry.valueLabels, entry.values);
    }
    EXPECT_EQ(index, section->itemCount);
    // The eighth accepted item is "File". Its tab has become a null, which makes two texts out of
    // "1\tone".
    EXPECT_EQ(List(section->items[7].minimumText, 2), (std::vector<std::wstring>{L"1", L"one"}));
    enumerator->Release();
}

TEST(ZrGixConfigEnumerator, FloatsListsAndReplacedEntries) {
    ZrGixConfigEnumerator* enumerator = new ZrGixConfigEnumerator;
    // The default lies below the minimum, so the value is raised from -5.5 to -2.25.
    GixConfigItem item = Item(GixConfigFloat, L"Gain", L"-5.5", L"-2.25");
    item.label = L"Gain (dB)";
    item.suggestions = L"0\t1.5\t3";
    // One label fewer than there are values: the two lists keep their own counts.
    item.suggestionLabels = L"none\tsome";
    item.description = L"Help";
    ASSERT_EQ(enumerator->AddItem(&item), 1u);
    GixConfigItem unbounded = Item(GixConfigFloat, L"Any", L"1e3");
    ASSERT_EQ(enumerator->AddItem(&unbounded), 1u);

    const ZrGixConfigGroup* section = enumerator->GetSection(0);
    const ZrGixConfigEntry& gain = section->items[0];
    EXPECT_DOUBLE_EQ(gain.value.f, -2.25);
    EXPECT_DOUBLE_EQ(gain.minimum.f, -2.25);
    EXPECT_DOUBLE_EQ(gain.maximum.f, DBL_MAX);
    EXPECT_STREQ(gain.label, L"Gain (dB)");
    EXPECT_STREQ(gain.description, L"Help");
    EXPECT_EQ(gain.valueCount, 3);
    EXPECT_EQ(List(gain.values, 3), (std::vector<std::wstring>{L"0", L"1.5", L"3"}));
    EXPECT_EQ(gain.valueLabelCount, 2);
    EXPECT_EQ(List(gain.valueLabels, 2), (std::vector<std::wstring>{L"none", L"some"}));
    EXPECT_DOUBLE_EQ(section->items[1].minimum.f, -DBL_MAX);
    EXPECT_DOUBLE_EQ(section->items[1].value.f, 1000.0);

    // The same key again: one item with the second call's texts.
    GixConfigItem again = Item(GixConfigInteger, L"Gain", L"7");
    // A repeat may change the type as well; the entry keeps index 0 and the count stays at 2.
    ASSERT_EQ(enumerator->AddItem(&again), 1u);
    EXPECT_EQ(section->itemCount, 2);
    EXPECT_EQ(section->items[0].type, uint32_t(GixConfigInteger));
    EXPECT_EQ(section->items[0].value.i, 7);
    // The second call has no label, so the key takes the place of "Gain (dB)".
    EXPECT_STREQ(section->items[0].label, L"Gain");
    enumerator->Release();
}

TEST(ZrGixConfigEnumerator, SectionsAreReplacedByNameAndLayoutsCompareKeysFolded) {
    ZrGixConfigEnumerator* a = new ZrGixConfigEnumerator;
    ZrGixConfigEnumerator* b = new ZrGixConfigEnumerator;
    GixConfigSection empty = {L"", L"x", nullptr};
    GixConfigSection none = {nullptr, nullptr, nullptr};
    // A section needs a name; a label alone does not make up for it.
    EXPECT_EQ(a->AddSection(&empty), 0u);
    EXPECT_EQ(a->AddSection(&none), 0u);
    GixConfigSection first = {L"Main", L"Label", L"Text"};
    GixConfigSection second = {L"Main", nullptr, L"New"};
    // AddSection is slot 3.
    EXPECT_EQ((CallSlot<uint32_t, const GixConfigSection*>(a, 3, &first)), 1u);
    EXPECT_EQ(a->AddSection(&second), 1u);
    EXPECT_EQ(a->GetSectionCount(), 1);
    // A replacement does not keep what it leaves out: without a label the name is shown, not the
    // earlier "Label".
    EXPECT_STREQ(a->GetSection(0)->label, L"Main");
    EXPECT_STREQ(a->GetSection(0)->description, L"New");

    for (int i = 0; i < 6; ++i) {  // grows past the first four entries
        std::wstring key = L"Key" + std::to_wstring(i);
        GixConfigItem item = Item(GixConfigInteger, key.c_str(), L"1");
        ASSERT_EQ(a->AddItem(&item), 1u);
        // The second collector gets the same keys in capitals, "KEY0" for "Key0", and the layouts
        // must still count as equal.
        for (wchar_t& c : key)
            c = static_cast<wchar_t>(towupper(c));
        item.key = key.c_str();
        ASSERT_EQ(b->AddItem(&item), 1u);
    }
    EXPECT_TRUE(a->IsSameLayout(b));
    GixConfigItem extra = Item(GixConfigInteger, L"Extra", L"1");
    b->AddItem(&extra);
    // One more item on one side is enough to make the layouts differ.
    EXPECT_FALSE(a->IsSameLayout(b));
    b->Clear();
    EXPECT_EQ(b->GetSectionCount(), 0);
    // A cleared collector does not match one that has items.
    EXPECT_FALSE(a->IsSameLayout(b));
    a->Release();
    b->Release();
}

}  // namespace

namespace {

TEST(ZrGixConfigEnumerator, OnePluginListsAtMostTheLimits) {
    ZrGixConfigEnumerator* enumerator = new ZrGixConfigEnumerator;
    // Items spread over two sections up to the limit, each found in its place.
    for (int i = 0; i < ZrGixConfigEnumerator::MaxItems; ++i) {
        // This text is gone at the end of each round, while "k7" is still read after the loop, so
        // the collector has to keep its own copy.
        const std::wstring key = L"k" + std::to_wstring(i);
        GixConfigItem item = Item(GixConfigInteger, key.c_str(), L"1");
        // The first item, number 0, creates "Even", so "Odd" is the section at index 1.
        item.section = i % 2 ? L"Odd" : L"Even";
        ASSERT_EQ(enumerator->AddItem(&item), 1u) << i;
    }
    GixConfigItem more = Item(GixConfigInteger, L"more", L"1");
    // The limit counts the items of all sections together: each section holds only half of it
    // here.
    EXPECT_EQ(enumerator->AddItem(&more), 0u);
    GixConfigItem again = Item(GixConfigInteger, L"k7", L"5");  // a repeat replaces
    again.section = L"Odd";
    EXPECT_EQ(enumerator->AddItem(&again), 1u);
    ASSERT_EQ(enumerator->GetSectionCount(), 2);
    const ZrGixConfigGroup* odd = enumerator->GetSection(1);
    ASSERT_EQ(odd->itemCount, ZrGixConfigEnumerator::MaxItems / 2);
    // "Odd" holds k1, k3, k5, k7 in this order, so k7 is at index 3 and stays there when replaced.
    EXPECT_STREQ(odd->items[3].key, L"k7");
    EXPECT_EQ(odd->items[3].value.i, 5);

    // Also empties the counts, so the full number of sections can be added from here.
    enumerator->Clear();
    for (int i = 0; i < ZrGixConfigEnumerator::MaxSections; ++i) {
        const std::wstring name = L"s" + std::to_wstring(i);
        GixConfigSection section = {name.c_str(), nullptr, nullptr};
        ASSERT_EQ(enumerator->AddSection(&section), 1u) << i;
    }
    GixConfigSection extra = {L"extra", nullptr, nullptr};
    EXPECT_EQ(enumerator->AddSection(&extra), 0u);
    GixConfigSection known = {L"s5", L"Five", nullptr};
    // The list is full, but a known name only replaces its entry, and "s5" keeps index 5.
    EXPECT_EQ(enumerator->AddSection(&known), 1u);
    EXPECT_STREQ(enumerator->GetSection(5)->label, L"Five");
    enumerator->Release();
}

}  // namespace
