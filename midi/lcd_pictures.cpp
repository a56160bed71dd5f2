// The LCD's dot pictures: module pictures queued at a song's start and the
// Sound Canvas and XG bitmaps a song sends, shown on the segment matrix.
#include <cstring>

#include "midi/lcd_thread.h"
#include "playback/play_status.h"

namespace {

// A picture drawn as 16 rows of 16 characters ('#' lit) in the Sound Canvas
// layout: byte i is row i mod 16 of block i / 16; blocks 0..2 hold five
// columns each in bits 4..0, block 3 the last column in bit 4.
void Encode(const char* const rows[16], uint8_t picture[64]) {
    std::memset(picture, 0, 64);
    for (int row = 0; row < 16; ++row) {
        for (int column = 0; column < 16; ++column) {
            if (rows[row][column] != '#')
                continue;
            // Column 7 goes to block 1, bit 2; column 15 goes to block 3, bit 4.
            int block = column / 5;
            int bit = 4 - column % 5;
            picture[block * 16 + row] |= static_cast<uint8_t>(1 << bit);
        }
    }
}

// The nine module pictures: the family's letters on a framed plate.
const char* const GsPicture[16] = {
    "################", "#..............#", "#..............#", "#...####..####.#",
    "#..#.....#.....#", "#..#.....#.....#", "#..#......###..#", "#..#.###.....#.#",
    "#..#...#.....#.#", "#..#...#.....#.#", "#...###..####..#", "#..............#",
    "#..............#", "#..............#", "#..............#", "################"};
const char* const KorgPicture[16] = {
    "................", ".#...#..###.....", ".#..#..#...#....", ".#.#...#...#....",
    ".##....#...#....", ".#.#...#...#....", ".#..#..#...#....", ".#...#..###.....",
    "................", ".####...####....", ".#...#.#........", ".####..#.###....",
    ".#..#..#...#....", ".#...#..####....", "................", "................"};
const char* const XgPicture[16] = {
    "................", "................", ".#...#...####...", ".#...#..#....#..",
    "..#.#...#.......", "...#....#.......", "...#....#..###..", "..#.#...#....#..",
    ".#...#..#....#..", ".#...#...####...", "................", "..############..",
    "................", "..############..", "................", "................"};
const char* const GmPicture[16] = {
    "................", "................", "..####..#....#..", ".#......##..##..",
    ".#......#.##.#..", ".#..##..#....#..", ".#...#..#....#..", "..###...#....#..",
    "................", "................", "...##########...", "..#..........#..",
    "..#.#.#.#.#.#.#.", "..#..........#..", "...##########...", "................"};
const char* const Sc88Picture[16] = {
    "................", "..###....###....", ".#......#.......", "..##....#.......",
    "....#...#.......", ".###.....###....", "................", "..###....###....",
    ".#...#..#...#...", "..###....###....", ".#...#..#...#...", "..###....###....",
    "................", "################", "................", "................"};
const char* const LaterScPicture[16] = {
    "................", "..###....###....", ".#......#.......", "..##....#.......",
    "....#...#.......", ".###.....###....", "................", ".##############.",
    ".#............#.", ".#.##.##.##.##.#", ".#............#.", ".##############.",
    "................", "..#..#..#..#..#.", "................", "................"};
const char* const VideoPicture[16] = {
    "................", "################", "#.#.#.#.#.#.#.##", "################",
    "#..............#", "#.....##.......#", "#.....#.##.....#", "#.....#...##...#",
    "#.....#.##.....#", "#.....##.......#", "#..............#", "################",
    "#.#.#.#.#.#.#.##", "################", "................", "................"};
const char* const UnknownPicture[16] = {
    "................", ".....######.....", "....#......#....", "...#........#...",
    "...........#....", "..........#.....", ".........#......", "........#.......",
    "........#.......", "........#.......", "................", "........#.......",
    "........#.......", "................", "................", "................"};
const char* const AudioPicture[16] = {
    "................", ".........###....", ".........#.##...", ".........#..##..",
    ".........#...#..", ".........#......", ".........#......", ".........#......",
    ".........#......", "......####......", ".....#####......", ".....#####......",
    "......###.......", "................", "................", "................"};

}  // namespace

// Maps a module code to its dot picture; a code that matches no case gets AudioPicture. The result
// is in the Sound Canvas layout, which is why QueuePicture leaves xgLayout at 0 for module
// pictures.
void ZrLCDModulePicture(int32_t code, uint8_t picture[64]) {
    const char* const* rows = AudioPicture;
    if (code == 65)
        rows = GsPicture;
    else if (code == 66)
        rows = KorgPicture;
    else if (code == 67 || (code >= 256 && code <= 262))
        rows = XgPicture;
    else if (code == 253 || code == 768)
        rows = GmPicture;
    else if (code == 512)
        rows = Sc88Picture;
    else if (code == 513 || code == 514)
        rows = LaterScPicture;
    else if (code >= 0x10000 && code <= 0x1FFFF)
        rows = VideoPicture;
    else if (code == 254)
        rows = UnknownPicture;
    Encode(rows, picture);
}

// Appends a picture to the list that ShowPictures works through. firstPicture to lastPicture spans
// all entries, including those already shown, until FreePictures runs; currentPicture is the next
// one to show, or null when none waits.
void ZrLCDThread::QueuePicture(const uint8_t* bytes, uint32_t length, bool modulePicture) {
    if (modulePicture) {
        // A module picture gives way to the song's own: it is dropped if one of those is still
        // waiting.
        for (ZrLCDPicture* entry = currentPicture; entry; entry = entry->next) {
            if (!entry->module)
                return;
        }
    }
    // HEAP_NO_SERIALIZE turns off the heap's locking, so allocations and frees on it must not
    // overlap. The maximum size of 0 lets it grow.
    if (!pictureHeap)
        pictureHeap = HeapCreate(HEAP_NO_SERIALIZE, 1024, 0);
    if (!pictureHeap)
        return;
    // Zeroed memory gives a null next, the Sound Canvas layout and all dots dark.
    auto* entry = static_cast<ZrLCDPicture*>(
        HeapAlloc(pictureHeap, HEAP_NO_SERIALIZE | HEAP_ZERO_MEMORY, sizeof(ZrLCDPicture)));
    if (!entry)
        return;
    if (modulePicture) {
        if (length >= 64)
            std::memcpy(entry->bytes, bytes, 64);
        entry->module = 1;
    } else {
        uint32_t position, count;
        const uint8_t* data;
        // A Sound Canvas message has 8 bytes before the dots and 2 after them, the checksum and
        // the end byte. With 74 bytes, count is 64.
        if (length >= 10 && bytes[1] == 0x41) {
            position = bytes[7];
            data = bytes + 8;
            count = length - 10;
        } else if (length >= 8 && bytes[1] == 0x43) {
            // An XG message has 7 bytes before the dots and only the end byte after them, so 56
            // bytes carry 48.
            position = bytes[6];
            data = bytes + 7;
            count = length - 8;
            entry->xgLayout = 1;
        } else {
            HeapFree(pictureHeap, HEAP_NO_SERIALIZE, entry);
            return;
        }
        // Position 60 with 8 bytes would end at 68, past the 64 byte picture, so the whole message
        // is dropped, not cut.
        if (position + count > 64) {
            HeapFree(pictureHeap, HEAP_NO_SERIALIZE, entry);
            return;
        }
        // A message may carry only part of a picture, so the rest comes from the song picture
        // queued last, even if it was already shown. For example, 16 bytes at position 16 replace
        // block 1 alone. A module picture does not serve as a base.
        if (lastPicture && !lastPicture->module)
            std::memcpy(entry->bytes, lastPicture->bytes, 64);
        std::memcpy(entry->bytes + position, data, count);
    }
    if (lastPicture)
        lastPicture->next = entry;
    else
        firstPicture = entry;
    lastPicture = entry;
    // When everything queued before has been shown, the new entry is the next to show.
    if (!currentPicture)
        currentPicture = entry;
}

void ZrLCDThread::FreePictures() {
    if (pictureHeap) {
        for (ZrLCDPicture* entry = firstPicture; entry;) {
            // The link is read before its entry is freed. The heap itself stays for the next
            // pictures.
            ZrLCDPicture* next = entry->next;
            HeapFree(pictureHeap, HEAP_NO_SERIALIZE, entry);
            entry = next;
        }
    }
    firstPicture = lastPicture = currentPicture = nullptr;
}

void ZrLCDThread::ShowPicture(const ZrLCDPicture& picture) {
    for (int column = 0; column < 16; ++column) {
        for (int row = 0; row < 16; ++row) {
            bool lit;
            if (picture.xgLayout) {
                // XG blocks hold seven columns in bits 6 to 0: column 9 is block 1, bit 4, and
                // column 15 is block 2, bit 5. The fourth block is not read.
                int block = column / 7;
                int bit = 6 - column % 7;
                lit = block < 3 && (picture.bytes[block * 16 + row] >> bit) & 1;
            } else {
                int block = column / 5;
                int bit = 4 - column % 5;
                lit = (picture.bytes[block * 16 + row] >> bit) & 1;
            }
            SetCellLit(column, row, lit);
        }
    }
}

// Returns true as soon as a picture waits and false once the time is up. A pause or termination
// also ends the wait, and the result then tells whether a picture is there.
bool ZrLCDThread::WaitForPicture(uint32_t ms) {
    uint32_t start = Now();
    while (!currentPicture && !terminated && !IsPauseRequested()) {
        if (Now() - start >= ms)
            return false;
        RunTextSteps();
        // Waiting in slices of at most 4 ms keeps the text steps running.
        WaitForSingleObject(wakeEvent, 4);
    }
    return currentPicture != nullptr;
}

void ZrLCDThread::RunGlint() {
    // Darkens one diagonal at a time, from column 0, row 14 to column 14, row 0. The 29 diagonals
    // at about 15 ms each take some 435 ms; the last column and row are left alone.
    for (int d = 14; d >= -14 && !currentPicture && !terminated && !IsPauseRequested(); --d) {
        bool lit[15] = {};
        for (int c = 0; c < 15; ++c) {
            int r = c + d;
            if (r < 0 || r > 14)
                continue;
            // Remembers which cells were lit, so that dark ones are not switched on afterwards.
            lit[c] = cells[c][r].lit != 0;
            if (lit[c])
                SetCellLit(c, r, false);
        }
        uint32_t start = Now();
        while (Now() - start < 15 && !currentPicture && !IsPauseRequested()) {
            RunTextSteps();
            WaitForSingleObject(wakeEvent, 4);
        }
        // Runs even when the wait was cut short, so no diagonal stays dark.
        for (int c = 0; c < 15; ++c) {
            if (lit[c])
                SetCellLit(c, c + d, true);
        }
    }
}

void ZrLCDThread::ShowPictures() {
    if (!firstPicture)
        return;
    pictureShowing = true;
    while (!IsPauseRequested() && !terminated) {
        ApplyPendingRedraw();
        DrawLyricLine();
        ScrollTitle();
        UpdateStatusText();
        ShowSeeking();
        // The last picture stays up to 1 second if it was a module picture, otherwise 3 seconds.
        // Breaking on false also guarantees that currentPicture is not null below.
        if (!currentPicture && !WaitForPicture(lastShownWasModule ? 1000 : 3000))
            break;
        ZrLCDPicture* shown = currentPicture;
        ShowPicture(*shown);
        lastShownWasModule = shown->module != 0;
        // Moves on without freeing, since QueuePicture may still copy the shown entry's dots.
        currentPicture = shown->next;
        // Only a module picture with nothing queued behind it gets the glint, after 400 ms alone.
        // The next round then allows it another second.
        if (currentPicture || !shown->module)
            continue;
        if (!WaitForPicture(400))
            RunGlint();
    }
    // Reached on a pause as well, which discards the pictures still queued.
    EndPictures();
}

void ZrLCDThread::EndPictures() {
    FreePictures();
    pictureShowing = false;
    // Goes back to the level display with row 15 lit; with 32 parts row 7 is lit too, splitting
    // the 16 rows into two halves of eight.
    bool wide = parts == 32;
    for (int column = 0; column < 16; ++column) {
        for (int row = 0; row < 16; ++row)
            SetCellLit(column, row, row == 15 || (wide && row == 7));
    }
    // The picture overwrote the matrix, so the channels' levels start again from zero.
    for (ZrLCDChannel& record : channels) {
        record.peak = 0;
        record.bar = 0;
        record.released = 1;
        record.activeNotes = 0;
        record.lastPeakStep = 0;
    }
    nextSpectrum = Now() + 60;
}
