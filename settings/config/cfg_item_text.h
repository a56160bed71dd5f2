#pragma once
// How a plug-in's settings item is shown, edited and stored: the names of the
// item types, the labels its values show as, and the stored form of what the
// user typed or picked (clamped numbers, cut texts, tidy extension lists).

#include <string>
#include <vector>

struct ZrGixConfigEntry;

// The item types as the settings window names them.
enum ZrCfgItemType : unsigned {
    ZrCfgBool = 0,
    ZrCfgInt = 1,
    ZrCfgFloat = 2,
    ZrCfgStr = 3,
    ZrCfgBinary = 4,
    ZrCfgFile = 5,
    ZrCfgFolder = 6,
    ZrCfgExt = 7,
};

// What a binary item's value cell shows.
extern const wchar_t ZrCfgBinaryText[];
// The two entries a file or folder item's list ends with.
extern const wchar_t ZrCfgPickEntry[];
extern const wchar_t ZrCfgOpenFolderEntry[];

// "bool", "int", ... "ext", "unknown".
const wchar_t* ZrCfgTypeName(unsigned type);
// The label a stored value shows (toLabel) or the value a shown label or
// typed text stands for.
std::wstring ZrCfgItemText(const std::wstring& text, const ZrGixConfigEntry& item, bool toLabel);
// The stored form of what the user typed or picked.
std::wstring ZrCfgNormalizeValue(const std::wstring& text, const ZrGixConfigEntry& item);
// The entries of an item's pick list ("false", "true" for a bool item; the
// labels, and for file and folder items the two picker entries).
std::vector<std::wstring> ZrCfgPickList(const ZrGixConfigEntry& item);
