/*
 * Pairs tabs with child windows by position: page i belongs to tab i, so both are added in step.
 * ShowChosen does the visible work, reading the chosen tab afresh, placing its page over the
 * display area and hiding the others; a change of tab and a resize both lead to it.
 */
#include "ui/page_control.h"

bool TTabSheet::Create(TWindow* pageControl, const std::wstring& name) {
    TWindowArgs args;
    args.parent = pageControl;
    args.name = name;
    args.visible = false;
    return CreateOwnClass(L"TTabSheet", args, WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                          WS_EX_CONTROLPARENT);
}

LRESULT TTabSheet::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_ERASEBKGND) {
        RECT client = ClientRect();
        FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_BTNFACE));
        return 1;
    }
    return TWindow::WndProc(message, wParam, lParam);
}

TTabSheet* TPageControl::AddPage(const std::wstring& caption, const std::wstring& name) {
    auto page = std::make_unique<TTabSheet>();
    // The window comes first, so a failed Create adds no tab; when AddTab fails, the unique_ptr
    // frees the page.
    if (!page->Create(this, name) || AddTab(caption) < 0)
        return nullptr;
    pages.push_back(std::move(page));
    // The first page is chosen and shown; the others stay hidden until
    // their tab is chosen, placed then.
    if (TabIndex() < 0)
        SetTabIndex(0);
    else if (ActivePage() == pages.back().get())
        ShowChosen();
    return pages.back().get();
}

TTabSheet* TPageControl::Page(int index) const {
    return index >= 0 && index < int(pages.size()) ? pages[size_t(index)].get() : nullptr;
}

// With no tab chosen the index is negative, Page gives null and ShowChosen hides every page.
TTabSheet* TPageControl::ActivePage() const {
    return Page(TabIndex());
}

void TPageControl::SetActivePage(TTabSheet* page) {
    // A page of another control matches nothing and leaves the choice alone.
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i].get() == page)
            SetTabIndex(int(i));
    }
}

void TPageControl::TabChanged() {
    ShowChosen();
}

void TPageControl::OnResized() {
    ShowChosen();
}

void TPageControl::ShowChosen() {
    RECT area = DisplayRect();
    TTabSheet* active = ActivePage();
    for (auto& page : pages) {
        if (page.get() == active) {
            SetWindowPos(page->Handle(), HWND_TOP, area.left, area.top, area.right - area.left,
                         area.bottom - area.top, SWP_SHOWWINDOW | SWP_NOACTIVATE);
        } else {
            page->Hide();
        }
    }
}
