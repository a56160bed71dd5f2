#include "ui/menu.h"

#include <map>

#include "ui/hint.h"
#include "ui/menu_bitmap.h"
#include "ui/window.h"

namespace {

// Menu commands live in their own range below the ids that Windows keeps for
// system commands (0xF000 and up). Main thread only, as the menus.
constexpr UINT kFirstCommand = 0x8000;
constexpr UINT kLastCommand = 0xEFFF;

std::map<UINT, TMenuItem*>& Commands() {
    static std::map<UINT, TMenuItem*> commands;
    return commands;
}

std::map<HMENU, TMenuItem*>& Menus() {
    static std::map<HMENU, TMenuItem*> menus;
    return menus;
}

UINT TakeCommand(TMenuItem* item) {
    static UINT next = kFirstCommand;
    auto& commands = Commands();
    for (UINT tries = 0; tries <= kLastCommand - kFirstCommand; ++tries) {
        UINT id = next;
        next = next == kLastCommand ? kFirstCommand : next + 1;
        if (commands.emplace(id, item).second)
            return id;
    }
    return 0;
}

}  // namespace

TShortCut ShortCutOfKey(WORD virtualKey) {
    TShortCut shortCut = TShortCut(virtualKey & 0xFF);
    if (GetKeyState(VK_SHIFT) < 0)
        shortCut |= scShift;
    if (GetKeyState(VK_CONTROL) < 0)
        shortCut |= scCtrl;
    if (GetKeyState(VK_MENU) < 0)
        shortCut |= scAlt;
    return shortCut;
}

std::wstring ShortCutToText(TShortCut shortCut) {
    if (!shortCut)
        return {};
    std::wstring text;
    if (shortCut & scCtrl)
        text += L"Ctrl+";
    if (shortCut & scShift)
        text += L"Shift+";
    if (shortCut & scAlt)
        text += L"Alt+";
    UINT key = shortCut & 0xFF;
    static const struct {
        UINT key;
        const wchar_t* name;
    } named[] = {{VK_BACK, L"BkSp"},  {VK_TAB, L"Tab"},     {VK_RETURN, L"Enter"},
                 {VK_ESCAPE, L"Esc"}, {VK_SPACE, L"Space"}, {VK_PRIOR, L"PgUp"},
                 {VK_NEXT, L"PgDn"},  {VK_END, L"End"},     {VK_HOME, L"Home"},
                 {VK_LEFT, L"Left"},  {VK_UP, L"Up"},       {VK_RIGHT, L"Right"},
                 {VK_DOWN, L"Down"},  {VK_INSERT, L"Ins"},  {VK_DELETE, L"Del"}};
    for (const auto& entry : named) {
        if (entry.key == key)
            return text + entry.name;
    }
    if (key >= VK_F1 && key <= VK_F24)
        return text + L"F" + std::to_wstring(key - VK_F1 + 1);
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return text + wchar_t(key);
    wchar_t name[32] = {};
    LONG scan = LONG(MapVirtualKeyW(key, MAPVK_VK_TO_VSC)) << 16;
    if (GetKeyNameTextW(scan, name, 32) > 0)
        return text + name;
    return text;
}

TMenuItem::TMenuItem(const std::wstring& caption, std::function<void(TMenuItem*)> onClick)
    : OnClick(std::move(onClick)), caption(caption), command(TakeCommand(this)) {}

TMenuItem::~TMenuItem() {
    items.clear();
    if (command)
        Commands().erase(command);
    if (menu) {
        Menus().erase(menu);
        // The children's menus were removed with them; nothing is left inside.
        DestroyMenu(menu);
    }
    if (bitmap)
        DeleteObject(bitmap);
}

HMENU TMenuItem::Handle() {
    if (!menu) {
        menu = bar ? CreateMenu() : CreatePopupMenu();
        if (menu) {
            Menus()[menu] = this;
            Rebuild();
        }
    }
    return menu;
}

std::wstring TMenuItem::DisplayText() const {
    if (!shortCut)
        return caption;
    return caption + L"\t" + ShortCutToText(shortCut);
}

void TMenuItem::Rebuild() {
    if (!menu)
        return;
    // Remove (not delete): the children's sub-menus belong to the children.
    while (GetMenuItemCount(menu) > 0)
        RemoveMenu(menu, 0, MF_BYPOSITION);
    UINT position = 0;
    for (auto& child : items) {
        if (!child->visible)
            continue;
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        if (child->caption == L"-") {
            info.fMask = MIIM_FTYPE;
            info.fType = MFT_SEPARATOR;
        } else {
            std::wstring text = child->DisplayText();
            info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
            info.fType = child->radioItem ? MFT_RADIOCHECK : 0;
            info.fState = (child->checked ? MFS_CHECKED : 0) | (child->enabled ? 0 : MFS_DISABLED) |
                          (child->isDefault ? MFS_DEFAULT : 0);
            info.wID = child->command;
            info.dwTypeData = text.data();
            if (child->bitmap) {
                info.fMask |= MIIM_BITMAP;
                info.hbmpItem = child->bitmap;
            }
            if (!child->items.empty() || child->OnPopup) {
                info.fMask |= MIIM_SUBMENU;
                info.hSubMenu = child->Handle();
            }
            InsertMenuItemW(menu, position++, TRUE, &info);
            continue;
        }
        InsertMenuItemW(menu, position++, TRUE, &info);
    }
}

void TMenuItem::UpdateParent() {
    if (parentItem) {
        parentItem->Rebuild();
        // A menu bar is drawn by its window.
        if (parentItem->barOwner && IsWindow(parentItem->barOwner))
            DrawMenuBar(parentItem->barOwner);
    }
}

// The item's own entry in its parent's Windows menu, changed where it
// stands and only when a value differs: the menu may be open (a song change
// enables the stop command while the user holds the play menu). Items taken
// out and put back had no place on the screen until the menu opened again:
// the item under the pointer stayed lit, but a click on it did nothing, or
// closed the menu and reached the window below.
HMENU TMenuItem::EntryMenu() const {
    if (!parentItem || !parentItem->menu || !visible || caption == L"-")
        return nullptr;
    return parentItem->menu;
}

void TMenuItem::RedrawIfOnBar() {
    if (parentItem && parentItem->barOwner && IsWindow(parentItem->barOwner))
        DrawMenuBar(parentItem->barOwner);
}

void TMenuItem::UpdateStateInParent() {
    HMENU entries = EntryMenu();
    if (!entries)
        return;
    // Enabling and checking change their own marks only: the entry keeps its
    // highlight, and an entry whose sub-menu is open keeps the mark by which
    // the menu closes that sub-menu again.
    const UINT disabled = MF_DISABLED | MF_GRAYED;
    if (EnableMenuItem(entries, command, MF_BYCOMMAND | (enabled ? MF_ENABLED : disabled)) == -1) {
        UpdateParent();
        return;
    }
    CheckMenuItem(entries, command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    const bool shownDefault = (GetMenuState(entries, command, MF_BYCOMMAND) & MFS_DEFAULT) != 0;
    if (shownDefault != isDefault) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STATE;
        GetMenuItemInfoW(entries, command, FALSE, &info);
        info.fState = isDefault ? info.fState | MFS_DEFAULT : info.fState & ~MFS_DEFAULT;
        SetMenuItemInfoW(entries, command, FALSE, &info);
    }
    RedrawIfOnBar();
}

void TMenuItem::UpdateTextInParent() {
    HMENU entries = EntryMenu();
    if (!entries)
        return;
    std::wstring text = DisplayText();
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING;
    info.dwTypeData = text.data();
    if (!SetMenuItemInfoW(entries, command, FALSE, &info)) {
        UpdateParent();
        return;
    }
    RedrawIfOnBar();
}

void TMenuItem::SetImage(HIMAGELIST images, int index) {
    HBITMAP old = bitmap;
    bitmap = images && index >= 0 ? ZrMenuBitmapOfImage(images, index) : nullptr;
    if (HMENU entries = EntryMenu()) {
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_BITMAP;
        info.hbmpItem = bitmap;
        if (SetMenuItemInfoW(entries, command, FALSE, &info))
            RedrawIfOnBar();
        else
            UpdateParent();
    }
    // The menu no longer shows the old picture.
    if (old)
        DeleteObject(old);
}

void TMenuItem::SetCaption(const std::wstring& value) {
    if (caption == value)
        return;
    // A separator's entry and an item's are made differently.
    const bool kindChanged = (caption == L"-") != (value == L"-");
    caption = value;
    if (kindChanged)
        UpdateParent();
    else
        UpdateTextInParent();
}

void TMenuItem::SetShortCut(TShortCut value) {
    if (shortCut == value)
        return;
    shortCut = value;
    UpdateTextInParent();
}

void TMenuItem::SetChecked(bool value) {
    if (value && radioItem && parentItem) {
        for (auto& sibling : parentItem->items) {
            if (sibling.get() != this && sibling->radioItem && sibling->groupIndex == groupIndex &&
                sibling->checked) {
                sibling->checked = false;
                sibling->UpdateStateInParent();
            }
        }
    }
    if (checked == value)
        return;
    checked = value;
    UpdateStateInParent();
}

void TMenuItem::SetRadioItem(bool value, int group) {
    if (radioItem == value && groupIndex == group)
        return;
    radioItem = value;
    groupIndex = group;
    UpdateParent();
}

void TMenuItem::SetDefault(bool value) {
    if (isDefault == value)
        return;
    isDefault = value;
    UpdateStateInParent();
}

void TMenuItem::SetEnabled(bool value) {
    if (enabled == value)
        return;
    enabled = value;
    UpdateStateInParent();
}

void TMenuItem::SetVisible(bool value) {
    if (visible == value)
        return;
    visible = value;
    UpdateParent();
}

TMenuItem* TMenuItem::Add(std::unique_ptr<TMenuItem> item) {
    return Insert(items.size(), std::move(item));
}

TMenuItem* TMenuItem::Add(const std::wstring& text, std::function<void(TMenuItem*)> onClick) {
    return Add(std::make_unique<TMenuItem>(text, std::move(onClick)));
}

TMenuItem* TMenuItem::Insert(size_t index, std::unique_ptr<TMenuItem> item) {
    if (index > items.size())
        index = items.size();
    TMenuItem* added = item.get();
    added->parentItem = this;
    items.insert(items.begin() + ptrdiff_t(index), std::move(item));
    Rebuild();
    UpdateParent();
    return added;
}

void TMenuItem::Delete(size_t index) {
    if (index >= items.size())
        return;
    // Take it out of the Windows menu before its sub-menu is destroyed.
    items[index]->visible = false;
    Rebuild();
    items.erase(items.begin() + ptrdiff_t(index));
    Rebuild();
    UpdateParent();
}

void TMenuItem::Clear() {
    for (auto& item : items)
        item->visible = false;
    Rebuild();
    items.clear();
    UpdateParent();
}

TMenuItem* TMenuItem::Find(const std::wstring& itemName) {
    if (name == itemName)
        return this;
    for (auto& item : items) {
        if (TMenuItem* found = item->Find(itemName))
            return found;
    }
    return nullptr;
}

void TMenuItem::Click() {
    if (enabled && OnClick)
        OnClick(this);
}

TMenuItem* TMenuItem::FindShortCut(TShortCut key) {
    for (auto& item : items) {
        if (!item->visible || !item->enabled)
            continue;
        if (item->shortCut == key)
            return item.get();
        if (TMenuItem* found = item->FindShortCut(key))
            return found;
    }
    return nullptr;
}

bool TMenuItem::DispatchCommand(UINT id) {
    auto found = Commands().find(id);
    if (found == Commands().end())
        return false;
    found->second->Click();
    return true;
}

bool TMenuItem::DispatchPopup(HMENU popup) {
    auto found = Menus().find(popup);
    if (found == Menus().end())
        return false;
    TMenuItem* item = found->second;
    if (item->OnPopup)
        item->OnPopup(item);
    return true;
}

TWindow* TPopupMenu::PopupComponent() const {
    return popupWindow ? TWindow::FromHandle(popupWindow) : nullptr;
}

void TMainMenu::AttachTo(TWindow* form) {
    if (!form || !form->Handle())
        return;
    // Setting a menu works out the window's frame and draws the bar; drawing
    // it again at once would work the frame out a second time (under Wine a
    // trip to the window server). The bar already shown is only drawn again.
    if (GetMenu(form->Handle()) == Handle())
        DrawMenuBar(form->Handle());
    else
        SetMenu(form->Handle(), Handle());
    barOwner = form->Handle();
}

void TPopupMenu::Popup(int x, int y, TWindow* owner) {
    if (!owner || !owner->Handle() || !Handle())
        return;
    popupWindow = owner->Handle();
    // OnPopup runs from the owner's WM_INITMENUPOPUP.
    // The owner must be the foreground window, or the menu does not close
    // when the user clicks elsewhere.
    SetForegroundWindow(owner->Handle());
    ZrHintsQuiet quiet(owner->Handle());
    TrackPopupMenuEx(Handle(), TPM_LEFTALIGN | TPM_RIGHTBUTTON, x, y, owner->Handle(), nullptr);
    PostMessageW(owner->Handle(), WM_NULL, 0, 0);
}
