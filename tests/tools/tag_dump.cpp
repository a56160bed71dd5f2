#include "tag_dump.h"

#include <windows.h>

#include <cwchar>
#include <vector>

#include "base/files/zr_path.h"
#include "gix/memory_file.h"
#include "media/builtin_tag_readers.h"
#include "media/media_info.h"

namespace {

void AppendUtf8(std::string& out, const wchar_t* text) {
    std::wstring escaped;
    for (const wchar_t* p = text; *p; ++p) {
        if (*p == L'\r')
            escaped += L"\\r";
        else if (*p == L'\n')
            escaped += L"\\n";
        else
            escaped += *p;
    }
    if (escaped.empty())
        return;
    int bytes = WideCharToMultiByte(CP_UTF8, 0, escaped.c_str(), int(escaped.size()), nullptr, 0,
                                    nullptr, nullptr);
    std::string utf8(size_t(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, escaped.c_str(), int(escaped.size()), utf8.data(), bytes,
                        nullptr, nullptr);
    out += utf8;
}

void AppendLine(std::string& out, const wchar_t* name, const wchar_t* value) {
    AppendUtf8(out, name);
    out += '=';
    AppendUtf8(out, value);
    out += '\n';
}

bool IsPictureTag(const wchar_t* name) {
    if (wcsncmp(name, L"Picture", 7) != 0)
        return false;
    for (const wchar_t* p = name + 7; *p; ++p) {
        if (*p < L'0' || *p > L'9')
            return false;
    }
    return true;
}

// The text after key up to the line's end in a picture tag's value.
std::wstring PictureField(const wchar_t* value, const wchar_t* key) {
    const wchar_t* start = wcsstr(value, key);
    if (!start)
        return L"";
    start += wcslen(key);
    const wchar_t* end = wcschr(start, L'\r');
    return end ? std::wstring(start, end) : std::wstring(start);
}

}  // namespace

TagDumpResult DumpTagBytes(const void* data, size_t size, const wchar_t* name, std::string& out) {
    const ZrBuiltinTagReader* row = ZrFindBuiltinTagRow(ZrGetExt(name));
    if (!row)
        return TagDumpNoReader;
    ZrGixMemoryFile* file = new ZrGixMemoryFile(data, size, name);
    char pool[2048];
    ZrMediaInfo* info = new ZrMediaInfo(pool, sizeof(pool));
    ZrRunBuiltinTagReader(*row, file, info, ZrTagAll);
    info->TrimValues();
    if (!info->Lookup(L"Title")[0])
        info->SetTitleFromFileName(name);

    for (int n = 0; n < ZrKnownTagCount; ++n) {
        const wchar_t* known = ZrMediaInfo::GetKnownName(n);
        const wchar_t* value = info->Lookup(known);
        if (value[0])
            AppendLine(out, known, value);
    }
    for (int n = 0; n < info->GetOtherCount(); ++n) {
        const wchar_t* tag = info->GetOtherTag(n);
        if (!IsPictureTag(tag))
            AppendLine(out, tag, tag + wcslen(tag) + 1);
    }
    for (int n = 0; n < info->GetPictureCount(); ++n) {
        wchar_t tagName[32];
        if (n == 0)
            wcscpy(tagName, L"Picture");
        else
            swprintf(tagName, 32, L"Picture%d", n + 1);
        const wchar_t* value = info->Lookup(tagName);
        IGixFile* picture = nullptr;
        info->GetPicture(n, &picture);
        std::wstring line = PictureField(value, L"Type=") + L" " +
                            PictureField(value, L"MIME Type=") + L" " +
                            std::to_wstring(picture ? picture->GetSize() : 0);
        if (picture)
            picture->Release();
        AppendLine(out, L"Picture", line.c_str());
    }
    info->Release();
    file->Release();
    return TagDumpDone;
}

TagDumpResult DumpTags(const wchar_t* path, std::string& out) {
    if (!ZrFindBuiltinTagRow(ZrGetExt(path)))
        return TagDumpNoReader;
    HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return TagDumpUnreadable;
    LARGE_INTEGER size;
    std::vector<unsigned char> bytes;
    bool read = GetFileSizeEx(handle, &size) && size.QuadPart < 0x7FFFFFFF;
    if (read) {
        bytes.resize(size_t(size.QuadPart));
        DWORD got = 0;
        read =
            bytes.empty() || (ReadFile(handle, bytes.data(), DWORD(bytes.size()), &got, nullptr) &&
                              got == bytes.size());
    }
    CloseHandle(handle);
    if (!read)
        return TagDumpUnreadable;
    return DumpTagBytes(bytes.data(), bytes.size(), ZrGetFileName(path), out);
}
