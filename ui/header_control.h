#pragma once
#include <functional>
#include <string>

#include "ui/window.h"

// A row of captioned sections over a list, each pressed like a button; the
// last section reaches the control's right edge however wide it is.
class THeaderControl : public TWindow {
public:
    bool Create(const TWindowArgs& args);
    // The index of the new section, added at the end.
    int AddSection(const std::wstring& text, int width = 100);
    int SectionCount() const;
    std::wstring SectionText(int index) const;
    void SetSectionText(int index, const std::wstring& text);
    // The section's rectangle in client coordinates (empty when there is none).
    RECT SectionRect(int index) const;

    // The user clicked a section.
    std::function<void(int section)> OnSectionClick;

protected:
    bool OnNotify(NMHDR* header, LRESULT* result) override;
    void OnResized() override;

private:
    void StretchLastSection();
};
