#pragma once
#include <functional>
#include <string>

#include "ui/window.h"

// A row of tabs without pages of its own.
class TTabControl : public TWindow {
public:
    bool Create(const TWindowArgs& args);
    // The index of the new tab.
    int AddTab(const std::wstring& caption);
    void SetTabCaption(int index, const std::wstring& caption);
    void ClearTabs();
    int TabCount() const;
    // -1 when none.
    int TabIndex() const;
    // Does not call OnChange or OnChanging.
    void SetTabIndex(int index);
    // The area below the tabs, in client coordinates.
    RECT DisplayRect() const;

    // The user is leaving the chosen tab: false stays on it.
    std::function<bool()> OnChanging;
    // The user chose another tab.
    std::function<void()> OnChange;

protected:
    bool OnNotify(NMHDR* header, LRESULT* result) override;
    // After the chosen tab changed, before OnChange.
    virtual void TabChanged() {}
};
