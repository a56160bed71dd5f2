// The LCD panel's drawing thread: it follows the song of the bound status
// block (the sequencer's event index, not the clock) and draws the part
// levels, texts, lyric line, pictures and spectrum into the off-screen
// surface, then hands the changed rectangles to its target (the control).
//
// Threads: ThreadProc and every drawing step run on the drawing thread.
// Callers on other threads change what it reads (status block, lists, texts,
// picture queue, hidden state) only between PauseDrawing and ResumeDrawing,
// which park the thread at a pause check; pauses nest. The lock guards only
// the stored client size, the redraw counters, the evaluated layout and the
// tall flag; nothing else is taken while it is held.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>

#include "base/threads/zr_thread.h"
#include "midi/lcd_surface.h"
#include "midi/midi_event.h"

class ZrPlayStatus;
class ZrTimedText;

// Where band 0 is shown: the control copies each presented rectangle of the
// surface's context (band 0 coordinates) onto its window.
class ZrLCDTarget {
public:
    virtual SIZE ClientSize() = 0;
    virtual void Present(HDC source, const RECT& rect) = 0;

protected:
    ~ZrLCDTarget() = default;
};

struct ZrLCDCell {
    RECT outer;
    RECT face;
    RECT bottomGap;
    RECT rightGap;
    int32_t lit;
};

struct ZrLCDChannel {
    int32_t peak = 0;
    int32_t bar = 0;
    int32_t released = 0;
    int32_t volume = 100;
    int32_t expression = 127;
    int32_t activeNotes = 0;
    uint8_t shown = 0;
    uint32_t nextPeakStep = 0;
    uint32_t nextBarStep = 0;
    uint32_t lastPeakStep = 0;
};

// One queued dot picture: 64 bytes in the Sound Canvas layout, or in the XG
// layout when the flag is set.
struct ZrLCDPicture {
    uint8_t module;  // queued at a song's start, not sent by the song
    uint8_t xgLayout;
    uint8_t bytes[64];
    ZrLCDPicture* next;
};

enum ZrLCDLayout : int32_t {
    ZrLCDLayout16 = 0,
    ZrLCDLayout32 = 1,
    ZrLCDLayoutAuto = 2,
};

enum ZrLCDScheme : int32_t {
    ZrLCDSchemeAutomatic = 16,
    ZrLCDSchemeRandom = 17,
};

class ZrLCDThread : public ZrThread {
public:
    static constexpr int TextLength = 63;
    static constexpr int TitleLength = 255;
    static constexpr int PathLength = 259;
    static constexpr const wchar_t* DefaultText = L"- SOUND Canvas -";

    ZrLCDThread();
    ~ZrLCDThread() override;

    void ThreadProc() override;

    // Binds the thread to its target before the thread starts: the surface
    // takes the target's size, the layout and colours are built.
    void Attach(ZrLCDTarget* target);
    // Ends the bound song's display; nothing when no song is bound.
    void Reset();
    void PauseDrawing();
    void ResumeDrawing();
    // Binds a song (status may be null); the title scrolls and the module
    // picture shows when the path differs from the last one or showAgain is
    // set.
    void StartSong(ZrPlayStatus* status, const wchar_t* title, const wchar_t* filePath,
                   bool showAgain);
    // 0..15 a fixed scheme, 16 by the song's module, 17 random; others ignored.
    void SetColorScheme(int scheme);
    void SetTall(bool tall);
    // The main window was minimised (true) or restored (false).
    void SetHidden(bool hidden);
    // The control's paint: a changed client size rebuilds, else band 0 is shown again.
    void RequestPaint(SIZE client);
    // The control's font name (127 characters at most; empty = the system's).
    void SetFaceName(const wchar_t* name);
    // Sets the wake event, so that a sleeping thread serves a request now.
    void Wake();

    // Written directly by the main form; noticed after the next wait.
    std::atomic<uint8_t> midiSpectrum{0};

private:
    friend class ZrLCDThreadTestAccess;

    // The playback clock, so that tests step frames on a virtual clock.
    static uint32_t Now();
    bool SpectrumMode() const;
    void UpdateFrame();
    void ReplayEvents();
    void HandleEvent(const ZrMidiEvent& event);
    void HandleChannelEvent(const ZrMidiEvent& event);
    void HandleGsPartMessage(const ZrMidiEvent& event);
    void HandleMasterVolume(const ZrMidiEvent& event);
    void SetChannelLevel(int part, int level, bool force);
    void DecayChannel(int part, uint32_t now);
    void DecayIdle(int part, uint32_t now);
    void ResetChannels(uint32_t now);
    void RefreshSegments(int from);
    void SetCellLit(int column, int row, bool lit);
    int EvaluateLayout();
    void StoreEvaluatedLayout();
    void ApplyLayout();
    void FullRedraw();
    void ComputeGeometry(int width, int height);
    void ApplyPendingRedraw();
    void DeriveColours();
    void PresentBand0(const RECT& rect);
    void UpdateSpectrum();
    bool WaitFrame(DWORD ms);

    // Texts, lyric line and seek display.
    void DrawTopText(const wchar_t* text, bool bold);
    void DrawPersistentText();
    void ShowTimedMessage(const wchar_t* text, uint32_t ms);
    void UpdateStatusText();
    void HandleDisplayText(const ZrMidiEvent& event);
    void HandlePatchName(const ZrMidiEvent& event);
    void HandleModuleReset(const ZrMidiEvent& event);
    void ResetParts();
    void SelectLyricLine(ZrTimedText* line, int start, int end);
    void DrawLyricLine();
    void ScrollTitle();
    void DrawChannelNumbers();
    void ShowSeeking();
    void ChaseAfterSeek();
    void RunTextSteps();
    bool IsEventCurrent(const ZrMidiEvent& event) const;

    // Pictures.
    void QueuePicture(const uint8_t* bytes, uint32_t length, bool modulePicture);
    void ShowPictures();
    void ShowPicture(const ZrLCDPicture& picture);
    bool WaitForPicture(uint32_t ms);
    void RunGlint();
    void FreePictures();
    void EndPictures();

    CRITICAL_SECTION lock;
    HANDLE wakeEvent = nullptr;

    HANDLE pictureHeap = nullptr;
    ZrLCDPicture* currentPicture = nullptr;
    ZrLCDPicture* firstPicture = nullptr;
    ZrLCDPicture* lastPicture = nullptr;
    bool lastShownWasModule = false;

    ZrLCDCell cells[16][16] = {};  // [column][row], row 0 at the top
    RECT topBand = {};
    uint32_t messageExpiry = 0;
    wchar_t message[TextLength + 1] = {};
    wchar_t persistentText[TextLength + 1] = {};
    int32_t resetMessage = 0;
    RECT bottomBand = {};
    uint32_t titleStep = 0;
    int32_t titleOffset = 0;
    wchar_t title[TitleLength + 1] = {};
    ZrPlayStatus* status = nullptr;
    int32_t eventIndex = 0;
    int32_t lyricIndex = 0;
    int32_t eventCount = 0;
    int32_t lyricCount = 0;
    int32_t lyricHold = 0;
    wchar_t lastPath[PathLength + 1] = {};
    COLORREF background = 0;
    COLORREF litColour = 0;
    COLORREF dimColour = 0;
    COLORREF shadeColour = 0;
    ZrLCDTarget* target = nullptr;
    int32_t clientWidth = 0;
    int32_t clientHeight = 0;
    int32_t masterVolume = 127;
    ZrLCDSurface surface;
    int32_t requestedLayout = ZrLCDLayoutAuto;
    int32_t currentLayout = ZrLCDLayoutAuto;
    int32_t evaluatedLayout = ZrLCDLayoutAuto;
    std::atomic<int32_t> requestedScheme{ZrLCDSchemeAutomatic};
    int32_t appliedScheme = ZrLCDSchemeAutomatic;
    int32_t lastPick = ZrLCDSchemeAutomatic;
    bool tall = true;
    bool lyricMode = false;
    bool channelNumbers = true;
    bool pictureShowing = false;
    bool secondPort = false;
    std::atomic<bool> coloursDirty{false};
    std::atomic<bool> hidden{false};
    uint8_t lastMidiSpectrum = 0;
    int32_t reblitRequests = 0;
    int32_t rebuildRequests = 0;
    uint32_t nextSpectrum = 0;
    const ZrMidiEvent* events = nullptr;
    const ZrMidiEvent* lyrics = nullptr;
    ZrMidiEvent idleCells[2] = {};
    int32_t moduleCode = 255;
    ZrTimedText* lyricLine = nullptr;
    int32_t lyricStart = 0;
    int32_t lyricEnd = 0;
    uint32_t lyricNextDraw = 0;
    int32_t lyricWidth = 0;
    int32_t lyricHeight = 0;
    // The font height the line was fitted with (the surface's last font may
    // be a message's since).
    int32_t lyricFontHeight = 0;
    int32_t segments = 16;
    int32_t parts = 16;
    int32_t peakHold = 400;
    int32_t barTime = 150;
    ZrLCDChannel channels[32];
    int32_t lastSeekPercent = -1;
    bool seekShown = false;
};

// The control's colour scheme table: the base colour of a fixed scheme 0..15.
COLORREF ZrLCDSchemeColour(int scheme);
// The fixed scheme that the automatic scheme picks for a module code.
int ZrLCDSchemeForModule(int32_t moduleCode);
// The 16 x 16 dot picture (Sound Canvas layout, 64 bytes) that marks a
// module code or file family when a song starts.
void ZrLCDModulePicture(int32_t moduleCode, uint8_t picture[64]);
