// TFrmTag: the tool window that writes the PLS song list and the tag file of
// a multi-song file (it measures every song by decoding it, showing the
// progress with an abort button), and turns an existing extended M3U or PLS
// song list into a tag file. The work runs on the main thread; the writer's
// progress callback lets window messages through. Main thread only.
#pragma once

#include <windows.h>

#include <memory>

#include "base/shell/file_dialog.h"
#include "media/song_list_writer.h"
#include "ui/button.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/graphics.h"
#include "ui/group_box.h"
#include "ui/label.h"
#include "ui/progress_bar.h"

class TFrmTag final : public TForm {
public:
    TFrmTag();
    ~TFrmTag() override;
    TFrmTag(const TFrmTag&) = delete;
    TFrmTag& operator=(const TFrmTag&) = delete;

    bool Create();

    // Chooses and opens a multi-song file.
    void Button1Click();
    // Measures the opened file's songs and writes its song list and tag file.
    void Button2Click();
    // Stops the running measurement at its next step.
    void Button3Click() { abort = 1; }
    // Turns a chosen song list into a tag file.
    void Button4Click();
    // The edits into the writer: the measuring limit, song length and fade
    // (a negative entry, or one that is no number, becomes "-1" in its edit
    // and -1 in the writer) and the texts.
    void ApplySettings(ZrSongListWriter& writer);

    bool Busy() const { return busy; }

private:
    static int Progress(int percent, int song, int count, void* user);
    void EnableSettings(bool enabled);

    TGroupBox GroupBox1;
    TGroupBox GroupBox2;
    TLabel Label1, Label2, Label3, Label4, Label5, Label6, Label7, Label8, Label9, Label10, Label11,
        Label12, Label13, Label14;
    TEdit Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8;
    TButton Button1, Button2, Button3, Button4;
    TProgressBar ProgressBar1;
    TFont font;
    ZrFileDialog songDialog;
    ZrFileDialog listDialog;
    std::unique_ptr<ZrSongListWriter> writer;
    bool busy = false;
    int abort = 0;
    int lastPosition = -1;
    int lastSong = -1;
};
