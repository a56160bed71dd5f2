#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TWindow;

// A key with its modifiers: the virtual key in the low byte, scShift, scCtrl
// and scAlt above it; 0 for none.
typedef WORD TShortCut;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

// The shortcut of a key with the modifiers held now (GetKeyState).
TShortCut ShortCutOfKey(WORD virtualKey);
// "Ctrl+Shift+O", "F5", "Del": the text shown beside a menu item.
std::wstring ShortCutToText(TShortCut shortCut);

// An item of a main or pop-up menu, and the sub-menu of its children. A
// caption of "-" makes a separator; "&X" marks the access key. Items own their
// children. Every change is written into the Windows menu at once. Main
// thread only.
class TMenuItem {
public:
    explicit TMenuItem(const std::wstring& caption = L"",
                       std::function<void(TMenuItem*)> onClick = {});
    ~TMenuItem();
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;

    std::wstring name;
    // Called when the item is chosen (menu, accelerator or shortcut).
    std::function<void(TMenuItem*)> OnClick;
    // Called before the item's sub-menu opens, so it can be filled or updated.
    std::function<void(TMenuItem*)> OnPopup;

    const std::wstring& Caption() const { return caption; }
    void SetCaption(const std::wstring& value);
    TShortCut ShortCut() const { return shortCut; }
    void SetShortCut(TShortCut value);
    bool Checked() const { return checked; }
    // Checking a radio item unchecks the other radio items of its group
    // among its siblings.
    void SetChecked(bool value);
    bool RadioItem() const { return radioItem; }
    void SetRadioItem(bool value, int group = 0);
    int GroupIndex() const { return groupIndex; }
    bool Default() const { return isDefault; }
    void SetDefault(bool value);
    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    bool Visible() const { return visible; }
    void SetVisible(bool value);
    // Shows the image of the list beside the caption (a negative index or a
    // null list: none). The item keeps its own copy of the picture.
    void SetImage(HIMAGELIST images, int index);
    bool HasImage() const { return bitmap != nullptr; }

    // Adds a child at the end (or at index) and returns it.
    TMenuItem* Add(std::unique_ptr<TMenuItem> item);
    TMenuItem* Add(const std::wstring& caption, std::function<void(TMenuItem*)> onClick = {});
    TMenuItem* Insert(size_t index, std::unique_ptr<TMenuItem> item);
    void Delete(size_t index);
    void Clear();
    size_t Count() const { return items.size(); }
    TMenuItem* Items(size_t index) const { return items[index].get(); }
    TMenuItem* ParentItem() const { return parentItem; }
    // This item or a descendant with the name; null when none.
    TMenuItem* Find(const std::wstring& itemName);

    // The command id that WM_COMMAND carries for this item.
    UINT Command() const { return command; }
    // The Windows menu of the children (made on first use).
    HMENU Handle();
    // Runs OnClick (nothing for a disabled item).
    void Click();
    // The enabled, visible item below this one whose shortcut it is; null when none.
    TMenuItem* FindShortCut(TShortCut key);

    // WM_COMMAND of a menu item or accelerator with this id: true when it
    // belonged to an item (its OnClick ran).
    static bool DispatchCommand(UINT id);
    // WM_INITMENUPOPUP of this menu: true when it belonged to an item (its
    // OnPopup ran).
    static bool DispatchPopup(HMENU menu);

protected:
    // Made as the menu bar (main menu) instead of a pop-up.
    void MakeBar() { bar = true; }
    HWND barOwner = nullptr;  // the window showing the bar

private:
    void Rebuild();
    void UpdateParent();
    // The item's entry in its parent's Windows menu (null when it has none
    // or it is a separator); the menu bar drawn again when it is on the bar.
    HMENU EntryMenu() const;
    void RedrawIfOnBar();
    // The entry's state (enabled, checked, default) or its text (caption
    // and shortcut) written where it stands, without building the menu anew.
    void UpdateStateInParent();
    void UpdateTextInParent();
    std::wstring DisplayText() const;

    std::wstring caption;
    TShortCut shortCut = 0;
    bool checked = false;
    bool radioItem = false;
    int groupIndex = 0;
    bool isDefault = false;
    bool enabled = true;
    bool visible = true;
    bool bar = false;
    UINT command;
    HBITMAP bitmap = nullptr;  // owned
    HMENU menu = nullptr;
    TMenuItem* parentItem = nullptr;
    std::vector<std::unique_ptr<TMenuItem>> items;
};

// The menu bar of a form. Its items are the menus of the bar.
class TMainMenu : public TMenuItem {
public:
    TMainMenu() { MakeBar(); }
    // Shows the bar on the form (the window becomes the menu's owner).
    void AttachTo(TWindow* form);
};

// A menu that opens at a point.
class TPopupMenu : public TMenuItem {
public:
    // Opens the menu at the screen point with owner receiving its commands and
    // blocks until it closes (OnPopup runs first). The chosen item's OnClick
    // runs through the owner's WM_COMMAND.
    void Popup(int x, int y, TWindow* owner);
    // The window that opened the menu last (its OnPopup sees it already);
    // null when it is gone or the menu never opened.
    TWindow* PopupComponent() const;

private:
    HWND popupWindow = nullptr;
};
