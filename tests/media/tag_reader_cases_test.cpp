// Reader cases no tool writes, built as bytes here and read as tagdump reads
// them: ID3 genre references, extended headers, frame sizes, comments and
// text encodings, ANSI texts under the current code page (Shift-JIS under
// 932), APEv1, and RIFF bitmaps and ID3 chunks.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <string>

#include "../tools/tag_dump.h"

namespace {

// Damaged input must end in TagDumpDone as well; a reader that finds nothing is no error. The
// check doesn't stop the test, so the text is still returned and compared. The name matters twice:
// its extension picks the reader, and it appears in brackets as the title when no title is found.
std::string Dump(const std::string& bytes, const wchar_t* name) {
    std::string out;
    EXPECT_EQ(DumpTagBytes(bytes.data(), bytes.size(), name, out), TagDumpDone);
    return out;
}

// ANSI bytes as tagdump prints them under the current code page.
std::string AnsiAsUtf8(const std::string& bytes) {
    // The expected text is converted at run time because it depends on the machine's code page.
    // One wide character per byte is room enough, as a double-byte character takes two bytes and
    // gives one.
    std::wstring wide(bytes.size(), L'\0');
    wide.resize(size_t(MultiByteToWideChar(CP_ACP, 0, bytes.data(), int(bytes.size()), wide.data(),
                                           int(wide.size()))));
    // A UTF-16 unit needs at most 3 bytes in UTF-8, so 4 leaves room to spare. Lengths are passed
    // throughout, so no ending zero gets into the result.
    std::string out(wide.size() * 4, '\0');
    out.resize(size_t(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), out.data(),
                                          int(out.size()), nullptr, nullptr)));
    return out;
}

// Low byte first, as RIFF and APE store numbers: 40 becomes 28 00 00 00.
std::string Little32(uint32_t n) {
    return std::string{char(n), char(n >> 8), char(n >> 16), char(n >> 24)};
}
std::string Big32(uint32_t n) {
    return std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
}

// Seven bits to a byte, the top bit clear, so n must be below 2^28. 200 becomes 00 00 01 48 here,
// but 00 00 00 C8 in Big32; below 128 the two forms are the same.
std::string SyncSafe32(uint32_t n) {
    return std::string{char(n >> 21 & 0x7F), char(n >> 14 & 0x7F), char(n >> 7 & 0x7F),
                       char(n & 0x7F)};
}

// An ID3v2.3 tag of ISO-8859-1 text frames.
std::string Id3v23(std::initializer_list<std::pair<const char*, std::string>> frames) {
    // The size of a frame counts the encoding byte but not the 10-byte frame header, so "Rock" is
    // stored with size 5. Two zero flag bytes and the zero encoding byte come before the text.
    std::string body;
    for (const auto& frame : frames)
        body += std::string(frame.first, 4) + Big32(uint32_t(frame.second.size() + 1)) +
                std::string(2, '\0') + '\0' + frame.second;
    // The literal holds zeros, so its length is given; otherwise it would end after the version
    // byte. The tag size leaves out this 10-byte header and the 64 zeros behind the tag.
    return std::string("ID3\x03\0\0", 6) + SyncSafe32(uint32_t(body.size())) + body +
           std::string(64, '\0');
}

// Unlike the frames of Id3v23, these carry raw payloads, so a row can choose the text encoding or
// set a flag that makes the reader skip the frame.
struct Id3Frame {
    const char* id;
    std::string payload;  // as it stands, the encoding byte first
    // The bits differ by version: compression is 0x80 and encryption 0x40 in v2.3, while in v2.4
    // compression is 0x08 and 0x01 announces a data length, together the 0x09 used below.
    char formatFlags;     // the frame's second flag byte
};

// An ID3v2.3 or 2.4 tag with its header flags, an extended header as given
// and frames sized by the version's rule.
std::string Id3Tag(int version, char flags, const std::string& extended,
                   std::initializer_list<Id3Frame> frames) {
    // The extended header is part of the tag's size, so it goes into body before the frames. The
    // caller must also set 0x40 in flags to announce it.
    std::string body = extended;
    for (const Id3Frame& frame : frames) {
        const uint32_t size = uint32_t(frame.payload.size());
        // Only the frame size changes its form with the version; the tag size below is syncsafe in
        // both.
        body += std::string(frame.id, 4) + (version == 3 ? Big32(size) : SyncSafe32(size)) + '\0' +
                frame.formatFlags + frame.payload;
    }
    return std::string("ID3") + char(version) + '\0' + flags + SyncSafe32(uint32_t(body.size())) +
           body + std::string(64, '\0');
}

// UTF-16LE bytes of ASCII text, with a byte-order mark when asked.
std::string Utf16(const std::string& text, bool mark) {
    // Adds no terminator, so a caller that needs one after a descriptor appends two zero bytes
    // itself.
    std::string out = mark ? "\xFF\xFE" : "";
    for (char ch : text)
        out += std::string{ch, '\0'};
    return out;
}

// A wrong extended header size would make the reader look for frames 4 bytes off: the v2.4 header
// is 6 bytes with size 6, the v2.3 one 14 bytes with size 10. In the comment rows the preferred
// text comes last, so order in the tag can't decide. Where a frame is skipped and TPE1 follows,
// the artist shows that reading went on behind it.
TEST(TagReaderCases, Id3Frames) {
    // With the encoding byte the payload is 200 bytes, the first round size past 127 where the two
    // size forms differ. Read by the wrong rule, v2.4's 00 00 01 48 would be 328, and the TPE1
    // frame behind it would be missed.
    const std::string longText(199, 't');
    // "\x03" and "Ext" are separate literals because E is a hex digit and would be taken into the
    // escape. Payloads with zeros inside are built with an explicit length, which has to change
    // along with the text.
    const struct {
        const char* what;
        std::string bytes;
        std::string tags;
    } rows[] = {
        {"v2.4 extended header (its size counts itself)",
         Id3Tag(4, 0x40, SyncSafe32(6) + std::string("\x01\0", 2),
                {{"TIT2",
                  "\x03"
                  "Ext",
                  0}}),
         "Title=Ext\nTagType=ID3v2.4\n"},
        {"v2.3 extended header with a CRC (its size leaves out its own 4 bytes)",
         Id3Tag(3, 0x40, Big32(10) + std::string("\x80\0", 2) + Big32(0) + Big32(0x12345678),
                {{"TIT2", std::string("\0Crc", 4), 0}}),
         "Title=Crc\nTagType=ID3v2.3\n"},
        {"v2.3 sizes are plain 32-bit numbers",
         Id3Tag(3, 0, "", {{"TIT2", '\0' + longText, 0}, {"TPE1", std::string("\0Next", 5), 0}}),
         "Title=" + longText + "\nArtist=Next\nTagType=ID3v2.3\n"},
        {"v2.4 sizes are syncsafe",
         Id3Tag(4, 0, "", {{"TIT2", '\0' + longText, 0}, {"TPE1", std::string("\0Next", 5), 0}}),
         "Title=" + longText + "\nArtist=Next\nTagType=ID3v2.4\n"},
        {"an empty comment descriptor comes first, iTunes data last",
         Id3Tag(3, 0, "",
                {{"COMM", std::string("\0engiTunNORM\0 000001F4", 21), 0},
                 {"COMM", std::string("\0engdesc\0Described", 18), 0},
                 {"COMM", std::string("\0eng\0Plain", 10), 0}}),
         "Title=[a.mp3]\nComment=Plain\nTagType=ID3v2.3\n"},
        {"a described comment over iTunes data",
         Id3Tag(3, 0, "",
                {{"COMM", std::string("\0engiTunSMPB\0 00000000", 21), 0},
                 {"COMM", std::string("\0engdesc\0Described", 18), 0}}),
         "Title=[a.mp3]\nComment=Described\nTagType=ID3v2.3\n"},
        {"ReplayGain in UTF-8 and UTF-16",
         Id3Tag(3, 0, "",
                {{"TXXX", std::string("\x03replaygain_track_gain\0-6.00 dB", 31), 0},
                 {"TXXX",
                  "\x01" + Utf16("replaygain_album_gain", true) + std::string(2, '\0') +
                      Utf16("-7.00 dB", true),
                  0}}),
         "Title=[a.mp3]\nReplaygain_Track_Gain=-6.00 dB\nReplaygain_Album_Gain=-7.00 dB\n"
         "TagType=ID3v2.3\n"},
        {"UTF-16 without a byte-order mark is little-endian",
         Id3Tag(3, 0, "", {{"TIT2", "\x01" + Utf16("Little", false), 0}}),
         "Title=Little\nTagType=ID3v2.3\n"},
        {"compressed and encrypted frames are skipped",
         Id3Tag(3, 0, "",
                {{"TIT2", std::string("\0\0\0\x10x\x9C", 6), '\x80'},
                 {"TALB", std::string("\0Secret", 7), '\x40'},
                 {"TPE1", std::string("\0After", 6), 0}}),
         "Title=[a.mp3]\nArtist=After\nTagType=ID3v2.3\n"},
        {"v2.4 compressed frames are skipped",
         Id3Tag(4, 0, "", {{"TIT2", std::string("\0\0\0\x10x\x9C", 6), '\x09'}}),
         "Title=[a.mp3]\nTagType=ID3v2.4\n"},
    };
    // The whole dump is compared, so an extra line fails a row just as a missing one does.
    for (const auto& row : rows)
        EXPECT_EQ(Dump(row.bytes, L"a.mp3"), row.tags) << row.what;
}

// References are turned into names from the ID3v1 genre list and joined with commas, and a
// repeated name is dropped: (17)(17)Rock gives one Rock. Text that is no usable reference stays as
// written, like (RX), the unclosed (9 or (256), which is over a byte's range. 147 and 255 vanish
// beside a named genre, but alone the text stays as it was.
TEST(TagReaderCases, GenreReferences) {
    // Holds 17 references, (0) to (16), one over the limit; the expected list ends with number 15,
    // Rap.
    std::string all16;
    for (int n = 0; n <= 16; ++n)
        all16 += "(" + std::to_string(n) + ")";
    // The long rows sit on both sides of the digit limit: 126 zeros and 17 make 128 digits and
    // still mean Rock, while 127 zeros and 17 make 129 and stay text.
    const struct {
        std::string text;
        std::string genre;
    } rows[] = {
        {"(17)(17)Rock", "Rock"},
        {"(9)(2)", "Metal,Country"},
        {"(17)Trance", "Rock,Trance"},
        {"Rock", "Rock"},
        {"(255)", "(255)"},
        {"(255)(17)", "Rock"},
        {"(RX)", "(RX)"},
        {"(9", "(9"},
        {"(256)x", "(256)x"},
        {"(9)(256)", "Metal,(256)"},
        // A number without a name adds nothing.
        {"(147)", "(147)"},
        {"(147)(17)", "Rock"},
        // 128 digits are one number; a number that long never wraps to a name.
        {"(" + std::string(126, '0') + "17)", "Rock"},
        {"(" + std::string(128, '9') + ")", "(" + std::string(128, '9') + ")"},
        {"(" + std::string(127, '0') + "17)", "(" + std::string(127, '0') + "17)"},
        // At most 16 items.
        {all16,
         "Blues,Classic Rock,Country,Dance,Disco,Funk,Grunge,Hip-Hop,Jazz,Metal,New Age,Oldies,"
         "Other,Pop,R&B,Rap"},
    };
    for (const auto& row : rows) {
        const std::string out = Dump(Id3v23({{"TCON", row.text}}), L"a.mp3");
        // The line break in the searched text pins the end of the value, so Rock doesn't match a
        // line that reads Rock,Trance. The other lines of the dump are left unchecked.
        EXPECT_NE(out.find("Genre=" + row.genre + "\n"), std::string::npos) << row.text << "\n"
                                                                            << out;
    }
}

// ID3v1 with its 30-byte fields.
std::string Id3v1(const std::string& title, uint8_t genre) {
    // The title starts at offset 3 and has to fit in 30 bytes, or it would run into the artist
    // field. Filling up to 127 zeroes the other fields and puts the genre in the last of the 128
    // bytes.
    std::string tag = "TAG" + title;
    tag.resize(127, '\0');
    // The tag must be the last 128 bytes of the file; the 64 zeros in front stand for the audio.
    return std::string(64, '\0') + tag + char(genre);
}

// Genre 255 means none and gives no line. 147 is reported as unknown with its number in hex, 0x93,
// unlike the same number in an ID3v2 genre text, which stays as written.
TEST(TagReaderCases, AnsiTextsFollowTheCodePage) {
    const std::string title = "\x83\x5E\x83\x43\x83\x67\x83\x8B";  // Shift-JIS "taitoru"
    EXPECT_EQ(Dump(Id3v1(title, 255), L"a.mp3"),
              "Title=" + AnsiAsUtf8(title) + "\nTagType=ID3v1\n");
    EXPECT_EQ(Dump(Id3v1("x", 147), L"a.mp3"),
              "Title=x\nGenre=Unknown(Number = 0x93)\nTagType=ID3v1\n");

    // A RIFF INFO text is ANSI too.
    const std::string info = "INFO" + std::string("INAM") + Little32(uint32_t(title.size() + 1)) +
                             title + std::string(1, '\0');
    // With the 8-byte title the INAM size is 9, since it counts the ending zero; info is then 21
    // bytes and the RIFF size 33, which counts WAVE and the LIST header too.
    const std::string riff = "WAVE" + std::string("LIST") + Little32(uint32_t(info.size())) + info;
    EXPECT_EQ(Dump("RIFF" + Little32(uint32_t(riff.size())) + riff, L"a.wav"),
              "Title=" + AnsiAsUtf8(title) + "\n");
}

// An APE tag's items and footer (no header) of a version.
std::string ApeTag(uint32_t version,
                   std::initializer_list<std::pair<const char*, std::string>> items) {
    // An item is its value size, a flags word, the key with an ending zero, then the value without
    // one. Title with the value Fine takes 4 + 4 + 5 + 1 + 4 = 18 bytes.
    std::string body;
    for (const auto& item : items)
        body += Little32(uint32_t(item.second.size())) + Little32(0) + item.first +
                std::string(1, '\0') + item.second;
    // The stored size covers the items and this 32-byte footer, so a single 18-byte item gives 50.
    // The reader finds the items by going back that far from the end of the file.
    return body + "APETAGEX" + Little32(version) + Little32(uint32_t(body.size() + 32)) +
           Little32(uint32_t(items.size())) + Little32(0) + std::string(8, '\0');
}

std::string WithApeSize(std::string tag, uint32_t size) {
    // The footer starts 32 bytes before the end, and its size field follows the 8-byte mark and
    // the 4-byte version, hence + 12.
    return tag.replace(tag.size() - 32 + 12, 4, Little32(size));
}

// The version decides how values are decoded: 1000 is ANSI, 2000 UTF-8, and 3000 gives nothing. A
// bad value size ends the list but keeps the items before it. The size 3 + 6 reaches into the
// footer and so is still inside the file, which shows that the limit is the end of the items. A
// bad tag size, over the file's length or one below the footer's 32, drops the whole tag.
TEST(TagReaderCases, ApeVersions) {
    const std::string ansi = "\x83\x5E\x83\x43";
    // In the Monkey's Audio row the bytes 96 0F are 0x0F96 = 3990, printed as 3.99.
    const struct {
        const char* what;
        std::string bytes;
        std::string tags;
    } rows[] = {
        {"version 1: ANSI text",
         "MPCK" + std::string(60, '\0') +
             ApeTag(1000, {{"Title", ansi}, {"Artist", "One"}, {"Year", "1998"}, {"Other", "x"}}),
         "Title=" + AnsiAsUtf8(ansi) + "\nArtist=One\nDate=1998\nOther=x\n"},
        {"version 2: UTF-8 text",
         "MPCK" + std::string(60, '\0') + ApeTag(2000, {{"Title", "\xE2\x99\xAA"}}),
         "Title=\xE2\x99\xAA\n"},
        {"other versions: nothing",
         "MPCK" + std::string(60, '\0') + ApeTag(3000, {{"Title", "Three"}}), "Title=[a.mpc]\n"},
        {"Monkey's Audio version",
         std::string("MAC \x96\x0F", 6) + std::string(58, '\0') + ApeTag(2000, {{"Artist", "M"}}),
         "Title=[a.mpc]\nArtist=M\nversion=3.99\n"},
        // The second item's value size (after the first item's 18 bytes).
        {"value past the end",
         "MPCK" + std::string(60, '\0') +
             ApeTag(2000, {{"Title", "Fine"}, {"Artist", "Cut"}})
                 .replace(18, 4, Little32(0x7FFFFFF0)),
         "Title=Fine\n"},
        // The second item's value size raised by 6: a few bytes past the items.
        {"value just past the items",
         "MPCK" + std::string(60, '\0') +
             ApeTag(2000, {{"Title", "Fine"}, {"Artist", "Cut"}}).replace(18, 4, Little32(3 + 6)),
         "Title=Fine\n"},
        {"tag larger than the file", WithApeSize(ApeTag(2000, {{"Title", "Big"}}), 1000),
         "Title=[a.mpc]\n"},
        {"tag smaller than its footer", WithApeSize(ApeTag(2000, {{"Title", "Small"}}), 31),
         "Title=[a.mpc]\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Dump(row.bytes, L"a.mpc"), row.tags) << row.what;
}

// RIFF chunks start at even offsets. An odd payload gets a zero byte that its size leaves out: the
// kind and "Shown" make 9 bytes, stored as size 9 and followed by one pad byte.
std::string Chunk(const char* id, const std::string& payload) {
    return std::string(id, 4) + Little32(uint32_t(payload.size())) + payload +
           (payload.size() % 2 ? std::string(1, '\0') : "");
}

// DISP starts with a clipboard format number: 1 is text and becomes the title, 8 is a bitmap
// without its file header. The bitmap has a 40-byte header and one row of 2 * 3 = 6 bytes rounded
// up to 8. With the 14-byte file header put in front, the picture is the expected 62 bytes.
TEST(TagReaderCases, RiffBitmapsAndId3Chunks) {
    // A 2x1 24-bit bitmap.
    std::string dib = Little32(40) + Little32(2) + Little32(1) +
                      std::string("\x01\x00\x18\x00", 4) + std::string(24, '\0') +
                      std::string(8, '\x7F');
    // The cut row keeps 24 bytes: the 8-byte chunk header, the 10-byte tag header and 6 bytes of
    // the first frame header. That is enough for the tag type but not for a title.
    const struct {
        const char* what;
        std::string chunks;
        std::string tags;
    } rows[] = {
        {"bitmap", Chunk("DISP", Little32(8) + dib), "Title=[a.wav]\nPicture=Other image/bmp 62\n"},
        {"bitmap and text",
         Chunk("DISP", Little32(1) + "Shown\0") + Chunk("DISP", Little32(8) + dib),
         "Title=Shown\nPicture=Other image/bmp 62\n"},
        {"other kinds are no title", Chunk("DISP", Little32(2) + "x"), "Title=[a.wav]\n"},
        {"id3 chunk", Chunk("id3 ", Id3v23({{"TIT2", "Inner"}, {"TPE1", "Id3 Artist"}})),
         "Title=Inner\nArtist=Id3 Artist\nTagType=ID3v2.3\n"},
        {"ID3 chunk", Chunk("ID3 ", Id3v23({{"TIT2", "Upper"}})), "Title=Upper\nTagType=ID3v2.3\n"},
        {"id3 chunk cut short", Chunk("id3 ", Id3v23({{"TIT2", "Cut"}})).substr(0, 24),
         "Title=[a.wav]\nTagType=ID3v2.3\n"},
    };
    for (const auto& row : rows) {
        // The RIFF size is worked out after the cut, so in that row just the inner chunk claims
        // more bytes than there are.
        const std::string riff = "WAVE" + row.chunks;
        EXPECT_EQ(Dump("RIFF" + Little32(uint32_t(riff.size())) + riff, L"a.wav"), row.tags)
            << row.what;
    }
}

}  // namespace

namespace {

// size zero bytes with texts placed at their offsets.
std::string Head(size_t size, std::initializer_list<std::pair<size_t, std::string>> texts) {
    // Starting from zeros ends each text that is shorter than its field. Replacing as many bytes
    // as the text has keeps the size, provided that the text fits before the end.
    std::string data(size, '\0');
    for (const auto& text : texts)
        data.replace(text.first, text.second.size(), text.second);
    return data;
}

// Pairs of rows mark the limits: a PSID head is read at 512 bytes but not at 511, and RSID is not
// read at all. In SAP files a NAME on the sixth line comes too late. The MOD title has 21
// characters and is cut to 20. The UM title is as long as the number at offset 24 says, so 5 gives
// UmTit, and a length past the end gives no title.
TEST(TagReaderCases, ChipTuneAndTrackerHeads) {
    const std::string sjis = "\x83\x5E\x83\x43";
    // The output order is fixed, whatever the order in the file: the SPU game comes first in the
    // bytes and last in the dump.
    const struct {
        const wchar_t* name;
        std::string bytes;
        std::string tags;
    } rows[] = {
        {L"a.nsf", Head(512, {{0, "NESM\x1A"}, {14, "Nsf Title"}, {46, "Nsf Artist"}, {78, "(c)"}}),
         "Title=Nsf Title\nArtist=Nsf Artist\nCopyright=(c)\n"},
        {L"a.sid", Head(512, {{0, "PSID"}, {22, "Sid Title"}, {54, "Sid Artist"}, {86, "1987"}}),
         "Title=Sid Title\nArtist=Sid Artist\nCopyright=1987\n"},
        {L"a.sid", Head(512, {{0, "RSID"}, {22, "Real"}}), "Title=[a.sid]\n"},
        {L"a.sid", Head(511, {{0, "PSID"}, {22, "Short"}}), "Title=[a.sid]\n"},
        {L"a.gbs", Head(512, {{0, "GBS"}, {16, "Gbs Title"}, {48, "Gbs Artist"}}),
         "Title=Gbs Title\nArtist=Gbs Artist\n"},
        {L"a.sgc", Head(512, {{0, "SGC"}, {64, "Sgc Title"}, {128, "Sgc (c)"}}),
         "Title=Sgc Title\nCopyright=Sgc (c)\n"},
        {L"a.gym", Head(300, {{0, "GYMX"}, {4, "Gym Title"}, {36, "Gym Game"}, {164, "Note"}}),
         "Title=Gym Title\nGame=Gym Game\nComment=Note\n"},
        {L"a.gym", Head(224, {{0, "GYMX"}, {4, "Short"}}), "Title=[a.gym]\n"},
        {L"a.sap",
         "SAP\r\nAUTHOR \"Sap Artist\"\r\nNAME \"Sap Title\"\r\nDATE 1986\r\nTYPE B\r\n\xFF\xFF",
         "Title=Sap Title\nArtist=Sap Artist\nDate=1986\n"},
        {L"a.sap", "SAP\r\nA\r\nB\r\nC\r\nD\r\nNAME Sixth line\r\n\xFF", "Title=[a.sap]\n"},
        {L"a.mdx", sjis + "Mdx\r\nrest" + std::string(40, '\0'),
         "Title=" + AnsiAsUtf8(sjis + "Mdx") + "\n"},
        {L"a.mdc", Head(100, {{64, "Mdc Title\n"}}), "Title=Mdc Title\n"},
        {L"a.mod", Head(1084, {{0, "Mod Title Twenty Ch!!"}}), "Title=Mod Title Twenty Ch!\n"},
        {L"a.s3m", Head(96, {{0, "S3m Title"}, {44, "SCRM"}}), "Title=S3m Title\n"},
        {L"a.eup", Head(64, {{0, "Eup Title"}}), "Title=Eup Title\n"},
        {L"a.um", Head(64, {{24, std::string("\x05\0\0\0", 4)}, {28, "UmTitleX"}}),
         "Title=UmTit\n"},
        {L"a.um", Head(64, {{24, std::string("\xFF\xFF\xFF\x7F", 4)}, {28, "Beyond"}}),
         "Title=[a.um]\n"},
        {L"a.spu", Head(300, {{0, "SPU"}, {4, "Spu Game"}, {68, "Spu Title"}, {132, "Spu Artist"}}),
         "Title=Spu Title\nArtist=Spu Artist\nGame=Spu Game\n"},
        {L"a.mgs", "MGS314\r\nMgs Title\x1A" + std::string(8, '\0'), "Title=Mgs Title\n"},
        {L"a.mpk", "MPK103\r\nMpk Title\r\nMpk Artist\r\nArr\r\nNote\r\nmore",
         "Title=Mpk Title\nArtist=Mpk Artist\nArranger=Arr\nComment=Note\n"},
    };
    // Several rows share a name, so the message adds the first four bytes to tell them apart.
    // Narrowing the name one character at a time works because the names are ASCII.
    for (const auto& row : rows)
        EXPECT_EQ(Dump(row.bytes, row.name), row.tags)
            << std::string(row.name, row.name + wcslen(row.name)) << " " << row.bytes.substr(0, 4);
}

std::string Big(uint32_t n) {
    return Big32(n);
}

// Heads of text-based and chunked formats.
TEST(TagReaderCases, TextAndChunkedHeads) {
    // The outer size of 44 is the three inner chunks with their 8-byte headers: 16 + 14 + 14. The
    // zeros behind them are outside it.
    const std::string sc68Chunks = "SC68" + Little32(44) + "SCMN" + Little32(8) + "Sc Title" +
                                   "SCAN" + Little32(6) + "Sc Art" + "SCCN" + Little32(6) +
                                   "Sc Com" + std::string(20, '\0');
    // The title runs over three lines, which the reader joins with blanks. A doubled # at the
    // start of a line is a plain # in the text and not a new field, so ##x ends the title as #x.
    const std::string mio = std::string(80, '\0') + "descript" + Little32(60) + Little32(0) +
                            "#title\r\nMio\r\nTitle\r\n##x\r\n#composer\r\nMio Comp\r\n" +
                            std::string(64, '\0');
    // Lengths read from the file decide what counts: in the TSD rows 7 cuts "Tsd Title" to "Tsd
    // Tit", and 0x40 = 64 reaches past the end and gives no title. The VTX year D4 07 is 0x07D4 =
    // 2004. VQF reading stops at DATA, so the COMT behind it is missing from the dump. In TSS the
    // first title wins, a backslash is dropped and the text ends at the closing bracket.
    const struct {
        const wchar_t* name;
        std::string bytes;
        std::string tags;
    } rows[] = {
        {L"a.vtx",
         Head(64, {{10, std::string("\xD4\x07", 2)}, {16, std::string("Vtx\0Art\0\0Gen", 12)}}),
         "Title=Vtx\nArtist=Art\nGenre=Gen\nDate=2004\n"},
        {L"a.sc68", Head(56, {{0, "SC68 Music-file"}}) + sc68Chunks,
         "Title=Sc Title\nArtist=Sc Art\nComposer=Sc Com\n"},
        {L"a.sc68",
         Head(56, {{0, "SC68 Music-file"}}) + "SCMN" + Little32(0x7FFFFFFF) + "Far" +
             std::string(20, '\0'),
         "Title=[a.sc68]\n"},
        {L"a.vqf",
         Head(16, {{0, "TWIN97012000"}}) + "NAME" + Big(7) + "Vq Name" + "AUTH" + Big(4) + "Auth" +
             "DATA" + Big(4) + "xxxx" + "COMT" + Big(5) + "After" + std::string(60, '\0'),
         "Title=Vq Name\nArtist=Auth\n"},
        {L"a.vqf",
         Head(16, {{0, "TWIN97012000"}}) + "NAME" + Big(0x80000000) + "Bad" + std::string(80, '\0'),
         "Title=[a.vqf]\n"},
        {L"a.viv", "VIVO 2.0\r\nTitle:Viv Title\r\nAuthor:Viv Artist\r\nProducer:Prod\r\n",
         "Title=Viv Title\nArtist=Viv Artist\nComment=Prod\n"},
        {L"a.bms", "#TITLE Bms Title\r\n#ARTIST  Two Blanks\r\n#BPM 150\r\n%URL http://x\r\n",
         "Title=Bms Title\nArtist=Two Blanks\nBPM=150\nURL=http://x\n"},
        {L"a.tss", "  #Title <T\\ss Title> x\r\n#title second\r\n", "Title=Tss Title\n"},
        {L"a.tsd", "T'SoundSystem" + std::string(4, '\0') + "\x07" + "Tsd Tit" + "le",
         "Title=Tsd Tit\n"},
        {L"a.tsd", "T'SoundSystem" + std::string(4, '\0') + "\x40" + "Short", "Title=[a.tsd]\n"},
        {L"a.mio", mio, "Title=Mio Title #x\nComposer=Mio Comp\n"},
        {L"a.ra", Head(256, {{0, ".ra\xFD"}, {69, std::string("\x05Ra Ti") + "\x03" + "Art"}}),
         "Title=Ra Ti\nArtist=Art\n"},
        {L"a.s98", Head(32, {{0, "S981"}, {16, Little32(32)}}) + "S98 Old" + '\0',
         "Title=S98 Old\nS98Version=1\n"},
    };
    // The rows whose sizes are far too large expect the bracketed file name, so a reader must turn
    // the size down before using it and still finish normally.
    for (const auto& row : rows)
        EXPECT_EQ(Dump(row.bytes, row.name), row.tags)
            << std::string(row.name, row.name + wcslen(row.name));
}

}  // namespace
