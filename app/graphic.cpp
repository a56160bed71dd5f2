/*
 * Decodes a picture file into one bitmap header, palette and pixel buffer, and paints that bitmap
 * on a device context. LoadFromFile picks a decoder by extension; the decoder has Allocate set the
 * header, clear the palette and size the rows, then fills them bottom-up. An empty pixel buffer is
 * the sign of no picture, so a failed load ends in Reset and the drawing methods then do nothing.
 * LoadPicture is also the fallback for BMP kinds that LoadBmp turns down.
 */
#include "app/graphic.h"

#include <ocidl.h>
#include <olectl.h>

#include <cstring>
#include <cwchar>

#include "app/graphic_stream.h"
#include "base/bindings/png_library.h"
#include "gix/files/local_file.h"

namespace {

// Pictures larger than this many pixels a side are refused.
constexpr int MaxSide = 32768;
// BMP files larger than this are refused before they are read.
constexpr int64_t MaxBmpBytes = 256 << 20;

const wchar_t* Extension(const wchar_t* name) {
    const wchar_t* dot = wcsrchr(name, L'.');
    return dot ? dot : L"";
}

// The top byte is widened before its shift, because as an int it could reach the sign bit.
uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t Le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

}  // namespace

ZrGraphic::ZrGraphic() {
    memset(&info_, 0, sizeof(info_));
    info_.header.biSize = sizeof(BITMAPINFOHEADER);
    info_.header.biPlanes = 1;
}

ZrGraphic::~ZrGraphic() = default;

// The header keeps the last picture's size, so ask Empty() before relying on Header().
void ZrGraphic::Reset() {
    pixels_.clear();
    pixels_.shrink_to_fit();
}

// Bits per row rounded up to whole 32-bit units, in bytes. Five pixels at 24 bits make 120 bits:
// (120 + 31) / 32 = 4 units, so 16 bytes for 15 bytes of colour.
size_t ZrGraphic::Stride() const {
    return ((static_cast<size_t>(info_.header.biWidth) * info_.header.biBitCount + 31) / 32) * 4;
}

bool ZrGraphic::Allocate(int width, int height, int bitCount) {
    // The decoders pass sizes straight from the file and rely on this check for zero, negative and
    // huge sides.
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide)
        return false;
    memset(&info_, 0, sizeof(info_));
    info_.header.biSize = sizeof(BITMAPINFOHEADER);
    info_.header.biWidth = width;
    info_.header.biHeight = height;
    info_.header.biPlanes = 1;
    info_.header.biBitCount = static_cast<WORD>(bitCount);
    info_.header.biCompression = BI_RGB;
    // Stride reads the header, so the fields above must be set first.
    pixels_.assign(Stride() * height, 0);
    return true;
}

bool ZrGraphic::LoadFromFile(IGixFile* file) {
    Reset();
    if (!file)
        return false;
    wchar_t name[MAX_PATH];
    // Sizes here are in bytes. A name that does not fit is refused, since a cut one could lose its
    // extension.
    const uint32_t needed = file->GetFileName(name, sizeof(name));
    if (needed == 0 || needed > sizeof(name))
        return false;
    const wchar_t* ext = Extension(name);
    bool ok = false;
    bool otherKind = false;
    if (_wcsicmp(ext, L".png") == 0)
        ok = LoadPng(file);
    else if (_wcsicmp(ext, L".bmp") == 0)
        // Run-length, 16-bit, bit-field and OS/2 bitmaps: the system's loader.
        ok = LoadBmp(file, &otherKind) || (otherKind && LoadPicture(file));
    else if (_wcsicmp(ext, L".jpg") == 0 || _wcsicmp(ext, L".jpeg") == 0 ||
             _wcsicmp(ext, L".gif") == 0)
        ok = LoadPicture(file);
    // A decoder can fail after Allocate has sized the buffer, for example when a BMP holds too few
    // rows, so the blank pixels are dropped here.
    if (!ok)
        Reset();
    return !pixels_.empty();
}

bool ZrGraphic::LoadFile(const wchar_t* path) {
    ZrGixLocalFile* file = new ZrGixLocalFile;
    bool ok = false;
    if (path && file->Open(path))
        ok = LoadFromFile(file);
    else
        Reset();
    file->Release();
    return ok;
}

// The binding gives every colour type as 8-bit BGR (grey and alpha pictures
// included) or as palette indexes, so any picture libpng reads shows.
bool ZrGraphic::LoadPng(IGixFile* file) {
    ZrPngImage image;
    if (!ZrDecodePng(file, &image, 1))
        return false;
    bool ok = false;
    // Only colour types 2 (BGR) and 3 (palette) are taken; a bitCount of 0 marks the others and
    // fails the check below.
    const int bitCount = image.colorType == 2 ? 24 : image.colorType == 3 ? 8 : 0;
    const size_t rowBytes = static_cast<size_t>(image.width) * bitCount / 8;
    if (bitCount && image.bitDepth == 8 && image.rowBytes >= rowBytes &&
        Allocate(static_cast<int>(image.width), static_cast<int>(image.height), bitCount)) {
        const size_t stride = Stride();
        for (uint32_t y = 0; y < image.height; ++y)
            memcpy(&pixels_[stride * (image.height - 1 - y)], image.rows[y], rowBytes);
        if (bitCount == 8) {
            // Indexes past the file's palette show black, since Allocate cleared the table.
            const int count = image.palette ? image.paletteCount : 0;
            for (int i = 0; i < count && i < 256; ++i) {
                info_.palette[i].rgbRed = image.palette[i].red;
                info_.palette[i].rgbGreen = image.palette[i].green;
                info_.palette[i].rgbBlue = image.palette[i].blue;
            }
            info_.header.biClrUsed = 256;
        }
        ok = true;
    }
    ZrFreePng(&image);
    return ok;
}

// Uncompressed Windows bitmaps of 1, 4, 8, 24 or 32 bits, bottom-up or
// top-down. Pictures of up to 8 bits become 8-bit palette pictures. Other
// kinds of BMP (another header, compression or depth) set *otherKind.
bool ZrGraphic::LoadBmp(IGixFile* file, bool* otherKind) {
    *otherKind = false;
    const int64_t size = file->GetSize();
    // 54 bytes are the 14-byte file header and a 40-byte info header, so the fixed fields read
    // below lie inside the data.
    if (size < 54 || size > MaxBmpBytes || file->Seek(0, GixSeekBegin) != 0)
        return false;
    std::vector<unsigned char> data(static_cast<size_t>(size));
    if (file->Read(data.data(), static_cast<uint32_t>(size)) != static_cast<uint32_t>(size))
        return false;
    const unsigned char* p = data.data();
    const uint32_t offBits = Le32(p + 10);
    const uint32_t headerSize = Le32(p + 14);
    if (p[0] != 'B' || p[1] != 'M' || headerSize > size - 14)
        return false;
    if (headerSize < 40) {
        *otherKind = true;
        return false;
    }
    const int32_t width = static_cast<int32_t>(Le32(p + 18));
    const int32_t rawHeight = static_cast<int32_t>(Le32(p + 22));
    const int bitCount = Le16(p + 28);
    const uint32_t compression = Le32(p + 30);
    uint32_t colours = Le32(p + 46);
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (rawHeight == INT32_MIN)
        return false;
    if (compression != BI_RGB ||
        (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 24 && bitCount != 32)) {
        *otherKind = true;
        return false;
    }
    const bool topDown = rawHeight < 0;
    const int height = topDown ? -rawHeight : rawHeight;
    if (!Allocate(width, height, bitCount <= 8 ? 8 : bitCount))
        return false;
    // The file's rows are padded at their own depth: 10 pixels at 4 bits take 8 bytes here, but 12
    // in the 8-bit target. The offset is compared first so that the subtraction cannot wrap.
    const size_t sourceStride = ((static_cast<size_t>(width) * bitCount + 31) / 32) * 4;
    if (offBits > size || sourceStride * height > static_cast<size_t>(size) - offBits)
        return false;
    if (bitCount <= 8) {
        const uint32_t most = 1u << bitCount;
        // A count of 0 means the full table, 16 entries at 4 bits. After a 40-byte header those 64
        // bytes run from 54 to 118, so the pixels may not start before 118.
        if (colours == 0 || colours > most)
            colours = most;
        const size_t paletteAt = 14 + headerSize;
        if (paletteAt + 4 * colours > offBits)
            return false;
        memcpy(info_.palette, p + paletteAt, 4 * colours);
        for (uint32_t i = 0; i < colours; ++i)
            info_.palette[i].rgbReserved = 0;
        info_.header.biClrUsed = 256;
    }
    const size_t stride = Stride();
    for (int row = 0; row < height; ++row) {
        // Rows of the file in bottom-up order.
        const unsigned char* source =
            p + offBits + sourceStride * (topDown ? height - 1 - row : row);
        unsigned char* target = &pixels_[stride * row];
        if (bitCount >= 8) {
            memcpy(target, source, static_cast<size_t>(width) * bitCount / 8);
            continue;
        }
        const int perByte = 8 / bitCount;
        const int mask = (1 << bitCount) - 1;
        for (int x = 0; x < width; ++x) {
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives shift 4 and x =
            // 1 gives shift 0; at 1 bit, x = 10 reads byte 1 with shift 5.
            const int shift = 8 - bitCount * (x % perByte + 1);
            target[x] = static_cast<unsigned char>((source[x / perByte] >> shift) & mask);
        }
    }
    return true;
}

// JPEG, GIF and the BMPs of other kinds through the system's picture
// loader, read back as a 32-bit bitmap.
bool ZrGraphic::LoadPicture(IGixFile* file) {
    const int64_t size = file->GetSize();
    // OleLoadPicture takes the size as a LONG. The rewind matters after LoadBmp, which has already
    // read the file.
    if (size <= 0 || size > LONG_MAX || file->Seek(0, GixSeekBegin) != 0)
        return false;
    ZrStream* stream = new ZrStream(file);
    IPicture* picture = nullptr;
    const HRESULT result = OleLoadPicture(stream, static_cast<LONG>(size), FALSE, IID_IPicture,
                                          reinterpret_cast<void**>(&picture));
    stream->Release();
    if (FAILED(result) || !picture)
        return false;
    bool ok = false;
    OLE_HANDLE handle = 0;
    BITMAP bitmap;
    // The handle belongs to the picture, so the pixels are copied out before picture->Release.
    // GetObjectW fills a whole BITMAP only for a bitmap handle, which rules out other picture
    // types.
    if (SUCCEEDED(picture->get_Handle(&handle)) && handle &&
        GetObjectW(reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)), sizeof(bitmap),
                   &bitmap) == sizeof(bitmap) &&
        Allocate(bitmap.bmWidth, bitmap.bmHeight, 32)) {
        HDC screen = GetDC(nullptr);
        const int lines =
            GetDIBits(screen, reinterpret_cast<HBITMAP>(static_cast<UINT_PTR>(handle)), 0,
                      static_cast<UINT>(bitmap.bmHeight), pixels_.data(),
                      reinterpret_cast<BITMAPINFO*>(&info_), DIB_RGB_COLORS);
        ReleaseDC(nullptr, screen);
        // The header may have been rewritten by the call; keep ours.
        info_.header.biSize = sizeof(BITMAPINFOHEADER);
        info_.header.biBitCount = 32;
        info_.header.biCompression = BI_RGB;
        if (lines > 0) {
            // Height and buffer shrink together to the rows delivered, because GetPixel and the
            // drawing calls go by biHeight.
            info_.header.biHeight = lines;
            pixels_.resize(Stride() * lines);
            ok = true;
        }
    }
    picture->Release();
    return ok;
}

void ZrGraphic::Draw(HDC dc, int x, int y) const {
    if (pixels_.empty())
        return;
    const BITMAPINFOHEADER& h = info_.header;
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(h.biWidth), static_cast<DWORD>(h.biHeight), 0, 0,
                      0, static_cast<UINT>(h.biHeight), pixels_.data(),
                      reinterpret_cast<const BITMAPINFO*>(&info_), DIB_RGB_COLORS);
}

void ZrGraphic::StretchDraw(HDC dc, const RECT& rect) const {
    if (pixels_.empty())
        return;
    const BITMAPINFOHEADER& h = info_.header;
    SetStretchBltMode(dc, HALFTONE);
    // Windows asks for the brush origin to be set after HALFTONE is selected.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, 0, 0,
                  h.biWidth, h.biHeight, pixels_.data(),
                  reinterpret_cast<const BITMAPINFO*>(&info_), DIB_RGB_COLORS, SRCCOPY);
}

COLORREF ZrGraphic::GetPixel(int x, int y) const {
    const BITMAPINFOHEADER& h = info_.header;
    if (pixels_.empty() || x < 0 || y < 0 || x >= h.biWidth || y >= h.biHeight)
        return 0;
    // Memory row 0 is the bottom one: at height 10, y = 0 reads row 9. Colours are stored blue,
    // green, red, hence the falling offsets below.
    const unsigned char* row = &pixels_[Stride() * (h.biHeight - 1 - y)];
    switch (h.biBitCount) {
    case 8: {
        const RGBQUAD& c = info_.palette[row[x]];
        return RGB(c.rgbRed, c.rgbGreen, c.rgbBlue);
    }
    case 24: return RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    case 32: return RGB(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    default: return 0;
    }
}
