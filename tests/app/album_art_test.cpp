// Album art: pictures decoded into device-independent bitmaps (fixtures from
// tests/fixtures/make_album_art_fixtures.py, whose pixel formulas are computed
// again here), the stream the system's picture loader reads, and the ranking
// of a song's pictures over a folder held in memory.
#include <gtest/gtest.h>

#include <windows.h>

#include <olectl.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/album_art_list.h"
#include "app/graphic.h"
#include "app/graphic_stream.h"
#include "gix/abi/gix_unknown_impl.h"
#include "gix/files/memory_file.h"
#include "media/media_info.h"
#include "tests/app/album_art_hooks.h"

namespace {

// The folder comes from the environment, or is the current one when the variable is not set. Each
// char is widened as it stands, so the folder's path is expected to be plain ASCII.
std::wstring Fixture(const wchar_t* name) {
    const char* folder = std::getenv("ORVAN_ALBUM_ART_FIXTURES");
    std::string text = folder ? folder : ".";
    return std::wstring(text.begin(), text.end()) + L"\\" + name;
}

// Over the 5 x 3 pictures red stays within 1 to 101 and blue within 158 to 200, so nothing
// overflows a byte and swapped channels show up. Every pixel differs from its neighbours, which
// also reveals a flipped or shifted picture.
COLORREF TrueColour(int x, int y) {
    return RGB(25 * x + 1, 25 * y + 2, 200 - 10 * x - y);
}
// The index wraps at the number of colours: with 7 of them, pixel (4, 2) has index 8 % 7 = 1 and
// the colour (10, 15, 240).
COLORREF PaletteOf(int colours, int x, int y) {
    const int i = (x + 2 * y) % colours;
    return RGB(10 * i, 15 * i, 255 - 15 * i);
}
COLORREF Palette7(int x, int y) {
    return PaletteOf(7, x, y);
}
COLORREF Palette4(int x, int y) {
    return PaletteOf(4, x, y);
}
// The largest value is 40 * 4 + 7 * 2 = 174. Pixel (0, 0) is black, the same as an empty picture
// returns, so the other pixels have to prove the decoding.
COLORREF Grey(int x, int y) {
    const int v = 40 * x + 7 * y;
    return RGB(v, v, v);
}

// One file with what it must decode to. The bit count is that of the decoded bitmap and not of the
// file: palette4.bmp ends up with 8 bits and palette.gif with 32.
struct DecodeCase {
    const wchar_t* file;
    int bitCount;  // 0: nothing decodes
    COLORREF (*pixel)(int x, int y);
    int tolerance = 0;  // per channel: 16-bit pictures keep 5 or 6 bits of each
};

// The channels are bytes that are promoted to int, so a difference can go negative without
// wrapping. Keeping 5 bits loses the lowest three: 101 may come back as 96, which is 5 off and
// within a tolerance of 7.
bool Near(COLORREF got, COLORREF wanted, int tolerance) {
    return std::abs(GetRValue(got) - GetRValue(wanted)) <= tolerance &&
           std::abs(GetGValue(got) - GetGValue(wanted)) <= tolerance &&
           std::abs(GetBValue(got) - GetBValue(wanted)) <= tolerance;
}

// One picture object through every case, so a failure after a success must
// leave it empty rather than showing the previous picture.
TEST(AlbumArtGraphic, DecodesEachFormatIntoABitmap) {
    const DecodeCase cases[] = {
        {L"rgb.png", 24, TrueColour},
        {L"palette.png", 8, Palette7},
        {L"truncated.bmp", 0, nullptr},
        {L"palette_alpha.png", 8, Palette7},
        {L"grey.png", 24, Grey},
        {L"rgb24.bmp", 24, TrueColour},
        {L"named.txt", 0, nullptr},
        {L"rgb32_top_down.bmp", 32, TrueColour},
        {L"palette8.bmp", 8, Palette7},
        {L"missing.png", 0, nullptr},
        {L"palette4.bmp", 8, Palette7},
        {L"palette.gif", 32, Palette4},
        // Run-length, 16-bit, bit-field and OS/2 BMPs (the system's loader).
        {L"rle8.bmp", 32, Palette7},
        {L"rle4.bmp", 32, Palette7},
        {L"rgb555.bmp", 32, TrueColour, 7},
        {L"bitfields565.bmp", 32, TrueColour, 7},
        {L"os2_rgb24.bmp", 32, TrueColour},
        {L"os2_palette8.bmp", 32, Palette7},
    };
    ZrGraphic graphic;
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "file " << std::string(c.file, c.file + wcslen(c.file)));
        const bool loaded = graphic.LoadFile(Fixture(c.file).c_str());
        ASSERT_EQ(loaded, c.bitCount != 0);
        EXPECT_EQ(graphic.Empty(), !loaded);
        if (!loaded) {
            // An empty picture answers 0 for a pixel; the header and size checks below are for
            // loaded ones only.
            EXPECT_EQ(graphic.GetPixel(0, 0), 0u);
            continue;
        }
        const BITMAPINFOHEADER& h = graphic.Header();
        EXPECT_EQ(h.biWidth, 5);
        EXPECT_EQ(h.biHeight, 3);
        EXPECT_EQ(h.biBitCount, c.bitCount);
        // An 8-bit bitmap carries a full table of 256 colours, even where the picture uses 7 or
        // the file held 4 bits per pixel.
        EXPECT_EQ(h.biClrUsed, c.bitCount == 8 ? 256u : 0u);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 5; ++x)
                EXPECT_PRED3(Near, graphic.GetPixel(x, y), c.pixel(x, y), c.tolerance)
                    << "x " << x << " y " << y;
        }
        // The picture ends at column 4 and row 2, so these are the first positions outside it.
        // They must give 0 and not a pixel of the next row.
        EXPECT_EQ(graphic.GetPixel(5, 0), 0u);
        EXPECT_EQ(graphic.GetPixel(0, 3), 0u);
        EXPECT_EQ(graphic.GetPixel(-1, 0), 0u);
    }
}

TEST(AlbumArtGraphic, DrawsUnstretchedAndStretched) {
    ZrGraphic graphic;
    ASSERT_TRUE(graphic.LoadFile(Fixture(L"palette.png").c_str()));
    BITMAPINFO info = {};
    // The negative height makes the target top-down. At 32 bits it keeps colours exactly, so the
    // pixels can be compared without a tolerance.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 20, -12, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP target = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(target, nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    RECT all = {0, 0, 20, 12};
    // The black ground makes a pixel that was never drawn read as 0.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));

    graphic.Draw(dc, 2, 1);
    // GDI may hold drawing calls back in a batch; this makes sure they are done before the pixels
    // are read.
    GdiFlush();
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(::GetPixel(dc, 2 + x, 1 + y), Palette7(x, y)) << "x " << x << " y " << y;
    }
    EXPECT_EQ(::GetPixel(dc, 7, 1), 0u);  // nothing past the picture

    // Twice the size: each corner pixel covers a 2 x 2 block of the target.
    RECT doubled = {10, 0, 20, 6};
    // The right and bottom edges are exclusive, so (19, 5) is the last pixel covered. It lies 9
    // across and 5 down, and halving gives (4, 2), the picture's last pixel.
    graphic.StretchDraw(dc, doubled);
    GdiFlush();
    EXPECT_EQ(::GetPixel(dc, 10, 0), Palette7(0, 0));
    EXPECT_EQ(::GetPixel(dc, 19, 5), Palette7(4, 2));

    ZrGraphic empty;
    // Neither earlier drawing reached (0, 6), so it stays black unless the empty picture draws
    // something.
    empty.Draw(dc, 0, 6);
    EXPECT_EQ(::GetPixel(dc, 0, 6), 0u);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

TEST(AlbumArtStream, ReadsSeeksAndStatsTheFileItHolds) {
    static const char data[] = "0123456789";
    ZrGixMemoryFile* file = new ZrGixMemoryFile(data, 10, L"x.jpg");
    ZrStream* stream = new ZrStream(file);
    file->Release();  // the stream keeps the file alive

    char buffer[8] = {};
    ULONG read = 0;
    EXPECT_EQ(stream->Read(buffer, 4, &read), S_OK);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    LARGE_INTEGER offset;
    // Three bytes before the end of ten is position 7.
    offset.QuadPart = -3;
    ULARGE_INTEGER position = {};
    EXPECT_EQ(stream->Seek(offset, STREAM_SEEK_END, &position), S_OK);
    EXPECT_EQ(position.QuadPart, 7u);
    // Eight bytes are asked for and three are left. A short read still returns S_OK, and only the
    // count tells how much of the buffer is valid.
    EXPECT_EQ(stream->Read(buffer, 8, &read), S_OK);
    EXPECT_EQ(std::string(buffer, read), "789");

    STATSTG stat;
    // The filling makes a field that Stat leaves unwritten visible, above all the name pointer,
    // which must come back null.
    memset(&stat, 0xCC, sizeof(stat));
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_NONAME), S_OK);
    EXPECT_EQ(stat.type, static_cast<DWORD>(STGTY_STREAM));
    EXPECT_EQ(stat.cbSize.QuadPart, 10u);
    EXPECT_EQ(stat.pwcsName, nullptr);
    // The default flag asks for the name as well, which this stream refuses to give.
    EXPECT_EQ(stream->Stat(&stat, STATFLAG_DEFAULT), E_INVALIDARG);
    EXPECT_EQ(stream->Stat(nullptr, STATFLAG_NONAME), E_INVALIDARG);
    EXPECT_EQ(stream->Write(data, 1, nullptr), E_NOTIMPL);
    IStream* clone = nullptr;
    EXPECT_EQ(stream->Clone(&clone), E_NOTIMPL);

    // Starts as a non-null value to show that a refused interface clears the pointer.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(stream->QueryInterface(IID_IPicture, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(stream->QueryInterface(IID_IStream, nullptr), E_INVALIDARG);
    // The successful query adds a second reference, which is why the two releases return 1 and
    // then 0.
    ASSERT_EQ(stream->QueryInterface(IID_IUnknown, &out), S_OK);
    EXPECT_EQ(out, static_cast<IStream*>(stream));
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_EQ(stream->Release(), 0u);
}

// A folder in memory; counts the files it opens.
class MemoryFolder : public ZrGixUnknownImpl<IGixFolder> {
public:
    // The entries and the contents are separate, so a name can be listed and still fail to open.
    MemoryFolder(std::wstring name, std::vector<std::wstring> entries,
                 std::map<std::wstring, std::string> contents = {})
        : name_(std::move(name)), entries_(std::move(entries)), contents_(std::move(contents)) {}

    uint32_t GIX_CALL GetName(wchar_t* buffer, uint32_t bytes) override {
        return Give(name_, buffer, bytes);
    }
    uint32_t GIX_CALL EnumEntries(uint32_t index, wchar_t* buffer, uint32_t bytes,
                                  uint32_t) override {
        // Past the end the answer is 0 with an empty name, which tells the caller to stop.
        if (index >= entries_.size()) {
            if (buffer && bytes >= sizeof(wchar_t))
                buffer[0] = 0;
            return 0;
        }
        return Give(entries_[index], buffer, bytes);
    }
    uint32_t GIX_CALL OpenFile(const wchar_t* name, IGixFile** out) override {
        // Counted before the lookup, so failed attempts count too. The lookup is case-sensitive,
        // and a file that is found is handed out with its first reference, which the caller
        // releases.
        ++opened;
        auto found = contents_.find(name);
        *out = found == contents_.end()
                   ? nullptr
                   : new ZrGixMemoryFile(found->second.data(), found->second.size(), name);
        return *out ? 1 : 0;
    }
    uint32_t GIX_CALL OpenFolder(const wchar_t*, IGixFolder** out) override {
        *out = nullptr;
        return 0;
    }

    int opened = 0;

private:
    // Returns the bytes needed with the terminator, whether or not they fit, so a caller can ask
    // for the size first: "zzz.jpg" needs (7 + 1) * 2 = 16. A buffer that is too small gets an
    // empty string, not a cut name.
    static uint32_t Give(const std::wstring& text, wchar_t* buffer, uint32_t bytes) {
        const uint32_t needed = static_cast<uint32_t>((text.size() + 1) * sizeof(wchar_t));
        if (buffer && bytes >= needed)
            wcscpy(buffer, text.c_str());
        else if (buffer && bytes >= sizeof(wchar_t))
            buffer[0] = 0;
        return needed;
    }

    std::wstring name_;
    std::vector<std::wstring> entries_;
    std::map<std::wstring, std::string> contents_;
};

// A file that cannot be opened gives an empty string, which a caller has to check if it matters.
// The data is appended by length, so zero bytes in a picture survive.
std::string ReadFixture(const wchar_t* name) {
    std::string data;
    HANDLE file = CreateFileW(Fixture(name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return data;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
        data.append(buffer, read);
    CloseHandle(file);
    return data;
}

class AlbumArtList : public testing::Test {
protected:
    void SetUp() override {
        // With songs fixed to .mpc and .mid, the ranking does not depend on which plug-ins are
        // present.
        zrAlbumArtIsSongExt = [](const wchar_t* ext) {
            return _wcsicmp(ext, L".mpc") == 0 || _wcsicmp(ext, L".mid") == 0;
        };
        // The pool is a member of the fixture, so it is still there when TearDown releases the
        // object.
        info_ = new ZrMediaInfo(pool_, sizeof(pool_));
    }
    void TearDown() override {
        info_->Release();
        zrAlbumArtIsSongExt = saved_;
    }

    // Asks the media info for the name it gave a picture, so the expected list need not spell out
    // the one made for a picture added without a name. The picture is handed out with a reference,
    // released here once the name is copied.
    std::wstring EmbeddedName(int n) {
        IGixFile* file = nullptr;
        if (!info_->GetPicture(n, &file))
            return L"";
        wchar_t name[MAX_PATH] = {};
        file->GetFileName(name, sizeof(name));
        file->Release();
        return name;
    }

    std::vector<std::wstring> Names(const ZrAlbumArtList& list) {
        std::vector<std::wstring> names;
        for (int i = 0; i < list.Count(); ++i)
            names.push_back(list.At(i).name);
        return names;
    }

    bool (*saved_)(const wchar_t*) = zrAlbumArtIsSongExt;
    char pool_[4096];
    ZrMediaInfo* info_ = nullptr;
};

TEST_F(AlbumArtList, RanksEmbeddedThenNamedThenOtherPictures) {
    // The path leads into an archive, and its last part counts: Song.mpc gives song.jpeg rank 5.
    // The folder name "Disc" gives disc.bmp rank 6 and the album gives "best of.gif" rank 7, all
    // without regard to case.
    info_->SetValue(L"Filepath", L"C:\\music\\pack.zip>disc/Song.mpc");
    info_->SetValue(L"Album", L"Best Of");
    const std::string png = ReadFixture(L"rgb.png");
    ASSERT_FALSE(png.empty());
    ASSERT_TRUE(info_->AddPicture(3, L"", L"image/png", L"", 0, 0, png.data(), png.size()));
    // These nine bytes are no whole picture, yet it is listed, so collecting does not require that
    // a picture decodes. Being embedded gives it rank 0, while the file BACK.png gets 3.
    ASSERT_TRUE(info_->AddPicture(4, L"back", L"image/gif", L"", 0, 0, "GIF89a...", 9));

    // Files of equal rank keep the folder's order, as zzz.jpg, other.png, x.bmp and .png do at the
    // end. Names that are not pictures, such as notes.txt and noext, drop out.
    MemoryFolder* folder = new MemoryFolder(
        L"Disc", {L"zzz.jpg", L"Other.mpc", L"other.JPG", L"best of.gif", L"disc.bmp", L"song.jpeg",
                  L"BACK.png", L"notes.txt", L"song.mpc", L"other.png", L"cover.jpg", L"front.png",
                  L"folder.jpeg", L"artist.gif", L"third.mid", L"x.bmp", L"noext", L".png"});
    ZrAlbumArtList list;
    list.Collect(folder, info_);
    // "other.JPG" belongs to the song "Other.mpc"; that song is then used up,
    // so "other.png" stays among the unnamed pictures.
    const std::vector<std::wstring> expected = {
        EmbeddedName(0), L"back.gif",   L"front.png", L"cover.jpg", L"folder.jpeg",
        L"BACK.png",     L"artist.gif", L"song.jpeg", L"disc.bmp",  L"best of.gif",
        L"zzz.jpg",      L"other.png",  L"x.bmp",     L".png"};
    EXPECT_EQ(Names(list), expected);
    const int ranks[] = {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 8, 8, 8};
    // The second bound keeps the index within ranks if the list turns out longer than expected.
    for (int i = 0; i < list.Count() && i < 14; ++i) {
        EXPECT_EQ(list.At(i).rank, ranks[i]) << i;
        EXPECT_EQ(list.At(i).source, i < 2 ? ZrAlbumArtList::Embedded : ZrAlbumArtList::FolderFile)
            << i;
        // Only embedded pictures hold a file after collecting; a folder's files are not opened
        // yet.
        EXPECT_EQ(list.At(i).file != nullptr, i < 2) << i;
    }
    EXPECT_EQ(folder->AddRef(), 3u);  // the test's, the list's and this one
    folder->Release();
    // Clearing gives up the list's reference, so the test's own release below is the last and
    // returns 0.
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Select(0), nullptr);
    EXPECT_EQ(folder->Release(), 0u);
}

// Without a folder even the embedded picture is left out, and selecting from the empty list gives
// null.
TEST_F(AlbumArtList, NoFolderNoCandidates) {
    const std::string png = ReadFixture(L"rgb.png");
    ASSERT_TRUE(info_->AddPicture(3, L"", L"image/png", L"", 0, 0, png.data(), png.size()));
    ZrAlbumArtList list;
    list.Collect(nullptr, info_);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Select(3), nullptr);
}

// Folders are looked at up to their 1025th entry.
TEST_F(AlbumArtList, LooksAtABoundedNumberOfEntries) {
    // The filler entries are songs and yield no candidates. Index 1024 is the 1025th entry and
    // still counts; index 1025 is the first one ignored.
    std::vector<std::wstring> entries(1100, L"song.mpc");
    entries[1024] = L"last.jpg";
    entries[1025] = L"beyond.jpg";
    MemoryFolder* folder = new MemoryFolder(L"big", entries);
    ZrAlbumArtList list;
    list.Collect(folder, info_);
    folder->Release();
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.At(0).name, L"last.jpg");
}

TEST_F(AlbumArtList, SelectWrapsDecodesOnceAndRewindsTagPictures) {
    const std::string png = ReadFixture(L"palette.png");
    const std::string bmp = ReadFixture(L"rgb24.bmp");
    ASSERT_TRUE(info_->AddPicture(3, L"", L"image/png", L"", 0, 0, png.data(), png.size()));
    // Together with the tag picture this makes four candidates: cover.bmp comes second for its
    // name, then broken.gif and gone.jpg in folder order. gone.jpg has no contents, so opening it
    // fails.
    MemoryFolder* folder =
        new MemoryFolder(L"f", {L"cover.bmp", L"broken.gif", L"gone.jpg"},
                         {{L"cover.bmp", bmp}, {L"broken.gif", "GIF89a not really"}});
    ZrAlbumArtList list;
    list.Collect(folder, info_);
    // The list's own reference keeps the folder alive, so its counter can still be read below.
    folder->Release();
    ASSERT_EQ(list.Count(), 4);

    struct Step {
        int index;
        int current;
        int opened;        // files the folder has opened so far
        COLORREF topLeft;  // 0: empty picture
    };
    // The steps build on each other, since the current picture and the count carry over. The
    // failed attempt at gone.jpg also counts, raising it from 2 to 3.
    const Step steps[] = {
        {0, 0, 0, Palette7(0, 0)},    // the tag picture
        {5, 1, 1, TrueColour(0, 0)},  // 5 mod 4: the cover file
        {1, 1, 1, TrueColour(0, 0)},  // already current: not opened again
        {2, 2, 2, 0},                 // undecodable: an empty picture, still current
        {3, 3, 3, 0},                 // cannot be opened
        {4, 0, 3, Palette7(0, 0)},    // the tag picture again, read from its start
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "select " << step.index);
        // The list itself is the picture handed back, even when the chosen candidate could not be
        // decoded.
        EXPECT_EQ(list.Select(step.index), &list);
        EXPECT_EQ(list.Current(), step.current);
        EXPECT_EQ(folder->opened, step.opened);
        // Zero can stand for an empty picture because neither wanted corner is black: they are (0,
        // 0, 255) and (1, 2, 200).
        EXPECT_EQ(list.Empty(), step.topLeft == 0);
        EXPECT_EQ(list.GetPixel(0, 0), step.topLeft);
    }
}

}  // namespace
