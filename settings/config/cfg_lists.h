#pragma once
// The lists the settings dialog's pages share: the 20 named colours (with an
// optional first entry standing for a colour of the list's own: automatic or
// transparent), the font sizes 6..18, the installed font families, and the
// number texts of the edits.

#include <cstdint>
#include <string>
#include <vector>

class TComboBox;

constexpr int kZrCfgColourCount = 20;
// The colour of entry index of the table (0x00BBGGRR).
int32_t ZrCfgColour(int index);

// A colour list: whether it starts with an extra entry, and the colour that
// entry stands for (automatic colour, or -1 for transparent) or, without one,
// the entry shown for a colour outside the table.
struct ZrColourList {
    bool extra = false;
    int32_t own = 0;
};

// The index to show for a colour: its table entry, else the extra entry, else
// the entry of own.
int ZrColourListIndex(const ZrColourList& list, int32_t colour);
// The colour of an index (the extra entry gives own); own for -1.
int32_t ZrColourListValue(const ZrColourList& list, int index);
// Fills a combo box: the extra entry (string extraString) when the list has
// one, then the 20 colour names.
void ZrFillColourList(TComboBox& box, const ZrColourList& list, int extraString);

// Font sizes: "6".."18"; a size outside shows as 9.
void ZrFillSizeList(TComboBox& box);
int ZrSizeListIndex(int32_t size);

// The installed font families of a character set for a font list: symbol
// fonts and '@' names left out, each name once and at most 31 characters,
// fixed-pitch ones first, then by name.
std::vector<std::wstring> ZrFontFamilies(uint8_t charSet);

// The face for the dialog's Japanese texts: "MS UI Gothic" when installed,
// else the first installed face with the Japanese character set.
std::wstring ZrJapaneseUiFace();

// A group box on a page that clips its children paints its own inside.
class TWindow;
void ZrPaintGroupInside(TWindow* group);

// The engine's multi-song extension table (or its default one) as the
// '/'-separated text the others page edits.
std::wstring ZrMultiSongExtsText(bool defaults);

// A whole decimal number (blanks around it allowed); fallback when the text
// is none or out of the 32-bit range.
int32_t ZrTextToInt(const std::wstring& text, int32_t fallback);
// A decimal fraction ("12.5"); fallback when the text is none.
double ZrTextToFloat(const std::wstring& text, double fallback);
// Milliseconds as seconds in decimal text ("30", "12.5").
std::wstring ZrMsToSecondsText(int32_t ms);
