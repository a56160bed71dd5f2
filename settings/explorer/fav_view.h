// The favourites list of the media explorer: favourite folders (or any
// paths) with optional names of their own, shown as name and path, added by
// dropping from the folder tree, reordered by dropping within the list,
// opened in the tree. It reads and writes the favourites file: UTF-16LE
// with its byte-order mark, one entry a line ("name|path", or the path alone),
// lines ended by CR LF. Main thread only.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "base/files/zr_file_name.h"
#include "ui/list_view.h"
#include "ui/list_view_painter.h"

class TZrFolderView;

class TZrFavView : public TListView {
public:
    struct Entry {
        std::wstring path;  // at most 259 characters
        std::wstring name;  // at most 63 characters; empty: the shell's name is shown
        int sortKey = -1;
        int icon = 0;  // the shell's small icon of the path (0 when it knows none)
    };

    bool Create(const TWindowArgs& args);

    // Reads the favourites file (a missing, unreadable or oversized file gives
    // an empty list). Blank lines are passed over. False when a file is there
    // that could not be read whole (held by another program, or oversized).
    bool LoadFile(const wchar_t* path);
    // Writes the file anew; false when it cannot be written.
    bool SaveFile(const wchar_t* path);
    // The entry of path: an existing one (A-Z compared folded), else a new
    // one at the end, with the shell's icon and, without a name, the shell's
    // display name. Its index.
    int AddFavorite(const wchar_t* path, const wchar_t* name, bool select);
    // A typed name: '|' becomes U+FF5C; the path itself clears the name.
    void SetName(int index, const wchar_t* text);
    void Delete(int index);
    // A drop at row target (the count: below the last row): from a tree
    // (fromTree), its selected path is added just before the target; from
    // the list (null), the selected entry moves there.
    void DropAt(int target, TZrFolderView* fromTree);
    // By name (0) or path (1), the direction flipping at each call; -1 by
    // the entries' sort keys. The entry selected stays selected.
    void Sort(int column);
    // A drag from source ended over the list at a client point: from a folder
    // tree its selected path is added there, from this list the selected
    // entry moves there; false (nothing done) for any other source.
    bool AcceptDrop(TWindow* source, POINT client);
    // Starts editing the selected entry's name (F2).
    void EditSelectedName();

    int Count() const { return int(entries.size()); }
    const Entry& At(int index) const { return entries[index]; }
    ZrFileName GetPath(int index) const;
    void SetFolderView(TZrFolderView* view) { tree = view; }
    // Opens the entry in the folder tree (selected, opened, the top node).
    void OpenInTree(int index);
    int SelectedIndex() const { return NextSelected(-1); }
    // The list look: font face and size (an empty face keeps the font), text
    // and back colours, the selected rows' text and back colours.
    using TWindow::SetFont;
    void SetFont(const wchar_t* face, int size, TColor text, TColor back, TColor selectedText,
                 TColor selectedBack);
    // The names' column as wide as its widest name, the paths' the rest.
    void FitColumns();
    // Set by every change; the owner clears it when it rebuilt its menu.
    bool modified = false;

protected:
    LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnNotify(NMHDR* header, LRESULT* result) override;

private:
    void Refill();
    // The width a column needs to show its header caption whole.
    int HeaderCaptionWidth(int column);
    // Selects, focuses and shows the entry (nothing outside the list).
    void SelectEntry(int index);
    // Sort(column) that selects afterwards the entry that stood at kept.
    void SortKeeping(int column, int kept);
    std::wstring ShownName(int index);

    std::vector<Entry> entries;
    TZrFolderView* tree = nullptr;
    int directions[2] = {0, 0};
    bool loading = false;
    bool dragging = false;
    ZrListViewPainter painter;
    TFont lookFont;
    bool styled = false;  // a look was given: the painter draws the selected rows
};

// Ends a drag of source at a screen point: the favourites list under the
// point, if any, takes the drop. False when there is none or it refused.
bool ZrDropOnFavorites(TWindow* source, POINT screen);
// Sent to the window a folder-tree node is dropped on when that is not the
// favourites: lParam is the node's path (const wchar_t*) in a posted block
// (base/threads/posted_blocks.h); a window that takes it takes the block,
// frees it and answers 1 (the play list adds it). With wParam
// ZrFolderItemDropAsk it is only asked whether it would take it (while the
// node is dragged over it): it answers the same, the path not added.
UINT ZrFolderItemDropMessage();
constexpr WPARAM ZrFolderItemDropAsk = 1;
// A message of a window that carries a drag (its mouse captured while
// *dragging): the button let go drops there (true: the message is used up);
// a lost capture ends the drag. Meanwhile the cursor shows whether the
// window under it would take the drop (the arrow) or not ("no").
bool ZrTrackFavoritesDrag(TWindow* source, bool* dragging, UINT message, LPARAM lParam);
