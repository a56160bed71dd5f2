#pragma once
#include <memory>
#include <string>
#include <vector>

#include "ui/tab_control.h"

// A page of a page control: a container for the page's controls.
class TTabSheet : public TWindow {
public:
    bool Create(TWindow* pageControl, const std::wstring& name);

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// Tabs with a page each; the chosen tab's page is shown in the area below
// the tabs. The control owns its pages.
class TPageControl : public TTabControl {
public:
    // Adds a tab and its page; null on failure.
    TTabSheet* AddPage(const std::wstring& caption, const std::wstring& name = L"");
    int PageCount() const { return int(pages.size()); }
    TTabSheet* Page(int index) const;
    TTabSheet* ActivePage() const;
    // Shows the page and chooses its tab (OnChange is not called).
    void SetActivePage(TTabSheet* page);
    // Places the chosen tab's page in the area below the tabs again (after
    // the tabs' font changed their height).
    void ShowChosen();

protected:
    void TabChanged() override;
    void OnResized() override;

private:
    std::vector<std::unique_ptr<TTabSheet>> pages;
};
