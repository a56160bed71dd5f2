/*
 * Turns a CD track path into the name of a track file and answers name queries from it, so SetPath
 * has to succeed before there is a name to give.
 */
#include "gix/files/cda_file.h"

#include "base/text/zr_string.h"

uint32_t ZrGixCdaFile::SetPath(const wchar_t* path) {
    const wchar_t* marker = path ? ZrStrStr(path, L"::AudioCD::") : nullptr;
    if (!marker)
        return 0;
    // Digits only, so a huge number cannot wrap below 100.
    int track = 0;
    // The marker is 11 characters long, so the digits start right behind it: E:\::AudioCD::5 gives
    // track 5 and the name E:\Track05.cda.
    for (const wchar_t* digit = marker + 11; *digit >= L'0' && *digit <= L'9'; ++digit) {
        track = track * 10 + (*digit - L'0');
        if (track >= 100)
            return 0;
    }
    wchar_t drive[4] = {};
    for (int i = 0; i < 3 && path[i]; ++i)
        drive[i] = path[i];
    wchar_t number[4];
    ZrSPrintf(number, sizeof(number), L"%02d", track);
    return ZrSPrintf(name, sizeof(name), L"%sTrack%s.cda", drive, number) > 0 ? 1 : 0;
}

uint32_t GIX_CALL ZrGixCdaFile::GetFileName(wchar_t* buffer, uint32_t bytes) {
    if (ZrStrLen(name) < 4) {
        if (buffer && bytes >= sizeof(wchar_t))
            buffer[0] = 0;
        return 0;
    }
    // Skips the three characters of the drive.
    return CopyName(name + 3, buffer, bytes);
}

uint32_t GIX_CALL ZrGixCdaFile::GetRealFileW(const wchar_t** path) {
    if (!path)
        return 0;
    *path = name[0] ? name : nullptr;
    return name[0] ? 1 : 0;
}

uint32_t GIX_CALL ZrGixCdaFile::GetBuffer(const void** data, uint64_t* size) {
    if (data)
        *data = nullptr;
    if (size)
        *size = 0;
    return 0;
}
