// How a settings item's texts are shown and stored, over items collected by
// the host's enumerator as a plug-in lists them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gix/host/config_enumerator.h"
#include "settings/config/cfg_item_text.h"

namespace {

// The specs are brace-initialised by position, so reordering these fields would silently change
// what every test describes. Trailing fields left out stay null, meaning no limit or no choices
// were given.
struct ItemSpec {
    uint32_t type;
    const wchar_t* defaultValue;
    // Limits are text for every type, and their meaning depends on it: a number's lowest value for
    // ZrCfgInt, but a name, a tab and a pattern for the ZrCfgFile item below.
    const wchar_t* minimum = nullptr;
    const wchar_t* maximum = nullptr;
    // Tab-separated, and paired by position with the labels: with 50, 100, 150 the third label
    // stands for 150.
    const wchar_t* values = nullptr;
    const wchar_t* labels = nullptr;
};

// One item in its own section, as the window gets it.
class Item {
public:
    explicit Item(const ItemSpec& spec) {
        items = new ZrGixConfigEnumerator;
        // Value-initialised, so fields not assigned below are zero or null.
        GixConfigItem item{};
        item.type = spec.type;
        item.section = L"S";
        item.key = L"K";
        item.defaultValue = spec.defaultValue;
        item.minimum = spec.minimum;
        item.maximum = spec.maximum;
        item.suggestions = spec.values;
        item.suggestionLabels = spec.labels;
        EXPECT_EQ(items->AddItem(&item), 1u);
    }
    // Drops the reference taken by new, so an entry obtained through operator* must not be used
    // after its Item is gone.
    ~Item() { items->Release(); }
    // Exactly one item was added, so it is entry 0 of section 0.
    const ZrGixConfigEntry& operator*() const { return items->GetSection(0)->items[0]; }

private:
    ZrGixConfigEnumerator* items;
};

TEST(CfgItemText, TypedTextsAreStoredInTheItemsOwnForm) {
    // An extension list is lower-cased, given leading dots and stripped of duplicates and unusable
    // parts: MP3 and .mp3 merge, while .. and a*b drop out. Duplicates are compared whole, so .mp
    // survives beside .mp3.
    const ItemSpec extensions = {ZrCfgExt, L"", nullptr, L"4096"};
    const ItemSpec unit = {ZrCfgFloat, L"0.5", L"0", L"1"};
    const ItemSpec gain = {ZrCfgInt, L"100", L"0", L"200", L"50\t100\t150", L"小\t中\t大"};
    const ItemSpec open = {ZrCfgInt, L"7"};
    // A maximum of 10 leaves room for nine characters, so the typed text is cut after the 8.
    const ItemSpec title = {ZrCfgStr, L"abc", nullptr, L"10"};
    const ItemSpec closed = {ZrCfgStr, L"fast", nullptr, nullptr, L"fast\tslow"};
    const ItemSpec onOff = {ZrCfgBool, L"1"};
    const ItemSpec bank = {ZrCfgFile, L"", L"Banks\t*.sf2"};
    // The leading tab makes the first choice empty, and the only label belongs to it; typing that
    // label must therefore store an empty text.
    const ItemSpec disable = {ZrCfgExt, L"", nullptr, L"4096", L"\t.a\t.a/.b", L"全て有効"};
    // Holds references to the specs, which must be named locals that outlive the table.
    struct Case {
        const char* what;
        const ItemSpec& item;
        const wchar_t* typed;
        const wchar_t* stored;
    } cases[] = {
        {"extensions tidied", extensions, L"MP3/.mp3/ogg/../a*b", L".mp3/.ogg"},
        {"extensions deduplicated whole", extensions, L".mp3/.mp/.mp3", L".mp3/.mp"},
        {"a float above its maximum", unit, L"5", L"1"},
        {"a float below its minimum", unit, L"-2", L"0"},
        {"a float that is no number", unit, L"many", L"0.5"},
        {"a picked label", gain, L"大", L"150"},
        {"an integer above its maximum", gain, L"999", L"200"},
        {"an integer that is no number", gain, L"x", L"100"},
        {"an integer without limits", open, L"-12", L"-12"},
        {"a text cut to its maximum less one", title, L"0123456789abc", L"012345678"},
        {"a closed choice list", closed, L"medium", L"fast"},
        {"a choice of a closed list", closed, L"slow", L"slow"},
        {"on", onOff, L"TRUE", L"1"},
        {"off", onOff, L"false", L"0"},
        {"a bool that is no number", onOff, L"maybe", L"1"},
        {"a zero", onOff, L"0", L"0"},
        {"the picker entry", bank, L"...", L""},
        {"the open-folder entry", bank, L"<Open folder>", L""},
        {"a path", bank, L"C:\\b.sf2", L"C:\\b.sf2"},
        {"an empty choice by its label", disable, L"全て有効", L""},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so no case sees another's enumerator.
        Item item(c.item);
        EXPECT_EQ(ZrCfgNormalizeValue(c.typed, *item), c.stored) << c.what;
    }
}

TEST(CfgItemText, StoredValuesShowTheirLabels) {
    const ItemSpec gain = {ZrCfgInt, L"100", L"0", L"200", L"50\t100\t150", L"小\t中\t大"};
    // One label for two choices: 0.5 shows as half, while 1 has no label and shows as itself.
    // Matching is by number, so 0.50 finds 0.5 too.
    const ItemSpec rate = {ZrCfgFloat, L"1", nullptr, nullptr, L"0.5\t1", L"half"};
    const ItemSpec onOff = {ZrCfgBool, L"0"};
    const ItemSpec action = {ZrCfgBinary, L""};
    struct Case {
        const char* what;
        const ItemSpec& item;
        const wchar_t* stored;
        const wchar_t* shown;
    } cases[] = {
        {"an integer's label", gain, L"150", L"大"},
        {"the same number written otherwise", gain, L" 50", L"小"},
        {"a value without a choice", gain, L"120", L"120"},
        {"a float's label", rate, L"0.50", L"half"},
        {"a value past the labels lends itself", rate, L"1", L"1"},
        {"a bool", onOff, L"0", L"false"},
        {"an action", action, L"", L"Click '...' or Ctrl+Enter"},
    };
    for (const Case& c : cases) {
        Item item(c.item);
        EXPECT_EQ(ZrCfgItemText(c.stored, *item, true), c.shown) << c.what;
    }
}

TEST(CfgItemText, PickListsShowLabelsAndThePickers) {
    const ItemSpec gain = {ZrCfgInt, L"100", L"0", L"200", L"50\t100\t150", L"小\t中"};
    const ItemSpec folder = {ZrCfgFolder, L"C:\\"};
    const ItemSpec onOff = {ZrCfgBool, L"0"};
    // The temporary Item lives until the end of the full expression, long enough for the call to
    // read its entry. Two labels for three values leave 150 to stand for itself.
    EXPECT_EQ(ZrCfgPickList(*Item(gain)), (std::vector<std::wstring>{L"小", L"中", L"150"}));
    EXPECT_EQ(ZrCfgPickList(*Item(folder)),
              (std::vector<std::wstring>{L"C:\\", L"...", L"<Open folder>"}));
    EXPECT_EQ(ZrCfgPickList(*Item(onOff)), (std::vector<std::wstring>{L"false", L"true"}));
    EXPECT_STREQ(ZrCfgTypeName(ZrCfgExt), L"ext");
    EXPECT_STREQ(ZrCfgTypeName(9), L"unknown");
}

}  // namespace
