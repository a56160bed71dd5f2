/*
 * Classifies a file by its extension: fixed lists answer the family questions, the plug-in
 * managers answer what can be played, and one replaceable table says which extensions hold several
 * songs. The list tests go through InList, which compares a packed key before the full text.
 * ZrGetFormatFamily runs those tests in a fixed order, so an extension that stands in two lists
 * gets the family tested first. The multi-song table is the one piece of state here that changes:
 * ZrSetMultiSongExts builds and replaces it, and ZrIsMultiSongExt and ZrGetMultiSongExts read it
 * without a lock.
 */
#include "media/file_types.h"

#include <cstdlib>
#include <cstring>

#include "base/text/zr_string.h"
#include "gix/host/converter_manager.h"
#include "gix/host/decoder_manager.h"
#include "gix/host/gix_system.h"
#include "gix/host/player_manager.h"

namespace {

// The first four units of an extension, A-Z folded, as one key; the full
// comparison runs only when the keys match.
uint64_t PackKey(const wchar_t* ext) {
    // .mp3 packs to 0x00330070006D002E, the first unit lowest. A shorter extension leaves the
    // upper units zero, and .mpe and .mpeg share one key, which is why a key match alone proves
    // nothing.
    uint64_t key = 0;
    for (int i = 0; i < 4 && ext[i]; ++i)
        key |= uint64_t(uint16_t(ZrCharLower(ext[i]))) << (16 * i);
    return key;
}

bool InList(const wchar_t* ext, const wchar_t* const* list, int count) {
    if (!ext || !ext[0])
        return false;
    uint64_t key = PackKey(ext);
    for (int i = 0; i < count; ++i) {
        if (PackKey(list[i]) == key && ZrStrCmpI(ext, list[i]) == 0)
            return true;
    }
    return false;
}

template <int N>
bool InList(const wchar_t* ext, const wchar_t* const (&list)[N]) {
    return InList(ext, list, N);
}

const wchar_t* const kVideo[] = {L".avi", L".mpg", L".m1v",  L".mpe", L".mpeg", L".asf",
                                 L".wmv", L".vob", L".mkv",  L".flv", L".mpv2", L".mpa",
                                 L".ogm", L".mov", L".qt",   L".3gp", L".3g2",  L".m4v",
                                 L".mp4", L".rm",  L".cstr", L".str", L".swf",  L".viv"};
const wchar_t* const kMidi[] = {L".mid", L".rmi", L".mds"};
const wchar_t* const kMpegAudio[] = {L".mp1", L".mp2", L".mp3", L".rmp"};
const wchar_t* const kWindowsMedia[] = {L".wma", L".wmv", L".asf"};
const wchar_t* const kOgg[] = {L".ogg"};
const wchar_t* const kModule[] = {L".mod", L".s3m", L".xm",  L".it",  L".mdl", L".669", L".amf",
                                  L".ams", L".dbm", L".dsm", L".far", L".j2b", L".med", L".mt2",
                                  L".mtm", L".okt", L".psm", L".ptm", L".ult", L".umx", L".wow"};
const wchar_t* const kGameMusic[] = {
    L".spc",      L".sp1",  L".sp2",      L".sp3", L".sp4",     L".sp5", L".sp6",     L".sp7",
    L".sp8",      L".sp9",  L".gym",      L".ssl", L".nez",     L".nsf", L".gbr",     L".gbs",
    L".hes",      L".ay",   L".cpc",      L".nsz", L".nsd",     L".psf", L".minipsf", L".psf2",
    L".minipsf2", L".gsf",  L".minigsf",  L".qsf", L".miniqsf", L".usf", L".miniusf", L".dsf",
    L".minidsf",  L".dcsf", L".minidcsf", L".ssf", L".minissf", L".spu", L".vgm",     L".vgz"};
// ZrIsSpcExt reads just this leading part of kGameMusic, so .spc and .sp1 to .sp9 have to stay in
// front; an entry inserted among them would push .sp9 out.
constexpr int kSpcCount = 10;  // the first ten of the game music list
const wchar_t* const kOtherLossy[] = {L".spx", L".vqf", L".mio", L".aac", L".mp+", L".mpc"};
const wchar_t* const kLossless[] = {L".la",  L".shn", L".rka", L".pac", L".flac",
                                    L".tta", L".ape", L".tak", L".ofr", L".wv"};
const wchar_t* const kChipTune[] = {L".bgm", L".bgr", L".c64", L".cym", L".eup", L".kss", L".m",
                                    L".m2",  L".mbm", L".mdc", L".mdx", L".mgs", L".mp",  L".mpk",
                                    L".ms",  L".mym", L".mz",  L".opi", L".opx", L".ovi", L".ozi",
                                    L".s98", L".sap", L".sid", L".x1f", L".zmd", L".zms"};
const wchar_t* const kCda[] = {L".cda"};
const wchar_t* const kPlayList[] = {L".zrmu", L".zrm", L".m3u", L".m3u8"};
const wchar_t* const kUnicodePlayList[] = {L".zrmu", L".m3u8"};
const wchar_t* const kM3u[] = {L".m3u", L".m3u8"};

// A forgotten comma would join two neighbouring literals into one entry and still compile; these
// counts catch it.
static_assert(sizeof(kVideo) / sizeof(kVideo[0]) == 24);
static_assert(sizeof(kModule) / sizeof(kModule[0]) == 21);
static_assert(sizeof(kGameMusic) / sizeof(kGameMusic[0]) == 40);
static_assert(sizeof(kChipTune) / sizeof(kChipTune[0]) == 27);

const wchar_t* const kDefaultMultiSong[] = {L".nsf", L".kss", L".ay",  L".cpc", L".nez", L".nsz",
                                            L".sap", L".sid", L".c64", L".hes", L".pce", L".gbr",
                                            L".gbs", L".tfx", L".sgc", L".ns0", L".ns1", L".ns2",
                                            L".xa",  L".d00", nullptr};

// Either the static defaults or one heap block built by ZrSetMultiSongExts; comparing with
// kDefaultMultiSong tells whether it has to be freed.
const wchar_t* const* currentMultiSong = kDefaultMultiSong;

wchar_t* JoinTable(const wchar_t* const* table) {
    // Each entry is counted with its dot, and the dropped dot pays for the slash: .nsf and .ay
    // count 1 + 4 + 3 = 8 units, while nsf/ay with its terminator takes 7.
    size_t units = 1;
    for (const wchar_t* const* p = table; *p; ++p)
        units += wcslen(*p);
    wchar_t* text = static_cast<wchar_t*>(malloc(units * sizeof(wchar_t)));
    if (!text)
        return nullptr;
    // An empty table thus gives an empty text; null means that the allocation failed.
    text[0] = 0;
    size_t length = 0;
    for (const wchar_t* const* p = table; *p; ++p) {
        if (p != table)
            text[length++] = L'/';
        const wchar_t* entry = (*p)[0] == L'.' ? *p + 1 : *p;
        size_t entryLength = wcslen(entry);
        memcpy(text + length, entry, entryLength * sizeof(wchar_t));
        length += entryLength;
        text[length] = 0;
    }
    return ZrStrLwr(text);
}

}  // namespace

bool ZrIsVideoExt(const wchar_t* ext) {
    return InList(ext, kVideo);
}
bool ZrIsMidiFileExt(const wchar_t* ext) {
    return InList(ext, kMidi);
}
bool ZrIsMidiExt(const wchar_t* ext) {
    if (ZrIsMidiFileExt(ext))
        return true;
    if (!ZrConverterManager || !ext || !ext[0])
        return false;
    // A converter that makes Standard MIDI Files of this extension names ".mid"
    // in its second list, where the user can also disable it.
    ZrCnvGix* converter = ZrConverterManager->FindForFile(ext);
    return converter && converter->IsMultiSongExt(L".mid");
}
bool ZrIsSupportedExt(const wchar_t* ext) {
    return (ZrDecoderManager && ZrDecoderManager->IsSupported(ext)) ||
           (ZrPlayerManager && ZrPlayerManager->IsSupported(ext)) ||
           (ZrConverterManager && ZrConverterManager->IsSupported(ext));
}

bool ZrIsMultiSongFile(const wchar_t* ext) {
    // A decoder that supports the extension settles the answer, even with a no; the player manager
    // is asked just when no decoder does.
    if (ZrDecoderManager && ZrDecoderManager->IsSupported(ext))
        return ZrDecoderManager->IsMultiSong(ext);
    return ZrPlayerManager && ZrPlayerManager->IsMultiSong(ext);
}

bool ZrIsMpegAudioExt(const wchar_t* ext) {
    return InList(ext, kMpegAudio);
}
bool ZrIsWindowsMediaExt(const wchar_t* ext) {
    return InList(ext, kWindowsMedia);
}
bool ZrIsOggExt(const wchar_t* ext) {
    return InList(ext, kOgg);
}
bool ZrIsModuleExt(const wchar_t* ext) {
    return InList(ext, kModule);
}
bool ZrIsSpcExt(const wchar_t* ext) {
    return InList(ext, kGameMusic, kSpcCount);
}
bool ZrIsGameMusicExt(const wchar_t* ext) {
    return InList(ext, kGameMusic);
}
bool ZrIsOtherLossyExt(const wchar_t* ext) {
    return InList(ext, kOtherLossy);
}
bool ZrIsLosslessExt(const wchar_t* ext) {
    return InList(ext, kLossless);
}
bool ZrIsChipTuneExt(const wchar_t* ext) {
    return InList(ext, kChipTune);
}
bool ZrIsCdaExt(const wchar_t* ext) {
    return InList(ext, kCda);
}
bool ZrIsPlayListExt(const wchar_t* ext) {
    return InList(ext, kPlayList);
}
bool ZrIsUnicodePlayListExt(const wchar_t* ext) {
    return InList(ext, kUnicodePlayList);
}
bool ZrIsM3uExt(const wchar_t* ext) {
    return InList(ext, kM3u);
}

ZrFormatFamily ZrGetFormatFamily(const wchar_t* ext) {
    // The order decides for shared entries: .wmv and .asf are also in kVideo but count as Windows
    // Media, and .spc is met before the game music list that holds it too. No row tests for MIDI,
    // so .mid ends as other audio, as does a null extension.
    static const struct {
        bool (*test)(const wchar_t*);
        ZrFormatFamily family;
    } kOrder[] = {
        {ZrIsMpegAudioExt, ZrFamilyMpegAudio},
        {ZrIsWindowsMediaExt, ZrFamilyWindowsMedia},
        {ZrIsOggExt, ZrFamilyOgg},
        {ZrIsModuleExt, ZrFamilyTrackerModule},
        {ZrIsSpcExt, ZrFamilySpc},
        {ZrIsGameMusicExt, ZrFamilyGameMusic},
        {ZrIsOtherLossyExt, ZrFamilyOtherLossy},
        {ZrIsLosslessExt, ZrFamilyLossless},
        {ZrIsChipTuneExt, ZrFamilyChipTune},
        {ZrIsCdaExt, ZrFamilyCdAudio},
        {ZrIsVideoExt, ZrFamilyVideo},
    };
    for (const auto& row : kOrder) {
        if (row.test(ext))
            return row.family;
    }
    return ZrFamilyOtherAudio;
}

bool ZrIsCueFile(const wchar_t* ext) {
    if (!ext)
        return false;
    // Works on a copy because the text is cut in place: .cue::3 becomes .cue before the
    // comparison.
    wchar_t cut[64];
    ZrStrCpy(cut, ext, sizeof(cut));
    if (wchar_t* mark = ZrStrStr(cut, L"::"))
        *mark = 0;
    return ZrStrCmpI(cut, L".cue") == 0;
}

bool ZrIsMultiSongExt(const wchar_t* ext) {
    if (!ext || !ext[0])
        return false;
    uint64_t key = PackKey(ext);
    for (const wchar_t* const* p = currentMultiSong; *p; ++p) {
        if (PackKey(*p) == key && ZrStrCmpI(ext, *p) == 0)
            return true;
    }
    return false;
}

void ZrSetMultiSongExts(const wchar_t* text) {
    // The old table goes first and the defaults take its place, so each early return below leaves
    // a valid table. A table pointer handed out by ZrGetMultiSongExts before this call must not be
    // used after it.
    if (currentMultiSong != kDefaultMultiSong)
        free(const_cast<const wchar_t**>(currentMultiSong));
    currentMultiSong = kDefaultMultiSong;
    if (!text || !text[0])
        return;
    size_t length = wcslen(text);
    wchar_t* copy = static_cast<wchar_t*>(malloc((length + 1) * sizeof(wchar_t)));
    if (!copy)
        return;
    memcpy(copy, text, (length + 1) * sizeof(wchar_t));
    for (wchar_t* p = copy; *p; ++p) {
        if (*p == L'\t' || *p == L'\r' || *p == L'\n')
            *p = L' ';
    }
    wchar_t* trimmed = ZrStrTrim(copy);

    // Tokens kept, each pointing into the copy.
    size_t capacity = length / 2 + 2;
    // With their slashes, n tokens need at least 2n - 1 units, so length / 2 + 2 slots leave room
    // for all: a/b/c has 5 units and gets 4 slots for 3 tokens.
    const wchar_t** tokens = static_cast<const wchar_t**>(malloc(capacity * sizeof(wchar_t*)));
    size_t count = 0;
    size_t textUnits = 0;
    for (wchar_t* rest = trimmed; tokens && rest;) {
        wchar_t* token = ZrStrTok(rest, L"/", &rest);
        if (!token)
            break;
        // The dot is optional in the text, as the table gets its own. A lone dot leaves an empty
        // token, which the next test drops.
        if (token[0] == L'.')
            ++token;
        // A second dot or a wildcard disqualifies the token, so tar.gz is dropped as a whole.
        if (!token[0] || wcspbrk(token, L"\"*.:<>?\\|"))
            continue;
        bool repeated = false;
        for (size_t i = 0; i < count && !repeated; ++i)
            repeated = ZrStrCmpI(tokens[i], token) == 0;
        if (repeated || count + 1 >= capacity)
            continue;
        tokens[count++] = token;
        size_t units = wcslen(token);
        // Has to match the step of out below: ay takes 1 + 3 + 1 = 5 units, minipsf 1 + 7 + 1 = 9.
        textUnits += 1 + (units < 3 ? 3 : units) + 1;  // dot, padded text, terminator
    }
    if (tokens) {
        // One block: the pointer array, then the texts, each padded so that
        // four units can always be read. No token kept gives an empty table:
        // no extension is then taken for a file of several songs.
        size_t pointerBytes = (count + 1) * sizeof(wchar_t*);
        char* block = static_cast<char*>(calloc(1, pointerBytes + textUnits * sizeof(wchar_t)));
        // calloc supplies the terminators and the padding, as the copies below leave them out.
        // Without a block the defaults stay current.
        if (block) {
            const wchar_t** table = reinterpret_cast<const wchar_t**>(block);
            wchar_t* out = reinterpret_cast<wchar_t*>(block + pointerBytes);
            for (size_t i = 0; i < count; ++i) {
                size_t units = wcslen(tokens[i]);
                table[i] = out;
                out[0] = L'.';
                memcpy(out + 1, tokens[i], units * sizeof(wchar_t));
                out += 1 + (units < 3 ? 3 : units) + 1;
            }
            table[count] = nullptr;
            currentMultiSong = table;
        }
    }
    // The table has its own copies by now; the tokens pointed into copy.
    free(tokens);
    free(copy);
}

void ZrGetMultiSongExts(const wchar_t* const** table, wchar_t** text) {
    if (table)
        *table = currentMultiSong;
    // The text may come back null when memory runs out. The table pointer is borrowed and lasts
    // until the next ZrSetMultiSongExts.
    if (text)
        *text = JoinTable(currentMultiSong);
}

void ZrGetDefaultMultiSongExts(const wchar_t* const** table, wchar_t** text) {
    if (table)
        *table = kDefaultMultiSong;
    if (text)
        *text = JoinTable(kDefaultMultiSong);
}
