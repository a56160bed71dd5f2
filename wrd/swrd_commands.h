// The Sherry WRD command executor: the script's palettes and planes and the
// commands that draw with them onto the screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "wrd/swrd_draw.h"
#include "wrd/swrd_script.h"
#include "wrd/swrd_surface.h"

struct ZrSwrdPalette {
    uint16_t id = 0;
    RGBQUAD colors[256] = {};
};

struct ZrSwrdPlane {
    ZrSwrdSurface surface;
    uint16_t id = 0;
    uint8_t transparent = 0;
};

class ZrSwrdCommands {
public:
    // Pixels all planes of a script may hold together: eight planes of the
    // largest size, or a few hundred screens. A plane beyond it stays empty,
    // as one whose pixels could not be made, so a script cannot exhaust the
    // player's memory however many planes it asks for.
    static constexpr int64_t MaxPlanePixels = 8 * ZrSwrdSurface::MaxPixels;

    // The screen and the picture list stay the caller's.
    ZrSwrdCommands(ZrSwrdSurface* screen, const ZrSwrdPictureList* pictures);
    ZrSwrdCommands(const ZrSwrdCommands&) = delete;
    ZrSwrdCommands& operator=(const ZrSwrdCommands&) = delete;

    // Runs one command (bit 7 cleared) on its operands; commands without a
    // meaning here do nothing.
    void Execute(uint8_t command, const ZrSwrdOperands& operands);
    // Frees every plane and palette.
    void Reset();

    // Told the screen area (right and bottom excluded) that a show or put
    // command changed, to bring it to the window.
    std::function<void(const RECT& area)> onScreenChanged;

    const ZrSwrdPalette* FindPalette(uint16_t id) const;
    const ZrSwrdPlane* FindPlane(uint16_t id) const;
    size_t PaletteCount() const { return palettes.size(); }
    size_t PlaneCount() const { return planes.size(); }
    int64_t PlanePixels() const { return planePixels; }

private:
    ZrSwrdPalette* Palette(uint16_t id);
    ZrSwrdPlane* Plane(uint16_t id);
    // Sizes a plane within the pixel budget.
    void SizePlane(ZrSwrdPlane& plane, int64_t width, int64_t height);
    void RemovePlane(size_t index);

    void CreatePalettes(const ZrSwrdOperands& operands);
    void DeletePalettes(const ZrSwrdOperands& operands);
    void ShowPalette(const ZrSwrdOperands& operands);
    void SetColours(const ZrSwrdOperands& operands);
    void MixPalettes(const ZrSwrdOperands& operands);
    void CopyPalette(const ZrSwrdOperands& operands);
    void CopySelectedColours(const ZrSwrdOperands& operands);
    void RemapColours(const ZrSwrdOperands& operands);
    void CreatePlanes(const ZrSwrdOperands& operands);
    void DeletePlanes(const ZrSwrdOperands& operands);
    void LoadPicture(const ZrSwrdOperands& operands);
    void DrawText(const ZrSwrdOperands& operands);
    void FillRectangle(const ZrSwrdOperands& operands);
    void DrawLine(uint8_t command, const ZrSwrdOperands& operands);
    void CopyPlane(uint8_t command, const ZrSwrdOperands& operands);
    void BitFieldTransfer(const ZrSwrdOperands& operands);
    void CopyToScreen(uint8_t command, const ZrSwrdOperands& operands);
    void ScreenChanged(int dx, int dy, int width, int height);

    ZrSwrdSurface* screen;
    const ZrSwrdPictureList* pictures;
    std::vector<std::unique_ptr<ZrSwrdPalette>> palettes;
    std::vector<std::unique_ptr<ZrSwrdPlane>> planes;
    int64_t planePixels = 0;
    ZrSwrdTextRenderer text;
};
