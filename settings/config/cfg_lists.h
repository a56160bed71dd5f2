#pragma once
// The lists the settings dialog's pages share: the 20 named colours (with an
// optional first entry standing for a colour of the list's own: automatic or
// transparent), the font sizes 6..18, the installed font families, and the
// number texts of the edits.

#include <cstdint>
#include <memory>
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
// one, then the 20 colour names. An owner-drawn box shows each entry with a
// swatch of its colour (framed in black; none for transparent) before its name.
void ZrFillColourList(TComboBox& box, const ZrColourList& list, int extraString);

// Font sizes: "6".."18"; a size outside shows as 9.
void ZrFillSizeList(TComboBox& box);
int ZrSizeListIndex(int32_t size);

// The installed font families of a character set for a font list: symbol
// fonts and '@' names left out, each name once and at most 31 characters,
// fixed-pitch ones first, then by name.
struct ZrFontFamily {
    std::wstring name;
    bool fixedPitch = false;
};
std::vector<ZrFontFamily> ZrFontFamilyList(uint8_t charSet);
// Their names alone.
std::vector<std::wstring> ZrFontFamilies(uint8_t charSet);
// Whether `face` is one of ZrFontFamilies(charSet), asked of that family
// alone rather than of every installed one.
bool ZrFontFamilyInstalled(const std::wstring& face, uint8_t charSet);
// Fills a font list; an owner-drawn box shows each name in its own font,
// bold for a fixed-pitch face.
void ZrFillFontList(TComboBox& box, const std::vector<ZrFontFamily>& families);

// The face for the dialog's Japanese texts: "MS UI Gothic" when installed,
// else the first installed face with the Japanese character set.
std::wstring ZrJapaneseUiFace();

class TWindow;
class TForm;

// Creation arguments of a control placed on a parent.
template <class Args>
Args ZrPlaced(TWindow* parent, const wchar_t* name, const std::wstring& text, int left, int top,
              int width, int height) {
    Args args;
    args.parent = parent;
    args.name = name ? name : L"";
    args.text = text;
    args.left = left;
    args.top = top;
    args.width = width;
    args.height = height;
    return args;
}

// A control made on a window that keeps it as long as it lives.
template <class Control, class Args, class Owned>
Control* ZrMakeOwned(Owned& owned, const Args& args) {
    auto control = std::make_unique<Control>();
    control->Create(args);
    Control* made = control.get();
    owned.push_back(std::move(control));
    return made;
}

// A settings window over the main window: its class (the name without the
// leading 'T'), caption, a dialog border or a single one, client size,
// dialog keys, and the Japanese face set on font (which lives as long as
// the window).
struct TFormArgs;
class TFont;
TFormArgs ZrSettingsFormArgs(const wchar_t* className, const wchar_t* caption, TForm* owner,
                             bool dialogBorder, int clientWidth, int clientHeight, TFont& font);

// Every control of the window (at any depth) that draws with font takes
// it again, after its name or size changed.
void ZrRefreshFont(TWindow& window, TFont& font);

// The width of a control's caption in its own font, as it shows it (a
// single "&" marking an access key left out unless the control shows it).
int ZrCaptionWidth(TWindow& control, bool showsPrefix = false);

// Where the last window of a kind stood: the first one of a run is centred
// on the screen, later ones open where the last one closed.
struct ZrRememberedPlace {
    bool known = false;
    int left = 0;
    int top = 0;
    void Apply(TForm& form);
    void Keep(const TForm& form);
};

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
