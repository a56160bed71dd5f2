/*
 * Turns a block of bytes into UTF-16 text and hands it out by lines. Decode settles the encoding
 * and sets text, source and size, and ReadLine moves position through them. When text equals
 * source the bytes are borrowed; otherwise text is a malloc copy that this object frees. Both size
 * and position count bytes, so ReadLine halves them to index units.
 */
#include "base/text/text_buffer.h"

#include <cstdlib>
#include <cstring>

#include "base/text/text_encoding.h"
#include "gix/abi/gix_file.h"

ZrTextBuffer::ZrTextBuffer(const void* bytes, int count, int type) {
    Decode(bytes, count, type);
}

ZrTextBuffer::ZrTextBuffer(IGixFile* gixFile, int type) {
    const void* data = nullptr;
    uint64_t bytes = 0;
    // Decode takes an int count, hence the upper limit. On this way out file stays null and the
    // destructor has no reference to release.
    if (!gixFile || !gixFile->GetBuffer(&data, &bytes) || bytes > 0x7FFFFFFF)
        return;
    Decode(data, static_cast<int>(bytes), type);
    // The reference keeps the file's buffer alive, since UTF-16 text may be read straight from it.
    file = gixFile;
    file->AddRef();
}

ZrTextBuffer::~ZrTextBuffer() {
    if (text && text != source)
        free(const_cast<wchar_t*>(text));
    if (file)
        file->Release();
}

int ZrTextBuffer::Decode(const void* bytes, int count, int requested) {
    const unsigned char* b = static_cast<const unsigned char*>(bytes);
    if (count < 0)
        count = 0;
    // Must come before source changes: the comparison tells a copy from borrowed bytes only while
    // both belong to the same text.
    if (text && text != source)
        free(const_cast<wchar_t*>(text));
    text = nullptr;
    size = position = 0;
    wchar_t* decoded = nullptr;
    int length = 0;
    type = requested;
    source = bytes;
    if (requested == kDetect) {
        if (count >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
            source = b + 3;
            length = ZrUtf8ToWideAlloc(reinterpret_cast<const char*>(b + 3), &decoded, count - 3);
            type = kUtf8;
        } else if (count >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
            // No terminator is added to text read in place, so ReadLine has to stop at size as
            // well as at a zero unit.
            text = reinterpret_cast<const wchar_t*>(b + 2);
            source = text;
            size = uint32_t(count - 2);
            type = kUtf16;
            return type;
        } else if (count >= 2 && b[0] == 0xFE && b[1] == 0xFF) {
            // The mark's two bytes make room for the terminator: 10 bytes give 4 units and a zero,
            // again 10 bytes.
            int units = (count - 2) / 2;
            decoded = static_cast<wchar_t*>(malloc(size_t(count)));
            if (decoded) {
                for (int i = 0; i < units; ++i)
                    decoded[i] = wchar_t(b[2 + 2 * i] << 8 | b[3 + 2 * i]);
                decoded[units] = 0;
            }
            source = b + 2;
            text = decoded;
            size = decoded ? uint32_t(count - 2) : 0;
            type = kUtf16;
            return type;
        } else if (ZrIsUtf8(b, count)) {
            // Tested before ANSI, which would take any bytes; plain ASCII and empty input are
            // therefore reported as UTF-8.
            length = ZrUtf8ToWideAlloc(reinterpret_cast<const char*>(b), &decoded, count);
            type = kUtf8;
        } else {
            length = ZrAnsiToWideAlloc(reinterpret_cast<const char*>(b), &decoded, count);
            type = kAnsi;
        }
    } else if (requested == kUtf16) {
        // A type given by the caller means no search for a mark: one at the start stays in the
        // text.
        text = static_cast<const wchar_t*>(bytes);
        size = uint32_t(count);
        return type;
    } else if (requested == kUtf8) {
        length = ZrUtf8ToWideAlloc(reinterpret_cast<const char*>(b), &decoded, count);
    } else {
        length = ZrAnsiToWideAlloc(reinterpret_cast<const char*>(b), &decoded, count);
    }
    text = decoded;
    size = decoded ? uint32_t(length + 1) * 2 : 0;
    return type;
}

wchar_t* ZrTextBuffer::ReadLine(wchar_t* buffer, int bytes) {
    if (bytes >= 2)
        buffer[0] = 0;
    // A buffer below one unit holds no line: null, and the line stays unread.
    if (position >= size || bytes < 2 || !text)
        return nullptr;
    const uint32_t units = size / 2;
    const uint32_t start = position / 2;
    uint32_t end = start;
    while (end < units && text[end] && text[end] != L'\r' && text[end] != L'\n')
        ++end;
    bool lineEnd = end < units && (text[end] == L'\r' || text[end] == L'\n');
    // Nothing is left before the end or a zero unit. Moving position to size makes later calls
    // return null at once; a line break here would give an empty line instead.
    if (!lineEnd && end == start) {
        position = size;
        return nullptr;
    }
    uint32_t keep = end - start;
    // One unit is kept for the terminator: 10 bytes take 4 characters. The rest of a longer line
    // is skipped, as position follows end and not keep.
    uint32_t room = uint32_t(bytes / 2 - 1);
    if (keep > room)
        keep = room;
    std::memcpy(buffer, text + start, keep * sizeof(wchar_t));
    buffer[keep] = 0;
    if (lineEnd) {
        // Swallows the whole run, so "a\r\n\r\nb" reads as "a" and then "b", with no empty line
        // between.
        while (end < units && (text[end] == L'\r' || text[end] == L'\n'))
            ++end;
    }
    position = end * 2;
    return buffer;
}
