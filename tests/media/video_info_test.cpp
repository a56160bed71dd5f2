// The video codec lookup over files written by ffmpeg and small hand-built
// ones, named through a codecs.txt beside a stand-in program folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings/app_init.h"
#include "gix/abi/gix_file.h"
#include "media/video_info.h"
#include "media_test_files.h"

namespace {

// Widens the name character by character, which is right for ASCII names only. Without the
// environment variable the fixtures are looked for under the current directory.
std::wstring FixturePath(const char* name) {
    const wchar_t* binary = _wgetenv(L"ORVAN_BINARY_DIR");
    std::wstring path = binary ? binary : L".";
    path += L"\\fixtures\\";
    for (const char* p = name; *p; ++p)
        path += wchar_t(*p);
    return path;
}

// The list is looked for in the folder above the program's folder.
class VideoInfo : public testing::Test {
protected:
    // The program folder is a global shared with other tests, so its value is kept for TearDown.
    // It is pointed at a subfolder of the test folder, which puts codecs.txt one level above it;
    // nothing here creates the subfolder, as only its path matters.
    void SetUp() override {
        wcscpy(saved, ZrProgramFolder);
        wcscpy(ZrProgramFolder, (folder.Path() + L"program\\").c_str());
    }
    void TearDown() override { wcscpy(ZrProgramFolder, saved); }

    void WriteList(const std::string& text) { folder.Write(L"codecs.txt", text); }

    // Both buffers start as "stale", so an empty result proves that the lookup wrote the buffer
    // and did not just leave it alone. The size passed is in bytes, 128 for 64 characters on
    // Windows. The format text is expected to be empty in every case, including the files where no
    // codec is found.
    std::wstring CodecOf(IGixFile* file) {
        wchar_t codec[64];
        wchar_t format[64] = L"stale";
        wcscpy(codec, L"stale");
        ZrGetVideoInfo(file, codec, sizeof(codec), format);
        EXPECT_STREQ(format, L"");
        return codec;
    }
    // EXPECT_NE does not end the function, so a file that cannot be opened needs its own return;
    // the text differs from every expected codec name. The file is released before returning,
    // which lets a test overwrite or remove it afterwards.
    std::wstring CodecOf(const std::wstring& path) {
        IGixFile* file = OpenTestFile(path);
        EXPECT_NE(file, nullptr);
        if (!file)
            return L"(unreadable)";
        std::wstring codec = CodecOf(file);
        file->Release();
        return codec;
    }

    TestFolder folder;
    wchar_t saved[MAX_PATH] = {};
};

// Each entry tests one rule of the list: a semicolon starts a comment even when a known code
// follows it, codes match whatever their case ("xvid" serves XVID), blanks around the name are
// trimmed, and the first of two entries for a code wins. A code of three letters is filled up with
// a space, so "png" is followed by two blanks.
const char kList[] = "; codes and their names\r\n"
                     ";XVID a comment, never a name\r\n"
                     "xvid\tXviD MPEG-4 \t\r\n"
                     "XVID second line for the same code\r\n"
                     "png  PNG images\r\n"
                     "RV10\n";

TEST_F(VideoInfo, FilesGiveTheirCodecNames) {
    WriteList(kList);
    struct Case {
        const char* file;
        const wchar_t* codec;
    };
    const Case cases[] = {
        {"xvid.avi", L"XviD MPEG-4"},
        // Only the first stream is looked at.
        {"audio_first.avi", L""},
        // The sample description lies in the last 16384 bytes.
        {"moov_last.mov", L"PNG images"},
        {"moov_first.qt", L"PNG images"},
        // A line of five characters names nothing.
        {"video.rm", L"Unknown VideoCodec(FOURCC=RV10)"},
        // An audio file is no video.
        {"song.wma", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodecOf(FixturePath(c.file)), c.codec) << c.file;
}

// The two failures differ: a list without the code still gives a text that shows the code, while a
// missing list gives an empty one. The second lookup follows the removal within the same test, so
// it also shows that the list is read again and not kept from the first.
TEST_F(VideoInfo, CodeMissingFromTheListAndNoList) {
    WriteList("DIVX DivX\r\n");
    EXPECT_EQ(CodecOf(FixturePath("xvid.avi")), L"Unknown VideoCodec(FOURCC=XVID)");
    folder.Remove(L"codecs.txt");
    EXPECT_EQ(CodecOf(FixturePath("xvid.avi")), L"");
}

TEST_F(VideoInfo, CodeNamesAreCutToTheBuffer) {
    WriteList("MJPG Motion JPEG\r\n");
    // Six characters are 12 bytes, room for five letters and the terminator: "Motion JPEG" becomes
    // "Motio". The code's lowest byte is its first letter, so 0x47504A4D reads 4D 4A 50 47,
    // "MJPG".
    wchar_t name[6];
    ZrGetVideoCodecName(0x47504A4Du, name, sizeof(name));
    EXPECT_STREQ(name, L"Motio");
    // A zero byte ends the code.
    wchar_t full[64];
    // The bytes are 4D 56 32 00, so the code shown is "MV2".
    ZrGetVideoCodecName(0x0032564Du, full, sizeof(full));
    EXPECT_STREQ(full, L"Unknown VideoCodec(FOURCC=MV2)");
}

// Builds one RIFF chunk: four id characters, a little-endian 32-bit size, the payload, and a zero
// byte to make an odd payload even. The size leaves the padding out: "abc" gives size 3 but 12
// bytes in all, so a walk that adds only the size lands one byte short of the next chunk.
std::string Chunk(const char* id, const std::string& payload) {
    std::string out(id, 4);
    const uint32_t size = uint32_t(payload.size());
    out.append(reinterpret_cast<const char*>(&size), 4);
    out += payload;
    if (size & 1)
        out += '\0';
    return out;
}

std::string Riff(const std::string& body) {
    return Chunk("RIFF", "AVI " + body);
}

// The kind and the code come first, then 48 zero bytes, for a payload of 56 bytes. The explicit
// count is needed because the filler consists of zeros.
std::string StreamHeader(const char* kind, const char* code) {
    return Chunk("strh", std::string(kind, 4) + std::string(code, 4) + std::string(48, '\0'));
}

// Hand-built AVI heads: how the walk enters, skips and stops.
TEST_F(VideoInfo, AviWalk) {
    WriteList("H264 H.264\r\n");
    const std::string video = Chunk("LIST", "strl" + StreamHeader("vids", "H264"));
    struct Case {
        const char* what;
        std::string bytes;
        const wchar_t* codec;
    };
    // Each case changes one thing in the smallest AVI that works. The "cut short" file would be 24
    // bytes long (8 for RIFF, 4 for its type, 12 for the list); 20 bytes end right after the
    // list's size, so its type is missing. Cases that expect an empty codec must also return at
    // all, which is what the zero-sized chunks are for.
    const Case cases[] = {
        {"plain", Riff(Chunk("LIST", "hdrl" + Chunk("avih", std::string(56, '\0')) + video)),
         L"H.264"},
        {"odd chunk padded", Riff(Chunk("JUNK", "abc") + Chunk("LIST", "hdrl" + video)), L"H.264"},
        {"stream header after another chunk",
         Riff(Chunk("LIST", "hdrl" + Chunk("LIST", "strl" + Chunk("strf", "12") +
                                                       StreamHeader("vids", "H264")))),
         L"H.264"},
        // A list of another type takes the chunk after it along.
        {"other list", Riff(Chunk("LIST", "INFO") + Chunk("JUNK", "") + video), L"H.264"},
        {"stream list too small", Riff(Chunk("LIST", "strl")), L""},
        {"zero-sized chunk in the stream list",
         Riff(Chunk("LIST", "strl" + Chunk("strf", "") + StreamHeader("vids", "H264"))), L""},
        {"stream header too small", Riff(Chunk("LIST", "strl" + Chunk("strh", "vids"))), L""},
        {"cut short", Riff(Chunk("LIST", "hdrl")).substr(0, 20), L""},
        // Sizes that point backwards or nowhere never make the walk stand.
        {"zero-sized lists", Riff(Chunk("LIST", "") + Chunk("LIST", "") + std::string(8, '\0')),
         L""},
    };
    for (const Case& c : cases) {
        std::wstring path = folder.Write(L"walk.avi", c.bytes);
        EXPECT_EQ(CodecOf(path), c.codec) << c.what;
    }
}

// Hand-built QuickTime and RealMedia heads (16384 bytes or more are needed).
TEST_F(VideoInfo, QuickTimeAndRealMediaSearch) {
    WriteList("avc1 AVC\r\ncvid Cinepak\r\nRV40 RealVideo 4\r\n");
    // Builds a 20-byte sample table: the tag, 8 zero bytes, a 32-bit size with the highest byte
    // first, and the code. The zeros are given with a length because a plain literal would end at
    // the first of them.
    auto description = [](uint8_t size, const char* code) {
        std::string out = "stsd" + std::string(8, '\0');
        out += std::string("\0\0\0", 3) + char(size) + std::string(code, 4);
        return out;
    };
    std::string block(16384, '\0');
    struct Case {
        const char* what;
        const wchar_t* name;
        std::string bytes;
        const wchar_t* codec;
    };
    // The sound entry lies before the picture one, so the search has to go on after the first
    // table. mp4a is not in the list either: stopping there could not give "Cinepak".
    std::string twoTables = block;
    const std::string sound = description(0x24, "mp4a");
    const std::string picture = description(0x56, "cvid");
    twoTables.replace(100, sound.size(), sound);
    twoTables.replace(200, picture.size(), picture);
    std::string atTheEdge = block;
    // The tag ends at 16374 and leaves 10 bytes, while the size and code after it need 16. The
    // search must give up rather than read past the block.
    atTheEdge.replace(16370, 4, "stsd");
    std::string late = block + block;
    // In a file of 32768 bytes, 20000 is outside the first 16384 bytes and inside the last 16384,
    // so only a search of the file's end finds it.
    late.replace(20000, picture.size(), picture);
    std::string real = block;
    real.replace(300, 8, "VIDORV40");
    const Case cases[] = {
        {"sound then picture", L"a.mov", twoTables, L"Cinepak"},
        {"upper-case extension", L"a.QT", twoTables, L"Cinepak"},
        {"description past the bytes read", L"a.mov", atTheEdge, L""},
        {"found in the last bytes", L"a.mov", late, L"Cinepak"},
        {"file too short", L"a.mov", picture + std::string(100, '\0'), L""},
        {"real media", L"a.rm", real, L"RealVideo 4"},
        {"real audio name", L"a.ra", real, L"RealVideo 4"},
        {"real media too short", L"a.rm", real.substr(0, 16383), L""},
        {"other extension", L"a.mp4", twoTables, L""},
    };
    // The extension picks the search, so the cases use several names. Each file is removed after
    // its check and leaves nothing behind for the next case.
    for (const Case& c : cases) {
        std::wstring path = folder.Write(c.name, c.bytes);
        EXPECT_EQ(CodecOf(path), c.codec) << c.what;
        folder.Remove(c.name);
    }
}

}  // namespace
