// The WRD display control: the surface of one kind of WRD screen (Sherry WRD
// or Neo WRD) inside its TWRDForm. A display is closed (nothing open), open
// (a file loaded, IsOpen true, no thread) or started (a worker thread follows
// the playing song's status block). Every Open first closes and every Start
// first stops. The operations run on the main thread; the worker thread draws
// into the display's off-screen picture under its lock and invalidates the
// window, and Paint copies that picture to the screen.
#pragma once

#include <windows.h>

#include "ui/custom_control.h"

struct IGixFile;
struct IGixFolder;
class ZrPlayStatus;
class ZrTempoMap;

class TZrWRD : public TCustomControl {
public:
    // The display's window as a child of parent (hidden until the form places it).
    bool Create(TWindow* parent);

    // The path of the WRD file that is open; never null, empty when none.
    virtual const wchar_t* GetFileName() = 0;
    // A WRD file is open and can be started.
    virtual bool IsOpen() = 0;
    // True without a worker thread, else the thread's end-of-script flag.
    virtual bool IsFinished() = 0;
    // Stops a running thread, then starts one that follows the status block;
    // nothing when nothing is open.
    virtual void Start(ZrPlayStatus* status) = 0;
    // Ends the worker thread (waiting for it) and clears the pause count.
    virtual void Stop() = 0;
    // Stops, then forgets the file and everything of it; the picture is empty.
    virtual void Close() = 0;
    // Closes, then loads the companion WRD file of the MIDI file (its name
    // with the display's extension) from the folder; tempo is the MIDI song's
    // tempo map or null. Everything the file names is opened in the folder.
    virtual bool Open(IGixFile* midi, IGixFolder* folder, const ZrTempoMap* tempo) = 0;
    // Parks the worker thread at its next check point and counts one pause;
    // always true.
    virtual bool Pause() = 0;
    // Takes one pause back; the thread runs on when the count reaches 0.
    virtual void Resume() = 0;
};
