/*
 * Decodes the songs of one opened file to find their lengths, then hands the figures to
 * ZrWritePlsSongList. Open must succeed before ExportPls, since it loads the decoder and sets
 * path; ExportPls then selects, rewinds and measures song after song. WriteTagFile works without
 * the decoder and uses texts alone. Lengths are counted in frames, turned into milliseconds by
 * Measure and into 100-ns units by ExportPls.
 */
#include "media/song_list_writer.h"

#include <cstring>
#include <vector>

#include "base/files/zr_file_name.h"
#include "base/files/zr_path.h"
#include "base/text/zr_string.h"
#include "gix/files/arc_node.h"
#include "gix/files/cloneable_file.h"
#include "gix/files/local_file.h"
#include "media/file_types.h"

namespace {

constexpr uint32_t BlockFrames = 512;

// value x numerator / denominator without overflow, -1 as a failure (as
// MulDiv answers): a zero denominator or a result beyond 32 bits.
int64_t ScaleOrFail(int64_t value, int64_t numerator, int64_t denominator) {
    // The product is formed before the division, so 90000 ms at 44100 Hz gives 90000 x 44100 /
    // 1000 = 3969000 frames; a fraction is cut off.
    if (denominator == 0)
        return -1;
#ifdef __SIZEOF_INT128__
    __int128 wide = static_cast<__int128>(value) * numerator / denominator;
    if (wide > 0x7FFFFFFF || wide < -0x7FFFFFFF)
        return -1;
    return static_cast<int64_t>(wide);
#else
    // 32-bit builds: exact while the product fits 64 bits; beyond that the
    // quotient is taken in long double, which only decides the 32-bit bound.
    int64_t product = 0;
    long double wide = 0;
    if (!__builtin_mul_overflow(value, numerator, &product))
        wide = static_cast<long double>(product / denominator);
    else
        wide = static_cast<long double>(value) * numerator / denominator;
    if (wide > 0x7FFFFFFF || wide < -0x7FFFFFFF)
        return -1;
    return static_cast<int64_t>(wide);
#endif
}

}  // namespace

ZrSongListWriter::ZrSongListWriter() {
    memset(&soundInfo, 0, sizeof(soundInfo));
    soundInfo.size = sizeof(soundInfo);
}

bool ZrSongListWriter::Open(const wchar_t* filePath) {
    Reset();
    memset(&soundInfo, 0, sizeof(soundInfo));
    soundInfo.size = sizeof(soundInfo);
    path[0] = 0;
    if (!filePath || !ZrIsMultiSongFile(ZrGetExt(filePath)))
        return false;
    ZrGixLocalFile* local = new ZrGixLocalFile;
    if (!local->Open(filePath)) {
        local->Release();
        return false;
    }
    IGixFile* file = new ZrGixCloneableFile(nullptr, local, nullptr);
    local->Release();
    const bool opened =
        OpenByExt(file, nullptr, nullptr, nullptr) != 0 && SelectSong(1, nullptr) == 1;
    file->Release();
    if (!opened) {
        Reset();
        return false;
    }
    // Copied while song 1 is selected: ExportPls selects other songs later, and GetFirstSongInfo
    // must still answer for the first.
    memcpy(&soundInfo, &GetSoundInfo(), sizeof(soundInfo));
    ZrStrCpy(path, filePath, sizeof(path));
    return true;
}

bool ZrSongListWriter::Measure(int song, int count, Progress progress, void* user,
                               int64_t* lengthMs, int64_t* fadeMs) {
    *lengthMs = 0;
    *fadeMs = 0;
    const int64_t rate = GetSoundInfo().sampleRate;
    const int64_t limitFrames = measureLimit < 0 ? -1 : ScaleOrFail(measureLimit, rate, 1000);
    if (limitFrames < 0)
        return true;  // not measured
    // Rounds the frame size up to whole doubles: a 4-byte frame gets one (8 bytes), a 16-byte
    // frame three (24 bytes), so 512 frames fit.
    std::vector<double> block(size_t(BlockFrames) * (GetOutputFrameSize() / sizeof(double) + 1));
    int64_t total = 0;
    uint32_t silence = 0;
    for (;;) {
        silence = 0;
        const uint32_t got = Render(block.data(), BlockFrames, &silence);
        total += got;
        // Reported silence, a short block or passing the limit ends the decoding. Progress is thus
        // reached with total between 512 and limitFrames, so the divisor below is not zero.
        if (silence || got < BlockFrames || total > limitFrames)
            break;
        if (progress) {
            int64_t percent = ScaleOrFail(100, total, limitFrames);
            percent = percent < 0 ? 100 : (percent > 100 ? 100 : percent);
            if (progress(int(percent), song, count, user))
                return false;
        }
    }
    // The frames reported as silence come off before the limit is tested again, so a song that
    // passed the limit in silence can still get a real length.
    total -= silence < total ? int64_t(silence) : total;
    if (total > limitFrames) {
        *lengthMs = defaultLength;
        *fadeMs = defaultFade;
    } else {
        *lengthMs = ScaleOrFail(total, 1000, rate);
    }
    return true;
}

bool ZrSongListWriter::ExportPls(const wchar_t* target, Progress progress, void* user) {
    // Lets a looping song run past the measuring limit, where Measure gives it the default length
    // and fade.
    SetLoopForever(true);
    const int count = int(GetSongCount());
    std::vector<ZrMeasuredSong> measured;
    for (int song = 1; song <= count; ++song) {
        if (SelectSong(uint32_t(song), nullptr) != uint32_t(song))
            continue;
        Seek(0, true);
        int64_t lengthMs = 0;
        int64_t fadeMs = 0;
        // Stopping here leaves target untouched, as it is written after the last song.
        if (!Measure(song, count, progress, user, &lengthMs, &fadeMs))
            return false;
        ZrMeasuredSong entry;
        entry.number = song;
        // 5000 ms become 50000000 units; a negative value stays -1, the mark for none, and is not
        // scaled.
        entry.length = lengthMs < 0 ? -1 : lengthMs * 10000;
        entry.fade = fadeMs < 0 ? -1 : fadeMs * 10000;
        measured.push_back(entry);
    }
    return ZrWritePlsSongList(target, path, texts.Title, measured.data(), int(measured.size()));
}

bool ZrSongListWriter::WriteTagFile(const wchar_t* songPath, const wchar_t* tagPath) {
    if (!songPath || !tagPath)
        return false;
    ZrFileName name;
    if (!name.FromFullName(songPath))
        return false;
    ZrArcNode* node = new ZrArcNode;
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    bool written = false;
    if (node->OpenMember(name.container, name.member) &&
        node->OpenFileAndFolder(&file, &folder, node->GetMemberSize())) {
        written = ZrWriteTagFile(file, folder, tagPath, texts);
        file->Release();
        // A member can open without a folder, so folder is tested before its release.
        if (folder)
            folder->Release();
    }
    node->Release();
    return written;
}
