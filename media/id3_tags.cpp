/*
 * Reads ID3v2 tags (2.2 to 2.4) at the front of a file and ID3v1 tags in its last 128 bytes, and
 * puts the values the flags ask for into a tag store. For ID3v2 the body is loaded into a buffer,
 * ReadFrames walks it frame by frame, and ReadFrame finds the id in a table and hands the data to
 * the reader for that kind. Frame text passes through FrameText, which deals with its encoding.
 * ReadFrames may change the buffer in place and ask for a second pass, so the body is loaded from
 * the file again for each pass. Both entry points return 0 when they found a tag and 1 otherwise.
 */
#include "media/id3_tags.h"

#include <cstdlib>
#include <cstring>

#include "base/text/text_encoding.h"
#include "base/text/zr_string.h"
#include "media/file_bytes.h"
#include "media/id3_genres.h"

namespace {

// A syncsafe size can reach 0x0FFFFFFF, so the tag header alone could ask for almost 256 MB. A
// longer tag is read up to this limit, and a frame cut by it fails the bounds check in ReadFrames.
constexpr uint32_t kMaxBody = 0x1000000;  // 16 MB

// Selects how ReadFrame takes the data apart after the leading encoding byte.
enum FrameKind {
    TextFrame,
    CommentFrame,
    LyricsFrame,
    GenreFrame,
    PictureFrame,
    UserTextFrame
};

// One frame under its three ids: three letters in 2.2, four in 2.3 and 2.4. A null tag means the
// kind's reader picks the store name itself. A mask of 0 skips the flag test in ReadFrame, so that
// reader has to check the flags.
struct FrameRow {
    const char* id22;
    const char* id23;
    const char* id24;
    const wchar_t* tag;
    ZrTagFlags mask;
    FrameKind kind;
};

const FrameRow kFrames[] = {
    {"TT2", "TIT2", "TIT2", L"Title", ZrTagTitle, TextFrame},
    {"TP1", "TPE1", "TPE1", L"Artist", ZrTagArtist, TextFrame},
    {"TP2", "TPE2", "TPE2", L"AlbumArtist", ZrTagAlbumArtist, TextFrame},
    {"TP3", "TPE3", "TPE3", L"Conductor", ZrTagOthers, TextFrame},
    {"TP4", "TPE4", "TPE4", L"Arranger", ZrTagOthers, TextFrame},
    {"TAL", "TALB", "TALB", L"Album", ZrTagAlbum, TextFrame},
    {"TYE", "TYER", "TDRC", L"Date", ZrTagDate, TextFrame},
    {"TCO", "TCON", "TCON", L"Genre", ZrTagGenre, GenreFrame},
    {"COM", "COMM", "COMM", L"Comment", ZrTagComment, CommentFrame},
    {"TCR", "TCOP", "TCOP", L"Copyright", ZrTagCopyright, TextFrame},
    {"TXT", "TEXT", "TEXT", L"Lyricist", ZrTagOthers, TextFrame},
    {"TCM", "TCOM", "TCOM", L"Composer", ZrTagOthers, TextFrame},
    {"TOA", "TOPE", "TOPE", L"OriginalArtist", ZrTagOthers, TextFrame},
    {"TRK", "TRCK", "TRCK", L"TrackNumber", ZrTagNumbers, TextFrame},
    {"TPA", "TPOS", "TPOS", L"DiscNumber", ZrTagNumbers, TextFrame},
    {"TEN", "TENC", "TENC", L"Encoded By", ZrTagOthers, TextFrame},
    {"TSS", "TSSE", "TSSE", L"Encoding Settings", ZrTagOthers, TextFrame},
    {"ULT", "USLT", "USLT", L"Unsynced Lyrics", ZrTagOthers, LyricsFrame},
    {"PIC", "APIC", "APIC", nullptr, ZrTagOthers, PictureFrame},
    {"TXX", "TXXX", "TXXX", nullptr, 0, UserTextFrame},
};

// User text frames are stored only under these names. The match ignores case, and the spelling
// here is the one that reaches the store.
const wchar_t* const kReplayGainNames[] = {L"Replaygain_Track_Gain", L"Replaygain_Track_Peak",
                                           L"Replaygain_Album_Gain", L"Replaygain_Album_Peak"};

// Joins four bytes of seven bits each, the top bit of each being ignored. Example: 00 00 02 01
// gives 2 * 128 + 1 = 257, where a plain big-endian read would give 513.
uint32_t SyncSafe(const unsigned char* p) {
    return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 |
           (p[3] & 0x7F);
}

// Drops every 0x00 that directly follows 0xFF; returns the new length.
uint32_t Resynchronise(unsigned char* data, uint32_t length) {
    // Works in place, since out never runs ahead of in. Only one zero is dropped per 0xFF: FF 00
    // 00 E0 becomes FF 00 E0 and the result is 3. The bytes behind the new length are left over
    // and must not be read as data.
    uint32_t out = 0;
    for (uint32_t in = 0; in < length; ++in) {
        data[out++] = data[in];
        if (data[in] == 0xFF && in + 1 < length && data[in + 1] == 0x00)
            ++in;
    }
    return out;
}

// Encoding 1 is UTF-16 with a byte-order mark, 2 is big-endian UTF-16 without one. Encoding 3 is
// UTF-8, and other values are treated as ANSI.
bool IsUtf16(unsigned encoding) {
    return encoding == 1 || encoding == 2;
}

// Bytes up to the text's terminator (one zero byte, or a zero unit for UTF-16).
uint32_t TextLength(const unsigned char* p, uint32_t length, unsigned encoding) {
    // Steps in whole units, so the two zeros in 41 00 00 42 do not end the text, as they belong to
    // different units. Without a terminator an odd last byte is left out: 5 bytes give 4.
    if (IsUtf16(encoding)) {
        uint32_t i = 0;
        while (i + 1 < length && (p[i] || p[i + 1]))
            i += 2;
        return i < length ? i : length;
    }
    uint32_t i = 0;
    while (i < length && p[i])
        ++i;
    return i;
}

// Callers add this to TextLength even when no terminator was found, so the sum can pass the end of
// the data and must be checked before use.
uint32_t TerminatorSize(unsigned encoding) {
    return IsUtf16(encoding) ? 2 : 1;
}

// One text of a frame as a store value: copied with 16 zero bytes behind it,
// swapped where UTF-16 needs it, and handed over in its encoding.
class FrameText {
public:
    // The zero bytes behind the copy terminate the text in either unit size, so the frame itself
    // needs no terminator. The copy also lets the bytes be swapped without touching the frame. An
    // empty text still gets a buffer, while a failed allocation leaves it null, which Store and
    // ToWide check.
    FrameText(const unsigned char* p, uint32_t length, unsigned encoding) : encoding(encoding) {
        buffer = static_cast<unsigned char*>(calloc(size_t(length) + 16, 1));
        if (buffer && length > 0)
            memcpy(buffer, p, length);
        if (buffer && encoding == 1) {
            // With a byte-order mark it decides; without one the text is
            // little-endian, as common writers and readers take it.
            wchar_t* units = reinterpret_cast<wchar_t*>(buffer);
            // On a little-endian machine FE FF reads as 0xFFFE and calls for a swap, while FF FE
            // reads as 0xFEFF and is merely stepped over.
            wide = units[0] == 0xFFFE ? ZrSwapUtf16(units, true) : units + (units[0] == 0xFEFF);
        } else if (buffer && encoding == 2)
            wide = ZrSwapUtf16(reinterpret_cast<wchar_t*>(buffer), false);
    }
    ~FrameText() { free(buffer); }
    FrameText(const FrameText&) = delete;
    FrameText& operator=(const FrameText&) = delete;

    // The length -1 leaves it to the terminator to end the text, so what follows the first zero in
    // the frame is not part of the value.
    void Store(IGixTagInfo* store, const wchar_t* tag) const {
        if (!buffer)
            return;
        if (wide)
            store->SetValueWW(tag, -1, wide, -1);
        else if (encoding == 3)
            store->SetValueWU8(tag, -1, reinterpret_cast<const char*>(buffer), -1);
        else
            store->SetValueWA(tag, -1, reinterpret_cast<const char*>(buffer), -1);
    }

    // The text as a new UTF-16 string (the caller frees it), or null.
    wchar_t* ToWide() const {
        if (!buffer)
            return nullptr;
        wchar_t* out = nullptr;
        if (wide) {
            size_t bytes = (wcslen(wide) + 1) * sizeof(wchar_t);
            out = static_cast<wchar_t*>(malloc(bytes));
            if (out)
                memcpy(out, wide, bytes);
        } else if (encoding == 3) {
            ZrTextToWideAlloc(reinterpret_cast<const char*>(buffer), &out,
                              int(strlen(reinterpret_cast<const char*>(buffer))));
        } else {
            ZrAnsiToWideAlloc(reinterpret_cast<const char*>(buffer), &out,
                              int(strlen(reinterpret_cast<const char*>(buffer))));
        }
        return out;
    }

private:
    // Owned by this object; copying is disabled because a second owner would free it twice.
    unsigned char* buffer = nullptr;
    // Set for UTF-16 texts only. Null sends Store and ToWide to the byte buffer, read as UTF-8 or
    // ANSI by encoding.
    const wchar_t* wide = nullptr;
    unsigned encoding;
};

// Genre references (n) as names, joined with ","; the text as it is when
// nothing was taken.
void StoreGenre(IGixTagInfo* store, const FrameText& text) {
    wchar_t* genre = text.ToWide();
    if (!genre)
        return;
    // Items are pointers, either to genre names or into the genre string, so that string may be
    // freed only after the join. Distinct items beyond the sixteenth are dropped.
    const int kMaxItems = 16;
    const wchar_t* items[kMaxItems];
    int count = 0;
    // Skips exact duplicates, so "(17)Rock" yields "Rock" once.
    auto add = [&](const wchar_t* item) {
        for (int i = 0; i < count; ++i) {
            if (wcscmp(items[i], item) == 0)
                return;
        }
        if (count < kMaxItems)
            items[count++] = item;
    };
    // Takes references from the front until something else appears, and adds that rest as one
    // item. "(17)(18)" gives "Rock,Techno" and "(4)Eurodisco" gives "Disco,Eurodisco".
    for (wchar_t* p = genre; *p;) {
        if (*p == L'(') {
            wchar_t* digits = p + 1;
            wchar_t* end = digits;
            unsigned number = 0;
            // Saturates: a reference of many digits is simply above 255.
            while (*end >= L'0' && *end <= L'9' && end - digits < 128) {
                number = number > 1000 ? number : number * 10 + unsigned(*end - L'0');
                ++end;
            }
            // Empty brackets, a missing ")" or a number above 255 make the rest plain text. A
            // number from 0 to 255 without a name is consumed without adding an item.
            if (end > digits && *end == L')' && number <= 255) {
                if (number < 255) {
                    if (const wchar_t* name = ZrId3GenreName(number))
                        add(name);
                }
                p = end + 1;
                continue;
            }
        }
        add(p);
        break;
    }
    // Reached for an empty text, or when the references had no names: "(255)" alone is stored as
    // "(255)".
    if (count == 0) {
        store->SetValueWW(L"Genre", -1, genre, -1);
    } else {
        wchar_t joined[256];
        joined[0] = 0;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                ZrStrCat(joined, L",", sizeof(joined));
            ZrStrCat(joined, items[i], sizeof(joined));
        }
        store->SetValueWW(L"Genre", -1, joined, -1);
    }
    free(genre);
}

// Layout: encoding byte, image format, picture type byte, description with terminator, then the
// image bytes to the end of the frame. ReadFrame ensures at least two bytes, so data[0] can be
// read.
void ReadPicture(IGixTagInfo* store, int version, const unsigned char* data, uint32_t length) {
    unsigned encoding = data[0];
    uint32_t pos = 1;
    char format[64] = {};
    // Version 2.2 has a fixed three-letter format such as "PNG"; later versions have a
    // zero-terminated MIME text, which is single-byte whatever the frame's encoding.
    if (version == 2) {
        if (length < pos + 3)
            return;
        memcpy(format, data + pos, 3);
        pos += 3;
    } else {
        uint32_t mimeLength = TextLength(data + pos, length - pos, 0);
        // Without a terminator mimeLength equals the remaining length, so this also rejects an
        // unterminated MIME text.
        if (pos + mimeLength >= length)
            return;
        // At most 63 bytes are copied, so the zeroed array keeps its terminator; pos still
        // advances by the full length.
        memcpy(format, data + pos, mimeLength < 63 ? mimeLength : 63);
        pos += mimeLength + 1;
    }
    const wchar_t* mime = nullptr;
    wchar_t mimeText[64];
    static const struct {
        const char* format;
        const wchar_t* mime;
    } kFormats[] = {{"PNG", L"image/png"},
                    {"JPG", L"image/jpeg"},
                    {"GIF", L"image/gif"},
                    {"BMP", L"image/bmp"}};
    for (const auto& known : kFormats) {
        // Compares three letters regardless of case. A full type such as "image/png" matches no
        // row and is passed on as it stands.
        if (ZrStrNCmpIA(format, known.format, 3) == 0)
            mime = known.mime;
    }
    if (!mime) {
        ZrAnsiToWide(mimeText, format, sizeof(mimeText));
        mime = mimeText;
    }
    if (pos >= length)
        return;
    unsigned pictureType = data[pos++];
    uint32_t descriptionLength = TextLength(data + pos, length - pos, encoding);
    FrameText description(data + pos, descriptionLength, encoding);
    pos += descriptionLength + TerminatorSize(encoding);
    // An unterminated description puts pos past the end, and length - pos would then wrap to a
    // huge size.
    if (pos > length)
        return;
    wchar_t* descriptionText = description.ToWide();
    store->AddPicture(pictureType, L"", mime, descriptionText ? descriptionText : L"", 0, 0,
                      data + pos, length - pos);
    free(descriptionText);
}

void ReadUserText(IGixTagInfo* store, ZrTagFlags flags, const unsigned char* data,
                  uint32_t length) {
    // The table row has mask 0, so this is the only flag test for these frames.
    if (!(flags & ZrTagReplayGain))
        return;
    const unsigned encoding = data[0];
    const unsigned char* text = data + 1;
    uint32_t textLength = length - 1;
    uint32_t nameLength = TextLength(text, textLength, encoding);
    // The data holds name, terminator and value. The value gets its own FrameText because in
    // encoding 1 it may carry its own byte-order mark.
    const uint32_t valueStart = nameLength + TerminatorSize(encoding);
    if (valueStart > textLength)
        return;
    FrameText name(text, nameLength, encoding);
    wchar_t* wideName = name.ToWide();
    if (!wideName)
        return;
    for (const wchar_t* known : kReplayGainNames) {
        if (ZrStrCmpI(wideName, known) == 0) {
            FrameText value(text + valueStart, textLength - valueStart, encoding);
            value.Store(store, known);
            break;
        }
    }
    free(wideName);
}

// Handles one frame whose data is already resynchronised and stripped of any length field. Ids
// outside the table and values not asked for are passed over silently.
void ReadFrame(IGixTagInfo* store, ZrTagFlags flags, int version, const char* id,
               const unsigned char* data, uint32_t length) {
    for (const FrameRow& row : kFrames) {
        const char* rowId = version == 2 ? row.id22 : version == 3 ? row.id23 : row.id24;
        if (memcmp(id, rowId, version == 2 ? 3 : 4) != 0)
            continue;
        if (row.mask != 0 && !(flags & row.mask))
            continue;
        bool withLanguage = row.kind == CommentFrame || row.kind == LyricsFrame;
        // Comments and lyrics have a three-letter language code behind the encoding byte. A frame
        // with nothing beyond this head stores no value.
        uint32_t head = withLanguage ? 4 : 1;
        if (length <= head)
            return;
        unsigned encoding = data[0];
        switch (row.kind) {
        case PictureFrame: ReadPicture(store, version, data, length); return;
        case UserTextFrame: ReadUserText(store, flags, data, length); return;
        case CommentFrame:
        case LyricsFrame: {
            const unsigned char* text = data + head;
            uint32_t textLength = length - head;
            uint32_t descriptor = TextLength(text, textLength, encoding);
            uint32_t after = descriptor + TerminatorSize(encoding);
            // Normally descriptor, terminator and text follow the head: "\0Hello" has descriptor 0
            // and after 1, so "Hello" is stored from offset 1. When too little follows the
            // descriptor, as in a bare "Hello" (after is 6, textLength 5), the descriptor itself
            // is taken as the text.
            if (after + TerminatorSize(encoding) <= textLength) {
                FrameText value(text + after, textLength - after, encoding);
                value.Store(store, row.tag);
            } else {
                FrameText value(text, descriptor, encoding);
                value.Store(store, row.tag);
            }
            return;
        }
        case GenreFrame: {
            FrameText text(data + 1, length - 1, encoding);
            StoreGenre(store, text);
            return;
        }
        case TextFrame: {
            FrameText text(data + 1, length - 1, encoding);
            text.Store(store, row.tag);
            return;
        }
        }
        return;
    }
}

bool IsCommentId(int version, const char* id) {
    return version == 2 ? memcmp(id, "COM", 3) == 0 : memcmp(id, "COMM", 4) == 0;
}

// How a comment frame ranks for Comment, lower first: 0 an empty descriptor,
// 1 another, 2 a player's private data (descriptor "iTun..."), 3 unreadable.
int CommentRank(const unsigned char* data, uint32_t length) {
    if (length <= 4)
        return 3;
    const unsigned encoding = data[0];
    FrameText descriptor(data + 4, TextLength(data + 4, length - 4, encoding), encoding);
    wchar_t* text = descriptor.ToWide();
    // Only the descriptor counts here, not the comment text: "iTunNORM" ranks 2, so it is used
    // only if the tag has no better comment.
    const int rank = !text || !text[0] ? 0 : wcsncmp(text, L"iTun", 4) == 0 ? 2 : 1;
    free(text);
    return rank;
}

// Compressed or encrypted frames cannot be read as they stand.
bool IsUnreadableFrame(int version, const unsigned char* frame) {
    // The second flag byte marks compression and encryption with 0x80 and 0x40 in 2.3, but with
    // 0x08 and 0x04 in 2.4. The six-byte 2.2 frame header has no flag bytes.
    if (version == 3)
        return (frame[9] & 0xC0) != 0;
    if (version == 4)
        return (frame[9] & 0x0C) != 0;
    return false;
}

// ReadAgain means that the buffer has been altered and the walk was abandoned, so the caller must
// load the body afresh.
enum class PassResult {
    Done,
    ReadAgain
};

PassResult ReadFrames(IGixTagInfo* store, ZrTagFlags flags, int version, bool headerUnsync,
                      bool secondPass, unsigned char* body, uint32_t bodyLength) {
    uint32_t headerSize = version == 2 ? 6 : 10;
    // 64 bits wide, because a 2.3 frame size can be any 32-bit number and the sums below must not
    // wrap.
    uint64_t offset = 0;
    const unsigned char* comment = nullptr;
    uint32_t commentLength = 0;
    // Starts at the unreadable rank, so such a frame is never chosen. The strict comparison below
    // lets the first of equally ranked comments win.
    int commentRank = 3;
    // Zero padding needs no special case: it reads as frames of size 0 with an unknown id and is
    // stepped over header by header.
    while (offset < bodyLength && bodyLength - offset > headerSize) {
        unsigned char* frame = body + offset;
        char id[5] = {};
        memcpy(id, frame, version == 2 ? 3 : 4);
        uint32_t size;
        // Frame sizes are 24-bit big-endian in 2.2, 32-bit big-endian in 2.3 and syncsafe in 2.4.
        if (version == 2)
            size = uint32_t(frame[3]) << 16 | uint32_t(frame[4]) << 8 | frame[5];
        else if (version == 3)
            size = ZrBig32(frame + 4);
        else
            size = SyncSafe(frame + 4);
        if (version == 4 && size > bodyLength)
            break;
        uint64_t dataStart = offset + headerSize;
        // A frame that runs past the body ends the walk; what was stored before stays, and the
        // chosen comment is still written.
        if (dataStart + size > bodyLength)
            break;
        unsigned char* data = body + dataStart;
        uint32_t length = size;
        if (IsUnreadableFrame(version, frame)) {
            offset = dataStart + size;
            continue;
        }
        if (version == 4) {
            unsigned char formatFlags = frame[9];
            if (formatFlags & 0x02) {
                // Only length shrinks. The next frame is found through size, which counts the
                // bytes as they stand in the tag.
                length = Resynchronise(data, length);
            } else if (!secondPass && headerUnsync) {
                // The tag header claims unsynchronisation but this frame does not. If the trial
                // run removes a byte, the whole body is to be undone instead, and a second pass is
                // asked for. If nothing was removed, the data is unchanged and reading goes on.
                uint32_t resynced = Resynchronise(data, length);
                if (resynced != length)
                    return PassResult::ReadAgain;
            }
            if (formatFlags & 0x01) {
                if (length < 4)
                    length = 0;
                else {
                    // Flag 0x01 puts a four-byte syncsafe data length before the content. It can
                    // only shorten the data, never extend it past the frame.
                    uint32_t stated = SyncSafe(data);
                    data += 4;
                    length -= 4;
                    if (stated < length)
                        length = stated;
                }
            }
        }
        // Comment frames are only ranked during the walk and the best one is stored after it. The
        // kept pointer leads into body, so this has to happen before the caller frees the buffer.
        if (length > 0 && IsCommentId(version, id)) {
            const int rank = CommentRank(data, length);
            if (rank < commentRank) {
                comment = data;
                commentLength = length;
                commentRank = rank;
            }
        } else if (length > 0) {
            ReadFrame(store, flags, version, id, data, length);
        }
        offset = dataStart + size;
    }
    if (comment)
        ReadFrame(store, flags, version, version == 2 ? "COM" : "COMM", comment, commentLength);
    return PassResult::Done;
}

}  // namespace

int ZrReadId3v2(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    unsigned char header[10];
    int64_t tagStart = 0;
    if (!ZrReadFileAt(file, 0, 0, header, 10))
        return 1;
    if (memcmp(header, "ID3", 3) != 0) {
        // A MacBinary header of 128 bytes may stand before the tag.
        if (header[0] != 0 || !ZrReadFileAt(file, 128, 0, header, 10) ||
            memcmp(header, "ID3", 3) != 0)
            return 1;
        // File offset of the tag header; the body starts ten bytes later.
        tagStart = 128;
    }
    int version = header[3];
    if (version < 2 || version > 4)
        return 1;
    bool headerUnsync = (header[5] & 0x80) != 0;
    uint32_t size = SyncSafe(header + 6);
    if (size > kMaxBody)
        size = kMaxBody;
    // The buffer never grows beyond what the file holds.
    int64_t fileSize = file->GetSize();
    if (fileSize >= 0 && uint64_t(size) > uint64_t(fileSize - tagStart - 10))
        size = fileSize - tagStart - 10 > 0 ? uint32_t(fileSize - tagStart - 10) : 0;

    // The second pass runs only for a 2.4 tag whose frames turned out to need whole-body
    // resynchronisation. ReadFrames cannot ask for a third.
    for (int pass = 0; pass < 2; ++pass) {
        unsigned char fixed[4096];
        // Either buffer has 256 bytes to spare behind the body: the largest size kept on the stack
        // is 3839, and 3839 + 256 fits in 4096.
        unsigned char* body =
            size < 3840 ? fixed : static_cast<unsigned char*>(malloc(size_t(size) + 256));
        if (!body)
            return 1;
        uint32_t bodyLength = 0;
        if (file->Seek(tagStart + 10, 0) >= 0) {
            // Read may deliver less than asked, so it is repeated until it returns 0. A short file
            // leaves a shorter body, not an error.
            while (bodyLength < size) {
                uint32_t got = file->Read(body + bodyLength, size - bodyLength);
                if (got == 0)
                    break;
                bodyLength += got;
            }
        }
        memset(body + bodyLength, 0, 256);
        // Up to 2.3 unsynchronisation covers the whole body, frame headers and sizes included, so
        // it must be undone before any size is read. In 2.4 the first pass leaves it to the single
        // frames.
        if (headerUnsync && (version <= 3 || pass == 1))
            bodyLength = Resynchronise(body, bodyLength);
        // An extended header stands before the frames: in version 2.3 its
        // size leaves out its own four bytes, in 2.4 (syncsafe) it counts them.
        uint32_t extended = 0;
        if ((header[5] & 0x40) && version >= 3 && bodyLength >= 4) {
            // A stated size of 6 skips 10 bytes in 2.3 and 6 bytes in 2.4.
            extended = version == 3 ? ZrBig32(body) + 4 : SyncSafe(body);
            // The test for less than 4 also catches a 2.3 size that wrapped: 0xFFFFFFFF + 4
            // becomes 3. With an impossible size the whole body is skipped and no frame is read.
            if (extended > bodyLength || extended < 4)
                extended = bodyLength;
        }
        PassResult result = ReadFrames(store, flags, version, headerUnsync, pass == 1,
                                       body + extended, bodyLength - extended);
        if (body != fixed)
            free(body);
        if (result == PassResult::Done)
            break;
    }
    if (flags & ZrTagOthers) {
        const wchar_t* type = version == 2 ? L"ID3v2.2" : version == 3 ? L"ID3v2.3" : L"ID3v2.4";
        store->SetValueWW(L"TagType", -1, type, -1);
    }
    return 0;
}

int ZrReadId3v1(IGixFile* file, IGixTagInfo* store, ZrTagFlags flags) {
    unsigned char tag[129] = {};
    // The tag is the last 128 bytes: "TAG", then fields at fixed offsets with no length fields.
    // The array's extra zero byte keeps the data terminated.
    if (!ZrReadFileAt(file, -128, 2, tag, 128) || memcmp(tag, "TAG", 3) != 0)
        return 1;
    const char* bytes = reinterpret_cast<const char*>(tag);
    if (flags & ZrTagTitle)
        store->SetValueWA(L"Title", -1, bytes + 3, 30);
    if (flags & ZrTagArtist)
        store->SetValueWA(L"Artist", -1, bytes + 33, 30);
    if (flags & ZrTagAlbum)
        store->SetValueWA(L"Album", -1, bytes + 63, 30);
    if (flags & ZrTagDate)
        store->SetValueWA(L"Date", -1, bytes + 93, 4);
    bool withTrack = false;
    if (flags & ZrTagComment) {
        store->SetValueWA(L"Comment", -1, bytes + 97, 30);
        // ID3v1.1 takes the comment's last two bytes for a zero and a track number: 0 and 7 there
        // give TrackNumber "7". In plain ID3v1 both belong to the comment.
        if (tag[125] == 0 && tag[126] != 0) {
            wchar_t number[8];
            ZrSPrintf(number, sizeof(number), L"%d", tag[126]);
            store->SetValueWW(L"TrackNumber", -1, number, -1);
            withTrack = true;
        }
    }
    // 255 means that no genre was set, so nothing is stored. Another number without a name stays
    // visible: 200 becomes "Unknown(Number = 0xc8)".
    if ((flags & ZrTagGenre) && tag[127] != 255) {
        if (const wchar_t* name = ZrId3GenreName(tag[127])) {
            store->SetValueWW(L"Genre", -1, name, -1);
        } else {
            wchar_t unknown[40];
            ZrSPrintf(unknown, sizeof(unknown), L"Unknown(Number = 0x%x)", tag[127]);
            store->SetValueWW(L"Genre", -1, unknown, -1);
        }
    }
    store->SetValueWW(L"TagType", -1, withTrack ? L"ID3v1.1" : L"ID3v1", -1);
    return 0;
}
