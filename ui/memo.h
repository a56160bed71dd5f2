#pragma once
#include <string>

#include "ui/edit.h"

struct TMemoArgs : TWindowArgs {
    bool readOnly = false;
    // Long lines wrap; otherwise a horizontal scroll bar.
    bool wordWrap = true;
};

// A text field of several lines ("\r\n" between them).
class TMemo : public TEdit {
public:
    bool Create(const TMemoArgs& args);
    int LineCount() const;
    // The line without its line end; empty outside the text.
    std::wstring Line(int index) const;
    // Appends a line at the end.
    void AddLine(const std::wstring& line);
    void Clear() { SetText(L""); }
};
