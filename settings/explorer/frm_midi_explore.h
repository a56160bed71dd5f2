// The detached media explorer: a top-level window with its own taskbar button
// that holds a folder tree and a file list side by side with a splitter. It
// copies the options of the main window's explorer, starts a folder watcher
// of its own when the main tree has one, and remembers its folder, tree
// width and place ("Path2", "Width2", "WinLeft", "WinTop", "WinWidth",
// "WinHeight" of the "MediaExplorer" settings). It is made with new; closing
// it frees it, except while its list is in the middle of a listing, when it
// only hides. Main thread only.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "settings/explorer/file_view.h"
#include "settings/explorer/folder_view.h"
#include "ui/form.h"
#include "ui/splitter.h"

class TFrmMIDIExplore : public TForm {
public:
    // mainTree (may be null): the main window's explorer tree, whose options
    // and watcher this one follows.
    explicit TFrmMIDIExplore(TZrFolderView* mainTree);
    // Saves the place, folder and tree width (unless told not to).
    ~TFrmMIDIExplore() override;

    // Opens the folder remembered at the last close, or firstFolder (the
    // main explorer's) when none is.
    bool Create(const std::wstring& firstFolder = std::wstring());

    TZrFolderView& Tree() { return tree; }
    TZrFileView& List() { return list; }
    // The main window ends without saving its settings (they were removed):
    // this window saves none either.
    void DiscardSettings() { saveSettings = false; }
    // Called when the window frees itself (the owner forgets its pointer).
    std::function<void()> OnFreed;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void SaveSettings();

    TZrFolderView* mainTree;
    TZrFolderView tree;
    TSplitter splitter;
    TZrFileView list;
    bool created = false;
    bool saveSettings = true;
};
