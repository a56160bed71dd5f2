#include "media/song_list_export.h"

#include <string>

#include "base/files/zr_path.h"
#include "base/settings/ini_file.h"
#include "base/text/zr_string.h"
#include "media/sub_song_table.h"

namespace {

constexpr wchar_t kPlayList[] = L"playlist";

// CR, LF and TAB as blanks: a line break would end the line that holds the
// text.
std::wstring OneLine(const wchar_t* text) {
    std::wstring out = text;
    for (wchar_t& c : out) {
        if (c == L'\r' || c == L'\n' || c == L'\t')
            c = L' ';
    }
    return out;
}

// On one line, with '\\' and ',' escaped as the song-list reader unescapes
// them.
std::wstring EscapeTitle(const wchar_t* title) {
    std::wstring out;
    for (wchar_t c : OneLine(title)) {
        if (c == L'\\' || c == L',')
            out += L'\\';
        out += c;
    }
    return out;
}

std::wstring SongTime(int64_t time) {
    wchar_t text[64];
    return ZrFormatSongTime(text, sizeof(text), time);
}

}  // namespace

wchar_t* ZrFormatSongTime(wchar_t* buffer, int bytes, int64_t time) {
    if (!buffer || bytes < 2)
        return buffer;
    buffer[0] = 0;
    if (time < 0)
        return buffer;
    const int64_t ms = (time + 5000) / 10000;
    const int64_t seconds = ms / 1000;
    wchar_t text[64];
    if (ms >= 3600000) {
        ZrSPrintf(text, sizeof(text), L"%d:%d:%02d", int(seconds / 3600), int(seconds / 60 % 60),
                  int(seconds % 60));
    } else if (seconds >= 60) {
        ZrSPrintf(text, sizeof(text), L"%d:%02d", int(seconds / 60), int(seconds % 60));
    } else {
        ZrSPrintf(text, sizeof(text), L"%d", int(seconds));
    }
    if (ms % 1000 > 9) {
        wchar_t hundredths[16];
        ZrSPrintf(hundredths, sizeof(hundredths), L"'%d", int(ms % 1000 / 10));
        ZrStrCat(text, hundredths, sizeof(text));
    }
    return ZrStrCpy(buffer, text, bytes);
}

bool ZrWritePlsSongList(const wchar_t* target, const wchar_t* songPath, const wchar_t* title,
                        const ZrMeasuredSong* songs, int count) {
    if (!target || !songPath || (count > 0 && !songs))
        return false;
    ZrIniFile ini;
    ini.Load(target);
    // Entries of an earlier export must not outlive this one.
    ini.DeleteSection(kPlayList);
    ini.SetInt(kPlayList, L"Version", 2);
    ini.SetInt(kPlayList, L"NumberOfEntries", count);

    const wchar_t* name = ZrGetFileName(songPath);
    const wchar_t* ext = ZrGetExt(name);
    wchar_t type[64] = {};
    if (ext && ext[0] == L'.')
        ZrStrUpr(ZrStrCpy(type, ext + 1, sizeof(type)));
    // NSF players count songs from 1, the others from 0.
    const int first = ZrStrCmp(type, L"NSF") == 0 ? 1 : 0;
    const wchar_t* base = title && title[0] ? title : name;
    for (int i = 1; i <= count; ++i) {
        const ZrMeasuredSong& song = songs[i - 1];
        // Each entry carries its song's own number, so a song left out does
        // not move the ones after it.
        wchar_t songTitle[1100];
        ZrSPrintf(songTitle, sizeof(songTitle), L"%s (%3d)", base, song.number);
        std::wstring value = std::wstring(name) + L"::" + type + L"," +
                             std::to_wstring(first + song.number - 1) + L"," +
                             EscapeTitle(songTitle) + L",";
        // A length of 0 (not measured) is no length: the reader skips a
        // line whose length is 0.
        if (song.length > 0)
            value += SongTime(song.length);
        const std::wstring fade = SongTime(song.fade);
        if (!fade.empty())
            value += L",," + fade;
        wchar_t key[32];
        ZrSPrintf(key, sizeof(key), L"File%d", i);
        ini.SetStr(kPlayList, key, value.c_str());
    }
    // Other players read the list: a title's ';' is written as it is.
    return ini.Save(target, false, false, false);
}

bool ZrWriteTagFile(IGixFile* song, IGixFolder* folder, const wchar_t* tagPath,
                    const ZrSongListTexts& texts) {
    ZrSongList list;
    if (!tagPath || !list.Read(song, folder))
        return false;
    ZrIniFile ini;
    ini.Load(tagPath);

    for (int number = 1; number <= 4096; ++number) {
        const ZrSongInfo* first = list.FindSong(number);
        if (!first || first->number != number)
            continue;
        const struct {
            const wchar_t* key;
            const wchar_t* text;
        } fields[] = {{L"Title", texts.Title},
                      {L"Artist", texts.Artist},
                      {L"Album", texts.Album},
                      {L"Genre", texts.Genre},
                      {L"Date", texts.Date}};
        for (const auto& field : fields) {
            if (field.text[0] && first->fileName[0])
                ini.SetStr(first->fileName, field.key, OneLine(field.text).c_str());
        }
        break;
    }

    int written = 0;
    for (int number = 1; number <= 4095 && written < list.GetCount(); ++number) {
        const ZrSongInfo* entry = nullptr;
        int entries = 0;
        for (int i = 0; i < list.GetCount(); ++i) {
            if (list.Get(i)->number != number)
                continue;
            if (!entry)
                entry = list.Get(i);
            ++entries;
        }
        written += entries;
        if (!entry || !entry->fileName[0])
            continue;
        std::wstring value = EscapeTitle(entry->info->Lookup(L"Title"));
        // Absent fields before a given one stay as empty fields, so that
        // every field keeps its place.
        const int64_t times[] = {entry->length, entry->loopLength, entry->fade};
        int last = -1;
        for (int i = 0; i < 3; ++i) {
            if (times[i] >= 0)
                last = i;
        }
        for (int i = 0; i <= last; ++i)
            value += L"," + SongTime(times[i]);
        wchar_t key[32];
        ZrSPrintf(key, sizeof(key), L"@Song%d", number);
        ini.SetStr(entry->fileName, key, value.c_str());
    }
    return ini.Save(tagPath, false, false);
}
