// The top-level window of a WRD display (Sherry WRD or Neo WRD): it keeps the
// picture's aspect (640:480 or 640:400) while it is sized, centres the display
// with black bars, offers a menu of sizes, can stay on top, is dragged by any
// point of its picture, and hands dropped files to its owner. Its place is
// the "WRD" record, shared by both kinds and the outside viewer. Main thread.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <memory>

#include "ui/form.h"
#include "ui/menu.h"
#include "wrd/zr_wrd.h"

class TWRDFormTestAccess;

enum ZrWrdFormKind : int {
    ZrWrdFormSherry = 0,
    ZrWrdFormNeo = 1,
};

// The menu's client widths; the heights follow the kind's aspect.
inline constexpr int ZrWrdSizeWidths[11] = {320,  480,  560,  640,  800, 960,
                                            1280, 1600, 1920, 2560, 3200};

// The picture's height at a width of 640: 480 for Sherry WRD, 400 for Neo WRD.
inline int ZrWrdAspectHeight(int kind) {
    return kind == ZrWrdFormNeo ? 400 : 480;
}
// A size item stays enabled when it fits the screen (the 640 one always).
bool ZrWrdSizeItemEnabled(int width, int height, int screenWidth, int screenHeight);
// The rectangle a window is being sized to (WM_SIZING's edge and rectangle)
// made to keep the aspect 640:h; frameWidth and frameHeight are what the
// window adds around its client area.
void ZrWrdKeepAspect(int edge, RECT* rect, int frameWidth, int frameHeight, int h);
// Where the display goes in a client area of width x height: the largest
// rectangle of the aspect 640:h, centred. Empty when either is 0.
RECT ZrWrdDisplayBounds(int width, int height, int h);
// The window rectangle moved by up to snap pixels so that an edge near an
// edge of the work area lies on it.
void ZrWrdSnapToWorkArea(RECT* rect, const RECT& workArea, int snap);
// The part of a WRD file's path that a caption shows: after the last '\',
// then after the last '>' (an archive member) and the last '/'.
const wchar_t* ZrWrdShortName(const wchar_t* path);

class TWRDForm : public TForm {
public:
    // kind: ZrWrdFormSherry or ZrWrdFormNeo; icons: the main window's row
    // icons, whose entry 4 (Sherry WRD) or 5 (Neo WRD) becomes the window's
    // icon (none when null). The form is made hidden.
    TWRDForm(TForm* owner, int kind, HIMAGELIST icons = nullptr);
    ~TWRDForm() override;

    bool Created() const { return Handle() != nullptr && display; }
    TZrWRD* Display() const { return display.get(); }
    int Kind() const { return kind; }
    bool TopMost() const { return topMost; }

    // "Neo WRD - " or "Sherry WRD - ", then the open file's name and " -", or
    // "(none) -".
    void UpdateCaption();
    // Visible and in front, or hidden.
    void SetShown(bool shown);
    void LoadPlacement();
    void SavePlacement();

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnResized() override;

private:
    friend class TWRDFormTestAccess;

    void BuildSizeItems();
    void MouseDown(bool doubleClick);
    void SizeItemClick(TMenuItem* item);
    void PopupMenuPopup();
    void ApplyTopMost(bool value, bool show);
    void FrameSize(int* width, int* height) const;

    TForm* owner;
    HICON icon = nullptr;
    std::unique_ptr<TZrWRD> display;
    int kind;
    bool topMost = false;
    TPopupMenu windowMenu;  // the window's pop-up menu
    TMenuItem* sizeItems[11] = {};
    TMenuItem* miRestore = nullptr;
    TMenuItem* miMax = nullptr;
    TMenuItem* miMainWindow = nullptr;
    TMenuItem* miTopMost = nullptr;
    TMenuItem* miClose = nullptr;
    TMenuItem* miHelp = nullptr;
};
