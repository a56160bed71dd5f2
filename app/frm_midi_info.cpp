// The main window's info panel, its layout and title: the rows of the song's
// tags over the skin and the album art, the display heights with their
// splitter, mini mode, the position label and bar, and where every control
// goes.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "app/about_box.h"
#include "app/document_memo.h"
#include "app/explorer_views.h"
#include "app/frm_midi.h"
#include "app/frm_midi_menus.h"
#include "app/send_to.h"

#include <commctrl.h>
#include <shellapi.h>
#include "base/files/folders.h"
#include "gix/files/arc_node.h"
#include "gix/host/out_device_record.h"
#include "gix/host/unarc_record.h"
#include "base/shell/monitor_fit.h"
#include "base/shell/path_compact.h"
#include "base/text/string_table.h"
#include "base/text/zr_string.h"
#include "media/media_info.h"
#include "midi/midi_data.h"
#include "midi/midi_info.h"
#include "resources/string_ids.h"
#include "settings/config/cfg_lists.h"
#include "ui/application.h"
#include "ui/hint.h"
#include "ui/menu.h"
#include "ui/speed_button.h"

namespace {

// The process-wide scale of the layout: the screen's pixels per inch / 96.
double scaleX = 1.0;
double scaleY = 1.0;

const wchar_t TitleSuffix[] = L" - Orvane Player(x64) - ";
const wchar_t FolderHint[] = L"\r\nDoubleClick to folder";
const wchar_t PluginHint[] = L"\r\nDoubleClick to plugin info";
constexpr int MaxAlbumArtInterval = 600000;
constexpr int SplitterHeight = 4;

std::wstring StringText(UINT id) {
    const wchar_t* text = ZrLoadStr(static_cast<int>(id));
    return text ? text : L"";
}

// The info panel's back colour: "none" (any negative value) shows the window's face.
TColor InfoBack(int32_t color) {
    return color < 0 ? clBtnFace : color;
}

// The screen's context, taken for the texts of one pass at a time.
class ScreenContext {
public:
    ScreenContext() : dc(GetDC(nullptr)) {}
    ~ScreenContext() { ReleaseDC(nullptr, dc); }
    ScreenContext(const ScreenContext&) = delete;
    ScreenContext& operator=(const ScreenContext&) = delete;
    HDC Handle() const { return dc; }

private:
    HDC dc;
};

// The size of a text on the screen; a pass that measures many texts hands
// its own context of the screen (taking one is a trip to the window server
// under Wine).
SIZE TextExtent(HFONT font, const std::wstring& text, HDC screen = nullptr) {
    if (!screen) {
        ScreenContext own;
        return TextExtent(font, text, own.Handle());
    }
    HGDIOBJ old = SelectObject(screen, font);
    SIZE size = {};
    RECT rect = {0, 0, 0, 0};
    DrawTextW(screen, text.empty() ? L" " : text.c_str(), -1, &rect,
              DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
    size.cx = text.empty() ? 0 : rect.right;
    size.cy = rect.bottom;
    SelectObject(screen, old);
    return size;
}

bool FaceInstalled(const std::wstring& face) {
    return ZrFontFamilyInstalled(face, DEFAULT_CHARSET);
}

}  // namespace

// Made by the constructor before the settings are read: the tool bar's
// panel, the display area with the info rows, the position label and bar,
// and the pages.
void TFrmMIDI::CreateInfoPanel() {
    HDC screen = GetDC(nullptr);
    scaleX = GetDeviceCaps(screen, LOGPIXELSX) / 96.0;
    scaleY = GetDeviceCaps(screen, LOGPIXELSY) / 96.0;
    ReleaseDC(nullptr, screen);

    TPanelArgs bar;
    bar.parent = this;
    bar.name = L"tbPanel";
    bar.align = alTop;
    bar.height = 32;
    bar.bevelOuter = bvNone;
    bar.style = WS_CLIPSIBLINGS;
    tbPanel.Create(bar);
    TPanelArgs area;
    area.parent = this;
    area.name = L"Panel";
    area.align = alTop;
    area.height = 0;
    area.bevelOuter = bvNone;
    area.style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    Panel.Create(area);
    TSplitterArgs split;
    split.parent = this;
    split.name = L"SplitterV";
    split.align = alTop;
    split.height = SplitterHeight;
    split.control = &Panel;
    split.minSize = 1;
    split.visible = false;
    SplitterV.Create(split);
    SplitterV.OnMoved = [this](int size) { SVMoved(size); };
    SplitterV.OnCanResize = [this](int& size) { return SplitterVCanResize(size); };

    TWindowArgs box;
    box.parent = &Panel;
    box.name = L"ScrollBox";
    ScrollBox.Create(box);
    ScrollBox.OnMessage = [this](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message == WM_VSCROLL || message == WM_MOUSEWHEEL)
            InvalidateInfoBack();
        return false;
    };
    CreateInfoRows(true);
    for (int k = 0; k < InfoRowCount; ++k) {
        InfoRow& row = infoRows[k];
        row.name.OnMouseDown = [this, &row](TMouseButton button, int x, int y) {
            mDwn(&row.name, button, x, y);
        };
        // The plug-in row's value is pressed to be double-clicked: it does
        // not drag the window as the other values do.
        row.value.OnMouseDown = [this, &row, k](TMouseButton button, int x, int y) {
            if (k != pluginRow || row.text.empty())
                mDwn(&row.value, button, x, y);
        };
    }
    infoRows[0].value.OnMessage = [this](UINT message, WPARAM, LPARAM, LRESULT*) {
        if (message != WM_LBUTTONDBLCLK)
            return false;
        PathDoubleClick();
        return true;
    };
    // The plug-in row's value (whichever row it is) opens the plug-in's
    // settings on a double click, and shows the hand to say so.
    for (int k = 1; k < InfoRowCount; ++k) {
        infoRows[k].value.OnMessage = [this, k](UINT message, WPARAM, LPARAM, LRESULT*) {
            if (k != pluginRow || infoRows[k].text.empty())
                return false;
            if (message == WM_LBUTTONDBLCLK)
                PluginDoubleClick();
            else if (message == WM_SETCURSOR)
                SetCursor(LoadCursorW(nullptr, IDC_HAND));
            else
                return false;
            return true;
        };
    }

    TWindowArgs back;
    back.parent = &ScrollBox;
    back.name = L"pb1";
    back.style = WS_CLIPSIBLINGS;
    pb1.Create(back);
    SetWindowPos(pb1.Handle(), HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    pb1.OnPaint = [this](TCanvas& canvas, const RECT&) { PaintInfoBack(canvas.Handle()); };
    pb1.OnMouseDown = [this](TMouseButton button, int x, int y) { mDwn(&pb1, button, x, y); };

    uiFont.SetName(ZrJapaneseUiFace());
    uiFont.SetSize(9);
    TLabelArgs position;
    position.parent = this;
    position.font = &uiFont;
    position.name = L"lbCurPos";
    position.noPrefix = true;
    position.text = L"0:00/0:00";
    lbCurPos.Create(position);
    TScrollBarArgs seek;
    seek.parent = this;
    seek.name = L"ScrollBar";
    seek.min = 0;
    seek.max = 1000;
    seek.pageSize = 1;
    seek.smallChange = 10;
    ScrollBar.Create(seek);
    ScrollBar.SetEnabled(false);
    ScrollBar.OnChange = [this](int code, int value) { ScrollBarScroll(code, value); };

    TWindowArgs pages;
    pages.parent = this;
    pages.font = &uiFont;
    pages.name = L"PageCtrl";
    // As wide as the window: the tabs fit, where in a narrower control the
    // tab control would make its scroll arrows, to drop them at the layout.
    pages.width = ClientRect().right;
    PageCtrl.Create(pages);
    tsFolderView = PageCtrl.AddPage(L"Mediaエクスプローラ", L"tsFolderView");
    tsPlayList = PageCtrl.AddPage(L"演奏リスト", L"tsPlayList");
    tsDoc = PageCtrl.AddPage(L"ドキュメント", L"tsDoc");
    tsMin = PageCtrl.AddPage(L"mini", L"tsMin");
    PageCtrl.OnChange = [this]() { PageCtrlChange(); };

    TPanelArgs lcdArea;
    lcdArea.parent = this;
    lcdArea.name = L"LcdPanel";
    lcdArea.bevelOuter = bvNone;
    lcdArea.visible = false;
    lcdPanel.Create(lcdArea);

    for (TWindow* area :
         std::initializer_list<TWindow*>{this, &lbCurPos, &tbPanel, &PageCtrl, &stBar, &lcdPanel}) {
        area->OnMouseDown = [this, area](TMouseButton button, int x, int y) {
            mDwn(area, button, x, y);
        };
    }
}

void TFrmMIDI::CreateInfoRows(bool shownOnly) {
    const int last = shownOnly ? ShownInfoRows : InfoRowCount;
    bool made = false;
    for (int k = 0; k < last; ++k) {
        InfoRow& row = infoRows[k];
        if (row.name.Handle())
            continue;
        TLabelArgs label;
        label.parent = &ScrollBox;
        label.noPrefix = true;
        label.visible = k < ShownInfoRows;
        // In the info look once the settings have given it (the first two
        // are given it then).
        label.color = InfoBack(options.BkColor);
        label.font = row.name.Font();
        label.name = L"lbName" + std::to_wstring(k);
        row.name.Create(label);
        label.font = row.value.Font();
        label.name = L"lbValue" + std::to_wstring(k);
        row.value.Create(label);
        made = true;
    }
    // The panel's picture stays under every row.
    if (made && pb1.Handle())
        SetWindowPos(pb1.Handle(), HWND_BOTTOM, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

// The info font, its colours and the skin picture from the settings; a
// picture that does not decode empties its setting.
void TFrmMIDI::ApplyInfoLook() {
    std::wstring face = options.InfoFont;
    if (face.empty() || !FaceInstalled(face))
        face = ZrJapaneseUiFace();
    infoFont.SetName(face);
    infoFont.SetSize(options.InfoFontSize > 0 ? options.InfoFontSize : 9);
    infoFont.SetColor(options.Color);
    // The LCD writes in the same face.
    if (lcd)
        lcd->SetFontName(infoFont.Name().c_str());
    ApplyFormFont();
    // Without a back colour of its own the rows show the panel's picture
    // between their texts.
    const bool transparent = options.BkColor < 0;
    for (InfoRow& row : infoRows) {
        for (TLabel* label : {&row.name, &row.value}) {
            label->SetFont(&infoFont);
            label->SetColor(InfoBack(options.BkColor));
            if (transparent)
                label->OnPaintBehind = [this, label](HDC dc) { PaintInfoBackUnder(*label, dc); };
            else
                label->OnPaintBehind = nullptr;
        }
    }
    skin.Reset();
    if (options.SkinFileName[0] && !skin.LoadFile(options.SkinFileName))
        options.SkinFileName[0] = 0;
}

// The info face and size on the window's own texts: the position label, the
// tabs, the play list's status bar (an "A" of the face high, and 2 more), the
// volume's level, the favourites bar (its button as wide as its caption
// needs) and the favourites window.
void TFrmMIDI::ApplyFormFont() {
    uiFont.SetName(infoFont.Name());
    uiFont.SetSize(infoFont.Size());
    for (TWindow* control : std::initializer_list<TWindow*>{&lbCurPos, &PageCtrl, &stBar})
        control->SetFont(&uiFont);
    PageCtrl.ShowChosen();
    FitStatusBar();
    if (menus) {
        menus->sbVolFont.SetName(uiFont.Name());
        menus->sbVolFont.SetSize(uiFont.Size());
        menus->sbVol.SetFont(&menus->sbVolFont);
    }
    if (explorer) {
        for (TWindow* control : std::initializer_list<TWindow*>{
                 &explorer->favPanel, &explorer->sbDrv, &explorer->sbFav, &explorer->sbFavClose})
            control->SetFont(&uiFont);
        PlaceFavPanel();
    }
}

void TFrmMIDI::FitStatusBar() {
    const RECT status = stBar.BoundsRect();
    stBar.SetBounds(status.left, status.top, status.right - status.left,
                    static_cast<int>(TextExtent(uiFont.Handle(), L"A").cy) + 2);
    tsPlayList->Realign();
}

// The document viewer's font and colours from the settings.
ZrDocumentLook TFrmMIDI::DocumentViewerLook() {
    ZrDocumentLook look = GetDocumentLook();
    if (look.fontName.empty() || !FaceInstalled(look.fontName))
        look.fontName = ZrJapaneseUiFace();
    if (look.fontSize <= 0)
        look.fontSize = 9;
    return look;
}

void TFrmMIDI::ApplyDocumentLook() {
    const ZrDocumentLook look = DocumentViewerLook();
    if (docMemo) {
        docMemo->SetFontName(look.fontName);
        docMemo->SetFontSize(look.fontSize);
        docMemo->SetTextColor(look.textColour);
        docMemo->SetBackColor(look.backColour);
        docMemo->SetHttpColor(look.httpColour);
        docMemo->SetMailColor(look.mailColour);
    }
    // The plug-in settings window's memo looks the same.
    if (TCfgForm* plugins = TCfgForm::Current())
        plugins->SetDocumentLook(look);
}

// The info look, the start page, the album-art timer and mini mode from the
// settings just read.
void TFrmMIDI::ApplyInfoSettings() {
    ApplyInfoLook();
    ApplyDocumentLook();
    TTabSheet* start = tsFolderView;
    if (options.ActivePage == 2)
        start = tsDoc;
    else if (options.ActivePage == 1)
        start = tsPlayList;
    else if (options.IsMinimized)
        start = tsMin;
    else if (startNamesItems)
        start = tsPlayList;
    PageCtrl.SetActivePage(start);
    CreatePageParts(true);
    options.AaInterval = std::clamp(options.AaInterval, 0, MaxAlbumArtInterval);
    LayoutInfoRows();
    if (start == tsMin || options.IsMinimized) {
        const int32_t normal[3] = {options.WindowPosLeft, options.WindowPosTop,
                                   options.WindowWidth};
        const int32_t mini[3] = {options.MinWindowPosLeft, options.MinWindowPosTop,
                                 options.MinWindowPosWidth};
        SwitchMiniMode(true);
        options.WindowPosLeft = normal[0];
        options.WindowPosTop = normal[1];
        options.WindowWidth = normal[2];
        options.MinWindowPosLeft = mini[0];
        options.MinWindowPosTop = mini[1];
        options.MinWindowPosWidth = mini[2];
    }
    UpdatePlaylistStatus(true);
}

void TFrmMIDI::UpdateInfoPanel(bool setCaption) {
    const bool pendingShown = pending.full && pending.full[0];
    const bool open = controller.IsOpen() && controller.path.full && controller.path.full[0];
    for (InfoRow& row : infoRows) {
        row.label.clear();
        row.text.clear();
    }
    pluginRow = -1;
    if (!pendingShown && !open) {
        titleText = TitleSuffix;
        ShowPositionText(0);
        ScrollBar.SetPosition(0);
        ScrollBar.SetEnabled(false);
        for (int k = 0; k < InfoRowCount; ++k) {
            infoRows[k].name.SetText(L"");
            infoRows[k].value.SetText(L"");
            infoRows[k].name.SetVisible(k < 2);
            infoRows[k].value.SetVisible(k < 2);
        }
        infoRows[0].label = StringText(IDS_LABEL_FILE_PATH);
        infoRows[1].label = L"Title";
        for (int k = 0; k < InfoRowCount; ++k)
            SetInfoHint(k, L"");
        PlaceInfoRows();
        if (setCaption)
            SetWindowTextW(Handle(), titleText.c_str());
        Relayout();
        return;
    }
    const ZrFileName& item = pendingShown ? pending : controller.path;
    ZrMediaInfo* info = pendingShown ? nullptr : controller.GetMediaInfo();
    auto value = [info](const wchar_t* name) -> std::wstring {
        return info ? info->Lookup(name) : L"";
    };
    infoRows[0].label = StringText(IDS_LABEL_FILE_PATH);
    infoRows[0].text = item.full;
    infoRows[1].label = L"Title";
    if (pendingShown) {
        infoRows[1].text = options.Title;
    } else {
        const wchar_t* title = controller.GetTitle();
        infoRows[1].text = title ? title : L"";
    }
    int next = 2;
    for (const std::wstring& tag : ZrChooseInfoTags(info)) {
        InfoRow& row = infoRows[next++];
        row.label = tag;
        if (tag == L"Album") {
            row.text = FormatAlbumLine(value(L"Album"), value(L"TrackNumber"), value(L"TrackTotal"),
                                       value(L"DiscNumber"), value(L"DiscTotal"));
        } else if (tag == L"Artist") {
            wchar_t joined[1024] = L"";
            info->JoinArtists(joined, sizeof(joined));
            row.text = joined;
        } else {
            row.text = value(tag.c_str());
        }
    }
    InfoRow& lengthRow = infoRows[next];
    InfoRow& pluginRowRef = infoRows[next + 1];
    pluginRow = next + 1;
    if (!pendingShown) {
        lengthRow.label = StringText(IDS_LABEL_LENGTH);
        pluginRowRef.label = StringText(IDS_LABEL_PLUGIN);
        lengthRow.text = LengthRowText();
        wchar_t description[512] = L"";
        controller.GetPlayerDescription(description, sizeof(description));
        pluginRowRef.text = description;
    }
    for (int k = 0; k < InfoRowCount; ++k) {
        InfoRow& row = infoRows[k];
        const wchar_t* label = row.label.empty() ? L"" : ZrGetTagLabel(row.label.c_str());
        if (k == 0 || k == next || k == pluginRow)
            label = row.label.c_str();
        row.name.SetText(row.label.empty() ? L"" : std::wstring(label) + L":");
        row.value.SetText(k == 0 ? L"" : row.text);
        row.name.SetVisible(k < 2 || (!row.label.empty() && !pendingShown));
        row.value.SetVisible(k < 2 || !row.text.empty());
        std::wstring hint = row.text;
        if (k == 0 && !folderHintDone)
            hint += FolderHint;
        else if (k == pluginRow && !pendingShown && !pluginHintDone)
            hint += PluginHint;
        SetInfoHint(k, hint);
    }
    titleText = infoRows[1].text + TitleSuffix;
    PlaceInfoRows();
    if (setCaption)
        SetWindowTextW(Handle(), titleText.c_str());
    Relayout();
}

// The length row: length, format, bit rate, video and the lyric and WRD kinds.
std::wstring TFrmMIDI::LengthRowText() {
    const ZrMidiInfo* midi = controller.GetMidiInfo();
    const bool sequencer = controller.IsSequencerPlaying();
    std::wstring kinds;
    auto addKind = [&kinds](const std::wstring& kind) {
        if (!kinds.empty())
            kinds += L"/";
        kinds += kind;
    };
    if (midi && midi->hasLyrics)
        addKind(L"Lyrics Meta Event");
    if (midi && midi->xf)
        addKind(L"XF");
    const int lyricKind = controller.GetLyricKind();
    const ZrFileName lyricFile = controller.GetLyricFile();
    if (lyricKind == -1) {
        addKind(L"Lyrics3 Tag v2.0");
        addKind(L"TimeTag(KARAOKE)");
    } else if (lyricFile.full && lyricFile.full[0]) {
        addKind(controller.HasKaraokeTiming() ? L"TimeTag(KARAOKE)" : L"TimeTag");
    }
    if (controller.mimpiWrd)
        addKind(wrdViewerFailed ? L"MIMPI WRD(data error)" : L"MIMPI WRD");
    // A WRD window names its kind and what it shows, as its caption does.
    if (controller.sherryWrd)
        addKind(wrdSherry ? wrdSherry->Caption() : L"Sherry WRD");
    if (controller.neoWrd)
        addKind(wrdNeo ? wrdNeo->Caption() : L"Neo WRD");
    ZrMidiData* data = controller.GetMidiData();
    if (sequencer && !(data && data->EventCount() > 0))
        return L"";
    const int64_t length = controller.GetLength();
    std::wstring text = ZrSongLengthText(length);
    if (length <= 0)
        lengthUnknown = -1;
    wchar_t number[64];
    if (midi && sequencer) {
        swprintf(number, 64, L", TimeBase=%d", midi->timeBase);
        text += number;
    }
    GixSoundInfo sound = {};
    sound.size = sizeof(sound);
    if (controller.GetSoundInfo(&sound))
        text += ZrSoundFormatText(sound.sampleRate, sound.sampleFormat, sound.channels);
    ZrMediaInfo* info = controller.GetMediaInfo();
    const wchar_t* bitrate = info ? info->Lookup(L"Bitrate") : L"";
    if (bitrate[0])
        text += std::wstring(L", ") + bitrate;
    int32_t width = 0;
    int32_t height = 0;
    controller.GetVideoSize(&width, &height);
    if (width > 0 && height > 0) {
        swprintf(number, 64, L", %dx%d", width, height);
        text += number;
    }
    wchar_t codec[256] = L"";
    wchar_t format[256] = L"";
    controller.ReadVideoInfo(codec, sizeof(codec), format);
    if (codec[0])
        text += std::wstring(L", ") + codec;
    if (!kinds.empty())
        text += L", " + kinds;
    return text;
}

std::wstring TFrmMIDI::FormatAlbumLine(const std::wstring& album, const std::wstring& trackNumber,
                                       const std::wstring& trackTotal,
                                       const std::wstring& discNumber,
                                       const std::wstring& discTotal) const {
    return ZrFormatAlbumLine(album, trackNumber, trackTotal, discNumber, discTotal,
                             options.ShowTrackNo);
}

int TFrmMIDI::InfoRowHeight() {
    return static_cast<int>(TextExtent(infoFont.Handle(), L"Wg").cy);
}

void TFrmMIDI::LayoutInfoRows() {
    heights.Compute(InfoRowHeight(), tbPanel.Height());
    ScrollBox.SetContentSize(0, heights.h[8]);
    ScrollBox.ScrollTo(0, 0);
    PlaceInfoRows();
    ApplyCurrentDisplayHeight();
}

// The rows' places: name labels from the rows' left edge, values from the
// value column, all within the part of pb1 the album art leaves.
void TFrmMIDI::PlaceInfoRows() {
    const ScreenContext screenContext;
    const HDC screen = screenContext.Handle();
    // As InfoRowHeight measures it.
    const int rowHeight = static_cast<int>(TextExtent(infoFont.Handle(), L"Wg", screen).cy);
    const POINT scroll = ScrollBox.ScrollPosition();
    const RECT client = ScrollBox.ClientRect();
    RECT art = {};
    const bool hasArt = AlbumArtRect(&art, nullptr);
    RECT square = {};
    AlbumArtRect(nullptr, &square);
    const bool lcdInPanel = LcdInPanel();
    const int left = hasArt && !lcdInPanel ? square.right - square.left + 1 : 1;
    const int right = hasArt && lcdInPanel ? square.left : client.right;
    int widest = 0;
    for (int k = 0; k < InfoRowCount; ++k) {
        if (infoRows[k].name.Visible())
            widest = std::max(
                widest, static_cast<int>(
                            TextExtent(infoFont.Handle(), infoRows[k].name.Text(), screen).cx));
    }
    valueLeft = widest + 3;
    for (int k = 0; k < InfoRowCount; ++k) {
        InfoRow& row = infoRows[k];
        const int top = ZrDisplayHeights::RowTop(rowHeight, k) - scroll.y;
        const SIZE name = TextExtent(infoFont.Handle(), row.name.Text(), screen);
        row.name.SetBounds(left, top, name.cx, rowHeight);
        const std::wstring text = row.value.Text();
        const bool twoLines = text.find(L'\n') != std::wstring::npos;
        const SIZE value = TextExtent(infoFont.Handle(), text, screen);
        const int width = std::max(0, std::min<int>(value.cx + 2, right - left - valueLeft));
        // A value longer than the row is wide ends in "..." (its hint shows
        // it whole); broken at its words, the row would show its first line
        // only, cut after a word with nothing to say so.
        row.value.SetEndEllipsis(k != 0 && !twoLines);
        row.value.SetBounds(left + valueLeft, top, k == 0 ? right - left - valueLeft : width,
                            twoLines ? rowHeight * 3 : rowHeight);
    }
    pb1.SetBounds(0, -scroll.y, client.right, std::max<int>(heights.h[8], client.bottom));
    ShowPathLabel();
}

void TFrmMIDI::ShowPathLabel() {
    InfoRow& row = infoRows[0];
    const int width = row.value.Width();
    std::vector<wchar_t> text(row.text.begin(), row.text.end());
    text.push_back(0);
    if (width > 0 && !row.text.empty()) {
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, infoFont.Handle());
        ZrCompactForDC(text.data(), dc, width);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
    }
    if (row.value.Text() != text.data())
        row.value.SetText(text.data());
}

bool TFrmMIDI::LcdInPanel() const {
    return lcd && !options.IsMinimized && Panel.Height() > 0 && !options.LCDMinimized;
}

void TFrmMIDI::SetDisplayHeight(int height) {
    int index = 0;
    height = heights.Clamp(height, &index);
    options.LCDHeightIndex = index;
    if (options.IsMinimized)
        height = 0;
    RECT bounds = Panel.BoundsRect();
    Panel.SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, height);
    SplitterV.SetVisible(height > 0);
    if (lcd) {
        lcd->Thread()->PauseDrawing();
        lcd->Thread()->SetTall(!options.LCDMinimized && height >= 2 * heights.h[9]);
        lcd->Invalidate();
    }
    Realign();
    Relayout();
    if (lcd)
        lcd->Thread()->ResumeDrawing();
}

void TFrmMIDI::ApplyCurrentDisplayHeight() {
    if (heights.h[8] <= 0)
        return;
    SetDisplayHeight(heights.h[std::clamp(options.LCDHeightIndex, 0, 8)]);
}

// While the splitter is dragged the display area stays between two rows
// and all nine: a size outside is refused.
bool TFrmMIDI::SplitterVCanResize(int& size) {
    if (heights.h[8] <= 0)
        return true;
    if (size >= heights.h[1] && size <= heights.h[8])
        return true;
    size = size < heights.h[1] ? heights.h[1] : heights.h[8];
    return false;
}

void TFrmMIDI::SVMoved(int size) {
    if (heights.h[8] <= 0)
        return;
    SetDisplayHeight(heights.Snap(size));
}

void TFrmMIDI::Relayout() {
    if (FrmMIDI != this || Application.Terminated())
        return;
    const RECT client = ClientRect();
    const int width = client.right;
    const RECT toolBar = tbPanel.BoundsRect();
    const RECT panel = Panel.BoundsRect();
    const int panelHeight = panel.bottom - panel.top;
    // The volume bar and its button, when the tool bar's side has made them.
    TWindow* volume = FindControl(L"tbVol");
    TWindow* volumeButton = FindControl(L"sbVol");
    const bool volumeShown = options.VolVisible && volume;
    if (volume)
        volume->SetVisible(volumeShown);
    if (volumeButton)
        volumeButton->SetVisible(false);
    PlaceFindBar();
    if (LcdInPanel()) {
        int volumeWidth = 0;
        if (volumeShown) {
            volumeWidth = 18;
            int buttonHeight = 0;
            if (volumeButton && panelHeight >= heights.h[3]) {
                // The button's frame around the widest level it shows:
                // narrower, "100" is cut at its left.
                const SIZE text = TextExtent(uiFont.Handle(), L"100");
                volumeWidth = text.cx + 2 * (GetSystemMetrics(SM_CXEDGE) + 2);
                buttonHeight = text.cy + 2;
                PlaceInForm(volumeButton, {0, panel.top, volumeWidth, panel.top + buttonHeight});
                volumeButton->Show();
            }
            PlaceInForm(volume, {0, panel.top + buttonHeight, volumeWidth, panel.bottom});
        }
        const int lcdWidth = panelHeight * 16 / 9;
        lcdPanel.SetBounds(volumeWidth, panel.top, lcdWidth, panelHeight);
        const int used = volumeWidth + lcdWidth;
        ScrollBox.SetBounds(used, 0, std::max(0, width - used), panelHeight);
    } else {
        const int lcdHeight = std::max(0, heights.h[9]);
        const int lcdWidth = lcd ? lcdHeight * 16 / 9 : 0;
        const int volumeWidth = volumeShown ? 18 : 0;
        // At the tool bar's right end, but never over its buttons: in a
        // window narrower than all of them (with the find bar) they follow
        // the last button, and the window's edge cuts them.
        const int lcdLeft = std::max(width - lcdWidth - 2, ToolBarButtonsRight() + 1 + volumeWidth);
        if (lcd)
            lcdPanel.SetBounds(lcdLeft, toolBar.top + 2, lcdWidth, lcdHeight);
        if (volumeShown)
            PlaceInForm(volume, {lcdLeft - volumeWidth, toolBar.top + 2, lcdLeft,
                                 toolBar.top + 2 + lcdHeight});
        ScrollBox.SetBounds(0, 0, width, panelHeight);
    }
    if (volumeShown)
        FitVolumeThumb(volume);
    lcdPanel.SetVisible(lcd != nullptr);
    if (lcd)
        SetWindowPos(lcdPanel.Handle(), HWND_TOP, 0, 0, 0, 0,
                     SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The volume bar and its button lie over the info panel (or the tool
    // bar), made before them: under those the mouse would reach the panel.
    // The bar goes last, on top, with its button just below it.
    for (TWindow* control : {volumeButton, volume}) {
        if (control && control->Visible())
            SetWindowPos(control->Handle(), HWND_TOP, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    int top = panelHeight > 0 ? panel.bottom : toolBar.bottom;
    if (SplitterV.Visible())
        top = SplitterV.BoundsRect().bottom;
    const SIZE label = TextExtent(uiFont.Handle(), lbCurPos.Text());
    const int labelLeft = static_cast<int>(4 * scaleX);
    lbCurPos.SetBounds(labelLeft, top + 1, label.cx + 2, label.cy);
    const int barLeft = 2 * labelLeft + label.cx + 2;
    ScrollBar.SetBounds(barLeft, top, std::max(0, width - barLeft), label.cy + 2);
    const int pagesTop = top + label.cy + 2;
    PageCtrl.SetBounds(0, pagesTop, width, std::max(0, static_cast<int>(client.bottom) - pagesTop));
    UpdatePlaylistStatus(false);
    PlaceInfoRows();
    InvalidateInfoBack();
}

// The volume bar's thumb as wide as the bar leaves room for: the control's
// own thumb is wider than the bar of the small display (18 pixels), which
// cut it at its right edge, beside the LCD, as if the bar lay under it.
void TFrmMIDI::FitVolumeThumb(TWindow* volume) {
    if (!volume || !volume->Handle())
        return;
    const int margin = 2 * GetSystemMetrics(SM_CXEDGE);
    const int length = std::max(4, volume->Width() - 2 * margin);
    if (SendMessageW(volume->Handle(), TBM_GETTHUMBLENGTH, 0, 0) != length)
        SendMessageW(volume->Handle(), TBM_SETTHUMBLENGTH, static_cast<WPARAM>(length), 0);
}

// The right edge, in the form's client area, of the last button (or the
// find box) the tool bar shows; 0 when it shows none.
int TFrmMIDI::ToolBarButtonsRight() {
    if (!menus)
        return 0;
    std::vector<TWindow*> controls = {&menus->edFind};
    for (auto& entry : menus->buttons)
        controls.push_back(&entry->button);
    int right = 0;
    for (TWindow* control : controls) {
        if (!control->Handle() || !control->Visible())
            continue;
        RECT place = control->BoundsRect();
        MapWindowPoints(control->Parent()->Handle(), Handle(), reinterpret_cast<POINT*>(&place), 2);
        right = std::max<int>(right, place.right);
    }
    return right;
}

// Places a control of the window by a rectangle of the form's client area,
// whichever window its parent is.
void TFrmMIDI::PlaceInForm(TWindow* control, RECT place) {
    if (!control || !control->Parent())
        return;
    MapWindowPoints(Handle(), control->Parent()->Handle(), reinterpret_cast<POINT*>(&place), 2);
    control->SetBounds(place.left, place.top, place.right - place.left, place.bottom - place.top);
}

// The find box after the MIDI device button, centred in the tool bar, with
// its two buttons after it.
void TFrmMIDI::PlaceFindBar() {
    TWindow* midiDevices = FindControl(L"sbMidDevT");
    TWindow* edit = FindControl(L"edFind");
    if (!midiDevices || !edit)
        return;
    const RECT client = ClientRect();
    RECT after = midiDevices->BoundsRect();
    MapWindowPoints(midiDevices->Parent()->Handle(), Handle(), reinterpret_cast<POINT*>(&after), 2);
    const RECT toolBar = tbPanel.BoundsRect();
    const int editHeight = static_cast<int>(20 * scaleY);
    const int widest = static_cast<int>(150 * scaleX);
    const int narrowest = static_cast<int>(50 * scaleX);
    const int editWidth = std::clamp(
        static_cast<int>(client.right - (after.right + 120 * scaleX) - 1), narrowest, widest);
    const int top = toolBar.top + (toolBar.bottom - toolBar.top - editHeight) / 2;
    int left = after.right + 1;
    PlaceInForm(edit, {left, top, left + editWidth, top + editHeight});
    left += editWidth + 1;
    for (const wchar_t* name : {L"sbFind", L"sbFindClose"}) {
        TWindow* button = FindControl(name);
        if (!button)
            continue;
        const RECT bounds = button->BoundsRect();
        const int w = bounds.right - bounds.left;
        const int h = bounds.bottom - bounds.top;
        const int buttonTop = toolBar.top + (toolBar.bottom - toolBar.top - h) / 2;
        PlaceInForm(button, {left, buttonTop, left + w, buttonTop + h});
        left += w + 1;
    }
}

bool TFrmMIDI::AlbumArtRect(RECT* rect, RECT* square) {
    if (rect)
        *rect = {};
    if (square)
        *square = {};
    if (!options.ShowAlbumArt || albumArt.Count() == 0)
        return false;
    const RECT client = ScrollBox.ClientRect();
    const int side = client.bottom;
    if (side <= 0)
        return false;
    const int left = LcdInPanel() ? std::max(0, static_cast<int>(client.right) - side) : 0;
    const RECT whole = {left, 0, left + side, side};
    if (square)
        *square = whole;
    ZrAlbumArtList* picture = albumArt.Select(albumArtIndex);
    if (!picture)
        return false;
    if (!rect)
        return true;
    if (picture->Empty()) {
        *rect = whole;
        return true;
    }
    const int w = picture->Header().biWidth;
    const int h = std::abs(picture->Header().biHeight);
    if (w <= 0 || h <= 0)
        return false;
    int fitW = side;
    int fitH = side;
    if (w >= h)
        fitH = static_cast<int>(static_cast<int64_t>(side) * h / w);
    else
        fitW = static_cast<int>(static_cast<int64_t>(side) * w / h);
    rect->left = left + (side - fitW) / 2;
    rect->top = (side - fitH) / 2;
    rect->right = rect->left + fitW;
    rect->bottom = rect->top + fitH;
    return true;
}

// The panel's picture behind a row label, drawn into the label's context.
void TFrmMIDI::PaintInfoBackUnder(TLabel& label, HDC dc) {
    POINT origin = {0, 0};
    MapWindowPoints(label.Handle(), pb1.Handle(), &origin, 1);
    POINT old = {};
    SetViewportOrgEx(dc, -origin.x, -origin.y, &old);
    PaintInfoBack(dc);
    SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

void TFrmMIDI::InvalidateInfoBack() {
    pb1.Invalidate();
    if (options.BkColor >= 0)
        return;
    for (InfoRow& row : infoRows) {
        row.name.Invalidate();
        row.value.Invalidate();
    }
}

void TFrmMIDI::PaintInfoBack(HDC dc) {
    if (FrmMIDI != this)
        return;
    const RECT client = pb1.ClientRect();
    HBRUSH back = CreateSolidBrush(ColorToRGB(InfoBack(options.BkColor)));
    FillRect(dc, &client, back);
    DeleteObject(back);
    RECT square = {};
    RECT art = {};
    const bool hasArt = AlbumArtRect(&art, &square);
    if (!skin.Empty()) {
        const int skinWidth = skin.Header().biWidth;
        const int skinHeight = std::abs(skin.Header().biHeight);
        const int start = hasArt && !LcdInPanel() ? square.right : 0;
        const int tileHeight = options.Scaling ? client.bottom : skinHeight;
        const int tileWidth =
            options.Scaling && skinHeight > 0 ? skinWidth * tileHeight / skinHeight : skinWidth;
        if (tileWidth > 0 && tileHeight > 0) {
            for (int y = 0; y < client.bottom; y += tileHeight) {
                for (int x = start; x < client.right; x += tileWidth) {
                    const RECT tile = {x, y, x + tileWidth, y + tileHeight};
                    skin.StretchDraw(dc, tile);
                }
            }
        }
    }
    if (!hasArt)
        return;
    if (albumArt.Empty()) {
        FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        const wchar_t failed[] = L"failed to load picture";
        for (int points = std::max(infoFont.Size(), 7); points >= 7; --points) {
            TFont font;
            font.SetName(infoFont.Name());
            font.SetSize(points);
            HGDIOBJ old = SelectObject(dc, font.Handle());
            SIZE extent = {};
            GetTextExtentPoint32W(dc, failed, static_cast<int>(wcslen(failed)), &extent);
            if (extent.cx <= square.right - square.left || points == 7) {
                RECT place = square;
                DrawTextW(dc, failed, -1, &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
                SelectObject(dc, old);
                break;
            }
            SelectObject(dc, old);
        }
        return;
    }
    HBRUSH fill = CreateSolidBrush(albumArt.GetPixel(0, 0));
    FillRect(dc, &square, fill);
    DeleteObject(fill);
    albumArt.StretchDraw(dc, art);
}

void TFrmMIDI::mDwn(TWindow* sender, TMouseButton button, int x, int y) {
    if (button != mbLeft)
        return;
    PageCtrl.Invalidate();
    RECT square = {};
    const POINT point = {x, y};
    if (sender == &pb1 && AlbumArtRect(nullptr, &square) && PtInRect(&square, point)) {
        ++albumArtIndex;
        InvalidateInfoBack();
        RestartAlbumArtTimer();
    }
    // The window moves with the mouse as by its caption. Only while the
    // button is down: the move ends when it comes up.
    if (IsZoomed(Handle()) || GetKeyState(VK_LBUTTON) >= 0)
        return;
    ReleaseCapture();
    SendMessageW(Handle(), WM_SYSCOMMAND, SC_MOVE | HTCAPTION, 0);
}

void TFrmMIDI::RestartAlbumArtTimer() {
    options.AaInterval = std::clamp(options.AaInterval, 0, MaxAlbumArtInterval);
    albumArtTimer.Stop();
    if (options.ShowAlbumArt && albumArt.Count() > 1)
        albumArtTimer.Start(options.AaInterval);
}

void TFrmMIDI::AlbumArtTick(void* owner, UINT, ZrWindowTimer*, DWORD) {
    auto* self = static_cast<TFrmMIDI*>(owner);
    ++self->albumArtIndex;
    self->InvalidateInfoBack();
}

// The song's documents, gathered when it starts.
void TFrmMIDI::ShowSongDocuments() {
    if (controller.IsOpen())
        docMemo->ShowSongDocuments(&controller, controller.GetCurrentFolder());
    else
        docMemo->SetLinkedText(L"");
}

// The song's pictures, gathered when it starts: its tags' and its folder's.
void TFrmMIDI::CollectAlbumArt() {
    albumArt.Clear();
    albumArtIndex = 0;
    ZrArcNode* node = controller.IsOpen() ? controller.GetCurrentFolder() : nullptr;
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    if (node && node->OpenFileAndFolder(&file, &folder, 0)) {
        albumArt.Collect(folder, controller.GetMediaInfo());
        if (file)
            file->Release();
        if (folder)
            folder->Release();
    }
    RestartAlbumArtTimer();
    PlaceInfoRows();
    InvalidateInfoBack();
}

void TFrmMIDI::ClearAlbumArt() {
    albumArtTimer.Stop();
    albumArt.Clear();
    albumArtIndex = 0;
    PlaceInfoRows();
    InvalidateInfoBack();
}

void TFrmMIDI::PathDoubleClick() {
    const std::wstring path = infoRows[0].text;
    if (path.empty())
        return;
    folderHintDone = true;
    SetInfoHint(0, path);
    // An archive's member ("songs.tar>in/a.mpc") is shown as the archive.
    ZrFileName item;
    item.FromFullName(path.c_str());
    ZrRunSendToProgram(ZrExplorerSendTo(), item.container);
}

// The plug-in settings open at the plug-in that plays the song, else the
// output device's, else the archive's.
void TFrmMIDI::PluginDoubleClick() {
    pluginHintDone = true;
    if (pluginRow >= 0)
        SetInfoHint(pluginRow, infoRows[pluginRow].text);
    std::wstring path;
    if (ZrGix* decoder = controller.GetPlayingGix(0)) {
        path = decoder->GetRelativePath();
    } else if (ZrDevGix* device = controller.GetOutputDeviceGix()) {
        path = device->GetRelativePath();
    } else if (ZrArcGix* archive = controller.GetArchiveGixes(nullptr)) {
        path = archive->GetRelativePath();
    }
    ShowPluginSettingsAt(path, L"");
}

void TFrmMIDI::PlaceFavPanel() {
    if (!explorer || !explorer->favPanel.Handle())
        return;
    const int size = toolBarButtonSize;
    const int height = static_cast<int>(size * scaleY) + 2;
    const int width = static_cast<int>(size * scaleX);
    TPanel& bar = explorer->favPanel;
    const RECT place = bar.BoundsRect();
    bar.SetBounds(place.left, place.top, place.right - place.left, height);
    explorer->sbDrv.SetBounds(1, 0, width, height);
    // The favourites button: its picture, the space between and its caption.
    TSpeedButton& favorites = explorer->sbFav;
    const int caption = static_cast<int>(
        TextExtent(favorites.Font() ? favorites.Font()->Handle() : nullptr, favorites.Text()).cx);
    favorites.SetBounds(width + 2, 0, size + 4 + caption + 4, height);
    explorer->sbFavClose.SetBounds(bar.ClientRect().right - width - 2, 0, width, height);
}

void TFrmMIDI::SetInfoHint(int row, const std::wstring& hint) {
    infoRows[row].value.SetHint(hint);
}

std::wstring TFrmMIDI::InfoRowHint(int row) const {
    return ZrShownHint(infoRows[row].value.Handle());
}

// The caption bar's room for text: the window's width less its frame, icon
// and buttons.
void TFrmMIDI::ShowTitleWith(const std::wstring& suffix) {
    const RECT window = BoundsRect();
    const LONG style = GetWindowLongW(Handle(), GWL_STYLE);
    int buttons = 1;
    if (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))
        buttons += 2;
    const int frame = GetSystemMetrics(SM_CXSIZEFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    const int room = (window.right - window.left) - 2 * frame - GetSystemMetrics(SM_CXSMICON) -
                     buttons * GetSystemMetrics(SM_CXSIZE) - 8;
    NONCLIENTMETRICSW metrics = {};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    std::wstring title = titleText;
    for (;;) {
        const std::wstring caption = title + suffix;
        SIZE extent = {};
        GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &extent);
        if (extent.cx <= room || title.empty())
            break;
        title.pop_back();
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(font);
    SetWindowTextW(Handle(), (title + suffix).c_str());
}

void TFrmMIDI::SwitchMiniMode(bool on) {
    RECT bounds = BoundsRect();
    // Hidden, the window loses the keyboard to another; it takes it back
    // when it had it, or its keys would do nothing until the next click.
    const bool active = GetActiveWindow() == Handle();
    ShowWindow(Handle(), SW_HIDE);
    static const wchar_t* const hidden[] = {L"sbOpen", L"sbSave", L"sp1"};
    LONG style = GetWindowLongW(Handle(), GWL_STYLE);
    if (on) {
        if (!options.IsMinimized) {
            options.WindowPosLeft = bounds.left;
            options.WindowPosTop = bounds.top;
            options.WindowWidth = bounds.right - bounds.left;
            options.WindowHeight = bounds.bottom - bounds.top;
        }
        for (const wchar_t* name : hidden) {
            if (TWindow* control = FindControl(name))
                control->Hide();
        }
        style &= ~WS_MAXIMIZEBOX;
    } else {
        if (options.IsMinimized) {
            options.MinWindowPosLeft = bounds.left;
            options.MinWindowPosTop = bounds.top;
            options.MinWindowPosWidth = bounds.right - bounds.left;
        }
        for (const wchar_t* name : hidden) {
            if (TWindow* control = FindControl(name))
                control->Show();
        }
        style |= WS_MAXIMIZEBOX;
    }
    SetWindowLongW(Handle(), GWL_STYLE, style);
    // The menu bar goes while mini mode lasts; its shortcuts stay.
    SetMenuBarShown(!on);
    options.IsMinimized = on ? 1 : 0;
    // The buttons close up where the open and save buttons were; the find
    // bar is there only outside mini mode.
    SetToolBarButtonSize(toolBarButtonSize);
    ShowFindBar(!on && options.FindVisible != 0);
    // The display area closes before the window shrinks and opens after it
    // grew, so that the layout never squeezes it.
    const int displayHeight = heights.h[std::clamp(options.LCDHeightIndex, 0, 8)];
    if (on) {
        SetDisplayHeight(displayHeight);
        if (!startInTray) {
            // The mini window has one size (a width kept by an older
            // version, narrower, would cut the tool bar).
            const int height = MiniHeight();
            const int width = MiniWidth();
            // A stored place off every screen comes onto the nearest one;
            // the mini window keeps its size.
            int left = options.MinWindowPosLeft, top = options.MinWindowPosTop;
            int fitWidth = width, fitHeight = height;
            ZrFitToMonitor(left, top, fitWidth, fitHeight);
            SetWindowPos(Handle(), nullptr, left, top, width, height,
                         SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            KeepOnScreen();
        } else {
            // Out of sight until the tray start places it; the size is the
            // mini window's already.
            SetWindowPos(Handle(), nullptr, 0, 0, MiniWidth(), MiniHeight(),
                         SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        }
        PageCtrl.SetActivePage(tsMin);
    } else {
        int width = options.WindowWidth > 0 ? options.WindowWidth : 520;
        int height = options.WindowHeight > 0 ? options.WindowHeight : 480;
        int left = options.WindowPosLeft, top = options.WindowPosTop;
        ZrFitToMonitor(left, top, width, height);
        SetWindowPos(Handle(), nullptr, left, top, width, height,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        KeepOnScreen();
        SetDisplayHeight(displayHeight);
    }
    Realign();
    Relayout();
    ShowWindow(Handle(), SW_SHOWNA);
    if (active)
        SetForegroundWindow(Handle());
    Repaint();
}

void TFrmMIDI::KeepOnScreen() {
    RECT bounds = {};
    if (!GetWindowRect(Handle(), &bounds))
        return;
    int left = bounds.left, top = bounds.top;
    int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    ZrFitToMonitor(left, top, width, height);
    if (left != bounds.left || top != bounds.top)
        SetWindowPos(Handle(), nullptr, left, top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The window's height without the pages: frame, tool bar, display area,
// position bar and the page control's tabs.
int TFrmMIDI::MiniHeight() {
    const int frame = FrameSize().cy;
    const RECT page = PageCtrl.DisplayRect();
    return frame + tbPanel.Height() + Panel.Height() +
           (SplitterV.Visible() ? SplitterV.Height() : 0) + ScrollBar.Height() + page.top;
}

// The mini window's width: the frame, the tool bar's buttons, the volume bar
// and the small LCD after them, side by side.
int TFrmMIDI::MiniWidth() {
    TWindow* volume = FindControl(L"tbVol");
    TSpeedButton* lastButton = ToolButton(L"sbMidDevT");
    return FrameSize().cx + (volume ? volume->Width() : 0) + lcdPanel.Width() +
           (lastButton ? lastButton->BoundsRect().right : 0) + 3;
}

// How much wider and higher the window is than its client area, from its
// styles: a minimised window's rectangle is its icon's, and the size limits
// are asked for as it is restored.
SIZE TFrmMIDI::FrameSize() {
    RECT frame = {};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongW(Handle(), GWL_STYLE)),
                       GetMenu(Handle()) != nullptr,
                       static_cast<DWORD>(GetWindowLongW(Handle(), GWL_EXSTYLE)));
    return {frame.right - frame.left, frame.bottom - frame.top};
}

void TFrmMIDI::MinMaxInfo(MINMAXINFO* info) {
    if (!options.IsMinimized)
        return;
    const int height = MiniHeight();
    info->ptMinTrackSize.y = height;
    info->ptMaxTrackSize.y = height;
    info->ptMaxSize.y = height;
    // Neither wider nor narrower than the buttons, the volume bar and the
    // small LCD: the tool bar has no second row and nothing that scrolls, so
    // a narrower window would cut buttons off (or the LCD would cover them).
    const int width = MiniWidth();
    info->ptMaxTrackSize.x = width;
    info->ptMaxSize.x = width;
    info->ptMinTrackSize.x = width;
}

void TFrmMIDI::PageCtrlChange() {
    TTabSheet* active = PageCtrl.ActivePage();
    const bool switching = (active == tsMin) != (options.IsMinimized != 0);
    if (switching)
        SwitchMiniMode(active == tsMin);
    if (active == tsFolderView)
        ShowExplorerViews(nullptr);
    if (active == tsPlayList)
        UpdatePlaylistStatus(true);
    // The window was hidden and shown again around the switch: the page
    // shown takes the focus, so that its keys and the window's act at once.
    if (switching && GetActiveWindow() == Handle())
        FocusShownPage();
}

void TFrmMIDI::FocusShownPage() {
    TTabSheet* page = PageCtrl.ActivePage();
    HWND target = PageCtrl.Handle();
    auto shown = [](HWND window) { return window && IsWindowVisible(window); };
    if (page == tsPlayList && shown(view.Handle())) {
        target = view.Handle();
    } else if (page == tsFolderView) {
        TZrFileView* list = ExplorerList();
        TZrFolderView* tree = ExplorerTree();
        if (list && shown(list->Handle()))
            target = list->Handle();
        else if (tree && shown(tree->Handle()))
            target = tree->Handle();
    } else if (page == tsDoc) {
        if (TZrMemo* memo = DocumentMemo(); memo && shown(memo->Handle()))
            target = memo->Handle();
    }
    ::SetFocus(target);
}

void TFrmMIDI::UpdatePlaylistStatus(bool withTimes) {
    if (PageCtrl.ActivePage() != tsPlayList || !stBar.Handle())
        return;
    std::vector<std::wstring> texts(6);
    texts[0] = playList.listFileName.empty() ? StringText(IDS_UNTITLED) : playList.listFileName;
    stBar.SetHint(texts[0]);
    texts[1] = playList.modified ? L"updated" : L"";
    texts[2] = playList.Arranged() ? L"sorted" : L"";
    UINT mode = IDS_PLAY_MODE_SINGLE;
    if (options.SingleRepeat)
        mode = IDS_PLAY_MODE_REPEAT_ONE;
    else if (options.SinglePlay)
        mode = IDS_PLAY_MODE_SINGLE;
    else if (playList.PlayMode() == ZrPlayModeSequential)
        mode = IDS_PLAY_MODE_CONTINUOUS;
    else if (playList.PlayMode() == ZrPlayModeRandom)
        mode = IDS_PLAY_MODE_RANDOM;
    else if (playList.PlayMode() == ZrPlayModeMedley)
        mode = IDS_PLAY_MODE_MEDLEY;
    texts[3] = StringText(mode);
    if (withTimes) {
        int count = 0;
        int played = 0;
        int64_t total = 0;
        int64_t playedTotal = 0;
        playList.GetTotals(&count, &played, &total, &playedTotal);
        const bool unknown = total < 0;
        const int64_t totalSeconds = (unknown ? -total : total) / 1000;
        const int64_t playedSeconds = playedTotal / 1000;
        wchar_t text[96];
        swprintf(text, 96, L"%02lld:%02lld:%02lld/%02lld:%02lld:%02lld",
                 static_cast<long long>(playedSeconds / 3600),
                 static_cast<long long>(playedSeconds / 60 % 60),
                 static_cast<long long>(playedSeconds % 60),
                 static_cast<long long>(totalSeconds / 3600),
                 static_cast<long long>(totalSeconds / 60 % 60),
                 static_cast<long long>(totalSeconds % 60));
        statusTimes = std::wstring(text) + (unknown ? L"+" : L"");
    }
    texts[4] = statusTimes;
    wchar_t position[48];
    swprintf(position, 48, L"%d/%d", playList.Playing() + 1, playList.Count());
    texts[5] = position;
    std::vector<TStatusPanel> panels(6);
    int used = 0;
    for (int n = 5; n >= 1; --n) {
        panels[n].text = texts[n];
        panels[n].width =
            texts[n].empty() ? 0 : static_cast<int>(TextExtent(uiFont.Handle(), texts[n]).cx) + 8;
        used += panels[n].width;
    }
    panels[0].text = texts[0];
    panels[0].width = std::max(0, static_cast<int>(stBar.ClientRect().right) - 8 - used);
    stBar.SetPanels(panels);
}

void TFrmMIDI::ShowPositionText(uint32_t ms) {
    const uint32_t length = controller.IsOpen() ? control.ShownLength() : 0;
    auto format = [](uint32_t value, bool hours) {
        uint32_t seconds = value / 1000;
        if (seconds >= 100 * 3600)
            seconds = 100 * 3600 - 1;
        wchar_t text[32];
        if (hours)
            swprintf(text, 32, L"%u:%02u:%02u", seconds / 3600, seconds / 60 % 60, seconds % 60);
        else
            swprintf(text, 32, L"%u:%02u", seconds / 60, seconds % 60);
        return std::wstring(text);
    };
    const bool hours = ms >= 3600000 || length >= 3600000;
    const std::wstring text = format(ms, hours) + L"/" + format(length, hours);
    const size_t before = lbCurPos.Text().size();
    if (lbCurPos.Text() != text)
        lbCurPos.SetText(text);
    if (before != text.size())
        Relayout();
}

// The position bar: a click in its trough jumps to the point clicked (not
// by a page), the target shows while the thumb moves, and letting go plays
// from there; a move of 4 steps or less while playing only lets the play
// monitor go on.
void TFrmMIDI::ScrollBarScroll(int code, int position) {
    StopTimers();
    if (code == SB_PAGELEFT || code == SB_PAGERIGHT) {
        const RECT client = ScrollBar.ClientRect();
        const POINT at = ScrollBar.PressPoint();
        const int arrow = GetSystemMetrics(SM_CXHSCROLL);
        const int track = client.right - 2 * arrow;
        const int clicked = track > 0 ? MulDiv(at.x - arrow, 1000, track) : -1;
        if (clicked >= 0 && PtInRect(&client, at)) {
            ScrollBar.SetPosition(std::min(clicked, 1000));
            position = ScrollBar.Position();
        }
    }
    const int64_t length = controller.IsOpen() ? controller.GetLength() : 0;
    const int32_t target = length > 0 ? static_cast<int32_t>(length * position / 1000) : 0;
    if (code != SB_ENDSCROLL) {
        ShowPositionText(static_cast<uint32_t>(target));
        return;
    }
    if (std::abs(position - scrollBarLast) > 4 || controller.GetState() != 1) {
        const bool ctrl = GetKeyState(VK_CONTROL) < 0;
        PlayFrom(target, ctrl ? controller.crossFadeIn : (target ? 1000 : 0));
    }
    if (controller.GetState() == 1)
        control.StartMonitor();
}

// The information items at the top of the copy menu and the tray menu: the
// path compacted to 512 pixels and the values of rows 1 to 8, each shown
// when its row has a label. In the copy menu a click copies the item's text.
void TFrmMIDI::FillInfoMenu(TMenuItem* menu) {
    for (size_t n = menu->Count(); n-- > 0;) {
        if (menu->Items(n)->name.rfind(L"miInfo", 0) == 0)
            menu->Delete(n);
    }
    const bool copies = menu->name == L"miCopy";
    for (int k = 0; k < InfoRowCount; ++k) {
        std::wstring caption;
        if (k == 0) {
            std::vector<wchar_t> path(infoRows[0].text.begin(), infoRows[0].text.end());
            path.push_back(0);
            NONCLIENTMETRICSW metrics = {};
            metrics.cbSize = sizeof(metrics);
            SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
            HFONT font = CreateFontIndirectW(&metrics.lfMenuFont);
            HDC dc = GetDC(nullptr);
            HGDIOBJ old = SelectObject(dc, font);
            ZrCompactForDC(path.data(), dc, 512);
            SelectObject(dc, old);
            ReleaseDC(nullptr, dc);
            DeleteObject(font);
            caption = path.data();
        } else {
            caption = infoRows[k].text;
        }
        std::wstring escaped;
        for (wchar_t c : caption) {
            escaped += c;
            if (c == L'&')
                escaped += L'&';
        }
        auto item = std::make_unique<TMenuItem>(escaped);
        item->name = L"miInfo" + std::to_wstring(k);
        item->SetVisible(!infoRows[k].label.empty());
        if (copies)
            item->OnClick = [this](TMenuItem* clicked) { CopyClick(clicked); };
        menu->Insert(static_cast<size_t>(k), std::move(item));
    }
}

void TFrmMIDI::CopyClick(TMenuItem* item) {
    std::wstring text;
    if (item->name == L"N37") {
        text = infoRows[0].text;
        for (int k = 1; k < InfoRowCount; ++k)
            text += L"\r\n" + infoRows[k].text;
        text += L"\r\n";
    } else if (item->name.rfind(L"miInfo", 0) == 0) {
        const int k = _wtoi(item->name.c_str() + 6);
        if (k >= 0 && k < InfoRowCount)
            text = infoRows[k].text;
    }
    if (text.empty() || !OpenClipboard(Handle()))
        return;
    EmptyClipboard();
    const size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (void* data = memory ? GlobalLock(memory) : nullptr) {
        memcpy(data, text.c_str(), bytes);
        GlobalUnlock(memory);
        if (!SetClipboardData(CF_UNICODETEXT, memory))
            GlobalFree(memory);
    } else if (memory) {
        GlobalFree(memory);
    }
    CloseClipboard();
}

void TFrmMIDI::ShowAboutBox() {
    TAboutBox box;
    if (!box.Create(this))
        return;
    // The components' texts are Japanese.
    box.ProgramMemo().SetFontName(ZrJapaneseUiFace());
    box.TabMemo().SetFontName(ZrJapaneseUiFace());
    box.CenterOnScreen();
    box.ShowModal();
}
