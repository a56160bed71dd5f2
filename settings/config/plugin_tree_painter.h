#pragma once
// The plug-in settings window's own drawing of its tree's plug-in and
// section nodes: the row in the tree theme's state (a plug-in in use drawn
// hot), the expand glyph, a plug-in's enable box between the glyph and the
// text, and the text in bold where the node asks for it. Without a theme the
// selected row is filled with the highlight colour, the glyph is "+" or "-"
// and the box a classic check box. Main thread only.

#include <windows.h>

#include <commctrl.h>
#include <uxtheme.h>

#include <functional>

// How one node looks.
struct ZrPluginNodeLook {
    // A plug-in node's enable box: shown, ticked, greyed (a plug-in that
    // does not load).
    bool box = false;
    bool checked = false;
    bool boxEnabled = true;
    // A plug-in that serves the song: drawn in the hot state.
    bool inUse = false;
    bool children = false;
    bool expanded = false;
    bool bold = false;
};

// A check box centred in an area of a window's drawing: the button theme's
// (hot when asked) or, without a theme, a classic one.
void ZrDrawCheckBox(HWND window, HDC dc, const RECT& area, bool checked, bool enabled, bool hot);

class ZrPluginTreePainter {
public:
    ZrPluginTreePainter() = default;
    ZrPluginTreePainter(const ZrPluginTreePainter&) = delete;
    ZrPluginTreePainter& operator=(const ZrPluginTreePainter&) = delete;
    ~ZrPluginTreePainter();

    // Answers the tree's NM_CUSTOMDRAW: a node for which lookOf gives a look
    // is drawn here, any other by the tree. The tree keeps a state image list
    // of the box's width, so its rows leave room for the box before the text.
    bool CustomDraw(NMTVCUSTOMDRAW* draw, LRESULT* result,
                    const std::function<bool(HTREEITEM item, ZrPluginNodeLook* look)>& lookOf);

private:
    void BeginPaint(HWND tree, HDC dc);
    void EndPaint();
    void DrawNode(const NMTVCUSTOMDRAW& draw, const ZrPluginNodeLook& look);
    void DrawGlyph(HWND tree, HTREEITEM item, HDC dc, const RECT& slot,
                   const ZrPluginNodeLook& look);

    // Open for one paint of the tree.
    HTHEME treeTheme = nullptr;
    HFONT boldFont = nullptr;
};
