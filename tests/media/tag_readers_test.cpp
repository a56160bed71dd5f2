// Every built-in reader over fixture files, most of them written by another
// program (mutagen, ffmpeg), through the same path as tagdump.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "../tools/tag_dump.h"

namespace {

std::wstring FixturePath(const char* name) {
    const wchar_t* binary = _wgetenv(L"ORVAN_BINARY_DIR");
    std::wstring path = binary ? binary : L".";
    path += L"\\fixtures\\";
    for (const char* p = name; *p; ++p)
        path += wchar_t(*p);
    return path;
}

std::string Utf8(const wchar_t* text) {
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), bytes, nullptr, nullptr);
    out.resize(size_t(bytes - 1));
    return out;
}

struct FixtureCase {
    const char* file;
    const wchar_t* expected;  // the whole dump
};

// Texts that are 8-bit ANSI in the file come out through the code page, so
// those fixtures stay ASCII; UTF-16 and UTF-8 texts carry the other characters.
const FixtureCase kCases[] = {
    {"v23.mp3",
     L"Title=Plain Title\nArtist=UTF16 Artist \u00e9\nAlbum=Album \u266a\nGenre=Rock/Metal\n"
     L"Date=1999\nComment=A comment\nTrackNumber=3/12\nReplaygain_Track_Gain=-6.50 dB\n"
     L"Replaygain_Album_Gain=-7.00 dB\nTagType=ID3v2.3\nPicture=Cover (front) image/png "
     L"33\nPicture=Cover (back) image/jpeg 35\n"},
    {"v24.mp3", L"Title=\u65e5\u672c\u8a9e\nArtist=Big Endian\nAlbumArtist=Album Artist\n"
                L"Genre=Rock\nUnsynced Lyrics=la la\nTagType=ID3v2.4\n"},
    // Written by eyeD3 in UTF-16 with byte-order marks.
    {"eyed3.mp3", L"Title=Eye Title \u00e9\nArtist=Eye Artist\nAlbum=Eye Album\nGenre=Jazz\n"
                  L"Comment=eye comment\nTrackNumber=04/10\nTagType=ID3v2.3\n"
                  L"Picture=Cover (front) image/png 33\n"},
    {"v22.mp3", L"Title=Sync Title\nArtist=Old Artist\nTagType=ID3v2.2\n"},
    {"v1.mp3", L"Title=V1 Title\nArtist=V1 Artist\nAlbum=V1 Album\nGenre=Blues\nDate=2001\n"
               L"TrackNumber=7\nTagType=ID3v1.1\n"},
    {"lyrics3.mp3", L"Title=L3 Title!\nArtist=Singer\n"},
    {"ape.wv", L"Title=\u30bf\u30a4\u30c8\u30eb\nArtist=Ape Artist\nDate=2005\nTrackNumber=2/9\n"
               L"Replaygain_Track_Gain=-3.21 dB\nCustom Key=custom\n"
               L"Picture=Cover (front)  35\n"},
    {"info.wav", L"Title=Disp Title\nArtist=Info Artist\nDate=2003\nTitle(INAM)=Info Name\n"
                 L"Software=Lavf\n"},
    {"song.wma", L"Title=Wma Title\nArtist=Wma Artist\nAlbum=Wma Album\nGenre=Jazz\nRating=\n"
                 L"Author=Wma Artist\nCodec Type=Audio\nCodec Name=Windows Media Audio V8\n"},
    // The back cover lies in the metadata library of the header extension,
    // which comes before the extended content in the file.
    {"pictures.wma", L"Title=Wma Title\nArtist=Wma Artist\nAlbum=Library Album\nGenre=Jazz\n"
                     L"Rating=\nCodec Type=Audio\nCodec Name=Windows Media Audio V8\n"
                     L"Picture=Cover (back) image/jpeg 35\nPicture=Cover (front) image/png 33\n"},
    // A DWORD track number.
    {"numbers.wma", L"Title=Wma Title\nArtist=Wma Artist\nAlbum=Wma Album\nGenre=Jazz\n"
                    L"TrackNumber=7\nRating=\nCodec Type=Audio\n"
                    L"Codec Name=Windows Media Audio V8\n"},
    // ffmpeg writes RIFF INFO texts in UTF-8 and the QuickTime artist as \xa9ART.
    {"utf8.wav", L"Title=Wav Title \u00e9\nArtist=Wav Artist\n"},
    {"artist.mov", L"Title=Mov Title\nArtist=Mov Artist\n"},
    {"id3.wav",
     L"Title=Wave \u00fc Title\nArtist=Wave Artist\nAlbum=Wave Album\nTagType=ID3v2.4\n"},
    {"movie.mov", L"Title=Movie Title\nArtist=Director X\nDate=2010\n"},
    {"song.minipsf", L"Title=\u66f2\nArtist=Psf Artist\nGame=Game\nDate=1998\nlength=1:00\n"
                     L"utf8=1\n"},
    {"song.vgm", L"Title=Track E\nArtist=Author\nGame=\u30b2\u30fc\u30e0\nDate=1995\n"
                 L"Comment=Notes\nDumper=Ripper\nMachine=System\n"},
    {"song.vgz", L"Title=Track E\nArtist=Author\nGame=\u30b2\u30fc\u30e0\nDate=1995\n"
                 L"Comment=Notes\nDumper=Ripper\nMachine=System\n"},
    {"song.spc", L"Title=Spc Title\nArtist=Spc Artist\nGame=Spc Game\n"},
    // The name's 20th character is not part of the title.
    {"song.xm", L"Title=ABCDEFGHIJKLMNOPQRS\n"},
    {"song.it", L"Title=It Title\nSongMessage=Hello\n"},
    {"song.opi", L"Title=Fmp Title !\nArtist=Fmp Artist\nArranger=Fmp Arr\n"},
    {"song.m", L"Title=Pmd Title\nArtist=Pmd Artist\nArranger=Arr\nMemo1=m1\nMemo2=m2\nMemo3=m3\n"},
    {"song.s98", L"Title=S98 Title\nArtist=S98 Artist\nS98Version=3\n"},
};

TEST(TagReaders, FixturesGiveTheirTags) {
    for (const FixtureCase& c : kCases) {
        std::string out;
        EXPECT_EQ(DumpTags(FixturePath(c.file).c_str(), out), TagDumpDone) << c.file;
        EXPECT_EQ(out, Utf8(c.expected)) << c.file;
    }
}

std::string ReadText(const std::wstring& path) {
    std::string text;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return text;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read)
        text.append(buffer, read);
    CloseHandle(file);
    return text;
}

// Each tag that mutagen reads back from the file it wrote is a line of ours.
TEST(TagReaders, AgreeWithWhatMutagenReadsBack) {
    for (const char* file :
         {"v23.mp3", "v24.mp3", "eyed3.mp3", "id3.wav", "ape.wv", "song.wma", "pictures.wma"}) {
        const std::string expected = ReadText(FixturePath(file) + L".readback");
        ASSERT_FALSE(expected.empty()) << file;
        std::string out;
        EXPECT_EQ(DumpTags(FixturePath(file).c_str(), out), TagDumpDone) << file;
        for (size_t at = 0, end; (end = expected.find('\n', at)) != std::string::npos;
             at = end + 1) {
            const std::string line = expected.substr(at, end - at + 1);
            EXPECT_NE(("\n" + out).find("\n" + line), std::string::npos)
                << file << ": " << line << "in\n"
                << out;
        }
    }
}

TEST(TagReaders, UnknownExtensionAndMissingFile) {
    std::string out;
    EXPECT_EQ(DumpTags(FixturePath("stamp").c_str(), out), TagDumpNoReader);
    EXPECT_EQ(DumpTags(FixturePath("missing.mp3").c_str(), out), TagDumpUnreadable);
    EXPECT_TRUE(out.empty());
}

}  // namespace
