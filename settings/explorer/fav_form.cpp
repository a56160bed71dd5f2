#include "settings/explorer/fav_form.h"

#include "ui/canvas.h"

bool TFrmFav::Create(TForm* owner) {
    TFormArgs args;
    args.className = L"TFrmFav";
    args.name = L"FrmFav";
    args.caption = L"\u304A\u6C17\u306B\u5165\u308A\u306E\u6574\u7406";  // お気に入りの整理
    args.clientWidth = 439;
    args.clientHeight = 427;
    args.owner = owner;
    args.helpContext = 36;
    if (!TForm::Create(args))
        return false;
    TPanelArgs panelArgs;
    panelArgs.parent = this;
    panelArgs.name = L"Panel1";
    panelArgs.align = alBottom;
    panelArgs.height = 20;
    panelArgs.bevelOuter = bvNone;
    // "Media エクスプローラからドラッグアンドドロップで追加。Del キーで削除。F2 キーで名前を編集。"
    panelArgs.text =
        L"Media \u30A8\u30AF\u30B9\u30D7\u30ED\u30FC\u30E9\u304B\u3089\u30C9\u30E9\u30C3\u30B0"
        L"\u30A2\u30F3\u30C9\u30C9\u30ED\u30C3\u30D7\u3067\u8FFD\u52A0\u3002Del \u30AD\u30FC"
        L"\u3067\u524A\u9664\u3002F2 \u30AD\u30FC\u3067\u540D\u524D\u3092\u7DE8\u96C6\u3002";
    TWindowArgs listArgs;
    listArgs.parent = this;
    listArgs.name = L"FavView";
    listArgs.align = alClient;
    if (!panel1.Create(panelArgs) || !list.Create(listArgs))
        return false;
    panel1.SetHint(panelArgs.text);  // the whole text, also where the panel cuts it
    // Escape closes the window, as it closes a dialog (an edited name's own
    // Escape stays with its edit box).
    list.OnKeyDown = [this](WORD key) {
        if (key != VK_ESCAPE || GetKeyState(VK_MENU) < 0)
            return false;
        Close();
        return true;
    };
    FitToPanelText();
    return true;
}

// The window's keys are its list's (Enter, Delete, F2, Escape): the window
// given the focus, when it is activated, hands it to the list, as a dialog
// hands it to its first control.
LRESULT TFrmFav::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_SETFOCUS && list.Handle()) {
        ::SetFocus(list.Handle());
        return 0;
    }
    return TForm::WndProc(message, wParam, lParam);
}

void TFrmFav::SetFont(const wchar_t* face, int size, TColor text, TColor back, TColor selectedText,
                      TColor selectedBack) {
    list.SetFont(face, size, text, back, selectedText, selectedBack);
    if (face && *face)
        lookFont.SetName(face);
    else if (Font() && Font() != &lookFont)
        lookFont.SetName(Font()->Name());
    if (size > 0)
        lookFont.SetSize(size);
    SetFormFont(&lookFont);
    // The window may have grown for its hint: the columns fill the list again.
    list.FitColumns();
}

void TFrmFav::SetFormFont(TFont* font) {
    SetFont(font);
    panel1.SetFont(font);
    // The hint's one line whole in the panel, whatever the font's size.
    HDC dc = GetDC(panel1.Handle());
    int lineHeight = 0;
    {
        TCanvas canvas(dc);
        if (font)
            canvas.font.Assign(*font);
        lineHeight = canvas.TextExtent(L"A").cy;
    }
    ReleaseDC(panel1.Handle(), dc);
    const RECT place = panel1.BoundsRect();
    panel1.SetBounds(place.left, place.top, place.right - place.left, lineHeight + 2);
    Realign();
    FitToPanelText();
    panel1.Invalidate();
}

// The window is made wide enough for the panel's text, which is drawn centred
// and would lose both its ends (the keys it names among them); it only grows,
// so a width the user gave it is kept where the text fits.
void TFrmFav::FitToPanelText() {
    HDC dc = GetDC(panel1.Handle());
    int textWidth = 0;
    {
        TCanvas canvas(dc);
        if (panel1.Font())
            canvas.font.Assign(*panel1.Font());
        textWidth = canvas.TextWidth(panel1.Text());
    }
    ReleaseDC(panel1.Handle(), dc);
    const int margin = 2 * GetSystemMetrics(SM_CXEDGE) + 8;
    const RECT client = ClientRect();
    if (textWidth + margin > client.right - client.left)
        SetClientSize(textWidth + margin, client.bottom - client.top);
}

int TFrmFav::GetFavorites(ZrFileNameList& paths, std::vector<std::wstring>& names) const {
    paths.Clear();
    names.clear();
    for (int i = 0; i < list.Count(); ++i) {
        paths.Add(list.GetPath(i));
        names.push_back(list.At(i).name);
    }
    return list.Count();
}
