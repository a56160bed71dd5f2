/*
 * Draws on 8-bit indexed surfaces, changing pixel bytes directly and leaving colours to the
 * palettes. Copies share one path: ClipBlock cuts the rectangle to both surfaces, ForBlock walks
 * what is left, and a small function passed in by each kind of copy decides the new byte. Text
 * goes through GDI first, drawn on a scratch surface and then carried over pixel by pixel as ink
 * or paper. Pictures are unpacked from decoded PNG rows into a plane.
 */
#include "wrd/swrd_draw.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "base/bindings/png_library.h"

namespace {

// Set mask bits come from colour and clear ones from old: colour 0x35 over old 0xA2 with mask 0x0F
// gives 0xA5.
inline uint8_t Combine(uint8_t colour, uint8_t old, uint8_t mask) {
    return uint8_t((colour & mask) | (old & ~mask));
}

// Fills and copies: 0 and 255 write all bits.
inline uint8_t Masked(uint8_t colour, uint8_t old, uint8_t mask) {
    return (mask == 0 || mask == 255) ? colour : Combine(colour, old, mask);
}

// value shl count within 8 bits; counts of 8 or more shift everything out.
inline uint8_t ShiftLeft8(int value, int count) {
    // The count is tested before shifting because C++ leaves a shift by a negative or too large
    // count undefined.
    return count >= 8 || count < 0 ? 0 : uint8_t((value << count) & 0xFF);
}

// The block a copy moves, clipped; false when nothing is left.
struct Block {
    int sx, sy, dx, dy, width, height;
};

bool ClipBlock(const ZrSwrdSurface& destination, const ZrSwrdSurface& source,
               const ZrSwrdCopyArgs& args, Block* block) {
    // A negative origin drops the whole copy, while the far edges are merely trimmed below.
    if (args.dx < 0 || args.dy < 0 || args.x1 < 0 || args.y1 < 0)
        return false;
    // Corners are inclusive, hence the + 1, and 64-bit arithmetic keeps extreme operands from
    // overflowing. With x1 = 630, x2 = 649, dx = 635 and both surfaces 640 wide, the candidates
    // are 20, 10 and 5, so 5 columns are copied. Reversed corners give a width below 1 and end in
    // the test that follows.
    const int64_t width =
        std::min({int64_t(args.x2) - args.x1 + 1, int64_t(source.Width()) - args.x1,
                  int64_t(destination.Width()) - args.dx});
    const int64_t height =
        std::min({int64_t(args.y2) - args.y1 + 1, int64_t(source.Height()) - args.y1,
                  int64_t(destination.Height()) - args.dy});
    if (width < 1 || height < 1)
        return false;
    *block = Block{args.x1, args.y1, args.dx, args.dy, int(width), int(height)};
    return true;
}

// Runs put(source pixel, source x, source y, destination pixel reference)
// over the block; a copy onto its own surface reads a copy taken first.
template <class Put>
void ForBlock(ZrSwrdSurface& destination, const ZrSwrdSurface& source, const ZrSwrdCopyArgs& args,
              Put put) {
    Block block;
    if (!ClipBlock(destination, source, args, &block))
        return;
    const ZrSwrdSurface* from = &source;
    ZrSwrdSurface copy;
    // Where the two rectangles overlap, writing in place would overwrite source pixels before they
    // are read. If the copy cannot be made, nothing is drawn.
    if (&source == &destination) {
        if (!copy.CopyFrom(source))
            return;
        from = &copy;
    }
    for (int row = 0; row < block.height; ++row) {
        const uint8_t* in = from->Row(block.sy + row) + block.sx;
        uint8_t* out = destination.Row(block.dy + row) + block.dx;
        for (int column = 0; column < block.width; ++column)
            put(in[column], block.sx + column, block.sy + row, out[column]);
    }
}

}  // namespace

bool ZrSwrdPattern::Bit(int x, int y) const {
    // Also keeps the remainders below from dividing by zero.
    if (!Valid())
        return false;
    const int column = x % width;
    const size_t index = size_t(y % height) * rowBytes + size_t(column / 8);
    // The leftmost pixel is the highest bit: at width 12, x = 10 reads byte 1, bit 5. Rows shorter
    // than the declared size read as clear bits instead of past the end.
    return index < rows.size() && (rows[index] >> (7 - column % 8)) & 1;
}

void ZrSwrdFill(ZrSwrdSurface& surface, int x1, int y1, int x2, int y2, uint8_t colour,
                uint8_t mask) {
    if (surface.Empty())
        return;
    // Corners are not put in order, unlike the ends of the lines: with x1 > x2 or y1 > y2 the
    // loops do not run.
    const int left = std::max(x1, 0), top = std::max(y1, 0);
    const int right = std::min(x2, surface.Width() - 1);
    const int bottom = std::min(y2, surface.Height() - 1);
    for (int y = top; y <= bottom; ++y) {
        uint8_t* row = surface.Row(y);
        for (int x = left; x <= right; ++x)
            row[x] = Masked(colour, row[x], mask);
    }
}

void ZrSwrdHorizontalLine(ZrSwrdSurface& surface, int x1, int x2, int y, uint8_t colour,
                          uint8_t mask) {
    if (surface.Empty() || y < 0 || y >= surface.Height())
        return;
    // The ends may come in either order; they are sorted before being clipped.
    const int left = std::max(std::min(x1, x2), 0);
    const int right = std::min(std::max(x1, x2), surface.Width() - 1);
    uint8_t* row = surface.Row(y);
    for (int x = left; x <= right; ++x)
        row[x] = Combine(colour, row[x], mask);
}

void ZrSwrdVerticalLine(ZrSwrdSurface& surface, int x, int y1, int y2, uint8_t colour,
                        uint8_t mask) {
    if (surface.Empty() || x < 0 || x >= surface.Width())
        return;
    const int top = std::max(std::min(y1, y2), 0);
    const int bottom = std::min(std::max(y1, y2), surface.Height() - 1);
    for (int y = top; y <= bottom; ++y) {
        uint8_t* pixel = surface.Row(y) + x;
        *pixel = Combine(colour, *pixel, mask);
    }
}

void ZrSwrdLine(ZrSwrdSurface& surface, int x1, int y1, int x2, int y2, uint8_t colour,
                uint8_t mask) {
    // Tested ahead of the straight cases, so a line with a negative end is dropped whole, though
    // the two functions called below would clip it. It also lets the diagonal loop check only the
    // right and bottom edges.
    if (x1 < 0 || y1 < 0 || x2 < 0 || y2 < 0)
        return;
    if (y1 == y2)
        return ZrSwrdHorizontalLine(surface, x1, x2, y1, colour, mask);
    if (x1 == x2)
        return ZrSwrdVerticalLine(surface, x1, y1, y2, colour, mask);
    if (surface.Empty())
        return;
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int stepX = x1 < x2 ? 1 : -1, stepY = y1 < y2 ? 1 : -1;
    // error holds the balance between the two axes, with dy kept negative. From (0, 0) to (4, 2)
    // it starts at 4 - 2 = 2 and the pixels are (0, 0), (1, 1), (2, 1), (3, 2), (4, 2).
    int error = dx + dy;
    int x = x1, y = y1;
    for (;;) {
        // Pixels outside are skipped but the walk goes on to the far end, so clipping does not
        // change the slope of the visible part.
        if (x < surface.Width() && y < surface.Height()) {
            uint8_t* pixel = surface.Row(y) + x;
            *pixel = Combine(colour, *pixel, mask);
        }
        if (x == x2 && y == y2)
            break;
        // Taken once per step, so both tests judge the same position and one step can move along
        // both axes.
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

void ZrSwrdCopy(ZrSwrdSurface& destination, const ZrSwrdSurface& source, const ZrSwrdCopyArgs& args,
                uint8_t transparent, bool skipTransparent) {
    ForBlock(destination, source, args, [&](uint8_t in, int, int, uint8_t& out) {
        // The whole source byte is compared, before the mask is applied.
        if (!skipTransparent || in != transparent)
            out = Masked(in, out, args.mask);
    });
}

void ZrSwrdPatternCopy(ZrSwrdSurface& destination, const ZrSwrdSurface& source,
                       const ZrSwrdCopyArgs& args, uint8_t transparent, bool skipTransparent,
                       const ZrSwrdPattern& pattern) {
    if (!pattern.Valid())
        return;
    // The pattern is looked up by source coordinates, so moving the destination does not shift the
    // stipple against the picture.
    ForBlock(destination, source, args, [&](uint8_t in, int x, int y, uint8_t& out) {
        if ((!skipTransparent || in != transparent) && pattern.Bit(x, y))
            out = Masked(in, out, args.mask);
    });
}

void ZrSwrdBitFieldTransfer(ZrSwrdSurface& destination, const ZrSwrdSurface& source,
                            const ZrSwrdCopyArgs& args, bool skipZero, int sourceShift,
                            int destinationShift, int width) {
    // A width of 0 or less gives an empty field: nothing is kept out of the old pixel or added to
    // it, so it stays the same.
    const int field = width >= 8 ? 255 : (1 << std::max(width, 0)) - 1;
    const uint8_t sourceBits = ShiftLeft8(field, sourceShift);
    const uint8_t keep = uint8_t(~ShiftLeft8(field, destinationShift));
    ForBlock(destination, source, args, [&](uint8_t in, int, int, uint8_t& out) {
        const uint8_t f = in & sourceBits;
        if (skipZero && f == 0)
            return;
        // With width 2, sourceShift 2 and destinationShift 4, F is 3, sourceBits 0x0C and keep
        // 0xCF. A source of 0x0E gives f = 0x0C, shifted to 0x30, and an old pixel of 0x81 becomes
        // 0xB1.
        const uint8_t value = uint8_t((out & keep) | ShiftLeft8(f, width));
        out = Masked(value, out, args.mask);
    });
}

ZrSwrdTextRenderer::ZrSwrdTextRenderer() {
    LOGFONTW face = {};
    // A positive height asks GDI for the cell height; a negative one would mean the character
    // height.
    face.lfHeight = 16;
    face.lfWeight = FW_NORMAL;
    face.lfCharSet = DEFAULT_CHARSET;
    face.lfOutPrecision = OUT_DEFAULT_PRECIS;
    face.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    face.lfQuality = DEFAULT_QUALITY;
    face.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcscpy(face.lfFaceName, L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF");  // MS Gothic
    font = CreateFontIndirectW(&face);
}

ZrSwrdTextRenderer::~ZrSwrdTextRenderer() {
    if (font)
        DeleteObject(font);
}

void ZrSwrdTextRenderer::Draw(ZrSwrdSurface& plane, int x, int y, const char* text, int length,
                              uint8_t ink, uint8_t paper, int mode, uint8_t mask) {
    if (length <= 0 || mode < 1 || mode > 3 || plane.Empty())
        return;
    // Measured on the scratch context, which exists even while it has no pixels.
    HDC measure = scratch.Context();
    if (!measure)
        return;
    HGDIOBJ old = SelectObject(measure, font);
    SIZE extent = {};
    const BOOL measured = GetTextExtentPoint32A(measure, text, length, &extent);
    // The font is taken out again before the surface is resized, and so that it is in no context
    // when the destructor deletes it.
    SelectObject(measure, old);
    if (!measured || extent.cx < 1 || extent.cy < 1)
        return;
    scratch.Size(extent.cx, extent.cy);
    // A surface that did not get exactly the measured size means no text at all, not a cut one.
    if (scratch.Width() != extent.cx || scratch.Height() != extent.cy)
        return;
    scratch.SetColors(ZrSwrdDefaultPalette());
    // The background is filled with 255 and the glyphs are drawn in black over it without a
    // background of their own, so 0 can stand for ink.
    for (int row = 0; row < scratch.Height(); ++row)
        memset(scratch.Row(row), 255, size_t(scratch.Width()));
    // Fetched again, since the context is used after the surface was resized.
    HDC dc = scratch.Context();
    old = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    TextOutA(dc, 0, 0, text, length);
    SelectObject(dc, old);
    // GDI may batch its drawing; the pixels are read directly below, so the batch has to be
    // finished first.
    GdiFlush();
    const uint8_t effective = mask == 0 ? 255 : mask;
    for (int row = 0; row < scratch.Height(); ++row) {
        const int py = y + row;
        if (py < 0 || py >= plane.Height())
            continue;
        const uint8_t* in = scratch.Row(row);
        uint8_t* out = plane.Row(py);
        for (int column = 0; column < scratch.Width(); ++column) {
            const int px = x + column;
            if (px < 0 || px >= plane.Width())
                continue;
            const bool isInk = in[column] == 0;
            // mode works as two bits, 1 for ink and 2 for paper; pixels of a kind not asked for
            // keep the plane's content. Any scratch value other than 0 counts as paper.
            if (isInk && (mode & 1))
                out[px] = Masked(ink, out[px], effective);
            else if (!isInk && (mode & 2))
                out[px] = Masked(paper, out[px], effective);
        }
    }
}

void ZrSwrdLoadPicture(ZrSwrdSurface& plane, IGixFile* file, int64_t maxPixels, RGBQUAD* colors,
                       uint8_t* transparent) {
    // Done before any return, so the caller never keeps colours of an earlier picture.
    memset(colors, 0, 256 * sizeof(RGBQUAD));
    ZrPngImage image = {};
    if (!file || !ZrDecodePng(file, &image, 0))
        return;
    if (image.colorType == PNG_COLOR_TYPE_PALETTE) {
        const int count = std::min(std::max(image.paletteCount, 0), 256);
        for (int i = 0; i < count && image.palette; ++i)
            colors[i] =
                RGBQUAD{image.palette[i].blue, image.palette[i].green, image.palette[i].red, 0};
        // The budget is compared with the limited size, the one the plane would take, in 64 bits
        // so the product cannot overflow.
        int64_t width = image.width, height = image.height;
        ZrSwrdSurface::LimitSize(&width, &height);
        if (width * height <= maxPixels)
            plane.Size(image.width, image.height);
        *transparent = image.firstTransparency;
        if (!plane.Empty() && (image.bitDepth == 8 || image.bitDepth == 4)) {
            // The plane may be smaller than the picture, so both loops stop at the lesser of the
            // two.
            const int rows = std::min<int64_t>(plane.Height(), image.height);
            const int columns = int(std::min<int64_t>(plane.Width(), image.width));
            for (int y = 0; y < rows; ++y) {
                const uint8_t* in = image.rows[y];
                uint8_t* out = plane.Row(y);
                if (image.bitDepth == 8) {
                    memcpy(out, in, size_t(std::min<int64_t>(columns, image.rowBytes)));
                } else {
                    // The high half of a byte is the left pixel: 0xA3 gives 10, then 3.
                    for (int x = 0; x < columns && x / 2 < int64_t(image.rowBytes); ++x)
                        out[x] = (x & 1) ? (in[x / 2] & 0x0F) : (in[x / 2] >> 4);
                }
            }
        }
    }
    // Reached for other colour types too, so every decoded image is released.
    ZrFreePng(&image);
}
