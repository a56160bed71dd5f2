// Test access to the LCD drawing thread: its state and single frame steps,
// for tests that drive it on the playback clock without starting it.
#pragma once

#include "midi/lcd_thread.h"

class ZrLCDThreadTestAccess {
public:
    explicit ZrLCDThreadTestAccess(ZrLCDThread& thread) : t(thread) {}

    ZrPlayStatus* BoundStatus() const { return t.status; }
    // The file of the song bound last.
    const wchar_t* LastPath() const { return t.lastPath; }
    // The event list the thread follows.
    const ZrMidiEvent* EventList() const { return t.events; }
    // A song start was announced: its title scrolls or its module picture waits.
    bool Announced() const { return t.titleStep != 0 || t.firstPicture != nullptr; }
    // Forgets the announcement, so that the next one can be seen.
    void ForgetAnnouncement() {
        t.titleStep = 0;
        t.FreePictures();
    }
    // Marks the display, so that a later Reset (which a song start makes) shows.
    void MarkDisplay() { t.masterVolume = 1; }
    bool DisplayWasReset() const { return t.masterVolume == 127; }

    void Frame() { t.UpdateFrame(); }
    void ShowQueuedPicture() {
        if (t.currentPicture) {
            t.ShowPicture(*t.currentPicture);
            t.currentPicture = t.currentPicture->next;
        }
    }
    void EndPictures() { t.EndPictures(); }
    const ZrLCDChannel& Channel(int part) const { return t.channels[part]; }
    int Parts() const { return t.parts; }
    bool PictureShowing() const { return t.pictureShowing; }
    const ZrLCDCell& Cell(int column, int row) const { return t.cells[column][row]; }
    const wchar_t* Message() const { return t.message; }
    const wchar_t* PersistentText() const { return t.persistentText; }
    uint32_t MessageExpiry() const { return t.messageExpiry; }
    bool LyricMode() const { return t.lyricMode; }
    // The current lyric line's drawn height.
    int LyricHeight() const { return t.lyricHeight; }
    int MasterVolume() const { return t.masterVolume; }
    COLORREF Lit() const { return t.litColour; }
    COLORREF Dim() const { return t.dimColour; }
    const RECT& TopBand() const { return t.topBand; }
    const RECT& BottomBand() const { return t.bottomBand; }
    HDC Surface() const { return t.surface.Context(); }
    void QueuePicture(const uint8_t* bytes, uint32_t length) {
        t.QueuePicture(bytes, length, false);
    }

private:
    ZrLCDThread& t;
};
