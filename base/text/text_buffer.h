// The bytes of a whole text file (ANSI, UTF-8, or UTF-16 of either byte order,
// with or without a byte-order mark) as UTF-16 text, handed out line by line.
// UTF-16 little-endian text is read in place, so a buffer built over a
// caller's bytes must not outlive them.
#pragma once

#include <cstdint>

struct IGixFile;

class ZrTextBuffer {
public:
    // Encodings, as passed to Decode and found in type.
    static constexpr int kDetect = -1;
    static constexpr int kAnsi = 0;
    static constexpr int kUtf16 = 1;
    static constexpr int kUtf8 = 2;

    ZrTextBuffer(const void* bytes, int count, int type);
    // Over the whole content of file (GetBuffer), holding one reference to it;
    // when the file has no buffer the text stays empty.
    ZrTextBuffer(IGixFile* file, int type);
    ~ZrTextBuffer();
    ZrTextBuffer(const ZrTextBuffer&) = delete;
    ZrTextBuffer& operator=(const ZrTextBuffer&) = delete;

    // Decodes count bytes as type (kDetect: by mark, else UTF-8 when
    // well-formed, else ANSI; unknown types read as ANSI and keep their value);
    // returns the type found.
    int Decode(const void* bytes, int count, int type);
    // Copies the next line into buffer (bytes, cut to bytes/2 - 1 characters)
    // and returns buffer, or null at the end of the text. Any run of CR and LF
    // ends a line; a zero unit ends the text. A buffer of less than one unit
    // gives null and leaves the line to the next call.
    wchar_t* ReadLine(wchar_t* buffer, int bytes);

    IGixFile* file = nullptr;
    uint32_t size = 0;      // bytes of the text (with its terminator when decoded into a copy)
    uint32_t position = 0;  // read position in bytes
    const void* source = nullptr;   // the source bytes after any byte-order mark
    const wchar_t* text = nullptr;  // a copy, or the source itself
    int type = 0;
};
