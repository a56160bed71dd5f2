/*
 * Turns a document's raw bytes into display text, and picks and orders the documents to show from
 * a list of file names. The two jobs share no state and need no call order between them. Decoding
 * skips a leading NUL block, takes one of two decoders by extension and content, and passes either
 * result through the same tidying step. Ordering works on names alone and opens no file.
 */
#include "app/document_text.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/text/text_encoding.h"

namespace {

const uint8_t CompoundSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

const wchar_t WordNotice[] =
    L"このドキュメントファイルは Word 形式のため、Orvane Player では読めません。\r\n"
    L"ワードパッド や Word などでテキスト形式に変換して下さい。\r\n";

bool FoldedEquals(const std::wstring& a, const wchar_t* b) {
    return _wcsicmp(a.c_str(), b) == 0;
}

// Bytes that only box-drawing art in code page 437 uses (and the backslash,
// which that art draws as a full-width one).
bool IsBoxByte(uint8_t c) {
    return (c >= 0xB0 && c <= 0xDF) || c == 0xA9 || c == 0xAA || c == 0xAE || c == 0xAF ||
           c == 0x5C;
}

std::wstring DecodeBoxArt(const uint8_t* data, size_t size) {
    std::wstring text;
    if (size == 0)
        return text;
    const int length = MultiByteToWideChar(437, 0, reinterpret_cast<const char*>(data),
                                           static_cast<int>(size), nullptr, 0);
    text.resize(static_cast<size_t>(length > 0 ? length : 0));
    if (length > 0)
        MultiByteToWideChar(437, 0, reinterpret_cast<const char*>(data), static_cast<int>(size),
                            text.data(), length);
    // Code page 437 has one byte per character, so text[i] still stands for data[i] and the source
    // byte can pick which characters to replace.
    for (size_t i = 0; i < size && i < text.size(); ++i) {
        if (data[i] == 0x5C)
            text[i] = L'\xFF3C';
    }
    return text;
}

std::wstring DecodeText(const uint8_t* data, size_t size) {
    // Room for a terminator of either width, and an even count.
    std::vector<uint8_t> copy(size + 4, 0);
    if (size)
        memcpy(copy.data(), data, size);
    wchar_t* text = nullptr;
    wchar_t* allocated = nullptr;
    std::wstring out;
    // An odd size is rounded up, 5 to 6 for example; the extra byte read is one of the zeros
    // padded onto the copy.
    const int count = static_cast<int>((size + 1) & ~size_t(1));
    // The text is copied into out before allocated is freed, so the result depends on neither
    // buffer. The assignment stops at the first NUL character.
    if (ZrDecodeText(copy.data(), &text, &allocated, count) && text)
        out = text;
    std::free(allocated);
    return out;
}

// The end trimmed, CR LF line ends, tabs to four-column stops.
std::wstring Tidy(const std::wstring& text) {
    // A plain space is not in this set, so trimming stops at one. Text made only of these
    // characters gives npos and ends up empty.
    const size_t last = text.find_last_not_of(L"\t\x1A\x3000\r\n");
    const size_t end = last == std::wstring::npos ? 0 : last + 1;
    std::wstring out;
    out.reserve(end + end / 8);
    size_t column = 0;
    for (size_t i = 0; i < end; ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            if (c == L'\r' && i + 1 < end && text[i + 1] == L'\n')
                ++i;
            out += L"\r\n";
            column = 0;
        } else if (c == L'\t') {
            // At column 5 this gives 3 spaces and moves to column 8; at column 4 it gives 4.
            // Columns count wchar_t units, so a full-width character counts as one.
            const size_t spaces = 4 - column % 4;
            out.append(spaces, L' ');
            column += spaces;
        } else if (c != 0) {
            out += c;
            ++column;
        }
    }
    return out;
}

}  // namespace

std::wstring ZrDecodeDocument(const std::vector<uint8_t>& bytes, const std::wstring& ext,
                              bool* fixedPitch) {
    // Tested before the extension, so a file starting with these bytes gives the notice whatever
    // it is called.
    if (bytes.size() >= sizeof(CompoundSignature) &&
        memcmp(bytes.data(), CompoundSignature, sizeof(CompoundSignature)) == 0)
        return WordNotice;
    size_t start = 0;
    // A first byte of NUL drops the first 128 bytes whatever they hold, then any NULs that follow.
    // With bytes 128 and 129 also zero, a 200-byte file is decoded from byte 130, leaving 70
    // bytes.
    if (!bytes.empty() && bytes[0] == 0) {
        start = bytes.size() < 128 ? bytes.size() : 128;
        while (start < bytes.size() && bytes[start] == 0)
            ++start;
    }
    if (start >= bytes.size())
        return std::wstring();
    const uint8_t* data = bytes.data() + start;
    const size_t size = bytes.size() - start;
    if (FoldedEquals(ext, L".diz") || FoldedEquals(ext, L".nfo")) {
        bool box = false;
        // One box byte before the first NUL is enough to have the whole file decoded as box art.
        for (size_t i = 0; i < size && data[i] != 0 && !box; ++i)
            box = IsBoxByte(data[i]);
        if (box) {
            // The flag is only ever set to true here, so the caller must clear it beforehand.
            if (fixedPitch)
                *fixedPitch = true;
            return Tidy(DecodeBoxArt(data, size));
        }
    }
    return Tidy(DecodeText(data, size));
}

namespace {

std::wstring StemOf(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? name : name.substr(0, dot);
}

std::wstring ExtOf(const std::wstring& name) {
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

wchar_t FoldChar(wchar_t c) {
    return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c;
}

// a and b agree over the first count characters (A-Z folded).
bool FoldedPrefixEquals(const std::wstring& a, const std::wstring& b, size_t count) {
    if (a.size() < count || b.size() < count)
        return false;
    for (size_t i = 0; i < count; ++i) {
        if (FoldChar(a[i]) != FoldChar(b[i]))
            return false;
    }
    return true;
}

bool FoldedLess(const std::wstring& a, const std::wstring& b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        // Folding goes to upper case, which puts "_" after the letters: "ab" sorts before "a_".
        if (FoldChar(a[i]) != FoldChar(b[i]))
            return FoldChar(a[i]) < FoldChar(b[i]);
    }
    return a.size() < b.size();
}

bool IsDocumentExt(const std::wstring& ext) {
    static const wchar_t* const kinds[] = {
        L".tag", L".hed", L".frm", L".diz", L".nfo", L".txt", L".doc", L".\xFF8E\xFF7F\xFF78",
        L".log", L".700", L".7se", L".kra", L".lrc"};
    for (const wchar_t* kind : kinds) {
        // The length test makes this a whole match; without it ".tx" or an empty extension would
        // pass as a prefix.
        if (ext.size() == wcslen(kind) && FoldedPrefixEquals(ext, kind, ext.size()))
            return true;
    }
    return false;
}

}  // namespace

std::vector<std::wstring> ZrOrderDocuments(const std::wstring& songName,
                                           const std::vector<std::wstring>& entries,
                                           bool (*isSongExt)(const wchar_t* ext)) {
    struct Document {
        int priority;
        std::wstring name;
    };
    const std::wstring songStem = StemOf(songName);
    std::vector<Document> documents;
    std::vector<std::wstring> candidates;
    std::vector<std::wstring> songs;
    // Songs may come after their documents in entries, so unmatched documents wait in candidates
    // until every song stem is known.
    for (const std::wstring& entry : entries) {
        const std::wstring ext = ExtOf(entry);
        if (IsDocumentExt(ext)) {
            const std::wstring stem = StemOf(entry);
            // The document's stem must begin the song's stem, not the reverse: for "track01.mp3",
            // "track.txt" goes first but "track01b.txt" does not.
            if (FoldedPrefixEquals(songStem, stem, stem.size()))
                documents.push_back({0, entry});
            else
                candidates.push_back(entry);
        } else if (!ext.empty() && isSongExt && isSongExt(ext.c_str())) {
            songs.push_back(StemOf(entry));
        }
    }
    for (const std::wstring& candidate : candidates) {
        const std::wstring stem = StemOf(candidate);
        bool belongs = false;
        // Here the whole stem must match, so "track02.txt" is dropped when "track02.mp3" is
        // present, while "readme.txt" stays. With a null isSongExt no song is collected and no
        // candidate is dropped.
        for (const std::wstring& song : songs)
            belongs = belongs ||
                      (song.size() == stem.size() && FoldedPrefixEquals(song, stem, stem.size()));
        if (!belongs)
            documents.push_back({10000, candidate});
    }
    // Names differing only in A-Z case compare equal, and the stable sort keeps them in their
    // order from entries.
    std::stable_sort(documents.begin(), documents.end(), [](const Document& a, const Document& b) {
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return FoldedLess(a.name, b.name);
    });
    std::vector<std::wstring> names;
    for (const Document& document : documents)
        names.push_back(document.name);
    return names;
}
