// What a folder on disk holds, looked at on a thread of its own for the
// explorer's folder tree: a folder gets an expand button only when it holds a
// subfolder or a file that the tree shows as a leaf, and the shell's word for
// it is a guess (Wine's says every folder has subfolders). A folder of 50,000
// songs is read whole to learn that it holds neither, so the window's thread
// never reads one. Main thread only, except the thread inside.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct ZrFolderContents {
    bool read = false;       // the folder could be read
    bool subfolder = false;  // it holds a folder (the reading ended there)
    // Otherwise the extensions of its files, each once, lower-case, with the dot.
    std::vector<std::wstring> extensions;
};

class ZrFolderProbe {
public:
    // Called on the main thread, through the application's posted closures,
    // with the contents of each folder asked about, in the order asked.
    using Answer = std::function<void(uint64_t question, const ZrFolderContents& contents)>;

    explicit ZrFolderProbe(Answer answer);
    // No answer comes afterwards; a folder being read is read to its end by
    // the thread, which nobody waits for.
    ~ZrFolderProbe();
    ZrFolderProbe(const ZrFolderProbe&) = delete;
    ZrFolderProbe& operator=(const ZrFolderProbe&) = delete;

    // Asks about the folder at path (hidden entries counted with
    // includeHidden). False when no answer will come: no thread could be
    // started, or the application takes no posted closures.
    bool Ask(uint64_t question, const std::wstring& path, bool includeHidden);
    // Drops the questions not taken up yet.
    void Forget();
    // While held, questions wait and none is taken up (a folder being read
    // is read to its end); let go, they are taken up in order.
    void Hold(bool held);

    // Reads the folder at once, on the calling thread.
    static ZrFolderContents Read(const std::wstring& path, bool includeHidden);

private:
    struct State;
    static void StartThread(const std::shared_ptr<State>& state);
    std::shared_ptr<State> state;
};
