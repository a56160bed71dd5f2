// Drawing on Sherry WRD surfaces: fills, lines, copies with masks,
// transparency, stipples and bit-field moves, text and PNG pictures. Every
// primitive clips to its surfaces. Masks: for fills, copies and text a mask of
// 0 or 255 writes all bits and any other value combines
// new = (colour and mask) or (old and not mask); the lines use the formula
// for every mask, so a mask of 0 leaves them unchanged.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "wrd/swrd_surface.h"

struct IGixFile;

// A stipple laid over the source of a patterned copy from its origin.
struct ZrSwrdPattern {
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t rowBytes = 0;  // (width + 7) / 8
    std::vector<uint8_t> rows;
    bool Valid() const { return width && height && rowBytes; }
    // Bit 7 - (x mod 8) of byte x / 8 of row y mod height, x taken mod width.
    bool Bit(int x, int y) const;
};

// Both corners included; from (max(x1, 0), max(y1, 0)).
void ZrSwrdFill(ZrSwrdSurface& surface, int x1, int y1, int x2, int y2, uint8_t colour,
                uint8_t mask);
void ZrSwrdHorizontalLine(ZrSwrdSurface& surface, int x1, int x2, int y, uint8_t colour,
                          uint8_t mask);
void ZrSwrdVerticalLine(ZrSwrdSurface& surface, int x, int y1, int y2, uint8_t colour,
                        uint8_t mask);
// Both ends included; nothing when a coordinate is negative. Diagonal lines
// are rasterised by Bresenham's rule, as the system draws them.
void ZrSwrdLine(ZrSwrdSurface& surface, int x1, int y1, int x2, int y2, uint8_t colour,
                uint8_t mask);

// What a copy moves: the source rectangle x1, y1 to x2, y2 (both included)
// to (dx, dy) of the destination.
struct ZrSwrdCopyArgs {
    int dx = 0;
    int dy = 0;
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    uint8_t mask = 0;
};

// Source pixels equal to transparent are skipped when skipTransparent is set.
// Source and destination may be the same surface.
void ZrSwrdCopy(ZrSwrdSurface& destination, const ZrSwrdSurface& source, const ZrSwrdCopyArgs& args,
                uint8_t transparent, bool skipTransparent);
// As ZrSwrdCopy, copying only where the pattern's bit is set.
void ZrSwrdPatternCopy(ZrSwrdSurface& destination, const ZrSwrdSurface& source,
                       const ZrSwrdCopyArgs& args, uint8_t transparent, bool skipTransparent,
                       const ZrSwrdPattern& pattern);
// F = 2^width - 1 (255 from a width of 8); f = source and (F shl sourceShift);
// new = (old and not (F shl destinationShift)) or (f shl width), 8 bits. The
// field is shifted by its width, not moved to the destination's place: the
// scripts that exist are drawn for this rule.
void ZrSwrdBitFieldTransfer(ZrSwrdSurface& destination, const ZrSwrdSurface& source,
                            const ZrSwrdCopyArgs& args, bool skipZero, int sourceShift,
                            int destinationShift, int width);

// The font every text and the scratch surface of the worker thread.
class ZrSwrdTextRenderer {
public:
    ZrSwrdTextRenderer();
    ~ZrSwrdTextRenderer();
    ZrSwrdTextRenderer(const ZrSwrdTextRenderer&) = delete;
    ZrSwrdTextRenderer& operator=(const ZrSwrdTextRenderer&) = delete;

    // The text (ANSI, the system's code page) with its top-left corner at
    // (x, y). mode 1: ink pixels get ink; 2: paper pixels get paper; 3: both;
    // others draw nothing.
    void Draw(ZrSwrdSurface& plane, int x, int y, const char* text, int length, uint8_t ink,
              uint8_t paper, int mode, uint8_t mask);

private:
    ZrSwrdSurface scratch{true};
    HFONT font = nullptr;
};

// A palette picture (PNG colour type 3) decoded into plane: its size (limited
// as surfaces are), its rows (8-bit as they are, 4-bit two pixels a byte,
// other depths all 0), colours = its palette followed by zeros, transparent =
// the alpha of the first palette entry (0 without one). Without a picture of
// that kind the plane stays as it is and colours are all zero. maxPixels: the
// most pixels the plane may take; a larger picture leaves the plane empty.
void ZrSwrdLoadPicture(ZrSwrdSurface& plane, IGixFile* file, int64_t maxPixels, RGBQUAD* colors,
                       uint8_t* transparent);
