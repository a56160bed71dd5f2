/*
 * Executes numbered drawing commands on a set of palettes and planes, both found by 16-bit ids,
 * and on one screen surface. Execute picks the handler, which reads its operands at fixed byte
 * offsets. Palettes and planes must be created, or come from LoadPicture, before other commands
 * can use them; drawing goes to planes and becomes visible when CopyToScreen copies a plane to the
 * screen and ScreenChanged reports the area. planePixels holds the total area of the planes, so
 * each path that sizes, adds or removes one must keep it in step.
 */
#include "wrd/swrd_commands.h"

#include <algorithm>
#include <cstring>

namespace {

// Size of the stack buffer in DrawText; longer text is cut there.
constexpr uint32_t MaxTextBytes = 4096;

int64_t Area(const ZrSwrdSurface& surface) {
    return int64_t(surface.Width()) * surface.Height();
}

// x shr count and x shl count for counts that may exceed the type's width.
inline int ShiftRight(int value, int count) {
    // The counts are operand bytes and can reach 255, while shifting an int by its width or more
    // is undefined. Palette indexes lie below 256, so bits moved that far do not matter.
    return count >= 16 ? 0 : value >> count;
}
inline int ShiftLeft(int value, int count) {
    return count >= 16 ? 0 : value << count;
}

// The copies between planes: the mask at +4, then from rect on the source
// rectangle x1, y1, x2, y2 and the destination x, y.
ZrSwrdCopyArgs CopyArgs(const ZrSwrdOperands& operands, uint32_t rect) {
    ZrSwrdCopyArgs args;
    args.mask = operands.At(4);
    args.x1 = operands.U16(rect);
    args.y1 = operands.U16(rect + 2);
    // The far corner is part of the rectangle: CopyToScreen computes it as start + size - 1.
    args.x2 = operands.U16(rect + 4);
    args.y2 = operands.U16(rect + 6);
    args.dx = operands.U16(rect + 8);
    args.dy = operands.U16(rect + 10);
    return args;
}

}  // namespace

ZrSwrdCommands::ZrSwrdCommands(ZrSwrdSurface* screen, const ZrSwrdPictureList* pictures)
    : screen(screen), pictures(pictures) {}

// The pixel count must go to zero together with the planes, or the budget would stay used up. The
// screen keeps its picture.
void ZrSwrdCommands::Reset() {
    palettes.clear();
    planes.clear();
    planePixels = 0;
}

// Null for an unknown id, which handlers take as a reason to do nothing. The palettes are separate
// heap objects, so a pointer stays valid when the list grows, until that palette is deleted.
const ZrSwrdPalette* ZrSwrdCommands::FindPalette(uint16_t id) const {
    for (const auto& palette : palettes)
        if (palette->id == id)
            return palette.get();
    return nullptr;
}

const ZrSwrdPlane* ZrSwrdCommands::FindPlane(uint16_t id) const {
    for (const auto& plane : planes)
        if (plane->id == id)
            return plane.get();
    return nullptr;
}

ZrSwrdPalette* ZrSwrdCommands::Palette(uint16_t id) {
    // The cast only removes the const that the shared lookup added; the object itself is not
    // const.
    return const_cast<ZrSwrdPalette*>(FindPalette(id));
}

ZrSwrdPlane* ZrSwrdCommands::Plane(uint16_t id) {
    return const_cast<ZrSwrdPlane*>(FindPlane(id));
}

// Leaves the surface as it was when the new size would exceed the budget. The old area is taken
// off first, so going from 100 x 100 to 200 x 200 needs room for 30000 more pixels, not 40000.
void ZrSwrdCommands::SizePlane(ZrSwrdPlane& plane, int64_t width, int64_t height) {
    ZrSwrdSurface::LimitSize(&width, &height);
    if (planePixels - Area(plane.surface) + width * height > MaxPlanePixels)
        return;
    planePixels -= Area(plane.surface);
    plane.surface.Size(width, height);
    // Counted from the surface itself, so that the total follows the size it really has.
    planePixels += Area(plane.surface);
}

void ZrSwrdCommands::RemovePlane(size_t index) {
    // Must precede the erase, which destroys the surface that is measured.
    planePixels -= Area(planes[index]->surface);
    planes.erase(planes.begin() + ptrdiff_t(index));
}

// Nothing is reported back: an unknown command, or one whose palette or plane does not exist,
// simply has no effect.
void ZrSwrdCommands::Execute(uint8_t command, const ZrSwrdOperands& operands) {
    switch (command) {
    case 0x21: return CreatePalettes(operands);
    case 0x22: return DeletePalettes(operands);
    case 0x25: return CreatePlanes(operands);
    case 0x26: return DeletePlanes(operands);
    case 0x27: return LoadPicture(operands);
    case 0x31: return ShowPalette(operands);
    case 0x35:
    case 0x36: return CopyToScreen(command, operands);
    case 0x41: return SetColours(operands);
    case 0x42: return MixPalettes(operands);
    case 0x43: return CopyPalette(operands);
    case 0x44: return CopySelectedColours(operands);
    case 0x45: return RemapColours(operands);
    case 0x51: return DrawText(operands);
    case 0x52: return FillRectangle(operands);
    case 0x53:
    case 0x54:
    case 0x55: return DrawLine(command, operands);
    case 0x61:
    case 0x62: return CopyPlane(command, operands);
    case 0x63: return BitFieldTransfer(operands);
    default: return;
    }
}

void ZrSwrdCommands::CreatePalettes(const ZrSwrdOperands& operands) {
    // Ids are two bytes each, and an odd byte at the end is ignored: length 5 gives the ids at 0
    // and 2.
    for (uint32_t i = 0; i + 1 < operands.length; i += 2) {
        const uint16_t id = operands.U16(i);
        // An existing palette keeps its colours, and ids stay unique, which the lookups and
        // deletions rely on.
        if (FindPalette(id))
            continue;
        auto palette = std::make_unique<ZrSwrdPalette>();
        palette->id = id;
        palettes.push_back(std::move(palette));
    }
}

void ZrSwrdCommands::DeletePalettes(const ZrSwrdOperands& operands) {
    for (uint32_t i = 0; i + 1 < operands.length; i += 2) {
        const uint16_t id = operands.U16(i);
        auto found = std::find_if(palettes.begin(), palettes.end(),
                                  [id](const auto& palette) { return palette->id == id; });
        if (found != palettes.end())
            palettes.erase(found);
    }
}

void ZrSwrdCommands::ShowPalette(const ZrSwrdOperands& operands) {
    // Hands the colours to the screen at this moment; a handler that changes the palette later
    // does not call the screen, so it takes another 0x31 to show them.
    if (const ZrSwrdPalette* palette = FindPalette(operands.U16(0)))
        screen->SetColors(palette->colors);
}

void ZrSwrdCommands::SetColours(const ZrSwrdOperands& operands) {
    ZrSwrdPalette* palette = Palette(operands.U16(0));
    if (!palette || operands.length < 3)
        return;
    // Records of four bytes follow the id: index, red, green, blue. Length 10 sets two entries,
    // from offsets 2 and 6.
    for (uint32_t at = 2; at < operands.length; at += 4) {
        RGBQUAD& entry = palette->colors[operands.At(at)];
        entry.rgbRed = operands.At(at + 1);
        entry.rgbGreen = operands.At(at + 2);
        entry.rgbBlue = operands.At(at + 3);
    }
}

// Builds palette D from weighted sums of colours in A and B. The index of each D entry is split
// into two bit fields, one selecting the colour in A and the other the one in B.
void ZrSwrdCommands::MixPalettes(const ZrSwrdOperands& operands) {
    const ZrSwrdPalette* a = FindPalette(operands.U16(0));
    const ZrSwrdPalette* b = FindPalette(operands.U16(2));
    ZrSwrdPalette* d = Palette(operands.U16(4));
    const int shiftA = operands.At(6), widthA = operands.At(7), placeA = operands.At(8);
    const int shiftB = operands.At(9), widthB = operands.At(10), placeB = operands.At(11);
    const int percentA = operands.At(12), percentB = operands.At(13);
    // Widths above 8 have no field to take; such a record is ignored.
    if (!a || !b || !d || widthA > 8 || widthB > 8)
        return;
    // A width of 4 gives 255 >> 4 = 15, four set bits; a width of 0 gives 0, so that source always
    // supplies its entry 0.
    const int fieldA = 255 >> (8 - widthA), fieldB = 255 >> (8 - widthB);
    const int used = ShiftLeft(fieldA, placeA) | ShiftLeft(fieldB, placeB);
    // Entry by entry in index order: where D is A or B, an entry written
    // before is what a later index reads.
    const ZrSwrdPalette& sourceA = *a;
    const ZrSwrdPalette& sourceB = *b;
    for (int i = 0; i < 256; ++i) {
        // Entries with a bit outside both placed fields stay as they are: with used = 15 only
        // entries 0 to 15 are written.
        if ((i & used) != i)
            continue;
        // With 4-bit fields at shifts 0 for A and 4 for B, entry 0x35 mixes colour 5 of A with
        // colour 3 of B.
        const int ia = ShiftRight(i & ShiftLeft(fieldA, shiftA), shiftA) & 255;
        const int ib = ShiftRight(i & ShiftLeft(fieldB, shiftB), shiftB) & 255;
        const RGBQUAD& ca = sourceA.colors[ia];
        const RGBQUAD& cb = sourceB.colors[ib];
        auto mix = [&](BYTE x, BYTE y) {
            // The percentages need not add up to 100, hence the limit: 200 and 100 at 50 each give
            // 150, at 100 each they would give 300 and become 255.
            return BYTE(std::min(255, (x * percentA + y * percentB) / 100));
        };
        RGBQUAD& out = d->colors[i];
        out.rgbRed = mix(ca.rgbRed, cb.rgbRed);
        out.rgbGreen = mix(ca.rgbGreen, cb.rgbGreen);
        out.rgbBlue = mix(ca.rgbBlue, cb.rgbBlue);
    }
}

void ZrSwrdCommands::CopyPalette(const ZrSwrdOperands& operands) {
    const ZrSwrdPalette* source = FindPalette(operands.U16(0));
    ZrSwrdPalette* destination = Palette(operands.U16(2));
    // memmove, because both ids may name the same palette.
    if (source && destination)
        memmove(destination->colors, source->colors, sizeof(source->colors));
}

void ZrSwrdCommands::CopySelectedColours(const ZrSwrdOperands& operands) {
    const ZrSwrdPalette* source = FindPalette(operands.U16(0));
    ZrSwrdPalette* destination = Palette(operands.U16(2));
    // Two ids and a 32-byte mask with one bit for each of the 256 entries make 36 bytes.
    if (!source || !destination || operands.length < 36)
        return;
    for (int i = 0; i < 256; ++i) {
        // The lowest bit of a byte stands for its first entry: entry 10 is bit 2 of the byte at
        // offset 5.
        if (!((operands.At(4 + uint32_t(i / 8)) >> (i % 8)) & 1))
            continue;
        destination->colors[i].rgbRed = source->colors[i].rgbRed;
        destination->colors[i].rgbGreen = source->colors[i].rgbGreen;
        destination->colors[i].rgbBlue = source->colors[i].rgbBlue;
    }
}

void ZrSwrdCommands::RemapColours(const ZrSwrdOperands& operands) {
    const ZrSwrdPalette* source = FindPalette(operands.U16(0));
    ZrSwrdPalette* destination = Palette(operands.U16(2));
    if (!source || !destination || operands.length < 5)
        return;
    // Pair by pair: where the source is the destination, a pair reads what
    // the pairs before it wrote.
    for (uint32_t at = 4; at < operands.length; at += 2)
        destination->colors[operands.At(at + 1)] = source->colors[operands.At(at)];
}

void ZrSwrdCommands::CreatePlanes(const ZrSwrdOperands& operands) {
    // Seven bytes for each plane: id, width, height and the colour, which both fills the plane and
    // becomes its transparent colour.
    for (uint32_t at = 0; at < operands.length; at += 7) {
        const uint16_t id = operands.U16(at);
        // An existing plane keeps its size and drawing.
        if (FindPlane(id))
            continue;
        const uint8_t colour = operands.At(at + 6);
        auto plane = std::make_unique<ZrSwrdPlane>();
        plane->id = id;
        plane->transparent = colour;
        SizePlane(*plane, operands.U16(at + 2), operands.U16(at + 4));
        // Uses the surface's real size, since SizePlane may have limited or refused the one asked
        // for. The far corner is inclusive, hence the - 1.
        ZrSwrdFill(plane->surface, 0, 0, plane->surface.Width() - 1, plane->surface.Height() - 1,
                   colour, 0);
        planes.push_back(std::move(plane));
    }
}

void ZrSwrdCommands::DeletePlanes(const ZrSwrdOperands& operands) {
    for (uint32_t i = 0; i + 1 < operands.length; i += 2) {
        const uint16_t id = operands.U16(i);
        for (size_t index = 0; index < planes.size(); ++index) {
            if (planes[index]->id == id) {
                RemovePlane(index);
                // Ids are unique, so the search can end here, before it goes on with an index that
                // the erase has shifted.
                break;
            }
        }
    }
}

void ZrSwrdCommands::LoadPicture(const ZrSwrdOperands& operands) {
    if (operands.length < 5 || operands.length > 523)
        return;
    const uint16_t planeId = operands.U16(0), paletteId = operands.U16(2);
    wchar_t name[260];
    ZrSwrdPictureName(operands, name);
    // A missing list or file does not end the command: the loader gets null, and the plane and
    // palette are still replaced or made.
    IGixFile* file = pictures ? pictures->Find(name) : nullptr;

    // The old plane's pixels count until it is freed, after the new one is made.
    size_t oldIndex = planes.size();
    for (size_t index = 0; index < planes.size(); ++index) {
        if (planes[index]->id == planeId) {
            oldIndex = index;
            break;
        }
    }
    auto plane = std::make_unique<ZrSwrdPlane>();
    plane->id = planeId;
    RGBQUAD colors[256];
    // The pixel budget passed here is what the other planes and the old one leave free.
    ZrSwrdLoadPicture(plane->surface, file, MaxPlanePixels - planePixels, colors,
                      &plane->transparent);
    planePixels += Area(plane->surface);
    if (oldIndex < planes.size()) {
        // The new plane takes the old one's place in the list. After the swap the local pointer
        // holds the old plane, so its area is what comes off the count, and it is freed on return.
        std::swap(planes[oldIndex], plane);
        planePixels -= Area(plane->surface);
    } else {
        planes.push_back(std::move(plane));
    }

    // The picture's colours go into an existing palette of this id, or a new one is added for it.
    ZrSwrdPalette* palette = Palette(paletteId);
    if (!palette) {
        palettes.push_back(std::make_unique<ZrSwrdPalette>());
        palette = palettes.back().get();
        palette->id = paletteId;
    }
    memcpy(palette->colors, colors, sizeof(colors));
}

void ZrSwrdCommands::DrawText(const ZrSwrdOperands& operands) {
    ZrSwrdPlane* plane = Plane(operands.U16(0));
    if (!plane || operands.length < 11)
        return;
    char bytes[MaxTextBytes];
    int length = 0;
    // The text runs from offset 10 to a zero byte, the end of the operands or the full buffer. It
    // is not terminated; Draw gets its length.
    for (uint32_t at = 10; at < operands.length && length < int(MaxTextBytes); ++at) {
        const uint8_t byte = operands.At(at);
        if (!byte)
            break;
        bytes[length++] = char(byte);
    }
    text.Draw(plane->surface, operands.U16(6), operands.U16(8), bytes, length, operands.At(4),
              operands.At(5), operands.At(3), operands.At(2));
}

void ZrSwrdCommands::FillRectangle(const ZrSwrdOperands& operands) {
    if (ZrSwrdPlane* plane = Plane(operands.U16(0)))
        ZrSwrdFill(plane->surface, operands.U16(3), operands.U16(5), operands.U16(7),
                   operands.U16(9), operands.At(11), operands.At(2));
}

void ZrSwrdCommands::DrawLine(uint8_t command, const ZrSwrdOperands& operands) {
    ZrSwrdPlane* plane = Plane(operands.U16(0));
    if (!plane)
        return;
    const uint8_t mask = operands.At(2);
    // The vertical and horizontal forms need three coordinates and have their colour at 9; the
    // general line has a fourth coordinate there and its colour at 11.
    const int a = operands.U16(3), b = operands.U16(5), c = operands.U16(7);
    if (command == 0x53)
        ZrSwrdVerticalLine(plane->surface, a, b, c, operands.At(9), mask);
    else if (command == 0x54)
        ZrSwrdHorizontalLine(plane->surface, a, b, c, operands.At(9), mask);
    else
        ZrSwrdLine(plane->surface, a, b, c, operands.U16(9), operands.At(11), mask);
}

void ZrSwrdCommands::CopyPlane(uint8_t command, const ZrSwrdOperands& operands) {
    const ZrSwrdPlane* source = FindPlane(operands.U16(0));
    ZrSwrdPlane* destination = Plane(operands.U16(2));
    if (!source || !destination)
        return;
    // The rectangle and destination take the 12 bytes from 6 to 17, so the pattern of 0x62 begins
    // at 18.
    const ZrSwrdCopyArgs args = CopyArgs(operands, 6);
    const bool transparent = operands.At(5) != 0;
    if (command == 0x61) {
        ZrSwrdCopy(destination->surface, source->surface, args, source->transparent, transparent);
        return;
    }
    ZrSwrdPattern pattern;
    pattern.width = operands.At(18);
    pattern.height = operands.At(19);
    // Rows are padded to whole bytes: a width of 10 gives 2 bytes, and with a height of 3 the
    // pattern takes the 6 bytes from 20 to 25.
    pattern.rowBytes = uint8_t((pattern.width + 7) / 8);
    pattern.rows.resize(size_t(pattern.rowBytes) * pattern.height);
    for (size_t i = 0; i < pattern.rows.size(); ++i)
        pattern.rows[i] = operands.At(uint32_t(20 + i));
    ZrSwrdPatternCopy(destination->surface, source->surface, args, source->transparent, transparent,
                      pattern);
}

void ZrSwrdCommands::BitFieldTransfer(const ZrSwrdOperands& operands) {
    const ZrSwrdPlane* source = FindPlane(operands.U16(0));
    ZrSwrdPlane* destination = Plane(operands.U16(2));
    if (!source || !destination)
        return;
    // Four single-byte settings at 5 to 8 push the rectangle back to offset 9, while the mask
    // stays at 4 as in the other plane copies.
    ZrSwrdBitFieldTransfer(destination->surface, source->surface, CopyArgs(operands, 9),
                           operands.At(5) != 0, operands.At(6), operands.At(7), operands.At(8));
}

// 0x35 shows the plane's screen-sized region from (x, y) at the screen's
// origin; 0x36 puts a region of a given size at a given place.
void ZrSwrdCommands::CopyToScreen(uint8_t command, const ZrSwrdOperands& operands) {
    const ZrSwrdPlane* plane = FindPlane(operands.U16(0));
    if (!plane)
        return;
    ZrSwrdCopyArgs args;
    args.x1 = operands.U16(2);
    args.y1 = operands.U16(4);
    int width = ZrSwrdScreenWidth, height = ZrSwrdScreenHeight;
    if (command == 0x36) {
        args.dx = operands.U16(6);
        args.dy = operands.U16(8);
        width = operands.U16(10);
        height = operands.U16(12);
    }
    // Inclusive corners: from x 10 a width of 4 ends at column 13.
    args.x2 = args.x1 + width - 1;
    args.y2 = args.y1 + height - 1;
    ZrSwrdCopy(*screen, plane->surface, args, 0, false);
    ScreenChanged(args.dx, args.dy, width, height);
}

// Reports the changed part of the screen, with right and bottom one past the last pixel.
// IntersectRect clips it and returns false for an empty result, so a copy of zero size or wholly
// off the screen calls nobody.
void ZrSwrdCommands::ScreenChanged(int dx, int dy, int width, int height) {
    RECT area = {dx, dy, dx + width, dy + height};
    const RECT whole = {0, 0, ZrSwrdScreenWidth, ZrSwrdScreenHeight};
    if (onScreenChanged && IntersectRect(&area, &area, &whole))
        onScreenChanged(area);
}
