#pragma once
#include <functional>
#include <string>

#include "ui/window.h"

struct TComboBoxArgs : TWindowArgs {
    // Only the listed items can be chosen; otherwise the text can be edited.
    bool dropDownList = true;
    // Height of the opened list in pixels.
    int dropDownHeight = 200;
    // The owner draws the entries (OnDrawEntry); each keeps its text.
    bool ownerDraw = false;
};

// A drop-down list of texts.
class TComboBox : public TWindow {
public:
    bool Create(const TComboBoxArgs& args);
    // The index of the added item.
    int Add(const std::wstring& item);
    void Clear();
    int Count() const;
    std::wstring Item(int index) const;
    // -1 when none is chosen.
    int ItemIndex() const;
    // Does not call OnChange.
    void SetItemIndex(int index);
    // After the user chose an item or edited the text.
    std::function<void()> OnChange;
    // Draws an entry of an owner-drawn box (itemID -1: the empty field);
    // the box's font is selected into the context.
    std::function<void(const DRAWITEMSTRUCT& entry)> OnDrawEntry;

protected:
    bool OnCommand(WORD code, LRESULT* result) override;
    bool OnDrawItem(DRAWITEMSTRUCT* item) override;
};
