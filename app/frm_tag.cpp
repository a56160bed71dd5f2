/*
 * Builds and runs a dialog that makes two files from a music file holding several songs, a PLS
 * list and a TAG file, and that also turns an existing M3U or PLS list into a TAG file. For the
 * first job the form keeps a writer from opening the song file until another is opened. The export
 * measures the songs inside the button's click handler and calls back into the form, which draws
 * the progress, lets waiting messages through and hands back the stop flag. The conversion uses a
 * writer of its own, but both jobs read the same edits. The busy flag keeps the handlers from
 * starting anything else during a measurement.
 */
#include "app/frm_tag.h"

#include <cstdint>
#include <string>

#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "settings/config/cfg_lists.h"
#include "ui/application.h"

namespace {

// Serves both jobs: the status label after an export and the message box after a conversion.
const wchar_t Done[] = L"完了";

// The whole number in the edit times scale; a negative entry, one that is no
// number or one whose product leaves 32 bits becomes "-1" in the edit and -1.
int32_t ReadTime(TEdit& edit, int32_t scale) {
    const int32_t value = ZrTextToInt(edit.Text(), -1);
    // Dividing the limit instead of multiplying the entry keeps the test itself from overflowing.
    // With scale 1000 the highest entry is 2147483, which gives 2147483000; 2147484 is refused.
    // The scale must be above zero.
    if (value < 0 || value > INT32_MAX / scale) {
        edit.SetText(L"-1");
        return -1;
    }
    return value * scale;
}

// Creation arguments with the parent, name, text and place filled in.
template <typename Args>
Args Placed(TWindow* parent, const wchar_t* name, const wchar_t* text, int left, int top, int width,
            int height) {
    Args args;
    args.parent = parent;
    args.name = name;
    args.text = text;
    args.left = left;
    args.top = top;
    args.width = width;
    args.height = height;
    return args;
}

// The size is in bytes, not characters: callers pass sizeof the target array.
void ReadText(const TEdit& edit, wchar_t* target, int bytes) {
    ZrStrCpy(target, edit.Text().c_str(), bytes);
}

}  // namespace

// Neither dialog can have an owner yet, as the form's window comes only with Create, which sets
// both owners.
TFrmTag::TFrmTag() : songDialog(nullptr), listDialog(nullptr) {}

TFrmTag::~TFrmTag() = default;

// The form's own window must come first, since the group boxes are its children and the other
// controls are theirs. On failure it returns before any control is made.
bool TFrmTag::Create() {
    font.SetName(ZrJapaneseUiFace());
    font.SetSize(9);
    TFormArgs args;
    args.className = L"TFrmTag";
    args.name = L"FrmTag";
    args.caption = L"PLS/TAG ファイル作成・PLS→TAG コンバータ";
    args.borderStyle = bsSingle;
    // Minimise and the system menu only.
    args.borderIcons = biSystemMenu | biMinimize;
    args.position = poScreenCenter;
    args.clientWidth = 435;
    args.clientHeight = 352;
    args.font = &font;
    args.dialogKeys = true;
    if (!TForm::Create(args))
        return false;
    TWindowArgs group;
    group.parent = this;
    group.name = L"GroupBox1";
    group.text = L"１ファイル複数曲から PLS/TAG ファイルを作成";
    group.left = 8;
    group.top = 4;
    group.width = 419;
    group.height = 292;
    GroupBox1.Create(group);
    // The same arguments serve the second box, so it keeps the parent, left edge and width of the
    // first. The first ends at 4 + 292 = 296, the second runs from 300 to 348 in a client height
    // of 352.
    group.name = L"GroupBox2";
    group.text = L"NEZplug 拡張 M3U/PLS を TAG に変換";
    group.top = 300;
    group.height = 48;
    GroupBox2.Create(group);

    auto label = [](TLabel& target, TWindow* parent, const wchar_t* name, const wchar_t* text,
                    int left, int top, int width) {
        TLabelArgs args = Placed<TLabelArgs>(parent, name, text, left, top, width, 15);
        args.noPrefix = true;
        target.Create(args);
    };
    auto edit = [](TEdit& target, TWindow* parent, const wchar_t* name, const wchar_t* text,
                   int left, int top, int width) {
        TEditArgs args = Placed<TEditArgs>(parent, name, text, left, top, width, 20);
        args.maxLength = 1023;
        args.exStyle = WS_EX_CLIENTEDGE;
        target.Create(args);
    };
    auto button = [](TButton& target, TWindow* parent, const wchar_t* name, const wchar_t* text,
                     int left, int top, bool enabled) {
        target.Create(Placed<TButtonArgs>(parent, name, text, left, top, 64, 24));
        target.SetEnabled(enabled);
    };

    TWindow* one = &GroupBox1;
    // Wide enough for the texts in a 9-point Japanese face, whose full-width
    // characters take 12 pixels each.
    label(Label4, one, L"Label4", L"曲長計算", 8, 22, 52);
    edit(Edit1, one, L"Edit1", L"90", 62, 18, 42);
    label(Label5, one, L"Label5", L"（秒）調べる（大きいほど処理に時間がかかります）", 108, 22,
          302);
    label(Label6, one, L"Label6", L"曲の長さ（埋め込まない場合は-1）", 8, 46, 256);
    edit(Edit2, one, L"Edit2", L"-1", 266, 42, 56);
    label(Label8, one, L"Label8", L"（秒）", 328, 46, 82);
    label(Label9, one, L"Label9", L"フェードアウト時間（埋め込まない場合は-1）", 8, 70, 256);
    edit(Edit3, one, L"Edit3", L"-1", 266, 66, 56);
    label(Label10, one, L"Label10", L"（ミリ秒）", 328, 70, 82);
    struct TextRow {
        TLabel* label;
        const wchar_t* labelName;
        const wchar_t* caption;
        TEdit* edit;
        const wchar_t* editName;
        int width;
    } rows[] = {{&Label7, L"Label7", L"タイトル", &Edit4, L"Edit4", 322},
                {&Label11, L"Label11", L"アーティスト", &Edit5, L"Edit5", 322},
                {&Label12, L"Label12", L"アルバム", &Edit6, L"Edit6", 322},
                {&Label13, L"Label13", L"ジャンル", &Edit7, L"Edit7", 322},
                {&Label14, L"Label14", L"年", &Edit8, L"Edit8", 80}};
    // The five rows start at 92, 114, 136, 158 and 180; the last edit, 20 high, ends at 200, just
    // above the buttons at 204.
    int top = 92;
    for (const TextRow& row : rows) {
        label(*row.label, one, row.labelName, row.caption, 8, top + 4, 80);
        edit(*row.edit, one, row.editName, L"", 88, top, row.width);
        top += 22;
    }
    button(Button1, one, L"Button1", L"開く", 8, 204, true);
    // Stays disabled until a song file has been opened.
    button(Button2, one, L"Button2", L"開始", 76, 204, false);
    button(Button3, one, L"Button3", L"中断", 144, 204, false);
    // The status while measuring: "曲の長さを調べています...999/999".
    label(Label3, one, L"Label3", L"", 214, 209, 196);
    label(Label1, one, L"Label1", L"", 8, 234, 403);
    label(Label2, one, L"Label2", L"", 8, 250, 403);
    TProgressBarArgs bar;
    bar.parent = one;
    bar.name = L"ProgressBar1";
    bar.left = 8;
    bar.top = 268;
    bar.width = 403;
    bar.height = 16;
    ProgressBar1.Create(bar);
    button(Button4, &GroupBox2, L"Button4", L"開く", 8, 16, true);

    Button1.OnClick = [this]() { Button1Click(); };
    Button2.OnClick = [this]() { Button2Click(); };
    Button3.OnClick = [this]() { Button3Click(); };
    Button4.OnClick = [this]() { Button4Click(); };
    // Closing during a measurement stops it.
    OnCloseQuery = [this]() {
        // The flag takes effect when Progress next returns it to the writer, not at once.
        if (busy)
            abort = 1;
        return true;
    };

    songDialog.owner = Handle();
    // Descriptions and patterns are parted by zeros. The written zero at the end and the literal's
    // own make the double zero that closes the list.
    songDialog.SetFilter(L"１ファイル複数曲(NSF/KSS etc...)\0*.*\0");
    listDialog.owner = Handle();
    listDialog.SetFilter(L"M3U/PLS(*.M3U;*.PLS)\0*.M3U;*.PLS\0");
    listDialog.SetDefaultExt(L".pls");
    return true;
}

// Not a pure read: ReadTime rewrites an unusable time as "-1" in its edit.
void TFrmTag::ApplySettings(ZrSongListWriter& target) {
    // The first two times are typed in seconds and passed on in milliseconds, so the default 90
    // becomes 90000. The fade is typed in milliseconds already, hence its scale of 1.
    target.measureLimit = ReadTime(Edit1, 1000);
    target.defaultLength = ReadTime(Edit2, 1000);
    target.defaultFade = ReadTime(Edit3, 1);
    ReadText(Edit4, target.texts.Title, sizeof(target.texts.Title));
    ReadText(Edit5, target.texts.Artist, sizeof(target.texts.Artist));
    ReadText(Edit6, target.texts.Album, sizeof(target.texts.Album));
    ReadText(Edit7, target.texts.Genre, sizeof(target.texts.Genre));
    ReadText(Edit8, target.texts.Date, sizeof(target.texts.Date));
}

// Button3 runs opposite to the rest, as it is of use only during a measurement. Button4 is not
// switched here; its handler turns clicks away while busy is set.
void TFrmTag::EnableSettings(bool enabled) {
    for (TWindow* control : {static_cast<TWindow*>(&Edit1), static_cast<TWindow*>(&Edit2),
                             static_cast<TWindow*>(&Edit3), static_cast<TWindow*>(&Edit4),
                             static_cast<TWindow*>(&Edit5), static_cast<TWindow*>(&Edit6),
                             static_cast<TWindow*>(&Edit7), static_cast<TWindow*>(&Edit8),
                             static_cast<TWindow*>(&Button1), static_cast<TWindow*>(&Button2)})
        control->SetEnabled(enabled);
    Button3.SetEnabled(!enabled);
}

void TFrmTag::Button1Click() {
    if (busy)
        return;
    wchar_t chosen[MAX_PATH] = L"";
    if (!songDialog.Execute(true, chosen, sizeof(chosen), false))
        return;
    Label3.SetText(L"");
    Label2.SetText(L"");
    // The earlier writer is dropped before the new file is tried, so a failed open leaves nothing
    // to export. Cancelling the dialog, by contrast, returns above and keeps it.
    writer.reset(new ZrSongListWriter);
    if (writer->Open(chosen)) {
        Label1.SetText(chosen);
        Button2.SetEnabled(true);
        return;
    }
    Label1.SetText(L"");
    Button2.SetEnabled(false);
    writer.reset();
    Application.MessageBox(L"ファイルのオープンに失敗しました。\nデータが壊れているか、１ファイルに"
                           L"複数曲含むデータではないのかもしれません。",
                           L"エラー", MB_OK);
}

// Called by the writer during ExportPls, with the form as user. The bar and the label are touched
// only when their value changes, however often the call comes.
int TFrmTag::Progress(int percent, int song, int count, void* user) {
    auto* self = static_cast<TFrmTag*>(user);
    if (percent != self->lastPosition) {
        self->lastPosition = percent;
        self->ProgressBar1.SetPosition(percent);
    }
    if (song != self->lastSong) {
        self->lastSong = song;
        // Room enough for any two ints: 14 characters of text, 11 for each number and the slash
        // make 37.
        wchar_t text[64];
        swprintf(text, 64, L"曲の長さを調べています...%3d/%3d", song, count);
        self->Label3.SetText(text);
    }
    // The measurement holds up the click handler, so without this the window would neither repaint
    // nor react, and no close could set abort before it is returned.
    Application.ProcessMessages();
    return self->abort;
}

void TFrmTag::Button2Click() {
    if (!writer || busy)
        return;
    wchar_t output[MAX_PATH];
    ZrChangeExt(output, writer->GetPath(), L".pls", sizeof(output));
    ZrFileDialog save(Handle());
    save.SetFilter(L"PLS File(*.PLS)\0*.PLS\0");
    save.SetDefaultExt(L".pls");
    save.SetFileName(output);
    if (!save.Execute(false, output, sizeof(output), false))
        return;
    // Must be set before the export, because Progress dispatches messages: a click on an open
    // button could otherwise replace the writer while it is working.
    busy = true;
    EnableSettings(false);
    Label2.SetText(output);
    ProgressBar1.SetPosition(0);
    ApplySettings(*writer);
    // A stop left from an earlier run would otherwise be returned at the first progress call.
    abort = 0;
    // With -1 in both, a first report of 0 percent or song 0 still counts as a change and is
    // drawn.
    lastPosition = -1;
    lastSong = -1;
    bool written = writer->ExportPls(output, Progress, this);
    ProgressBar1.SetPosition(0);
    if (written) {
        wchar_t tag[MAX_PATH];
        ZrChangeExt(tag, output, L".tag", sizeof(tag));
        // From the list just written, wherever it was saved (a list beside
        // the song may be another, older one). A tag file that could not be
        // written is no success either.
        written = writer->WriteTagFile(output, tag);
    }
    // True only when both the list and the tag file were written; otherwise the output path is
    // taken off the form again.
    if (written) {
        Label3.SetText(Done);
    } else {
        Label2.SetText(L"");
        Label3.SetText(L"");
    }
    EnableSettings(true);
    busy = false;
}

void TFrmTag::Button4Click() {
    if (busy)
        return;
    wchar_t list[MAX_PATH] = L"";
    if (!listDialog.Execute(true, list, sizeof(list), false))
        return;
    // The dialog's filter does not bind a typed name, so the extension is checked here; any other
    // ends the command without a message.
    const wchar_t* ext = ZrGetExt(list);
    if (ZrStrCmpI(ext, L".m3u") != 0 && ZrStrCmpI(ext, L".pls") != 0)
        return;
    if (Application.MessageBox(L"TAG 形式に変換しますか？", L"", MB_YESNO | MB_ICONQUESTION) !=
        IDYES)
        return;
    // A separate writer leaves the song file opened with Button1 ready for export.
    ZrSongListWriter converter;
    ApplySettings(converter);
    wchar_t tag[MAX_PATH];
    ZrChangeExt(tag, list, L".tag", sizeof(tag));
    const bool written = converter.WriteTagFile(list, tag);
    ProgressBar1.SetPosition(0);
    if (written)
        Application.MessageBox(Done, L"", MB_OK);
    else
        Application.MessageBox(L"TAG ファイルを作成できませんでした。", L"エラー", MB_OK);
}
