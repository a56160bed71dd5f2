// The LCD's text bands: the top line (persistent text, timed messages, the
// player's state), the bottom line (lyric line with its wipe, the scrolling
// title, the part numbers) and the seek display with its chase.
#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "base/text/zr_string.h"
#include "media/timed_text.h"
#include "midi/lcd_thread.h"
#include "playback/play_status.h"

namespace {

// Copies at most length characters of text into out (TextLength + 1 wide),
// without blanks at either end.
void CopyTrimmed(wchar_t* out, size_t outChars, const wchar_t* text) {
    while (*text == L' ')
        ++text;
    size_t length = wcslen(text);
    while (length > 0 && text[length - 1] == L' ')
        --length;
    // The cut comes after the trimming, so a text that is cut short may still end in a blank.
    length = std::min(length, outChars - 1);
    wmemcpy(out, text, length);
    out[length] = 0;
}

// Indexed by event kind minus ZrMidiKindGmSystemOn, so the order has to follow that of the kinds.
constexpr const wchar_t* ResetNames[6] = {
    L"GM System On",      L"GM2 System On",     L"GS Reset",
    L"System Mode Set 1", L"System Mode Set 2", L"XG System On",
};

}  // namespace

void ZrLCDThread::DrawTopText(const wchar_t* text, bool bold) {
    if (!target || !tall)
        return;
    int w = clientWidth;
    int height = topBand.bottom - topBand.top;
    surface.SetFont(litColour, height, bold);
    SIZE size = surface.TextExtent(text);
    // Each round asks for a smaller font than the last, so the loop ends even
    // where the system will not make fonts below some size.
    while (size.cx > w && size.cy > 6 && height > 1) {
        // The measured height counts when it is the smaller one: asked for 20 and given 16, the
        // next try is 15, not 19.
        height = std::min<int>(height, size.cy) - 1;
        surface.SetFont(litColour, height, bold);
        size = surface.TextExtent(text);
    }
    surface.SetBrush(RGB(0, 0, 0));
    surface.FillRect(topBand);
    // Text that stays too wide at the smallest size starts at 0, so that its beginning remains
    // visible.
    int x = std::max<int>((w - size.cx) / 2, 0);
    int y = (topBand.top + topBand.bottom - size.cy) / 2;
    surface.TextOut(x, y, text);
    PresentBand0(topBand);
}

void ZrLCDThread::DrawPersistentText() {
    const wchar_t* text = persistentText[0] ? persistentText : DefaultText;
    DrawTopText(text, wcscmp(text, DefaultText) != 0);
}

// Draws the text at once and keeps a trimmed copy in message, which FullRedraw uses to draw it
// again. UpdateStatusText ends it when the time is up.
void ZrLCDThread::ShowTimedMessage(const wchar_t* text, uint32_t ms) {
    CopyTrimmed(message, TextLength + 1, text);
    DrawTopText(text, false);
    messageExpiry = Now() + ms;
    // An expiry of 0 means that no message is showing, so a sum that wraps round to exactly 0 is
    // moved to 1.
    if (messageExpiry == 0)
        messageExpiry = 1;
}

// Drives the top line from the player's state. State 3 drops the persistent text, state 2 blinks
// "Pause", and a running fade-out renews its message on each call, so that one disappears 2000 ms
// after the fade ends. In the end an expired message gives way to the persistent text.
void ZrLCDThread::UpdateStatusText() {
    if (!status)
        return;
    uint32_t now = Now();
    int state = status->state;
    if (state == 3) {
        persistentText[0] = 0;
        if (messageExpiry == 0)
            DrawPersistentText();
    } else if (state == 2) {
        // The signed difference keeps the comparison right when the 32-bit clock wraps between now
        // and the expiry.
        bool expired = messageExpiry != 0 && int32_t(now - messageExpiry) >= 0;
        if (wcscmp(message, L"Pause") == 0) {
            // "Pause" stands for 2000 ms, then an empty message for 1000 ms. The test below leaves
            // that blank alone until it expires and then shows "Pause" again.
            if (expired)
                ShowTimedMessage(L"", 1000);
        } else if (!(message[0] == 0 && messageExpiry != 0 && !expired)) {
            ShowTimedMessage(L"Pause", 2000);
        }
        // Leaving here keeps the expiry code below from drawing the persistent text into the blank
        // phase.
        return;
    } else if (status->fadeOutRunning) {
        ShowTimedMessage(L"Fade out...", 2000);
    }
    if (messageExpiry != 0 && int32_t(now - messageExpiry) >= 0) {
        messageExpiry = 0;
        message[0] = 0;
        resetMessage = 0;
        DrawPersistentText();
    }
}

void ZrLCDThread::HandleDisplayText(const ZrMidiEvent& event) {
    if (!IsEventCurrent(event))
        return;
    bool soundCanvas = event.kind == ZrMidiKindScDisplayText;
    uint32_t length = event.SysExLength();
    uint32_t first = soundCanvas ? 8 : 7;
    uint32_t tail = soundCanvas ? 2 : 1;
    // A message without room for its header and trailing bytes is dropped, which also keeps the
    // subtraction below from wrapping. A Sound Canvas text of 20 bytes yields bytes 8 to 17, ten
    // characters.
    if (length < first + tail)
        return;
    // With the end held to 128 and the start at 7 or 8, at most 121 characters are stored, so text
    // has room for them and the terminator.
    uint32_t end = std::min<uint32_t>(length - tail, 128);
    const uint8_t* bytes = event.SysExBytes();
    wchar_t text[130];
    uint32_t count = 0;
    for (uint32_t i = first; i < end; ++i) {
        // A zero byte would end the string early, so it becomes a blank.
        wchar_t c = bytes[i] == 0 ? L' ' : static_cast<wchar_t>(bytes[i]);
        text[count++] = c == L'~' ? L'\x2192' : c;
    }
    text[count] = 0;
    wchar_t trimmed[130];
    CopyTrimmed(trimmed, 130, text);
    ShowTimedMessage(trimmed, wcslen(trimmed) <= 16 ? 4000 : 8000);
    // Marks the message as an ordinary one, which HandleModuleReset will not replace while it is
    // showing.
    resetMessage = 0;
}

// Takes the persistent text from the message. There is no IsEventCurrent test here, so
// ChaseAfterSeek can bring back the name that was in force at the new position, however old its
// event is.
void ZrLCDThread::HandlePatchName(const ZrMidiEvent& event) {
    uint32_t length = event.SysExLength();
    // Lengths from 11 to 522 leave 1 to 512 characters between the 8 leading and 2 trailing bytes,
    // which fit in text.
    if (length < 11 || length > 522)
        return;
    const uint8_t* bytes = event.SysExBytes();
    wchar_t text[520];
    uint32_t count = length - 10;
    for (uint32_t i = 0; i < count; ++i)
        text[i] = bytes[8 + i] == 0 ? L' ' : static_cast<wchar_t>(bytes[8 + i]);
    text[count] = 0;
    CopyTrimmed(persistentText, TextLength + 1, text);
    if (messageExpiry == 0)
        DrawPersistentText();
}

// Puts the controllers back to their defaults and shows just the first 16 parts. Bars and peaks
// are left as they are and run down by the normal decay; the peaks are held for another 250 ms.
void ZrLCDThread::ResetParts() {
    uint32_t now = Now();
    for (int part = 0; part < 32; ++part) {
        ZrLCDChannel& record = channels[part];
        record.volume = 100;
        record.expression = 127;
        record.activeNotes = 0;
        record.nextPeakStep = now + 250;
        record.shown = part < 16 ? 1 : 0;
    }
    masterVolume = 127;
}

void ZrLCDThread::HandleModuleReset(const ZrMidiEvent& event) {
    ResetParts();
    // The parts are reset even for an old event, but the reset's name gives way to another
    // message. It may replace the name of an earlier reset, which resetMessage marks.
    if (messageExpiry != 0 && !resetMessage)
        return;
    if (!IsEventCurrent(event))
        return;
    int index = event.kind - ZrMidiKindGmSystemOn;
    if (index < 0 || index > 5)
        return;
    ShowTimedMessage(ResetNames[index], 1000);
    resetMessage = 1;
}

// Fits the line's font to the panel and stores what DrawLyricLine needs; it does not draw the line
// itself. A start of -1 keeps the stored times, which lets FullRedraw fit the current line again
// after a change of size.
void ZrLCDThread::SelectLyricLine(ZrTimedText* line, int start, int end) {
    static ZrTimedText emptyLine;
    if (!line)
        line = &emptyLine;
    if (!lyricMode) {
        // Set before FullRedraw, because that calls back here when a line is already selected, and
        // the nested call must not enter this branch again.
        lyricMode = true;
        titleStep = 0;
        FullRedraw();
    }
    int band = bottomBand.bottom - bottomBand.top;
    // The font shrinks to about 7/8 of the band at most: a band of 24 stops at 21, one of 10 at 8.
    // A line that is still too wide is panned while it is drawn.
    int least = 7 * band / 8;
    if (least < 9)
        least = 8;
    int height = band;
    surface.SetFont(dimColour, height, false);
    SIZE size = surface.TextExtent(line->Text());
    while (size.cx > clientWidth && size.cy > least && height > 1) {
        height = std::min<int>(height, size.cy) - 1;
        surface.SetFont(dimColour, height, false);
        size = surface.TextExtent(line->Text());
    }
    if (start != -1) {
        lyricStart = start;
        lyricEnd = end;
    }
    lyricLine = line;
    // Zero makes the next DrawLyricLine draw without waiting for its 15 ms interval.
    lyricNextDraw = 0;
    lyricWidth = size.cx;
    lyricHeight = size.cy;
    lyricFontHeight = height;
}

void ZrLCDThread::DrawLyricLine() {
    if (!status || !lyricLine)
        return;
    uint32_t now = Now();
    if (lyricNextDraw != 0 && int32_t(now - lyricNextDraw) < 0)
        return;
    if (!tall || !target)
        return;
    if (!lyricMode) {
        lyricMode = true;
        FullRedraw();
    }
    lyricNextDraw = now + 15;
    if (lyricNextDraw == 0)
        lyricNextDraw = 1;
    int32_t position = static_cast<int32_t>(status->position);
    double progress = lyricLine->GetProgress(position);
    int w = clientWidth, tw = lyricWidth;
    int x = 0;
    if (w - tw >= -1) {
        x = (w - tw) / 2;
    } else if (lyricEnd - lyricStart > 3) {
        int quarter = (lyricEnd - lyricStart) / 4;
        int d = position - lyricStart;
        // The line rests for the first quarter of its time, moves during the middle half and rests
        // again. From 1000 to 5000, with a panel of 200 and a text of 300, position 3000 gives s =
        // 1000 and x = -50.
        int s = d < quarter ? 0 : (d < 3 * quarter ? d - quarter : 2 * quarter);
        x = MulDiv(s, w - tw, 2 * quarter);
    }
    int y = (bottomBand.top + bottomBand.bottom - lyricHeight) / 2;
    int h = clientHeight;
    surface.SetBrush(RGB(0, 0, 0));
    surface.FillRect(bottomBand);
    surface.SetFont(dimColour, lyricFontHeight, false);
    surface.TextOut(x, y, lyricLine->Text());
    // The wipe's edge in pixels: x = 40, a width of 120 and progress 0.5 give 100. The lit text is
    // drawn one client height lower, in a strip that holds no cells, and its part left of the edge
    // is copied over the dim text.
    int sung = x + static_cast<int>(progress * tw);
    RECT lit = {0, bottomBand.top + h, std::max(sung, 0), bottomBand.bottom + h};
    if (lit.right > 0) {
        surface.FillRect(RECT{0, bottomBand.top + h, clientWidth, bottomBand.bottom + h});
        surface.SetFont(litColour, lyricFontHeight, false);
        surface.TextOut(x, y + h, lyricLine->Text());
        surface.Blit(nullptr, POINT{0, bottomBand.top}, lit);
    }
    PresentBand0(bottomBand);
}

void ZrLCDThread::ScrollTitle() {
    if (titleStep == 0)
        return;
    int w = clientWidth;
    if (!tall || lyricMode || w <= 0 || !target) {
        titleStep = 0;
        return;
    }
    uint32_t now = Now();
    // One pixel per 4000 / w ms, so a title crosses the panel's width in about four seconds
    // whatever its size; a width of 160 gives 25 ms.
    if (now - titleStep < static_cast<uint32_t>(4000 / w))
        return;
    surface.SetFont(litColour, surface.FontHeight(), false);
    SIZE size = surface.TextExtent(title);
    if (w - titleOffset < -size.cx) {
        // Cleared before FullRedraw, since DrawChannelNumbers draws nothing while a title is
        // scrolling.
        titleStep = 0;
        titleOffset = 0;
        FullRedraw();
        return;
    }
    titleStep = now ? now : 1;
    surface.SetBrush(RGB(0, 0, 0));
    surface.FillRect(bottomBand);
    surface.TextOut(w - titleOffset, bottomBand.top, title);
    ++titleOffset;
    PresentBand0(bottomBand);
}

void ZrLCDThread::DrawChannelNumbers() {
    if (!tall || titleStep != 0 || !target)
        return;
    surface.SetBrush(RGB(0, 0, 0));
    surface.FillRect(bottomBand);
    surface.SetFont(litColour, bottomBand.bottom - bottomBand.top, false);
    for (int column = 0; column < 16; ++column) {
        wchar_t number[4];
        swprintf(number, 4, L"%d", column + 1);
        SIZE size = surface.TextExtent(number);
        int left = cells[column][0].outer.left;
        int right = column < 15 ? cells[column + 1][0].outer.left : bottomBand.right;
        int x = right - left >= size.cx ? left + (right - left - size.cx) / 2 : left;
        surface.TextOut(x, bottomBand.top, number);
    }
    PresentBand0(bottomBand);
}

// Holds the drawing thread in its own loop for as long as the player is seeking, and keeps bars,
// title and redraw requests going meanwhile. Afterwards the parts are brought up to the new
// position.
void ZrLCDThread::ShowSeeking() {
    if (!status || status->state != 4)
        return;
    bool shown = false;
    int lastPercent = -1;
    while (status->state == 4 && !terminated) {
        int percent = status->seekPercent;
        if (percent != lastPercent && status->seekShown) {
            wchar_t text[32];
            swprintf(text, 32, L"Seeking...%4d%%", percent);
            DrawTopText(text, false);
            lastPercent = percent;
            shown = true;
        }
        uint32_t now = Now();
        for (int part = 0; part < parts; ++part) {
            DecayChannel(part, now);
            DecayIdle(part, now);
        }
        RefreshSegments(0);
        ScrollTitle();
        ApplyPendingRedraw();
        if (WaitFrame(1) || IsPauseRequested())
            return;
    }
    if (shown)
        DrawTopText(L"Seeking... 100%", false);
    // Leaves the last percentage up for 400 ms, after which UpdateStatusText draws the persistent
    // text.
    messageExpiry = Now() + 400;
    ChaseAfterSeek();
}

// Rebuilds the parts' settings at the new position by going through the events from the start.
// Just those that leave a lasting setting are applied, such as volume and expression; notes are
// passed over so that the bars do not jump.
void ZrLCDThread::ChaseAfterSeek() {
    ResetParts();
    eventIndex = 0;
    int32_t sequencer = std::min<int32_t>(status->eventIndex, eventCount);
    bool spectrum = SpectrumMode();
    for (int32_t i = 0; i < sequencer; ++i) {
        const ZrMidiEvent& event = events[i];
        uint8_t kind = event.kind;
        if (kind >= 17 && kind <= 31 && kind != 22) {
            uint32_t message = event.payload.shortMsg;
            int d1 = (message >> 8) & 0x7F;
            if ((message & 0xF0) == 0xB0 && (d1 == 7 || d1 == 11))
                HandleChannelEvent(event);
        } else if (kind >= ZrMidiKindUniversalMasterVolume && kind <= ZrMidiKindXgMasterVolume) {
            HandleMasterVolume(event);
        } else if (kind == ZrMidiKindGsPatchName) {
            HandlePatchName(event);
        } else if (kind == ZrMidiKindGsParameter) {
            if (spectrum)
                StoreEvaluatedLayout();
            else
                HandleGsPartMessage(event);
        } else if (ZrMidiIsResetKind(kind)) {
            ResetParts();
        }
    }
    // ReplayEvents goes on from here and does not handle the skipped notes.
    eventIndex = sequencer;
    uint32_t position = status->position;
    lyricIndex = lyricCount;
    for (int32_t i = 0; i < lyricCount; ++i) {
        if (lyrics[i].time < position) {
            lyricIndex = i;
            break;
        }
    }
}

void ZrLCDThread::RunTextSteps() {
    ReplayEvents();
    DrawLyricLine();
    ScrollTitle();
    UpdateStatusText();
    ApplyPendingRedraw();
    ShowSeeking();
}
