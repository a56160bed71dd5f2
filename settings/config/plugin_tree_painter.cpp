/*
 * Paints the nodes of a tree view through its custom-draw notifications, in the theme's look or,
 * without themes, with classic system drawing. CustomDraw is the entry: the pre-paint stage opens
 * the theme and makes a bold font, each item stage asks the caller's lookOf how the node should
 * look and hands it to DrawNode, and the post-paint stage frees both again. The theme and font are
 * therefore shared by the nodes of one paint cycle only. ZrDrawCheckBox needs none of that state
 * and can be called on its own.
 */
#include "settings/config/plugin_tree_painter.h"

#include <shlwapi.h>
#include <vssym32.h>

#include <string>

namespace {

// The width of the room the tree leaves for a plug-in's box (its state images).
constexpr int kBoxRoom = 16;

// Hot glyphs came with version 6 of the common controls.
bool HotGlyphs() {
    // Asked once and kept for later calls. GetModuleHandleW takes no reference, so there is
    // nothing to free, and a missing library or export counts as no hot glyphs.
    static const bool six = [] {
        HMODULE controls = GetModuleHandleW(L"comctl32.dll");
        auto version = controls ? reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(
                                      GetProcAddress(controls, "DllGetVersion")))
                                : nullptr;
        DLLVERSIONINFO info = {};
        info.cbSize = sizeof(info);
        return version && SUCCEEDED(version(&info)) && info.dwMajorVersion >= 6;
    }();
    return six;
}

// A rectangle of size centred in an area.
RECT Centred(const RECT& area, int width, int height) {
    // A 13 wide box in an area from 44 to 60 starts at 44 + 3 / 2 = 45; the odd pixel goes to the
    // right. A size larger than the area gives a negative offset and overhangs it.
    const int left = area.left + (area.right - area.left - width) / 2;
    const int top = area.top + (area.bottom - area.top - height) / 2;
    return {left, top, left + width, top + height};
}

}  // namespace

void ZrDrawCheckBox(HWND window, HDC dc, const RECT& area, bool checked, bool enabled, bool hot) {
    HTHEME theme = IsAppThemed() ? OpenThemeData(window, L"BUTTON") : nullptr;
    if (theme) {
        // Disabled wins over hot, so a box that cannot be changed does not light up under the
        // mouse.
        const int state = checked ? (!enabled ? CBS_CHECKEDDISABLED
                                     : hot    ? CBS_CHECKEDHOT
                                              : CBS_CHECKEDNORMAL)
                                  : (!enabled ? CBS_UNCHECKEDDISABLED
                                     : hot    ? CBS_UNCHECKEDHOT
                                              : CBS_UNCHECKEDNORMAL);
        // The initial 13 by 13 remains in use if the theme gives no size.
        SIZE size = {13, 13};
        GetThemePartSize(theme, dc, BP_CHECKBOX, state, nullptr, TS_DRAW, &size);
        RECT box = Centred(area, size.cx, size.cy);
        DrawThemeBackground(theme, dc, BP_CHECKBOX, state, &box, nullptr);
        CloseThemeData(theme);
        return;
    }
    // The classic look has no hot state, so hot is ignored here.
    RECT box = Centred(area, 13, 13);
    DrawFrameControl(dc, &box, DFC_BUTTON,
                     DFCS_BUTTONCHECK | (checked ? DFCS_CHECKED : 0) |
                         (enabled ? 0 : DFCS_INACTIVE));
}

ZrPluginTreePainter::~ZrPluginTreePainter() {
    EndPaint();
}

void ZrPluginTreePainter::BeginPaint(HWND tree, HDC dc) {
    // Frees what a cycle without a post-paint stage may have left, before the handles are
    // overwritten.
    EndPaint();
    if (IsAppThemed()) {
        treeTheme = OpenThemeData(tree, L"TREEVIEW");
    }
    LOGFONTW font = {};
    // The bold font is the tree's own font with another weight, so it follows the face and size in
    // the DC. If this fails boldFont stays null and bold nodes are drawn in the normal font.
    if (GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof(font), &font)) {
        font.lfWeight = FW_BOLD;
        boldFont = CreateFontIndirectW(&font);
    }
}

void ZrPluginTreePainter::EndPaint() {
    if (treeTheme)
        CloseThemeData(treeTheme);
    if (boldFont)
        DeleteObject(boldFont);
    // Cleared so that a second call, from BeginPaint or the destructor, does not free the handles
    // again.
    treeTheme = nullptr;
    boldFont = nullptr;
}

bool ZrPluginTreePainter::CustomDraw(
    NMTVCUSTOMDRAW* draw, LRESULT* result,
    const std::function<bool(HTREEITEM item, ZrPluginNodeLook* look)>& lookOf) {
    switch (draw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // The item stages and the post-paint stage arrive only because the result asks for them;
        // without the latter the theme and font would stay open until the next paint.
        BeginPaint(draw->nmcd.hdr.hwndFrom, draw->nmcd.hdc);
        *result = CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
        return true;
    case CDDS_ITEMPREPAINT: {
        ZrPluginNodeLook look;
        // A node that lookOf declines is left to the control's own drawing.
        if (!lookOf(reinterpret_cast<HTREEITEM>(draw->nmcd.dwItemSpec), &look)) {
            *result = CDRF_DODEFAULT;
            return true;
        }
        // DrawNode paints the whole row, so the control is told to skip its own drawing, which
        // would cover it.
        DrawNode(*draw, look);
        *result = CDRF_SKIPDEFAULT;
        return true;
    }
    case CDDS_POSTPAINT:
        EndPaint();
        *result = CDRF_DODEFAULT;
        return true;
    default: return false;
    }
}

void ZrPluginTreePainter::DrawNode(const NMTVCUSTOMDRAW& draw, const ZrPluginNodeLook& look) {
    HWND tree = draw.nmcd.hdr.hwndFrom;
    HDC dc = draw.nmcd.hdc;
    auto item = reinterpret_cast<HTREEITEM>(draw.nmcd.dwItemSpec);
    RECT row = draw.nmcd.rc;
    RECT text = {};
    // TRUE asks for the rectangle of the text alone, from which the box and glyph positions are
    // derived. The call fails for an item that is not visible.
    if (!TreeView_GetItemRect(tree, item, &text, TRUE))
        return;
    const bool selected = (TreeView_GetItemState(tree, item, TVIS_SELECTED) & TVIS_SELECTED) != 0;
    const bool focused = GetFocus() == tree;
    const bool hot = (draw.nmcd.uItemState & CDIS_HOT) != 0;

    FillRect(dc, &row, GetSysColorBrush(COLOR_WINDOW));
    COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
    if (treeTheme) {
        // Selection wins over the mouse and the in-use mark, which share the hot background. The
        // ink stays the window text colour in each themed state; only the classic selection
        // changes it.
        const int state = selected && focused ? TREIS_SELECTED
                          : selected          ? TREIS_SELECTEDNOTFOCUS
                          : hot || look.inUse ? TREIS_HOT
                                              : TREIS_NORMAL;
        if (state != TREIS_NORMAL)
            DrawThemeBackground(treeTheme, dc, TVP_TREEITEM, state, &row, nullptr);
    } else if (selected) {
        FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
        ink = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }

    // The box's room lies just before the text, the glyph's one indent before that.
    const int boxLeft = look.box ? text.left - kBoxRoom : text.left;
    if (look.children) {
        // With text.left at 60, a box and an indent of 19, the box takes 44 to 60 and the glyph 25
        // to 44. Without a box the glyph takes 41 to 60.
        const RECT slot = {boxLeft - int(TreeView_GetIndent(tree)), row.top, boxLeft, row.bottom};
        DrawGlyph(tree, item, dc, slot, look);
    }
    if (look.box)
        ZrDrawCheckBox(tree, dc, {boxLeft, row.top, text.left, row.bottom}, look.checked,
                       look.boxEnabled, false);

    wchar_t caption[300] = {};
    TVITEMW data = {};
    data.mask = TVIF_TEXT;
    data.hItem = item;
    // The text is copied into this buffer, so a caption longer than 299 characters is cut.
    data.pszText = caption;
    data.cchTextMax = 300;
    TreeView_GetItem(tree, &data);
    HGDIOBJ old = look.bold && boldFont ? SelectObject(dc, boldFont) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, ink);
    RECT line = {text.left + 2, row.top, row.right, row.bottom};
    // DT_NOPREFIX keeps an ampersand in a plug-in's name from turning into an underline.
    DrawTextW(dc, caption, -1, &line, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    // The bold font must be out of the DC before EndPaint deletes it; old is null when it was not
    // selected.
    if (old)
        SelectObject(dc, old);
}

void ZrPluginTreePainter::DrawGlyph(HWND tree, HTREEITEM item, HDC dc, const RECT& slot,
                                    const ZrPluginNodeLook& look) {
    if (treeTheme) {
        // Hot while the mouse is over this node's glyph.
        TVHITTESTINFO hit = {};
        GetCursorPos(&hit.pt);
        // The hit test expects client coordinates, while the cursor position is in screen
        // coordinates.
        ScreenToClient(tree, &hit.pt);
        const bool over =
            HotGlyphs() && TreeView_HitTest(tree, &hit) == item && (hit.flags & TVHT_ONITEMBUTTON);
        // The hot glyph is a separate theme part with its own state values, so part and state must
        // be switched together.
        const int part = over ? TVP_HOTGLYPH : TVP_GLYPH;
        const int state = over ? int(look.expanded ? HGLPS_OPENED : HGLPS_CLOSED)
                               : int(look.expanded ? GLPS_OPENED : GLPS_CLOSED);
        SIZE size = {9, 9};
        GetThemePartSize(treeTheme, dc, part, state, nullptr, TS_DRAW, &size);
        RECT glyph = Centred(slot, size.cx, size.cy);
        DrawThemeBackground(treeTheme, dc, part, state, &glyph, nullptr);
        return;
    }
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT area = slot;
    DrawTextW(dc, look.expanded ? L"-" : L"+", 1, &area,
              DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}
