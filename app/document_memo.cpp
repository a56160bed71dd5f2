/*
 * Builds the memo's text about a song. ShowDocuments gathers a list: first the tag document of an
 * open player, then the documents of the song's folder or archive in the order ZrOrderDocuments
 * gives, then a lyric file found on disk. Files are read up to a size limit, decoded and skipped
 * when no text results. The list is then joined into one string, which ShowDocuments returns
 * without displaying it; ShowSongDocuments also puts it in the memo.
 */
#include "app/document_memo.h"

#include <cwchar>
#include <vector>

#include "app/document_text.h"
#include "base/files/zr_path.h"
#include "base/text/string_table.h"
#include "gix/files/arc_node.h"
#include "media/file_types.h"
#include "media/lyric_searcher.h"
#include "media/media_info.h"
#include "playback/media_player.h"
#include "resources/string_ids.h"

namespace {

const wchar_t DocumentEnd[] = L"\r\n\r\n[EOF]\r\n\r\n";
const wchar_t MemoRule[] = L"━━━━━━━━━━━━━━━";

// One tag line: the name, ':' and tabs that align the values, or for a
// value of several lines the value below the name.
void AppendTag(std::wstring* text, const std::wstring& name, const std::wstring& value) {
    *text += name;
    if (value.find(L'\n') != std::wstring::npos || value.find(L'\r') != std::wstring::npos) {
        *text += L":\r\n" + value + L"\r\n\r\n";
        return;
    }
    // With tab stops every 4 characters, values start at column 12. "Title" and its colon take 6
    // columns, and two tabs lead to 8 and then 12. A name of 3, 7 or 11 letters reaches a stop
    // with its colon and needs one tab fewer. From 12 letters on there is no tab, and the test for
    // tabs > 0 keeps the count from going negative.
    const size_t b = name.size();
    int tabs = b < 4 ? 3 : b < 8 ? 2 : b < 12 ? 1 : 0;
    if (b % 4 == 3 && tabs > 0)
        --tabs;
    *text += L":" + std::wstring(static_cast<size_t>(tabs), L'\t') + value + L"\r\n";
}

bool ReadBytes(IGixFile* file, std::vector<uint8_t>* bytes) {
    const int64_t size = file->GetSize();
    if (size <= 0)
        return false;
    // A longer document is cut at the limit, not refused.
    const uint32_t wanted =
        size > TZrMemo::MaxDocumentBytes ? TZrMemo::MaxDocumentBytes : static_cast<uint32_t>(size);
    bytes->resize(wanted);
    file->Seek(0, 0);
    const uint32_t read = file->Read(bytes->data(), wanted);
    // Shrinks to what was really read, so that the decoder gets no zero padding after a short
    // read.
    bytes->resize(read);
    return read > 0;
}

bool ReadDiskFile(const wchar_t* path, std::vector<uint8_t>* bytes) {
    // Sharing for writing lets a file be read while another program has it open for writing.
    HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    bytes->resize(TZrMemo::MaxDocumentBytes);
    DWORD read = 0;
    const BOOL ok = ReadFile(file, bytes->data(), TZrMemo::MaxDocumentBytes, &read, nullptr);
    CloseHandle(file);
    // A failed read leaves bytes empty, so it reports false just as an empty file does.
    bytes->resize(ok ? read : 0);
    return !bytes->empty();
}

std::wstring FileNameOf(const ZrFileName& path) {
    if (path.member && path.member[0]) {
        const wchar_t* member = path.member;
        const wchar_t* slash = wcsrchr(member, L'/');
        const wchar_t* arrow = wcsrchr(member, L'>');
        // The later separator wins: "songs/disk.lzh>a.mid" gives "a.mid", and so does
        // "disk.lzh>songs/a.mid".
        const wchar_t* start = slash > arrow ? slash : arrow;
        return start ? start + 1 : member;
    }
    return path.container ? ZrGetFileName(path.container) : L"";
}

}  // namespace

std::wstring ZrTagDocument(const std::wstring& name, ZrMediaInfo* info, const wchar_t* musSource) {
    std::wstring text = L"<<" + name + L">>\r\n\r\n";
    if (info) {
        for (int n = 0; n < ZrKnownTagCount; ++n) {
            const wchar_t* tag = ZrMediaInfo::GetKnownName(n);
            // The path is left out of the document, and the memo gets a section of its own below.
            // The loop over the other tags skips the same two names.
            if (wcscmp(tag, L"Filepath") == 0 || wcscmp(tag, L"RCP Memo") == 0)
                continue;
            const wchar_t* value = info->Lookup(tag);
            if (value[0])
                AppendTag(&text, tag, value);
        }
        for (int n = 0; n < info->GetOtherCount(); ++n) {
            const wchar_t* tag = info->GetOtherTag(n);
            // Name and value lie in one buffer, the value right after the name's terminator: for a
            // name of 3 characters it starts at index 4.
            const wchar_t* value = tag + wcslen(tag) + 1;
            if (!tag[0] || !value[0] || wcscmp(tag, L"Filepath") == 0 ||
                wcscmp(tag, L"RCP Memo") == 0)
                continue;
            AppendTag(&text, L"<" + std::wstring(tag) + L">", value);
        }
    }
    text += L"\r\n";
    const wchar_t* memo = info ? info->Lookup(L"RCP Memo") : L"";
    if (memo[0]) {
        text += L"<<" + name + L": Memo>>\r\n" + MemoRule + L"\r\n" + memo + L"\r\n" + MemoRule +
                L"\r\n\r\n";
    }
    if (musSource)
        text += L"<<" + name + L">>\r\n\r\n" + musSource + DocumentEnd;
    return text;
}

std::wstring TZrMemo::ShowDocuments(const ZrFileName& path, ZrMediaPlayer* player,
                                    ZrArcNode* node) {
    SetLinkedText(L"");
    SetFixedPitch(false);
    struct Document {
        std::wstring name;  // empty for the tag document
        std::wstring text;
    };
    std::vector<Document> documents;
    // The player's own path takes precedence; the path argument counts only without a player.
    const ZrFileName song = player ? player->path : path;
    const std::wstring songName = FileNameOf(song);
    if (player && player->IsOpen()) {
        // The caller owns this buffer. ZrTagDocument copies it into its text, so it can be freed
        // right after, and a null one just leaves the source section out.
        wchar_t* source = player->GetMusSource();
        documents.push_back({L"", ZrTagDocument(songName, player->GetMediaInfo(), source)});
        free(source);
    }
    bool fixedPitch = false;
    ZrArcNode* opened = nullptr;
    // A node given by the caller is used and stays the caller's. One created here is kept in
    // opened and released below, even when OpenMember fails.
    if (!node && song.container && song.container[0]) {
        opened = new ZrArcNode();
        if (opened->OpenMember(song.container, song.member ? song.member : L""))
            node = opened;
    }
    IGixFile* file = nullptr;
    IGixFolder* folder = nullptr;
    if (node && node->OpenFileAndFolder(&file, &folder, 0) && folder) {
        std::vector<std::wstring> entries;
        std::vector<wchar_t> entry(1024);
        for (uint32_t index = 0;; ++index) {
            uint32_t needed = folder->EnumEntries(
                index, entry.data(), static_cast<uint32_t>(entry.size() * sizeof(wchar_t)), 0);
            // The needed size is in bytes. An entry of 3000 bytes exceeds the first 2048, so the
            // buffer grows to 1501 characters and the same index is asked again.
            if (needed > entry.size() * sizeof(wchar_t)) {
                entry.assign(needed / sizeof(wchar_t) + 1, 0);
                needed = folder->EnumEntries(
                    index, entry.data(), static_cast<uint32_t>(entry.size() * sizeof(wchar_t)), 0);
            }
            if (needed == 0)
                break;
            entries.push_back(entry.data());
        }
        for (const std::wstring& name : ZrOrderDocuments(songName, entries, ZrIsSupportedExt)) {
            // The tag document counts towards the limit as well.
            if (static_cast<int>(documents.size()) >= MaxDocuments)
                break;
            IGixFile* document = nullptr;
            if (!folder->OpenFile(name.c_str(), &document) || !document)
                continue;
            std::vector<uint8_t> bytes;
            const bool read = ReadBytes(document, &bytes);
            document->Release();
            bool pitch = false;
            const std::wstring text =
                read ? ZrDecodeDocument(bytes, ZrGetExt(name.c_str()), &pitch) : L"";
            if (text.empty())
                continue;
            // The pitch is set once for the whole memo, so one document that needs fixed pitch
            // decides it for the others.
            fixedPitch = fixedPitch || pitch;
            documents.push_back({L"<<" + name + L">>", text});
        }
    }
    if (file)
        file->Release();
    if (folder)
        folder->Release();
    if (opened)
        opened->Release();
    if (player && static_cast<int>(documents.size()) < MaxDocuments) {
        const ZrFileName lyric = player->GetLyricFile();
        wchar_t found[MAX_PATH * 2] = L"";
        // The disk is searched only when the player's lyric file is not an archive member.
        if (!(lyric.member && lyric.member[0]) && !songName.empty() &&
            ZrFindLyricFile(found, sizeof(found), songName.c_str())) {
            std::vector<uint8_t> bytes;
            bool pitch = false;
            const std::wstring text = ReadDiskFile(found, &bytes)
                                          ? ZrDecodeDocument(bytes, ZrGetExt(found), &pitch)
                                          : L"";
            if (!text.empty())
                documents.push_back({L"<<" + std::wstring(found) + L">>", text});
        }
    }
    std::wstring text;
    size_t files = 0;
    for (const Document& document : documents) {
        if (document.name.empty()) {
            text += document.text + L"\r\n\r\n";
        } else {
            text += document.name + L"\r\n\r\n" + document.text + DocumentEnd;
            ++files;
        }
    }
    // The tag document does not count as a file, so this message can follow the tags.
    if (files == 0) {
        const wchar_t* none = ZrLoadStr(IDS_NO_DOCUMENTS);
        text += none ? none : L"";
    }
    SetFixedPitch(fixedPitch);
    return text;
}

void TZrMemo::ShowSongDocuments(ZrMediaPlayer* player, ZrArcNode* node) {
    // The empty path is enough because the player's path replaces it; without a player, the
    // documents come from node alone.
    const std::wstring text = ShowDocuments(ZrFileName(), player, node);
    SetLinkedText(text);
}
