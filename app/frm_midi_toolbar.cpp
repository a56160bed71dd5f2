// The main window's tool bar: its buttons with their pictures from the
// tool-bar bitmap, their hints and sizes, the drop-down menus, the find box
// and the volume bar.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <cwchar>

#include "app/explorer_views.h"
#include "app/frm_midi.h"
#include "app/frm_midi_menus.h"
#include "app/play_list_view.h"
#include "app/send_to.h"
#include "app/document_memo.h"
#include "app/url_memo.h"
#include "base/files/file_queries.h"
#include "settings/explorer/file_view.h"
#include "ui/application.h"
#include "ui/hint.h"

namespace {

// The volume bar's hint: its level, as the level's button shows it.
std::wstring VolumeHint(int volume) {
    return L"Volume: " + std::to_wstring(volume);
}

// A menu of a drop-down button shown again this soon after it closed only
// resets the button.
constexpr DWORD DropDownRepeatMs = 500;

struct ButtonShape {
    const wchar_t* name;
    const wchar_t* hint;
    int units;  // 0: the tool-bar size
    int glyph;  // the button's glyph index; -1 the separator, -2 the triangle
    int glyphs;
};

// In their order from the left; the find box follows the last one.
const ButtonShape Buttons[] = {
    {L"sbOpen", L"開く", 0, 0, 1},
    {L"sbSave", L"リストを保存", 0, 1, 1},
    {L"sp1", L"", 4, -1, 1},
    {L"sbPlay", L"再生(+Ctrl でフェードイン)", 0, 2, 1},
    {L"sbPause", L"一時停止／再開", 0, 8, 2},
    {L"sbStop", L"停止(+Ctrl  でフェードアウト)", 0, 9, 1},
    {L"sbPrev", L"前の曲", 0, 10, 1},
    {L"sbNext", L"次の曲", 0, 11, 1},
    {L"sp2", L"", 4, -1, 1},
    {L"sbTmp", L"テンポ", 0, 3, 1},
    {L"sbTmpT", L"テンポ", 12, -2, 1},
    {L"sbEff", L"エフェクト", 12, -2, 1},
    {L"sp3", L"", 4, -1, 1},
    {L"sbExpl", L"", 0, 12, 1},
    {L"sbVolCtrl", L"ボリュームコントロール", 0, 13, 1},
    {L"sbProp", L"プロパティ", 0, 14, 1},
    {L"sp4", L"", 4, -1, 1},
    {L"sbDev", L"デバイス設定", 0, 15, 1},
    {L"sbDevT", L"WAVEデバイス", 12, -2, 1},
    {L"sbMidDevT", L"MIDIデバイス", 12, -2, 1},
    {L"sbFind", L"検索(F3)", 0, 16, 1},
    {L"sbFindClose", L"検索バーを閉じる", 0, 19, 1},
};

// The tool-bar bitmap's columns, each a square of the bitmap's height.
constexpr int kToolBarColumns = 24;

// The column of the tool-bar bitmap that a glyph index shows.
int ColumnOfGlyph(int glyph) {
    static const int columns[20] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  10,
                                    12, 14, 16, 17, 18, 19, 20, 21, 22, 23};
    return glyph >= 0 && glyph < 20 ? columns[glyph] : 0;
}

// Copies count columns of the source from column into a new picture.
void CopyColumns(HBITMAP source, int column, int count, int size, TBitmap* into) {
    into->SetSize(size * count, size);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, source);
    BitBlt(into->DC(), 0, 0, size * count, size, dc, column * size, 0, SRCCOPY);
    SelectObject(dc, old);
    DeleteDC(dc);
}

// A bitmap of the program's into a new picture of its size; empty when it
// cannot be had.
void CopyResourceBitmap(const wchar_t* name, TBitmap* into) {
    HBITMAP mark =
        static_cast<HBITMAP>(LoadImageW(GetModuleHandleW(nullptr), name, IMAGE_BITMAP, 0, 0, 0));
    BITMAP shape = {};
    if (mark && GetObjectW(mark, sizeof(shape), &shape) &&
        into->SetSize(shape.bmWidth, shape.bmHeight)) {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, mark);
        BitBlt(into->DC(), 0, 0, shape.bmWidth, shape.bmHeight, dc, 0, 0, SRCCOPY);
        SelectObject(dc, old);
        DeleteDC(dc);
    } else {
        into->SetSize(0, 0);
    }
    if (mark)
        DeleteObject(mark);
}

// An icon drawn over the glyph's first picture, centred, at most as high as
// the glyph.
void DrawIconInto(HICON icon, TBitmap* glyph) {
    if (!icon || glyph->Empty())
        return;
    ICONINFO info = {};
    int height = 16;
    if (GetIconInfo(icon, &info)) {
        BITMAP shape = {};
        if (GetObjectW(info.hbmMask, sizeof(shape), &shape))
            height = info.hbmColor ? shape.bmHeight : shape.bmHeight / 2;
        DeleteObject(info.hbmMask);
        if (info.hbmColor)
            DeleteObject(info.hbmColor);
    }
    const int size = glyph->Height();
    const int drawn = height < size ? height : size;
    DrawIconEx(glyph->DC(), (size - drawn) / 2, (size - drawn) / 2, icon, drawn, drawn, 0, nullptr,
               DI_NORMAL);
}

// The tool bar with pictures of a size, scaled to the screen: its height and
// its buttons' height and top.
struct ToolBarShape {
    double scaleX = 1;
    int barHeight = 32;
    int buttonHeight = 0;
    int top = 0;
};

ToolBarShape ShapeOfToolBar(int size) {
    HDC screen = GetDC(nullptr);
    const double scaleX = GetDeviceCaps(screen, LOGPIXELSX) / 96.0;
    const double scaleY = GetDeviceCaps(screen, LOGPIXELSY) / 96.0;
    ReleaseDC(nullptr, screen);
    ToolBarShape shape;
    shape.scaleX = scaleX;
    const int e = static_cast<int>(size * scaleY);
    shape.barHeight = e < 29 ? 32 : e + 4;
    shape.buttonHeight = e + 2;
    shape.top = (shape.barHeight - shape.buttonHeight) / 2;
    return shape;
}

int ToolButtonWidth(const ZrFrmMenus::ToolButton& entry, int size, const ToolBarShape& shape) {
    return static_cast<int>((entry.units ? entry.units : size) * shape.scaleX);
}

// The find bar's buttons go where the find bar puts them.
bool FindBarButton(const std::wstring& name) {
    return name == L"sbFind" || name == L"sbFindClose";
}

}  // namespace

ZrFrmMenus::ToolButton* ZrFrmMenus::Button(const wchar_t* name) {
    for (auto& entry : buttons) {
        if (entry->name == name)
            return entry.get();
    }
    return nullptr;
}

TSpeedButton* TFrmMIDI::ToolButton(const wchar_t* name) {
    ZrFrmMenus::ToolButton* entry = menus ? menus->Button(name) : nullptr;
    return entry ? &entry->button : nullptr;
}

void TFrmMIDI::CreateToolBar() {
    for (const ButtonShape& shape : Buttons) {
        auto entry = std::make_unique<ZrFrmMenus::ToolButton>();
        entry->name = shape.name;
        entry->units = shape.units;
        entry->glyph = shape.glyph;
        entry->glyphs = shape.glyphs;
        menus->buttons.push_back(std::move(entry));
    }
    // Made where pictures of the size in use put them: a bitmap of another
    // size from the settings moves them once it is read.
    const ToolBarShape shape = ShapeOfToolBar(toolBarButtonSize);
    int left = 1;
    for (auto& entry : menus->buttons) {
        TSpeedButtonArgs args;
        args.parent = &tbPanel;
        args.name = entry->name;
        args.width = ToolButtonWidth(*entry, toolBarButtonSize, shape);
        args.height = shape.buttonHeight;
        args.top = shape.top;
        if (!FindBarButton(entry->name)) {
            args.left = left;
            left += args.width + 1;
        }
        entry->button.Create(args);
        const std::wstring name = entry->name;
        entry->button.OnClick = [this, name]() { ToolButtonClick(name); };
    }
    for (const ButtonShape& shape : Buttons)
        SetToolButtonHint(shape.name, shape.hint);

    TEditArgs find;
    find.parent = &tbPanel;
    find.name = L"edFind";
    find.width = 150;
    find.height = 20;
    find.maxLength = 255;
    menus->edFind.Create(find);
    menus->edFind.OnMessage = [this](UINT message, WPARAM wParam, LPARAM, LRESULT* result) {
        if ((message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_F3)) ||
            (message == WM_CHAR && wParam == L'\r')) {
            if (message == WM_KEYDOWN)
                FindCommand();
            *result = 0;
            return true;
        }
        return false;
    };
    TTrackBarArgs volume;
    volume.parent = this;
    volume.name = L"tbVol";
    volume.vertical = true;
    volume.min = 0;
    volume.max = 100;
    volume.frequency = 0;
    volume.pageSize = 10;
    volume.width = 18;
    volume.height = 60;
    volume.style = TBS_FIXEDLENGTH;
    volume.position = 100 - controller.GetVolume();
    menus->tbVol.Create(volume);
    menus->tbVol.SetHint(VolumeHint(controller.GetVolume()));
    menus->tbVol.OnChange = [this](int) {
        SetVolumeTo(menus->tbVol.Max() - menus->tbVol.Position());
    };
    TSpeedButtonArgs level;
    level.parent = this;
    level.name = L"sbVol";
    level.text = std::to_wstring(controller.GetVolume());
    level.font = &uiFont;  // the font its width is measured in
    level.width = 24;
    level.height = 16;
    level.flat = false;
    menus->sbVolFont.Assign(uiFont);
    level.font = &menus->sbVolFont;
    menus->sbVol.Create(level);
    menus->sbVol.OnClick = [this]() {
        menus->tbVol.SetPosition(0);
        SetVolumeTo(100);
    };

    ApplyToolBarBitmap();
    ShowFindBar(options.FindVisible != 0);
    UpdateToolBarState();
}

void TFrmMIDI::SetToolButtonHint(const wchar_t* name, const std::wstring& hint) {
    if (TSpeedButton* button = ToolButton(name))
        button->SetHint(hint);
}

std::wstring TFrmMIDI::ToolButtonHint(const wchar_t* name) {
    TSpeedButton* button = ToolButton(name);
    return button ? ZrShownHint(button->Handle()) : L"";
}

// The settings' bitmap (or the program's own) into every button, at its
// size.
void TFrmMIDI::ApplyToolBarBitmap() {
    if (!toolBarBitmap) {
        // Which applies the bitmap it loads.
        SetToolBarBitmap(options.ToolBar, options.UseExpl != 0, options.UseVolCtrl != 0);
        return;
    }
    if (!menus || menus->buttons.empty())
        return;
    SetButtonGlyphs();
    SetToolBarButtonSize(toolBarButtonSize);
}

void TFrmMIDI::SetButtonGlyphs() {
    if (!menus || !toolBarBitmap)
        return;
    // The send-to button asks the shell for an icon below.
    shellIcons.reset();
    const int size = toolBarButtonSize;
    CopyColumns(toolBarBitmap, 0, kToolBarColumns, size, &menus->glyphStrip);
    CopyResourceBitmap(L"IDB_SEPARATOR", &menus->separatorGlyph);
    CopyResourceBitmap(L"IDB_TRIANGLE", &menus->triangleGlyph);
    for (auto& entry : menus->buttons) {
        int glyph = entry->glyph;
        if (entry->name == std::wstring(L"sbTmp"))
            glyph = menus->tempoGlyph;
        if (entry->name == std::wstring(L"sbPause") && menus->pausedGlyph)
            glyph = 7;
        if (glyph == -1 || glyph == -2) {
            TBitmap& mark = glyph == -1 ? menus->separatorGlyph : menus->triangleGlyph;
            if (!mark.Empty())
                entry->button.SetGlyphs(&mark, mark.Width());
            continue;
        }
        // The paused picture stands alone; pause's own two pictures are its
        // two states.
        const int count = glyph == 7 ? 1 : entry->glyphs;
        TBitmap& picture = entry->picture;
        bool ownPicture = false;
        if (entry->name == std::wstring(L"sbExpl") && options.UseExpl) {
            const ZrSendToProgram& first = GetSendToProgram(0);
            SHFILEINFOW info = {};
            if (!first.path.empty() &&
                SHGetFileInfoW(first.path.c_str(), 0, &info, sizeof(info),
                               SHGFI_ICON | SHGFI_SMALLICON) &&
                info.hIcon) {
                CopyColumns(toolBarBitmap, 11, 1, size, &picture);  // an empty column
                DrawIconInto(info.hIcon, &picture);
                DestroyIcon(info.hIcon);
                ownPicture = true;
            }
        }
        if (entry->name == std::wstring(L"sbVolCtrl") && options.UseVolCtrl) {
            wchar_t system[MAX_PATH] = L"";
            GetSystemDirectoryW(system, MAX_PATH);
            for (const wchar_t* program : {L"\\sndvol.exe", L"\\sndvol32.exe"}) {
                const std::wstring path = std::wstring(system) + program;
                HICON icon = nullptr;
                if (ZrFileExists(path.c_str()) &&
                    ExtractIconExW(path.c_str(), 0, nullptr, &icon, 1) > 0 && icon) {
                    CopyColumns(toolBarBitmap, 11, 1, size, &picture);
                    DrawIconInto(icon, &picture);
                    DestroyIcon(icon);
                    ownPicture = true;
                    break;
                }
            }
        }
        if (ownPicture)
            entry->button.SetGlyphs(&picture, size);
        else
            entry->button.SetGlyphs(&menus->glyphStrip, size, ColumnOfGlyph(glyph), count);
    }
    SetFavoritesBarGlyphs();
}

// The favourites bar's buttons take glyphs 17 (favourites), 18 (drive) and
// 19 (close) of the tool-bar bitmap.
void TFrmMIDI::SetFavoritesBarGlyphs() {
    if (!explorer || !toolBarBitmap)
        return;
    const int size = toolBarButtonSize;
    const struct {
        TSpeedButton* button;
        TBitmap* picture;
        int glyph;
    } glyphs[] = {{&explorer->sbFav, &explorer->favGlyph, 17},
                  {&explorer->sbDrv, &explorer->driveGlyph, 18},
                  {&explorer->sbFavClose, &explorer->closeGlyph, 19}};
    for (const auto& g : glyphs) {
        CopyColumns(toolBarBitmap, ColumnOfGlyph(g.glyph), 1, size, g.picture);
        g.button->SetGlyphs(g.picture, size);
    }
}

// Buttons of size (scaled) side by side from the left, the tool bar as high
// as they need.
void TFrmMIDI::SetToolBarButtonSize(int size) {
    if (!menus)
        return;
    const ToolBarShape shape = ShapeOfToolBar(size);
    RECT bar = tbPanel.BoundsRect();
    tbPanel.SetBounds(bar.left, bar.top, bar.right - bar.left, shape.barHeight);
    // The small LCD's height follows the tool bar's: the heights made before
    // the bar had its size (a start in mini mode) left it without one.
    heights.Compute(InfoRowHeight(), shape.barHeight);
    int left = 1;
    for (auto& entry : menus->buttons) {
        const int width = ToolButtonWidth(*entry, size, shape);
        if (FindBarButton(entry->name)) {
            RECT place = entry->button.BoundsRect();
            entry->button.SetBounds(place.left, shape.top, width, shape.buttonHeight);
            continue;
        }
        entry->button.SetBounds(left, shape.top, width, shape.buttonHeight);
        left += width + 1;
    }
    // Mini mode hides open, save and their separator: the others close up so
    // that play starts at 2.
    TSpeedButton* play = ToolButton(L"sbPlay");
    const int shift = options.IsMinimized && play ? play->BoundsRect().left - 2 : 0;
    for (auto& entry : menus->buttons) {
        if (!shift || FindBarButton(entry->name))
            continue;
        const RECT place = entry->button.BoundsRect();
        entry->button.SetBounds(place.left - shift, place.top, place.right - place.left,
                                place.bottom - place.top);
    }
    PlaceFavPanel();
    Realign();
    Relayout();
    // The mini window takes the size of the buttons as they are now.
    if (options.IsMinimized) {
        SetWindowPos(Handle(), nullptr, 0, 0, MiniWidth(), MiniHeight(),
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        Realign();
        Relayout();
    }
}

void TFrmMIDI::ToolButtonClick(const std::wstring& name) {
    if (name == L"sbOpen")
        OpenListCommand();
    else if (name == L"sbSave")
        SaveListCommand();
    else if (name == L"sbPlay")
        PlayCommand(true);
    else if (name == L"sbPause")
        TogglePause();
    else if (name == L"sbStop")
        StopCommand(true);
    else if (name == L"sbPrev")
        StepCommand(false);
    else if (name == L"sbNext")
        StepCommand(true);
    else if (name == L"sbTmp") {
        BuildTempoMenu();
        if (TMenuItem* normal = FindMenuItem(L"tempo100"))
            SetTempoItem(normal);
    } else if (name == L"sbTmpT") {
        BuildTempoMenu();
        ShowDropDownMenu(FindMenuItem(L"miTmp"), ToolButton(L"sbTmpT"));
    } else if (name == L"sbEff")
        ShowDropDownMenu(FindMenuItem(L"miPlay2"), ToolButton(L"sbEff"));
    else if (name == L"sbDevT") {
        BuildWaveDeviceMenu();
        ShowDropDownMenu(FindMenuItem(L"WAVE1"), ToolButton(L"sbDevT"));
    } else if (name == L"sbMidDevT") {
        BuildMidiDeviceMenu();
        ShowDropDownMenu(FindMenuItem(L"MIDI1"), ToolButton(L"sbMidDevT"));
    } else if (name == L"sbExpl")
        RunSendTo(0, CurrentSongPath());
    else if (name == L"sbVolCtrl")
        OpenVolumeControl();
    else if (name == L"sbProp")
        ShowFileProperties(CurrentSongPath());
    else if (name == L"sbDev")
        ShowDeviceForm();
    else if (name == L"sbFind")
        FindCommand();
    else if (name == L"sbFindClose") {
        options.FindVisible = 0;
        ShowFindBar(false);
    }
}

// The menu below the button; a click that comes right after the menu closed
// (the click that closed it) only puts the button up.
void TFrmMIDI::ShowDropDownMenu(TMenuItem* menu, TWindow* button) {
    if (!menu || !button)
        return;
    auto* speed = dynamic_cast<TSpeedButton*>(button);
    if (GetTickCount() - menus->dropDownShown < DropDownRepeatMs) {
        if (speed)
            speed->SetDown(false);
        return;
    }
    RECT place = button->BoundsRect();
    MapWindowPoints(button->Parent()->Handle(), nullptr, reinterpret_cast<POINT*>(&place), 2);
    SetForegroundWindow(Handle());
    ZrHintsQuiet quiet(Handle());
    TrackPopupMenuEx(menu->Handle(), TPM_LEFTALIGN | TPM_LEFTBUTTON, place.left, place.bottom,
                     Handle(), nullptr);
    PostMessageW(Handle(), WM_NULL, 0, 0);
    menus->dropDownShown = GetTickCount();
    if (speed)
        speed->SetDown(false);
}

void TFrmMIDI::ShowFindBar(bool show) {
    if (!menus)
        return;
    // The mini view has no room for it: it shows when the view is left.
    show = show && !options.IsMinimized;
    menus->edFind.SetVisible(show);
    if (TSpeedButton* find = ToolButton(L"sbFind"))
        find->SetVisible(show);
    if (TSpeedButton* close = ToolButton(L"sbFindClose"))
        close->SetVisible(show);
    if (show && IsWindowVisible(Handle()))
        ::SetFocus(menus->edFind.Handle());
    Relayout();
}

// The find box's text searched in the page on show; the view that finds it
// gets the focus.
void TFrmMIDI::FindCommand() {
    if (!menus)
        return;
    std::wstring text = menus->edFind.Text();
    if (text.size() > 255)
        text.resize(255);
    if (text.empty())
        return;
    TTabSheet* page = PageCtrl.ActivePage();
    if (page == tsPlayList) {
        if (view.Find(text.c_str()))
            ::SetFocus(view.Handle());
    } else if (page == tsFolderView) {
        FindInExplorer(text.c_str());
    } else if (page == tsDoc) {
        if (TZrMemo* memo = DocumentMemo()) {
            if (memo->FindText(text))
                ::SetFocus(memo->Handle());
        }
    }
}

bool TFrmMIDI::VolumeWheel(WPARAM wParam, LPARAM lParam) {
    if (!menus || !menus->tbVol.Handle())
        return false;
    const POINT at = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const HWND under = WindowFromPoint(at);
    for (TWindow* over : {static_cast<TWindow*>(&menus->tbVol),
                          static_cast<TWindow*>(&menus->sbVol), static_cast<TWindow*>(&lcdPanel)}) {
        if (under && over->Handle() && IsWindowVisible(over->Handle()) &&
            (under == over->Handle() || IsChild(over->Handle(), under))) {
            // The bar moves by its own wheel steps, shown or hidden.
            SendMessageW(menus->tbVol.Handle(), WM_MOUSEWHEEL, wParam, lParam);
            return true;
        }
    }
    return false;
}

// The buttons as the player stands: pause shows the paused picture while
// paused, tempo its speed, stop and pause are there while a song plays.
void TFrmMIDI::UpdateToolBarState() {
    if (!menus || menus->buttons.empty())
        return;
    const int state = controller.GetState();
    const int speed = controller.GetSpeed();
    const int tempo = speed < 100 ? 4 : speed == 100 ? 3 : speed < 200 ? 5 : 6;
    const bool paused = state == 2;
    const bool changed = tempo != menus->tempoGlyph || paused != menus->pausedGlyph;
    menus->tempoGlyph = tempo;
    menus->pausedGlyph = paused;
    if (changed)
        SetButtonGlyphs();
    EnableStopAndPause(state == 1 || state == 2 || state == 4);
    const int volume = controller.GetVolume();
    if (menus->sbVol.Text() != std::to_wstring(volume)) {
        menus->sbVol.SetText(std::to_wstring(volume));
        menus->sbVol.Invalidate();
    }
    if (menus->tbVol.Hint() != VolumeHint(volume))
        menus->tbVol.SetHint(VolumeHint(volume));
    ColourVolumeCaption();
    if (menus->tbVol.Position() != 100 - volume)
        menus->tbVol.SetPosition(100 - volume);
    const ZrSendToProgram& first = GetSendToProgram(0);
    if (TSpeedButton* explorer = ToolButton(L"sbExpl"))
        explorer->SetEnabled(!first.name.empty());
}

// The volume button's figures are grey while the song playing cannot change
// its volume.
void TFrmMIDI::ColourVolumeCaption() {
    if (!menus)
        return;
    const TColor figures =
        controller.IsOpen() && !controller.CanChangeVolume() ? clGrayText : clWindowText;
    if (menus->sbVolFont.Color() != figures) {
        menus->sbVolFont.SetColor(figures);
        menus->sbVol.Invalidate();
    }
}

void TFrmMIDI::EnableStopAndPause(bool on) {
    for (const wchar_t* name : {L"sbPause", L"sbStop"}) {
        if (TSpeedButton* button = ToolButton(name))
            button->SetEnabled(on);
    }
    for (const wchar_t* name : {L"miPause", L"miStop", L"piPause", L"piStop"}) {
        if (TMenuItem* item = FindMenuItem(name))
            item->SetEnabled(on);
    }
}
